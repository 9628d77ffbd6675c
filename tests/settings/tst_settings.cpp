/*
 * Runs the settings screen with real widgets and services against a local publisher server, and
 * checks what reaches that server's message folder, the snack bars, the stored preferences and the
 * application palette. Env starts the server and then builds the app that talks to it, while Form
 * shows the feedback form alone in a small window. Work that passes through the network, the
 * database or an animation ends later than the call that starts it, so it is polled with the QTRY
 * macros or awaited with waitTask. A plain compare marks a value that must already be right when
 * the step before it returns.
 */
#include "online_fixture.h"
#include "test_runner.h"
#include "test_support.h"

#include "features/app_info/package_info_repository.h"
#include "features/app_info/views/package_info_widget.h"
#include "features/home/home_controller.h"
#include "features/reference/views/reference_view.h"
#include "features/settings/appearance.h"
#include "features/settings/settings_controller.h"
#include "features/settings/settings_service.h"
#include "features/settings/views/about_settings.h"
#include "features/settings/views/appearance_choice.h"
#include "features/settings/views/send_feedback.h"
#include "features/settings/views/settings_option.h"
#include "features/settings/views/settings_view.h"
#include "features/user_manual/views/user_manual_view.h"
#include "publisher_server.h"
#include "shared/services/local_db.h"
#include "shared/services/local_storage.h"
#include "shared/widgets/adaptive_dialog.h"
#include "shared/widgets/app_text_field_input.h"
#include "utils/exception.h"
#include "utils/http_client.h"
#include "utils/theme.h"
#include "shared/models/content_events.h"

#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace quillion;
using namespace quillion::tools;

namespace {

// A reader whose publisher is the test server, its messages in a folder.
struct Env {
    // The publisher starts listening before its address is read and before the app is built, so
    // the app has a server from its first request on. An address given by the test replaces that
    // of the publisher.
    explicit Env(std::optional<QString> apiBaseUrl = {})
        : publisher({folder.path() + QStringLiteral("/batches"), folder.path() + QStringLiteral("/messages")})
    {
        publisher.listen();
        const QString base = apiBaseUrl.value_or(publisher.baseUrl());
        // The address is captured by value, so the callback stays valid after this constructor
        // returns, should OnlineApp run it again.
        app = std::make_unique<OnlineApp>([base](Registry::Options &o) { o.apiBaseUrl = base; });
    }

    // Every stored message, oldest first.
    QList<QJsonObject> messages() const
    {
        // Files are read anew on each call, in the order of their names, so "oldest first" holds
        // as long as the names sort by arrival. A missing folder gives an empty list, and a file
        // that is not valid JSON gives an empty object.
        QList<QJsonObject> out;
        const QDir dir(folder.path() + QStringLiteral("/messages"));
        for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::ReadOnly);
            out << QJsonDocument::fromJson(file.readAll()).object();
        }
        return out;
    }

    int contactRequests() const
    {
        // Compares the whole path, so requests to other endpoints are left out. A count of 0 says
        // more than an empty message folder: the form did not even try to send.
        int n = 0;
        for (const auto &r : publisher.received())
            n += r.path == QLatin1String("/api/contact/") ? 1 : 0;
        return n;
    }

    // The order of these members matters. The folder must exist before the publisher is given its
    // paths, and since destruction runs backwards, the app goes before the server it calls and the
    // folder goes last.
    QTemporaryDir folder;
    PublisherServer publisher;
    std::unique_ptr<OnlineApp> app;
};

// A server that answers every request with one status.
struct FailingServer {
    QHttpServer http;
    quint16 port = 0;
    FailingServer()
    {
        // No route is registered, so each request falls through to the missing handler and gets
        // status 500.
        http.setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
            responder.write(QByteArrayLiteral("{}"), "application/json", QHttpServerResponder::StatusCode::InternalServerError);
        });
        // Port 0 asks the system for a free port, which listen() returns, so test runs side by
        // side do not collide.
        port = http.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/").arg(port); }
};

void type(AppTextField *field, const QString &text)
{
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), text);
}

// The form in a window of its own.
struct Form {
    explicit Form(SettingsContext &context) : window(std::make_unique<QWidget>())
    {
        window->resize(360, 720);
        auto *column = new QVBoxLayout(window.get());
        form = new SendFeedback(context);
        column->addWidget(form);
        // The stretch takes the spare height, so the form keeps its natural one and a field grows
        // only when its own content needs it.
        column->addStretch(1);
        window->show();
    }
    std::unique_ptr<QWidget> window;
    // Owned by window through its layout, so it must not be deleted here or used after window is
    // gone.
    SendFeedback *form;
};

struct FailingRepository : PackageInfoRepository {
    QCoro::Task<PackageInfo> getPackageInfo() override
    {
        throw AppException(QStringLiteral("no package information"));
        // Not reached, but the co_return makes this a coroutine. The exception is therefore stored
        // in the task and raised when it is awaited, instead of leaving the call itself.
        co_return PackageInfo{};
    }
};

// Holds its answer back until *open is true, so that a test can look at a widget while it is still
// loading.
struct GatedRepository : PackageInfoRepository {
    std::shared_ptr<bool> open = std::make_shared<bool>(false);
    QCoro::Task<PackageInfo> getPackageInfo() override
    {
        // The coroutine keeps its own share of the flag, so after a suspension it no longer
        // depends on this object being alive.
        const std::shared_ptr<bool> gate = open;
        // Looks at the flag every 5 ms. Awaiting the timer gives control back to the event loop,
        // which lets the test go on and open the gate.
        while (!*gate) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(5);
            co_await tick;
        }
        co_return PackageInfo{QStringLiteral("Quillion"), QStringLiteral("quillion"), QStringLiteral("1.4.2"),
                              QStringLiteral("13"), {}, {}};
    }
};

} // namespace

// Each test builds its own Env. Appearance::instance() and the application's palette and style
// sheet belong to the whole process, however, so a test that changes them affects those after it;
// the appearance test ends in light mode again.
class SettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void feedbackBodyIsExact_data();
    void feedbackBodyIsExact();
    void sendRules();
    void failedSendKeepsTheText();
    void sendKeepsThePanesPlace();
    void senderIsKeptInPreferences();
    void versionLabel();
    void settingsDestination();
    void appearanceSwitchesAtOnceAndIsKept();
};

// The name column holds the expected join: first name, one space, last name, without trimming. An
// empty first name thus leaves a leading blank and an empty last name a trailing one.
void SettingsTest::feedbackBodyIsExact_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("name");
    QTest::newRow("both names") << "Ada" << "Lovelace" << "Ada Lovelace";
    QTest::newRow("no first name") << "" << "Lovelace" << " Lovelace";
    QTest::newRow("no last name") << "Ada" << "" << "Ada ";
}

void SettingsTest::feedbackBodyIsExact()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, name);
    Env env;
    SettingsServiceImpl &service = env.app->registry->settingsService();
    // The sender goes straight to the service, because the form would refuse the row with an empty
    // first name.
    service.setSender({first, last, QStringLiteral("ada@example.org")});
    // Blanks at both ends and the line breaks have to arrive unchanged, so trimming anywhere on
    // the way shows up as a difference.
    const QString message = QStringLiteral("  The index is great.\n  Thanks!  \n");
    waitTask(service.sendFeedback(message));
    const QList<QJsonObject> stored = env.messages();
    // Checked before first() is used: a failed compare leaves the test, and first() needs a
    // non-empty list.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value(QStringLiteral("r_name")).toString(), name);
    QCOMPARE(stored.first().value(QStringLiteral("r_from")).toString(), QStringLiteral("ada@example.org"));
    QCOMPARE(stored.first().value(QStringLiteral("r_subject")).toString(), QStringLiteral("Feedback from ") + name);
    QCOMPARE(stored.first().value(QStringLiteral("r_body")).toString(), message);
    // QJsonObject returns its keys sorted, hence the alphabetical order here. Comparing the full
    // list also rules out a fifth field.
    QCOMPARE(feedbackBody(service.sender(), message).keys(),
             (QStringList{QStringLiteral("r_body"), QStringLiteral("r_from"), QStringLiteral("r_name"), QStringLiteral("r_subject")}));
}

// Takes one form through its rules in sequence. Typed text and the list of snack bars carry over
// from step to step, so the later numbers depend on the earlier steps.
void SettingsTest::sendRules()
{
    Env env;
    Form f(*env.app->registry);
    // The stored sender is loaded asynchronously. Waiting for it keeps the loaded values from
    // arriving in the middle of the typing.
    QTRY_VERIFY(f.form->isSenderLoaded());

    // An empty message: nothing is sent, the snack bar says why.
    QTest::mouseClick(f.form->sendButton(), Qt::LeftButton);
    // The sender fields are empty as well, yet the snack bar asks for the message. The whole list
    // is compared, so a second snack bar would fail the test too.
    QTRY_COMPARE(env.app->snackbars, QStringList{QStringLiteral("Please enter a message before sending.")});
    QCOMPARE(env.contactRequests(), 0);

    // A message but no valid sender: nothing is sent, the fields say what is missing.
    type(f.form->messageField(), QStringLiteral("Hello"));
    type(f.form->emailField(), QStringLiteral("ada@example"));
    QTest::mouseClick(f.form->sendButton(), Qt::LeftButton);
    // The errors must be there as soon as the click returns, so nothing is polled. "ada@example"
    // is refused although it has an @, and a last name is not required.
    QCOMPARE(f.form->firstNameField()->errorText(), QStringLiteral("Your first name is required"));
    QCOMPARE(f.form->emailField()->errorText(), QStringLiteral("Enter an e-mail address like name@example.com"));
    QCOMPARE(f.form->lastNameField()->errorText(), QString());
    settleForScreenshot(400); // the labels' float animation, for the picture
    saveScreenshot(f.window.get(), QStringLiteral("feedback_errors"));
    // In a narrow panel the message wraps under its field, whole, instead of being cut.
    const int oneLine = f.form->emailField()->height();
    // At 360 wide the error takes one line, and that height is the measure. At 200 the same text
    // needs more lines, so the field has to grow, and it must return to exactly the old height
    // afterwards.
    f.window->resize(200, 720);
    QTRY_VERIFY(f.form->emailField()->height() > oneLine);
    settleForScreenshot(200); // for the picture
    saveScreenshot(f.window.get(), QStringLiteral("feedback_errors_narrow"));
    f.window->resize(360, 720);
    QTRY_COMPARE(f.form->emailField()->height(), oneLine);
    // Validation stops the send before the loading overlay comes up, so even the overlay count is
    // still 0.
    QCOMPARE(env.app->overlaysShown, 0);
    QCOMPARE(env.contactRequests(), 0);

    type(f.form->firstNameField(), QStringLiteral("Ada"));
    type(f.form->emailField(), QStringLiteral(".org"));
    // Typing alone clears the errors; no second click on Send is needed.
    QCOMPARE(f.form->firstNameField()->errorText(), QString());
    QCOMPARE(f.form->emailField()->errorText(), QString());
    settleForScreenshot(400); // the labels' float animation, for the picture
    saveScreenshot(f.window.get(), QStringLiteral("feedback_form"));

    // Blanks only count as a message, and go as typed.
    f.form->messageField()->setText(QString());
    // The old "Hello" was cleared first, so the message now consists of three blanks and nothing
    // else.
    type(f.form->messageField(), QStringLiteral("   "));
    QCOMPARE(f.form->message().value(), QStringLiteral("   "));
    QTest::mouseClick(f.form->sendButton(), Qt::LeftButton);
    // The count is 2 because the bar asking for a message is still in the list from the first
    // step.
    QTRY_COMPARE_WITH_TIMEOUT(env.app->snackbars.size(), 2, 10000);
    QCOMPARE(env.app->snackbars.last(), QStringLiteral("Message sent successfully. We will get back to you very soon"));
    QCOMPARE(env.messages().size(), 1);
    QCOMPARE(env.messages().first().value(QStringLiteral("r_body")).toString(), QStringLiteral("   "));
    // No last name was typed, so the join of "Ada", a space and an empty string ends in a blank.
    QCOMPARE(env.messages().first().value(QStringLiteral("r_name")).toString(), QStringLiteral("Ada "));
    QCOMPARE(env.messages().first().value(QStringLiteral("r_from")).toString(), QStringLiteral("ada@example.org"));
    // After a successful send both the editor and the form's own message value are emptied.
    QTRY_COMPARE(f.form->messageField()->text(), QString());
    QCOMPARE(f.form->message().value(), QString());
    // Three clicks on Send, but one overlay: the two refused ones did not show any. It also has to
    // be taken down again.
    QCOMPARE(env.app->overlaysShown, 1);
    QTRY_COMPARE(env.app->overlaysHidden, 1);
}

void SettingsTest::failedSendKeepsTheText()
{
    FailingServer failing;
    // The failing server is declared first so that it outlives the app that calls it.
    Env env(failing.baseUrl());
    Form f(*env.app->registry);
    QTRY_VERIFY(f.form->isSenderLoaded());
    type(f.form->firstNameField(), QStringLiteral("Ada"));
    type(f.form->emailField(), QStringLiteral("ada@example.org"));
    type(f.form->messageField(), QStringLiteral("Please add more plants."));
    QTest::mouseClick(f.form->sendButton(), Qt::LeftButton);
    // The entry begins with "error: ", which the entries for the empty message and for success in
    // sendRules do not have.
    QTRY_COMPARE_WITH_TIMEOUT(env.app->snackbars, QStringList{QStringLiteral("error: Internal server error")}, 10000);
    QTRY_COMPARE(env.app->overlaysHidden, env.app->overlaysShown);
    // The text is compared only after the overlay is gone and Send can be used again, so clearing
    // it during the clean-up after the failure would be noticed too.
    QTRY_VERIFY(f.form->sendButton()->isEnabled());
    QCOMPARE(f.form->messageField()->text(), QStringLiteral("Please add more plants."));
    QCOMPARE(f.form->message().value(), QStringLiteral("Please add more plants."));
}

// Sent from the keyboard: the pane stays where the reader had it, the focus on Send.
void SettingsTest::sendKeepsThePanesPlace()
{
    Env env;
    // The window is only 600 high, which leaves the settings pane something to scroll.
    HomeView &home = env.app->showHome(1280, 600);
    home.controller()->selectDestination(QStringLiteral("settings"));
    QTRY_VERIFY_WITH_TIMEOUT(home.findChild<SettingsView *>(), 5000);
    SettingsView *view = home.findChild<SettingsView *>();
    auto *form = view->findChild<SendFeedback *>();
    QVERIFY(form);
    QTRY_VERIFY(form->isSenderLoaded());
    type(form->firstNameField(), QStringLiteral("Ada"));
    type(form->emailField(), QStringLiteral("ada@example.org"));
    type(form->messageField(), QStringLiteral("Thank you."));
    // Scrolling and focusing come before the position is read, because giving a widget the focus
    // can itself move the pane.
    view->scrollArea()->ensureWidgetVisible(form->sendButton());
    form->sendButton()->setFocus();
    QTRY_VERIFY(form->sendButton()->hasFocus());
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    const int place = bar->value();
    // There must be room left below, or a jump to the end could not be told from staying in place.
    QVERIFY(place < bar->maximum());
    // Space presses the focused button. A mouse click could set the focus by itself and hide that
    // it had been lost.
    QTest::keyClick(form->sendButton(), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(env.app->snackbars.size(), 1, 10000);
    // Qt takes the focus away from a widget that gets disabled, and a scroll area follows the
    // focus to the next one. Position and focus are therefore compared once Send is enabled again.
    QTRY_VERIFY(form->sendButton()->isEnabled());
    QCOMPARE(bar->value(), place);
    QVERIFY(form->sendButton()->hasFocus());
}

void SettingsTest::senderIsKeptInPreferences()
{
    Env env;
    {
        Form f(*env.app->registry);
        QTRY_VERIFY(f.form->isSenderLoaded());
        type(f.form->firstNameField(), QStringLiteral("Ada"));
        type(f.form->lastNameField(), QStringLiteral("Lovelace"));
        type(f.form->emailField(), QStringLiteral("ada@example.org"));
    }
    // The first form is destroyed by now, no message was sent and nothing was saved by hand, so
    // typing alone must have stored the sender. The registry is fetched again below instead of
    // being kept across the restart.
    env.app->restart();
    Form again(*env.app->registry);
    QTRY_VERIFY(again.form->isSenderLoaded());
    // The visible fields are polled apart from the loaded flag, as they may be filled a little
    // later.
    QTRY_COMPARE(again.form->firstNameField()->text(), QStringLiteral("Ada"));
    QCOMPARE(again.form->sender(), (FeedbackSender{QStringLiteral("Ada"), QStringLiteral("Lovelace"), QStringLiteral("ada@example.org")}));
    QTRY_COMPARE(again.form->lastNameField()->text(), QStringLiteral("Lovelace"));
    QTRY_COMPARE(again.form->emailField()->text(), QStringLiteral("ada@example.org"));
    QCOMPARE(env.app->registry->settingsService().sender(), again.form->sender());
}

void SettingsTest::versionLabel()
{
    auto gated = std::make_shared<GatedRepository>();
    PackageInfoWidget waiting(makePackageInfoProvider(gated));
    // The gate is still closed, so this is the label while loading: empty, not a placeholder.
    QCOMPARE(waiting.text(), QString());
    *gated->open = true;
    // The label is "v" and the version; the "13" that the repository also returns does not appear.
    QTRY_COMPARE(waiting.text(), QStringLiteral("v1.4.2"));

    auto failing = makePackageInfoProvider(std::make_shared<FailingRepository>());
    PackageInfoWidget failed(failing);
    // Waiting for the error first matters: the label is empty while loading too, so the next check
    // could otherwise pass before anything had failed.
    QTRY_VERIFY(failing->value().hasError());
    QCOMPARE(failed.text(), QString());

    // The side menu shows the application's own.
    Env env;
    env.app->showHome(1280);
    auto *label = env.app->home->findChild<PackageInfoWidget *>();
    QVERIFY(label);
    // Compared with the registry's own information instead of a fixed number, so a new release
    // does not break the test.
    QTRY_COMPARE(label->text(), QStringLiteral("v") + env.app->registry->packageInfo().version);
}

void SettingsTest::settingsDestination()
{
    Env env;
    HomeView &home = env.app->showHome(1280);
    home.controller()->selectDestination(QStringLiteral("settings"));
    QTRY_VERIFY_WITH_TIMEOUT(home.findChild<SettingsView *>(), 5000);
    SettingsView *view = home.findChild<SettingsView *>();
    QStringList sections;
    for (const SettingsSection &s : settingsSections())
        sections << s.name;
    // Both the names and their order are fixed here; a section that is added or moved needs a
    // change to this list.
    QCOMPARE(sections, (QStringList{QStringLiteral("userManual"), QStringLiteral("appearance"), QStringLiteral("feedback"),
                                    QStringLiteral("hotkeys"), QStringLiteral("about")}));
    // The name is passed as the message, so a failure tells which section has no widget.
    for (const QString &name : sections)
        QVERIFY2(view->section(name), qPrintable(name));
    auto *hotkeys = qobject_cast<SettingsOption *>(view->section(QStringLiteral("hotkeys")));
    QVERIFY(hotkeys);
    QCOMPARE(hotkeys->title(), QStringLiteral("Hotkeys"));

    auto *about = view->findChild<AboutSettings *>();
    QVERIFY(about);
    QCOMPARE(about->versionText(), QStringLiteral("Version %1 (build %2)")
                                       .arg(env.app->registry->packageInfo().version, env.app->registry->packageInfo().buildNumber));
    QTRY_COMPARE(about->updateKeyText(), QStringLiteral("Content update: 0"));
    settleForScreenshot(400); // the destination's switch animation
    saveScreenshot(&home, QStringLiteral("settings_1280"));
    // Nothing is wider than the side bar: every section fits its width.
    QCOMPARE(view->scrollArea()->widget()->width(), view->scrollArea()->viewport()->width());
    // Equal widths alone prove little, since a scroll area can squeeze its content to fit. The
    // minimum width shows that no section needs more room than it has.
    QVERIFY(view->scrollArea()->widget()->minimumSizeHint().width() <= view->scrollArea()->viewport()->width());
    view->scrollArea()->ensureWidgetVisible(about);
    saveScreenshot(&home, QStringLiteral("settings_1280_about"));
    // A content update moves the key.
    waitTask(env.app->registry->localDb().rawQuery(QStringLiteral("UPDATE xenon_config SET val = '2024-06' WHERE key = 'updatekey'")));
    // The event goes out after the database has changed, because the view reads the key again on
    // it; sent earlier, it could bring back the old value.
    env.app->registry->eventBus().emitNew<UpdateEvent>();
    QTRY_COMPARE(about->updateKeyText(), QStringLiteral("Content update: 2024-06"));

    // The licences, in a dialog.
    QTest::mouseClick(about->licencesButton(), Qt::LeftButton);
    LicencesView *licences = nullptr;
    // The assignment is repeated on each poll, so licences points to the view once the check
    // passes. The dialog is a child of the window, hence the search from there.
    QTRY_VERIFY((licences = home.window()->findChild<LicencesView *>()));
    QStringList names;
    for (int i = 0; i < licences->chooser()->count(); ++i)
        names << licences->chooser()->itemText(i);
    // Checks that these are present and leaves the chooser free to offer more.
    for (const char *expected : {"WordNet-3.0", "USDA-SR24", "GeneOntology-CC-BY-4.0", "Anatomogram-CC-BY-4.0", "poppins_ofl",
                                 "source_sans_pro_ofl", "font_awesome_free_license"})
        QVERIFY2(names.contains(QLatin1String(expected)), qPrintable(names.join(", ")));
    licences->chooser()->setCurrentText(QStringLiteral("WordNet-3.0"));
    QFile wordnet(QStringLiteral(QUILLION_SOURCE_DIR "/assets/LICENSES/WordNet-3.0.txt"));
    QVERIFY(wordnet.open(QIODevice::ReadOnly));
    // The shown text is compared with the file in the source tree, so a shortened licence would
    // fail.
    QCOMPARE(licences->shownText(), QString::fromUtf8(wordnet.readAll()));
    settleForScreenshot(300);
    saveScreenshot(&home, QStringLiteral("settings_licences"));
    AdaptiveDialog::of(licences)->dismiss();
    // A dismissed dialog leaves later, so its absence is polled before the next one opens.
    QTRY_VERIFY(!home.window()->findChild<LicencesView *>());

    // The manual button opens the manual.
    auto *manual = qobject_cast<QPushButton *>(view->section(QStringLiteral("userManual")));
    QVERIFY(manual);
    QCOMPARE(manual->text(), QStringLiteral("QLN User Manual"));
    QTest::mouseClick(manual, Qt::LeftButton);
    QTRY_VERIFY(home.window()->findChild<UserManualView *>());
    AdaptiveDialog::of(home.window()->findChild<UserManualView *>())->dismiss();
    QTRY_VERIFY(!home.window()->findChild<UserManualView *>());

    // Narrow.
    home.resize(500, 800);
    settleForScreenshot(400);
    // In a narrow window the side bar may be closed, so it is opened only if the settings are not
    // showing. Nothing is checked from here on; the steps lead to the picture.
    if (!home.findChild<SettingsView *>() || !home.findChild<SettingsView *>()->isVisible())
        home.controller()->toggleSideBar(true);
    settleForScreenshot(400);
    saveScreenshot(&home, QStringLiteral("settings_500"));
}

void SettingsTest::appearanceSwitchesAtOnceAndIsKept()
{
    Env env;
    HomeView &home = env.app->showHome(1280);
    // Looks up the home window on each call, as there is a new one after the restart. A QTRY macro
    // returns without a value when it fails, which a lambda returning a pointer cannot do, so
    // qWaitFor is used and null reports the timeout.
    const auto showSettings = [&env]() -> AppearanceChoice * {
        HomeView &h = *env.app->home;
        h.controller()->selectDestination(QStringLiteral("settings"));
        if (!QTest::qWaitFor([&h] { return h.findChild<AppearanceChoice *>() != nullptr; }, 5000))
            return nullptr;
        return h.findChild<AppearanceChoice *>();
    };
    AppearanceChoice *choice = showSettings();
    QVERIFY(choice);
    auto *section = qobject_cast<SettingsOption *>(home.findChild<SettingsView *>()->section(QStringLiteral("appearance")));
    QVERIFY(section);
    QCOMPARE(section->title(), QStringLiteral("Appearance"));
    QCOMPARE(choice->button(AppearanceMode::light)->text(), QStringLiteral("Light"));
    QCOMPARE(choice->button(AppearanceMode::dark)->text(), QStringLiteral("Dark"));
    QCOMPARE(choice->button(AppearanceMode::system)->text(), QStringLiteral("System"));
    // Nothing stored: the desktop decides, and the offscreen desktop is light.
    QTRY_VERIFY(choice->button(AppearanceMode::system)->isChecked());
    QVERIFY(!AppTheme::platformPrefersDark());
    QVERIFY(!AppTheme::isDark());
    // Copies of the light look, kept for the exact comparison at the end of the test.
    const QPalette lightPalette = QApplication::palette();
    const QString lightSheet = qApp->styleSheet();

    // A topic open behind it, so the home screen shows a page.
    const DbRows rows = waitTask(env.app->registry->localDb().rawQuery(
        QStringLiteral("SELECT id FROM xenon_data WHERE length(body) > 0 ORDER BY id LIMIT 1"), {}));
    QVERIFY(!rows.isEmpty());
    home.controller()->openTopic(rows.first().value(QStringLiteral("id")).toInt());

    QTest::mouseClick(choice->button(AppearanceMode::dark), Qt::LeftButton);
    // Nothing is polled here: palette and style sheet must have changed by the time the click
    // returns.
    QVERIFY(choice->button(AppearanceMode::dark)->isChecked());
    QVERIFY(AppTheme::isDark());
    const ColorScheme &dark = AppTheme::darkScheme();
    QCOMPARE(QApplication::palette().color(QPalette::Window), dark.background);
    // The window's palette is checked beside the application's, since a widget with a palette of
    // its own would not follow.
    QCOMPARE(home.palette().color(QPalette::Window), dark.background);
    QCOMPARE(qApp->styleSheet(), AppTheme::styleSheet());
    // Without this difference the final comparison of the style sheets would prove nothing.
    QVERIFY(qApp->styleSheet() != lightSheet);
    settleForScreenshot(400);
    saveScreenshot(&home, QStringLiteral("dark_settings_1280"));
    // Kept: after a restart the reader finds dark again.
    QVariant stored = waitTask(env.app->registry->localStorage().get(
        LocalStorageKeys::appearance, QVariant(), [](const QJsonObject &json) { return json.value("mode").toVariant(); }));
    // The mode is stored as a word under "mode" in a JSON object.
    QCOMPARE(stored.toString(), QStringLiteral("dark"));
    env.app->closeHome();
    // The process itself still is in dark mode, which would make the check after the restart pass
    // without any stored value. So the mode is set back to light, and the store is detached before
    // that, or "light" would overwrite the stored "dark".
    Appearance::instance().detach();
    Appearance::instance().setMode(AppearanceMode::light); // not saved: no store attached
    QVERIFY(!AppTheme::isDark());
    env.app->restart();
    HomeView &again = env.app->showHome(1280);
    // Polled, because the stored mode may arrive only after the window is up.
    QTRY_VERIFY(AppTheme::isDark());
    QCOMPARE(Appearance::instance().mode(), AppearanceMode::dark);
    // These steps serve the pictures only, so they are left out when there is no folder for them.
    if (!screenshotFolder().isEmpty()) {
        settleForScreenshot(1000);
        saveScreenshot(&again, QStringLiteral("dark_home"));
        again.controller()->previousTab(); // the navigator's pictures on the dark page
        settleForScreenshot(1000);
        saveScreenshot(&again, QStringLiteral("dark_home_navigator"));
        // Undoes previousTab(), so that the test goes on from the same tab with or without
        // pictures.
        again.controller()->nextTab();
    }
    AppearanceChoice *after = showSettings();
    QVERIFY(after);
    QVERIFY(after->button(AppearanceMode::dark)->isChecked());
    if (!screenshotFolder().isEmpty()) {
        settleForScreenshot(600);
        saveScreenshot(&again, QStringLiteral("dark_home_settings"));
        const DbRows refs = waitTask(env.app->registry->localDb().rawQuery(
            QStringLiteral("SELECT id FROM xenon_reference ORDER BY id LIMIT 1"), {}));
        QVERIFY(!refs.isEmpty());
        ReferenceView::open(&again, *env.app->registry, refs.first().value(QStringLiteral("id")).toInt());
        settleForScreenshot(800);
        saveScreenshot(&again, QStringLiteral("dark_reference"));
    }

    // Back to light: the palette and style sheet of before, exactly.
    QTest::mouseClick(after->button(AppearanceMode::light), Qt::LeftButton);
    QVERIFY(!AppTheme::isDark());
    QCOMPARE(QApplication::palette(), lightPalette);
    QCOMPARE(qApp->styleSheet(), lightSheet);
    // The store is read again on each try, until the write started by the click has arrived.
    QTRY_VERIFY(waitTask(env.app->registry->localStorage().get(
                             LocalStorageKeys::appearance, QVariant(),
                             [](const QJsonObject &json) { return json.value("mode").toVariant(); }))
                    .toString()
                == QStringLiteral("light"));
}

// The moc file is included after this because the class is declared in a source file; without it
// the code behind Q_OBJECT would be missing at link time.
QUILLION_TEST_MAIN(widgets, SettingsTest)
#include "tst_settings.moc"
