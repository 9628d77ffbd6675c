#include "online_fixture.h"
#include "polish_counter.h"
#include "test_runner.h"
#include "test_support.h"
#include "translation_server.h"

#include "app/ui/features.h"
#include "features/home/home_controller.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/html_widget/views/html_widget_view.h"
#include "features/html_widget/views/selection_menu.h"
#include "features/reference/views/reference_view.h"
#include "features/topic/topic_controller.h"
#include "features/topic/views/topic_toolbar.h"
#include "features/topic/views/topic_view.h"
#include "features/translation/translation_service.h"
#include "features/translation/views/translations_menu.h"
#include "shared/services/google_translate.h"
#include "shared/widgets/adaptive_dialog.h"
#include "shared/widgets/app_loading_indicator.h"
#include "utils/theme.h"
#include "utils/http_client.h"
#include "utils/logger.h"

#include <QApplication>
#include <QUrlQuery>
#include <QJsonObject>
#include <QJsonDocument>
#include <QHttpServerResponder>
#include <QHttpServerRequest>
#include <QHttpServer>
#include <QContextMenuEvent>
#include <QCoro/QCoroTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace quillion;

namespace {

const QString kKey = QStringLiteral("AIzaTestKey-0123456789abcdefghijklmnopq"); // 39 characters, like a real one

Translation language(const QString &name, const QString &code) { return Translation{name, code}; }

// A reader configured for a translation server on loopback.
struct Env {
    explicit Env(const QString &key = kKey) : server(kKey)
    {
        server.listen();
        app = std::make_unique<OnlineApp>([this, key](Registry::Options &o) {
            o.translateBaseUrl = server.baseUrl();
            o.translateApiKey = key;
        });
        registerFeatures(*app->registry);
        home = app->registry->homeController();
        ticker = std::make_unique<QObject>();
        home->setTickerProvider(ticker.get());
    }
    ~Env()
    {
        window.reset();
        home.reset();
        runDeferredDeletions();
    }

    GoogleTranslateService &service() { return app->registry->googleTranslateService(); }

    // A topic page in a window, its first rendering on screen.
    TopicView *showTopic(int id, QWidget *parent = nullptr)
    {
        if (!window) {
            window = std::make_unique<QWidget>();
            window->resize(900, 600);
        }
        auto *view = new TopicView(*app->registry, id, parent ? parent : window.get());
        view->resize(900, 600);
        window->show();
        view->show();
        if (!QTest::qWaitFor([view] { return view->page() && view->page()->htmlView()->renderCount() > 0; }, 10000))
            return nullptr;
        return view;
    }

    static HtmlWidgetView *html(TopicView *view) { return view->page()->findChild<HtmlWidgetView *>(); }

    TranslationServer server;
    std::unique_ptr<OnlineApp> app;
    std::shared_ptr<HomeController> home;
    std::unique_ptr<QObject> ticker;
    std::unique_ptr<QWidget> window;
};

QString pageHtmlOf(int id, const QString &title, const QString &body)
{
    Topic topic;
    topic.id = id;
    topic.title = title;
    topic.body = body;
    return TopicPageView::pageHtml(topic);
}

const QString kIronBody = QStringLiteral(
    "<p>Iron is a <a href=\"13\">mineral</a>. See <a href=\"reference:7\">the source</a>.</p>");
const QString kMineralsBody = QStringLiteral("<p>Minerals are elements.</p>");

// Waits for a coroutine that never hangs on the server.
template <class T>
T wait(QCoro::Task<T> task)
{
    return waitTask(std::move(task));
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void languageList_data();
    void languageList();
    void shippedLanguageListReads();
    void requestShapeAndEnglishShortCut();
    void answerShapes_data();
    void answerShapes();
    void withoutKeyNothingIsSent();
    void keyIsMaskedInLogs();
    void keyIsMaskedInWhatTheServiceSendsBack();
    void pageTranslatesAndNewestRequestWins();
    void englishAndTheSameLanguageChangeNothing();
    void marksAreOfferedOnTheTextAsWrittenOnly();
    void failureShowsInRedAndThePageRecovers();
    void failureOffersTryAgainAndEnglish();
    void menuAnswersHomeEndAndLetters();
    void translateButtonShowsTheChosenCode();
    void tabsTranslateIndependentlyWhenShown();
    void referenceDialogTranslates();
    void menuListsLanguagesAndChoosesOne();
    void menuWhileLoadingAndOnFailure();
    void menuIsMadeWhenFirstOpenedAndKeptAcrossTabChanges();
};

void TranslationTest::languageList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // "name=code|..." or "error"
    QTest::newRow("plain") << "English;en\nFrench;fr" << "English=en|French=fr";
    QTest::newRow("spaces and carriage returns") << "  English;en \r\n\tGerman;de\r" << "English=en|German=de";
    QTest::newRow("third field ignored") << "Chinese (Simplified);zh-CN;extra" << "Chinese (Simplified)=zh-CN";
    QTest::newRow("one field fails the list") << "English;en\nFrench\nGerman;de" << "error";
    QTest::newRow("trailing line feed fails") << "English;en\n" << "error";
    QTest::newRow("empty text fails") << "" << "error";
}

void TranslationTest::languageList()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    try {
        QStringList got;
        for (const Translation &t : parseTranslations(text))
            got << t.language + QLatin1Char('=') + t.code;
        QCOMPARE(got.join(QLatin1Char('|')), expected);
    } catch (const AppException &e) {
        QCOMPARE(QStringLiteral("error"), expected);
        QVERIFY(!e.message().isEmpty());
    }
}

void TranslationTest::shippedLanguageListReads()
{
    QFile file(QStringLiteral(QUILLION_SOURCE_DIR "/assets/language.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<Translation> list = parseTranslations(QString::fromUtf8(file.readAll()));
    QVERIFY(list.size() > 10);
    QCOMPARE(list.first(), language(QStringLiteral("English"), QStringLiteral("en")));
}

void TranslationTest::requestShapeAndEnglishShortCut()
{
    Env env;
    const QString html = pageHtmlOf(12, QStringLiteral("Iron"), kIronBody);
    QCOMPARE(wait(env.service().translate(QStringLiteral("en"), html)), html);
    QCOMPARE(env.server.received().size(), 0);

    const QString french = wait(env.service().translate(QStringLiteral("fr"), html));
    QCOMPARE(env.server.received().size(), 1);
    const TranslationServer::Received &r = env.server.received().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QStringLiteral("/language/translate/v2"));
    QCOMPARE(r.query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded), kKey);
    QCOMPARE(r.body, (QJsonObject{{QStringLiteral("q"), html},
                                  {QStringLiteral("source"), QStringLiteral("en")},
                                  {QStringLiteral("target"), QStringLiteral("fr")},
                                  {QStringLiteral("format"), QStringLiteral("html")}}));
    QVERIFY(r.contentType.startsWith("application/json"));
    QCOMPARE(r.source, QByteArray("Websi te"));
    QVERIFY(!r.auth.isEmpty());
    QCOMPARE(french, TranslationServer::mark(html, QStringLiteral("fr")));
    QVERIFY(french.contains(QStringLiteral("[fr] Iron")));
    QCOMPARE(TranslationServer::unmark(french), html);
}

void TranslationTest::answerShapes_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected"); // "marked", "unchanged" or the error message
    QTest::newRow("translations") << int(TranslationServer::Answer::translate) << "marked";
    QTest::newRow("no data field") << int(TranslationServer::Answer::withoutData) << "unchanged";
    QTest::newRow("no translatedText") << int(TranslationServer::Answer::withoutTranslatedText) << "unchanged";
    QTest::newRow("empty translations") << int(TranslationServer::Answer::emptyTranslations)
                                        << GoogleTranslateServiceImpl::noTranslationMessage();
}

void TranslationTest::answerShapes()
{
    QFETCH(int, answer);
    QFETCH(QString, expected);
    Env env;
    env.server.setAnswer(TranslationServer::Answer(answer));
    const QString html = kMineralsBody;
    QString outcome;
    try {
        const QString text = wait(env.service().translate(QStringLiteral("de"), html));
        outcome = text == html ? QStringLiteral("unchanged")
                  : text == TranslationServer::mark(html, QStringLiteral("de")) ? QStringLiteral("marked")
                                                                                 : text;
    } catch (const AppException &e) {
        outcome = e.message();
    }
    QCOMPARE(outcome, expected);
    QCOMPARE(env.server.received().size(), 1);
}

void TranslationTest::withoutKeyNothingIsSent()
{
    Env env{QString()};
    QCOMPARE(env.app->registry->googleTranslateDio(), nullptr);
    QCOMPARE(wait(env.service().translate(QStringLiteral("en"), kMineralsBody)), kMineralsBody);
    try {
        wait(env.service().translate(QStringLiteral("fr"), kMineralsBody));
        QFAIL("translated without a key");
    } catch (const AppException &e) {
        QCOMPARE(e.message(), QStringLiteral("Translation is not configured"));
    }

    // The page says so in place of its body.
    TopicView *view = env.showTopic(13);
    QVERIFY(view);
    env.home->translate(language(QStringLiteral("French"), QStringLiteral("fr")));
    QTRY_COMPARE_WITH_TIMEOUT(Env::html(view)->failure(), QStringLiteral("Translation is not configured"), 10000);
    QCOMPARE(env.server.received().size(), 0);
}

void TranslationTest::keyIsMaskedInLogs()
{
    // The server knows another key: the first request is refused, so the
    // failure's log lines are written too.
    TranslationServer other(QStringLiteral("another-key"));
    other.listen();
    LogCapture capture;
    AppLogger::root().setThreshold(LogLevels::info.value);
    OnlineApp app([&other](Registry::Options &o) {
        o.translateBaseUrl = other.baseUrl();
        o.translateApiKey = kKey;
    });
    GoogleTranslateService &service = app.registry->googleTranslateService();
    QString message;
    try {
        wait(service.translate(QStringLiteral("fr"), kMineralsBody));
    } catch (const AppException &e) {
        message = e.message();
    }
    AppLogger::init();
    QCOMPARE(other.received().size(), 1);
    QCOMPARE(message, QStringLiteral("Bad request"));
    const QString all = capture.lines.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("Request ║ POST")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("DioError")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("key=*****")), qPrintable(all));
    // Lines are wrapped at 90 columns: look for any piece of the key too.
    QString unwrapped = all;
    unwrapped.remove(QLatin1Char('\n'));
    QVERIFY2(!unwrapped.contains(kKey), qPrintable(all));
    QVERIFY2(!unwrapped.contains(kKey.left(20)), qPrintable(all));
    QVERIFY(!message.contains(kKey));
}

void TranslationTest::keyIsMaskedInWhatTheServiceSendsBack()
{
    // A service whose error names the address it was asked at, key and all,
    // in its detail, its message and a header.
    QHttpServer echo;
    echo.setMissingHandler([](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const QString address = request.url().toString(QUrl::FullyEncoded);
        const QJsonObject error{{QStringLiteral("detail"), QStringLiteral("Refused: ") + address},
                                {QStringLiteral("message"), QStringLiteral("Bad key ") + request.query().queryItemValue(QStringLiteral("key"))}};
        responder.write(QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(),
                        {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                         {QByteArrayLiteral("X-Request"), address.toUtf8()}},
                        QHttpServerResponder::StatusCode::BadRequest);
    });
    const quint16 port = echo.listen(QHostAddress(QHostAddress::LocalHost), 0);
    QVERIFY(port != 0);
    LogCapture capture;
    AppLogger::root().setThreshold(LogLevels::info.value);
    OnlineApp app([port](Registry::Options &o) {
        o.translateBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        o.translateApiKey = kKey;
    });
    QString message;
    QString described;
    try {
        wait(app.registry->googleTranslateService().translate(QStringLiteral("fr"), kMineralsBody));
    } catch (const AppException &e) {
        message = e.message();
        described = describeException(std::current_exception());
    }
    AppLogger::init();
    QVERIFY2(message.startsWith(QStringLiteral("Refused: ")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("key=*****")), qPrintable(message));
    QString logged = capture.lines.join(QString());
    logged.remove(QLatin1Char('\n'));
    for (const QString &text : {message, described, logged}) {
        QVERIFY2(!text.contains(kKey), qPrintable(text));
        QVERIFY2(!text.contains(kKey.left(20)), qPrintable(text));
    }
    QVERIFY(logged.contains(QStringLiteral("Bad key *****")));
}

void TranslationTest::pageTranslatesAndNewestRequestWins()
{
    Env env;
    TopicView *view = env.showTopic(13);
    QVERIFY(view);
    HtmlWidgetView *html = Env::html(view);
    const QString english = pageHtmlOf(13, QStringLiteral("Minerals"), kMineralsBody);
    QCOMPARE(html->shownHtml(), english);

    env.home->translate(language(QStringLiteral("French"), QStringLiteral("fr")));
    QTRY_COMPARE_WITH_TIMEOUT(html->shownHtml(), TranslationServer::mark(english, QStringLiteral("fr")), 10000);
    DesktopHtmlWidgetView *desktop = view->page()->htmlView();
    QTRY_VERIFY_WITH_TIMEOUT(desktop->toPlainText().contains(QStringLiteral("[fr] Minerals are elements.")), 10000);
    QCOMPARE(env.server.received().size(), 1);
    saveScreenshot(env.window.get(), QStringLiteral("translated_page"));

    // Two quick changes; the answers come back newest first.
    env.server.setHeld(true);
    env.home->translate(language(QStringLiteral("German"), QStringLiteral("de")));
    env.home->translate(language(QStringLiteral("Spanish"), QStringLiteral("es")));
    QTRY_COMPARE_WITH_TIMEOUT(env.server.waitingCount(), 2, 10000);
    QCOMPARE(env.server.received().at(1).body.value(QStringLiteral("target")).toString(), QStringLiteral("de"));
    QCOMPARE(env.server.received().at(2).body.value(QStringLiteral("target")).toString(), QStringLiteral("es"));
    // Meanwhile the page keeps its text.
    QVERIFY(html->isTranslating());
    QCOMPARE(html->shownHtml(), TranslationServer::mark(english, QStringLiteral("fr")));

    env.server.releaseNewest();
    QTRY_COMPARE_WITH_TIMEOUT(html->shownHtml(), TranslationServer::mark(english, QStringLiteral("es")), 10000);
    env.server.releaseOldest();
    QTRY_COMPARE_WITH_TIMEOUT(html->answeredCount(), 3, 10000);
    QCOMPARE(html->shownHtml(), TranslationServer::mark(english, QStringLiteral("es")));
    QVERIFY(html->failure().isEmpty());

    // And in the usual order: the older answer shows only until the newer comes.
    env.home->translate(language(QStringLiteral("Italian"), QStringLiteral("it")));
    env.home->translate(language(QStringLiteral("Dutch"), QStringLiteral("nl")));
    QTRY_COMPARE_WITH_TIMEOUT(env.server.waitingCount(), 2, 10000);
    env.server.releaseOldest();
    QTRY_COMPARE_WITH_TIMEOUT(html->answeredCount(), 4, 10000);
    QCOMPARE(html->shownHtml(), TranslationServer::mark(english, QStringLiteral("es")));
    env.server.releaseOldest();
    QTRY_COMPARE_WITH_TIMEOUT(html->shownHtml(), TranslationServer::mark(english, QStringLiteral("nl")), 10000);
    // The stored topic stays English.
    QCOMPARE(view->controller()->state().topic.value().body, kMineralsBody);
}

void TranslationTest::englishAndTheSameLanguageChangeNothing()
{
    Env env;
    TopicView *view = env.showTopic(13);
    QVERIFY(view);
    HtmlWidgetView *html = Env::html(view);
    const QString english = pageHtmlOf(13, QStringLiteral("Minerals"), kMineralsBody);
    const Translation french = language(QStringLiteral("French"), QStringLiteral("fr"));
    env.home->translate(french);
    QTRY_COMPARE_WITH_TIMEOUT(html->shownHtml(), TranslationServer::mark(english, QStringLiteral("fr")), 10000);

    env.home->translate(french);
    QCoreApplication::processEvents();
    QCOMPARE(env.server.received().size(), 1);
    QVERIFY(!html->isTranslating());

    env.home->translate(language(QStringLiteral("English"), QStringLiteral("en")));
    QTRY_COMPARE_WITH_TIMEOUT(html->shownHtml(), english, 10000);
    QCOMPARE(env.server.received().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!view->page()->htmlView()->toPlainText().contains(QStringLiteral("[fr]")), 10000);
}

namespace {
QStringList menuLabelsWithSelection(DesktopHtmlWidgetView *view, const QString &text)
{
    QTextCursor found = view->document()->find(text);
    if (found.isNull())
        return {QStringLiteral("not found: ") + text};
    view->setTextCursor(found);
    const QPoint at = view->cursorRect(found).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    auto *menu = qobject_cast<SelectionMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return {QStringLiteral("no menu")};
    const QStringList labels = menu->labels();
    menu->close();
    return labels;
}
}

void TranslationTest::marksAreOfferedOnTheTextAsWrittenOnly()
{
    Env env;
    TopicView *view = env.showTopic(13);
    QVERIFY(view);
    DesktopHtmlWidgetView *desktop = view->page()->htmlView();
    QVERIFY(menuLabelsWithSelection(desktop, QStringLiteral("are elements")).join(',').contains(QStringLiteral("Highlight")));

    env.home->translate(language(QStringLiteral("French"), QStringLiteral("fr")));
    QTRY_VERIFY_WITH_TIMEOUT(desktop->toPlainText().contains(QStringLiteral("[fr] Minerals are")), 10000);
    const QStringList translated = menuLabelsWithSelection(desktop, QStringLiteral("are elements"));
    QVERIFY2(translated.contains(QStringLiteral("Copy")), qPrintable(translated.join(',')));
    QVERIFY2(!translated.join(',').contains(QStringLiteral("Highlight")), qPrintable(translated.join(',')));

    env.home->translate(language(QStringLiteral("English"), QStringLiteral("en")));
    QTRY_VERIFY_WITH_TIMEOUT(!desktop->toPlainText().contains(QStringLiteral("[fr]")), 10000);
    QVERIFY(menuLabelsWithSelection(desktop, QStringLiteral("are elements")).join(',').contains(QStringLiteral("Highlight")));
}

void TranslationTest::failureShowsInRedAndThePageRecovers()
{
    Env env;
    TopicView *view = env.showTopic(13);
    QVERIFY(view);
    HtmlWidgetView *html = Env::html(view);
    env.server.setAnswer(TranslationServer::Answer::emptyTranslations);
    env.home->translate(language(QStringLiteral("French"), QStringLiteral("fr")));
    QTRY_COMPARE_WITH_TIMEOUT(html->failure(), GoogleTranslateServiceImpl::noTranslationMessage(), 10000);
    QVERIFY(html->failureLabel()->isVisible());
    QVERIFY(!view->page()->htmlView()->isVisible());
    QCOMPARE(html->failureLabel()->palette().color(QPalette::WindowText), AppTheme::scheme().error);
    // The toolbar stays to choose again.
    QVERIFY(view->page()->toolbar()->isVisible());

    env.server.setAnswer(TranslationServer::Answer::translate);
    env.home->translate(language(QStringLiteral("German"), QStringLiteral("de")));
    const QString english = pageHtmlOf(13, QStringLiteral("Minerals"), kMineralsBody);
    QTRY_COMPARE_WITH_TIMEOUT(html->shownHtml(), TranslationServer::mark(english, QStringLiteral("de")), 10000);
    QVERIFY(html->failure().isEmpty());
    QVERIFY(view->page()->htmlView()->isVisible());
}

void TranslationTest::failureOffersTryAgainAndEnglish()
{
    Env env;
    TopicView *view = env.showTopic(13);
    QVERIFY(view);
    HtmlWidgetView *html = Env::html(view);
    const QString english = pageHtmlOf(13, QStringLiteral("Minerals"), kMineralsBody);
    const quint16 port = env.server.baseUrl().section(QLatin1Char(':'), -1).toUShort();

    // The service is down: the red message, and the two ways on under it.
    env.server.close();
    env.home->translate(language(QStringLiteral("French"), QStringLiteral("fr")));
    QTRY_VERIFY_WITH_TIMEOUT(!html->failure().isEmpty(), 10000);
    QCOMPARE(html->failureLabel()->palette().color(QPalette::WindowText), AppTheme::scheme().error);
    QVERIFY(html->retryButton()->isVisible());
    QVERIFY(html->showInEnglishButton()->isVisible());
    QCOMPARE(html->retryButton()->text(), QStringLiteral("Try again"));
    QCOMPARE(html->showInEnglishButton()->text(), QStringLiteral("Show in English"));
    QVERIFY(html->retryButton()->geometry().top() > html->failureLabel()->geometry().top());
    if (!screenshotFolder().isEmpty())
        env.window->grab().save(screenshotFolder() + QStringLiteral("/translation_failure.png"));

    // Back up: "Try again" asks once more and shows the translation.
    QCOMPARE(env.server.listen(port), port);
    const qsizetype before = env.server.received().size();
    QTest::mouseClick(html->retryButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(html->shownHtml(), TranslationServer::mark(english, QStringLiteral("fr")), 10000);
    QVERIFY(html->failure().isEmpty());
    QCOMPARE(env.server.received().size(), before + 1);
    QCOMPARE(env.home->state().translation, std::optional<Translation>(language(QStringLiteral("French"), QStringLiteral("fr"))));

    // Down again: "Show in English" goes back to the text as written, on
    // every page, as the English entry of the menu does, without a request.
    env.server.close();
    env.home->translate(language(QStringLiteral("German"), QStringLiteral("de")));
    QTRY_VERIFY_WITH_TIMEOUT(!html->failure().isEmpty(), 10000);
    const qsizetype asked = env.server.received().size();
    QTest::mouseClick(html->showInEnglishButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(html->shownHtml(), english, 10000);
    QVERIFY(html->failure().isEmpty());
    QVERIFY(view->page()->htmlView()->isVisible());
    QCOMPARE(env.home->state().translation->code, QStringLiteral("en"));
    QCOMPARE(env.server.received().size(), asked);
}

void TranslationTest::menuAnswersHomeEndAndLetters()
{
    Env env;
    TopicView *view = env.showTopic(13);
    QVERIFY(view);
    auto *button = qobject_cast<TranslateToolbarButton *>(view->page()->toolbar()->item(QStringLiteral("translateItem")));
    QVERIFY(button);
    button->openMenu();
    TranslationsMenu *menu = button->menu();
    QTRY_VERIFY(menu->isVisible() && !menu->items().isEmpty());
    auto focused = [&] { return menu->focusedItem() ? menu->focusedItem()->translation().language : QString(); };
    QTRY_COMPARE(focused(), QStringLiteral("English"));

    // The keys go to the item that has the focus, as a reader's would.
    auto press = [&](Qt::Key key) {
        QWidget *target = menu->focusedItem() ? static_cast<QWidget *>(menu->focusedItem()) : menu;
        QTest::keyClick(target, key, Qt::NoModifier);
    };
    press(Qt::Key_End);
    QCOMPARE(focused(), menu->items().last()->translation().language);
    QVERIFY(menu->scrollArea()->verticalScrollBar()->value() > 0);
    QVERIFY(menu->items().last()->visibleRegion().boundingRect().height() == TranslationsMenuItem::itemHeight);
    press(Qt::Key_Home);
    QCOMPARE(focused(), QStringLiteral("English"));
    QCOMPARE(menu->scrollArea()->verticalScrollBar()->value(), 0);
    // A letter goes to the next language with it; again, to the one after.
    press(Qt::Key_G);
    QCOMPARE(focused(), QStringLiteral("German"));
    press(Qt::Key_G);
    QCOMPARE(focused(), QStringLiteral("Greek"));
    press(Qt::Key_G);
    QCOMPARE(focused(), QStringLiteral("German"));
    press(Qt::Key_Up);
    QCOMPARE(focused(), QStringLiteral("French"));
    press(Qt::Key_V);
    QCOMPARE(focused(), QStringLiteral("Vietnamese"));
    press(Qt::Key_Home);
    press(Qt::Key_S);
    QCOMPARE(focused(), QStringLiteral("Spanish"));
    // A letter no language starts with leaves the focus where it is.
    press(Qt::Key_Home);
    press(Qt::Key_Q);
    QCOMPARE(focused(), QStringLiteral("English"));
    // Space chooses the focused one.
    press(Qt::Key_S);
    press(Qt::Key_Space);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(env.home->state().translation->language, QStringLiteral("Spanish"));
}

void TranslationTest::translateButtonShowsTheChosenCode()
{
    Env env;
    TopicView *view = env.showTopic(13);
    QVERIFY(view);
    TopicToolbar *toolbar = view->page()->toolbar();
    auto *button = qobject_cast<TranslateToolbarButton *>(toolbar->item(QStringLiteral("translateItem")));
    QVERIFY(button);
    QCOMPARE(button->shownCode(), QString());
    QCOMPARE(button->item()->width(), TopicToolbarItem::side);
    const int right = toolbar->geometry().right();

    env.home->translate(language(QStringLiteral("French"), QStringLiteral("fr")));
    QCOMPARE(button->shownCode(), QStringLiteral("fr"));
    QCOMPARE(button->item()->toolTip(), QStringLiteral("Translate (French)"));
    QVERIFY(button->item()->width() > TopicToolbarItem::side);
    // The wider toolbar keeps its right edge where it was.
    QTRY_VERIFY(toolbar->width() >= toolbar->sizeHint().width() && toolbar->geometry().right() == right);
    if (!screenshotFolder().isEmpty())
        toolbar->grab().save(screenshotFolder() + QStringLiteral("/translate_code.png"));
    // A page opened later shows it too.
    TopicView *other = env.showTopic(12);
    QVERIFY(other);
    QCOMPARE(qobject_cast<TranslateToolbarButton *>(other->page()->toolbar()->item(QStringLiteral("translateItem")))->shownCode(),
             QStringLiteral("fr"));

    env.home->translate(language(QStringLiteral("English"), QStringLiteral("en")));
    QCOMPARE(button->shownCode(), QString());
    QCOMPARE(button->item()->toolTip(), QStringLiteral("Translate"));
    QCOMPARE(button->item()->width(), TopicToolbarItem::side);
    QTRY_COMPARE(toolbar->geometry().right(), right);
}

void TranslationTest::tabsTranslateIndependentlyWhenShown()
{
    Env env;
    env.window = std::make_unique<QWidget>();
    env.window->resize(900, 600);
    auto *stack = new QStackedWidget(env.window.get());
    stack->resize(900, 600);
    env.window->show();
    TopicView *iron = env.showTopic(12, stack);
    QVERIFY(iron);
    stack->addWidget(iron);
    auto *minerals = new TopicView(*env.app->registry, 13, stack);
    stack->addWidget(minerals);
    stack->setCurrentWidget(iron);
    QTRY_VERIFY_WITH_TIMEOUT(minerals->page(), 10000);

    env.home->translate(language(QStringLiteral("French"), QStringLiteral("fr")));
    const QString ironHtml = pageHtmlOf(12, QStringLiteral("Iron"), kIronBody);
    const QString mineralsHtml = pageHtmlOf(13, QStringLiteral("Minerals"), kMineralsBody);
    QTRY_COMPARE_WITH_TIMEOUT(Env::html(iron)->shownHtml(), TranslationServer::mark(ironHtml, QStringLiteral("fr")), 10000);
    // The hidden tab has not asked yet.
    QCOMPARE(env.server.received().size(), 1);
    QCOMPARE(Env::html(minerals)->shownHtml(), mineralsHtml);

    stack->setCurrentWidget(minerals);
    QTRY_COMPARE_WITH_TIMEOUT(Env::html(minerals)->shownHtml(), TranslationServer::mark(mineralsHtml, QStringLiteral("fr")),
                              10000);
    QCOMPARE(env.server.received().size(), 2);
    QCOMPARE(env.server.received().at(0).body.value(QStringLiteral("q")).toString(), ironHtml);
    QCOMPARE(env.server.received().at(1).body.value(QStringLiteral("q")).toString(), mineralsHtml);

    // A failure on one page leaves the other as it is.
    env.server.setAnswer(TranslationServer::Answer::emptyTranslations);
    env.home->translate(language(QStringLiteral("German"), QStringLiteral("de")));
    QTRY_VERIFY_WITH_TIMEOUT(!Env::html(minerals)->failure().isEmpty(), 10000);
    QCOMPARE(Env::html(iron)->shownHtml(), TranslationServer::mark(ironHtml, QStringLiteral("fr")));
    env.server.setAnswer(TranslationServer::Answer::translate);
    stack->setCurrentWidget(iron);
    QTRY_COMPARE_WITH_TIMEOUT(Env::html(iron)->shownHtml(), TranslationServer::mark(ironHtml, QStringLiteral("de")), 10000);
    QVERIFY(!Env::html(minerals)->failure().isEmpty());
}

void TranslationTest::referenceDialogTranslates()
{
    Env env;
    TopicView *view = env.showTopic(12);
    QVERIFY(view);
    env.home->translate(language(QStringLiteral("French"), QStringLiteral("fr")));
    QTRY_VERIFY_WITH_TIMEOUT(Env::html(view)->shownHtml().contains(QStringLiteral("[fr] Iron")), 10000);
    AdaptiveDialog *dialog = ReferenceView::open(env.window.get(), *env.app->registry, 7);
    QVERIFY(dialog);
    auto *reference = qobject_cast<ReferenceView *>(dialog->content()->findChild<ReferenceView *>());
    QVERIFY(reference);
    QTRY_VERIFY_WITH_TIMEOUT(reference->htmlView(), 10000);
    auto *html = qobject_cast<HtmlWidgetView *>(reference->content());
    QVERIFY(html);
    QTRY_COMPARE_WITH_TIMEOUT(html->shownHtml(),
                              TranslationServer::mark(QStringLiteral("<h2>Sources</h2><p>WordNet 3.0</p>"), QStringLiteral("fr")),
                              10000);
    QCOMPARE(env.server.received().size(), 2);
}

void TranslationTest::menuListsLanguagesAndChoosesOne()
{
    Env env;
    TopicView *view = env.showTopic(13);
    QVERIFY(view);
    auto *button = qobject_cast<TranslateToolbarButton *>(view->page()->toolbar()->item(QStringLiteral("translateItem")));
    QVERIFY(button);
    QTest::mouseClick(button->item(), Qt::LeftButton);
    TranslationsMenu *menu = button->menu();
    QTRY_VERIFY(menu->isVisible());

    QFile file(QStringLiteral(QUILLION_SOURCE_DIR "/assets/language.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<Translation> shipped = parseTranslations(QString::fromUtf8(file.readAll()));
    QCOMPARE(menu->items().size(), shipped.size());
    for (int i = 0; i < shipped.size(); ++i)
        QCOMPARE(menu->items().at(i)->translation(), shipped.at(i));
    QVERIFY(menu->height() <= TranslationsMenu::maxMenuHeight);
    QVERIFY(menu->scrollArea()->verticalScrollBar()->maximum() > 0);
    for (TranslationsMenuItem *item : menu->items())
        QVERIFY(!item->isCurrent());

    // Choose the third language: it becomes the home state's and the menu closes.
    TranslationsMenuItem *third = menu->items().at(2);
    const Translation chosen = third->translation();
    QTest::mouseClick(third, Qt::LeftButton);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(env.home->state().translation, std::optional<Translation>(chosen));
    const QString english = pageHtmlOf(13, QStringLiteral("Minerals"), kMineralsBody);
    QTRY_COMPARE_WITH_TIMEOUT(Env::html(view)->shownHtml(), TranslationServer::mark(english, chosen.code), 10000);

    // Opened again, the chosen one is marked in light blue.
    QTest::mouseClick(button->item(), Qt::LeftButton);
    QTRY_VERIFY(menu->isVisible());
    int current = 0;
    for (TranslationsMenuItem *item : menu->items())
        current += item->isCurrent() ? 1 : 0;
    QCOMPARE(current, 1);
    QVERIFY(menu->items().at(2)->isCurrent());
    QCOMPARE(TranslationsMenuItem::currentColor().alpha(), 51);

    // A picture of the page with its menu open, as the screen shows it.
    QPixmap shot = env.window->grab();
    {
        QPainter p(&shot);
        p.drawPixmap(env.window->mapFromGlobal(menu->pos()), menu->grab());
    }
    if (!screenshotFolder().isEmpty())
        shot.save(screenshotFolder() + QStringLiteral("/translations_menu.png"));
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
}

namespace {
QCoro::Task<QList<Translation>> gatedList(std::shared_ptr<bool> open)
{
    while (!*open) {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(5);
        co_await tick;
    }
    co_return QList<Translation>{Translation{QStringLiteral("English"), QStringLiteral("en")}};
}
}

void TranslationTest::menuWhileLoadingAndOnFailure()
{
    Env env;
    auto open = std::make_shared<bool>(false);
    auto loading = makeQObjectShared<AsyncProvider<QList<Translation>>>(QStringLiteral("translationsProvider"),
                                                                       [open] { return gatedList(open); });
    TranslationsMenu waiting(loading, env.home);
    QVERIFY(waiting.items().isEmpty());
    QVERIFY(waiting.placeholder());
    QVERIFY(waiting.placeholder()->findChild<ProgressRing *>());
    *open = true;
    QTRY_COMPARE(waiting.items().size(), 1);
    QVERIFY(!waiting.placeholder());

    auto failing = makeQObjectShared<AsyncProvider<QList<Translation>>>(
        QStringLiteral("translationsProvider"), []() -> QCoro::Task<QList<Translation>> {
            co_return parseTranslations(QStringLiteral("English;en\nBroken"));
        });
    QTRY_VERIFY(failing->value().hasError());
    TranslationsMenu failed(failing, env.home);
    QVERIFY(failed.items().isEmpty());
    auto *label = qobject_cast<QLabel *>(failed.placeholder());
    QVERIFY(label);
    QCOMPARE(label->text(), failing->value().errorText());
    QVERIFY(label->text().contains(QStringLiteral("line 2")));
}

void TranslationTest::menuIsMadeWhenFirstOpenedAndKeptAcrossTabChanges()
{
    // Every topic page has the button; its menu of some thirty languages
    // stays unmade until opened, and a change of the home state that leaves
    // the language alone (a tab opened or closed) leaves the items alone.
    Env env;
    TopicView *view = env.showTopic(13);
    QVERIFY(view);
    auto *button = qobject_cast<TranslateToolbarButton *>(view->page()->toolbar()->item(QStringLiteral("translateItem")));
    QVERIFY(button);
    QVERIFY(!button->menu());
    QVERIFY(view->findChildren<TranslationsMenuItem *>().isEmpty());

    QTest::mouseClick(button->item(), Qt::LeftButton);
    TranslationsMenu *menu = button->menu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QTRY_VERIFY(menu->items().size() > 10);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QCoreApplication::sendPostedEvents();
    const QList<TranslationsMenuItem *> items = menu->items();

    PolishCounter polish("quillion::features::TranslationsMenuItem");
    env.home->openTopicOnNewTab(13);
    env.home->openTopicOnNewTab(13);
    env.home->closeCurrentTab();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(menu->items(), items);
    QCOMPARE(polish.polished(), 0);

    // A language chosen elsewhere (another tab's menu) marks it here too.
    env.home->translate(language(QStringLiteral("French"), QStringLiteral("fr")));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(menu->items().size(), items.size());
    int current = 0;
    for (TranslationsMenuItem *item : menu->items())
        current += item->isCurrent() && item->translation().code == QStringLiteral("fr") ? 1 : 0;
    QCOMPARE(current, 1);
}

QUILLION_TEST_MAIN(widgets, TranslationTest)
#include "tst_translation.moc"
