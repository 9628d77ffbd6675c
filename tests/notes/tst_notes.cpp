/*
 * Tests notes from the record type up to the home view: storing and reading rows, the Notes
 * destination, the side panel beside a topic and the Markdown export. Apart from the record test,
 * the slots build their own CollectionsApp, change data through the services, the controllers or
 * plain SQL, and compare the widgets with the xenon_note table. waitTask blocks until a database
 * task is done, but refresh events, snack bars and animations arrive later through the event loop,
 * so the effects on widgets are polled with QTRY macros. Topics 12 (Iron), 13 (Minerals) and 14
 * (Spinach) serve throughout.
 */
#include "collections_fixture.h"

#include "features/annotations/annotations_service.h"
#include "features/bookmarks/bookmarks_service.h"
#include "features/export/personal_data_export.h"
#include "features/home/home_controller.h"
#include "features/home/menu_items.h"
#include "shared/widgets/glyph_button.h"
#include "features/home/views/home_view_notes_sidebar.h"
#include "features/notes/note.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_service.h"
#include "features/notes/views/notes_sidebar.h"
#include "features/notes/views/notes_view.h"
#include "features/topic/topic_providers.h"
#include "shared/widgets/app_exception_indicator.h"
#include "shared/widgets/run_animation.h"
#include "test_runner.h"
#include "utils/theme.h"
#include "features/notes/notes_events.h"

#include <QApplication>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QListView>
#include <QTest>

using namespace quillion;

namespace {
QStringList texts(const QList<Note> &notes)
{
    QStringList out;
    for (const Note &n : notes)
        out << n.text;
    return out;
}

QStringList rowTexts(const QList<NoteRow *> &rows)
{
    QStringList out;
    for (NoteRow *r : rows)
        out << r->text();
    return out;
}

// The label is found by its object name. Null content or a list without a message gives an empty
// string, so this can be polled while the panel is still changing.
QString panelMessage(QWidget *content)
{
    auto *label = content ? content->findChild<QLabel *>(QStringLiteral("notesPanelMessage")) : nullptr;
    return label ? label->text() : QString();
}

// Empty while the view shows something other than the indicator; qobject_cast accepts null content
// too.
QString emptyTitle(AsyncValueView &view)
{
    auto *indicator = qobject_cast<AppExceptionIndicator *>(view.content());
    return indicator ? indicator->title() : QString();
}

// Counts NotesRefreshEvent while alive.
struct RefreshCounter {
    // The callback holds this, so the counter must not be moved or copied once it is built.
    explicit RefreshCounter(EventBus &bus)
        : subscription(bus.onAll([this](const Event &) { ++count; }, eventTypes<NotesRefreshEvent>()))
    {
    }
    // Declared before subscription, so it is already 0 when events can arrive, and the
    // subscription ends before it goes away.
    int count = 0;
    EventSubscription subscription;
};

// A file that cannot be opened reads as an empty string, so a failed export shows up as missing
// text in the caller's checks.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}

// Defined in a source file and not in a header, so its moc output has to be included at the end of
// this file.
class NotesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsAndDateText();
    void addNoteStoresTrimmedText_data();
    void addNoteStoresTrimmedText();
    void notesDestinationRows();
    void noteOfRemovedTopic();
    void tenThousandNotesMakeNoRowWidgets();
    void panelFollowsSelectedTab();
    void sameTopicListsRefreshTogether();
    void panelNeverTrapsTheReader();
    void rowsSurviveUpdateAndRestartAndExport();
    void screenshots();
};

void NotesTest::recordsAndDateText()
{
    const QDateTime created(QDate(2024, 3, 5), QTime(9, 30));
    const Note note = Note::fromJson({{"id", 4}, {"text", "Take with food"}, {"date", created.toMSecsSinceEpoch()}});
    // The stored milliseconds must come back as the same local date and time, and the round trip
    // through toJson must lose nothing.
    QCOMPARE(note, (Note{4, QStringLiteral("Take with food"), created}));
    QCOMPARE(note.created.timeSpec(), Qt::LocalTime);
    QCOMPARE(Note::fromJson(note.toJson()), note);
    QCOMPARE(note.toJson().value("date").toLongLong(), created.toMSecsSinceEpoch());
    QVERIFY_THROWS_EXCEPTION(AppException, Note::fromJson({{"id", 4}, {"text", "x"}}));
    // Each key of its own type: text is no id or date, a number no text.
    const qint64 when = created.toMSecsSinceEpoch();
    // Nothing is converted on the way in: 4.5 is not cut to 4, the number 12 does not become "12",
    // and a null text is not taken as an empty one.
    for (const QVariantMap &row : QList<QVariantMap>{{{"id", "four"}, {"text", "x"}, {"date", when}},
                                                     {{"id", 4}, {"text", "x"}, {"date", "yesterday"}},
                                                     {{"id", 4}, {"text", 12}, {"date", when}},
                                                     {{"id", 4.5}, {"text", "x"}, {"date", when}},
                                                     {{"id", 4}, {"text", QVariant()}, {"date", when}}})
        QVERIFY_THROWS_EXCEPTION(AppException, Note::fromJson(row));
    QCOMPARE((NoteAddState{QStringLiteral("abc"), 12}).toString(), QStringLiteral("NoteAddState(title: abc, topicId: 12)"));

    // English month names whatever the reader's locale.
    const QLocale previous;
    // The default locale belongs to the whole process, so it is changed for the loop only.
    for (QLocale::Language language : {QLocale::English, QLocale::German, QLocale::French, QLocale::Japanese}) {
        QLocale::setDefault(QLocale(language));
        // The day is padded to two digits: the 5th of March gives "Mar, 05, 2024".
        QCOMPARE(formatNoteDate(created), QStringLiteral("Mar, 05, 2024"));
        QCOMPARE(formatNoteDate(QDateTime(QDate(2023, 12, 31), QTime(23, 59))), QStringLiteral("Dec, 31, 2023"));
    }
    QLocale::setDefault(previous);
}

void NotesTest::addNoteStoresTrimmedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("surrounding blanks") << "  Iron with vitamin C  " << "Iron with vitamin C";
    QTest::newRow("surrounding line breaks, inner kept") << "\n\t first line\nsecond line \n\n" << "first line\nsecond line";
    // The emptiness check looks at the text as typed and trimming comes after it: three blanks
    // have a length, so they pass and are stored as "".
    QTest::newRow("blanks only pass the check") << "   " << "";
}

void NotesTest::addNoteStoresTrimmedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    CollectionsApp f;
    RefreshCounter refreshes(f.registry->eventBus());
    NotesController &controller = f.registry->notes().notesController();
    // The second member is the topic id, which ends up in data_id.
    waitTask(controller.addNote({typed, 12}));
    const DbRows rows = f.sql(QStringLiteral("SELECT text, date, data_id FROM xenon_note"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("text").toString(), stored);
    QCOMPARE(rows.first().value("data_id").toInt(), 12);
    const qint64 ms = rows.first().value("date").toLongLong();
    // A day's tolerance is ample and still tells the unit: a stamp in seconds would be a thousand
    // times too small and miss by decades.
    QVERIFY(qAbs(ms - QDateTime::currentMSecsSinceEpoch()) < 24 * 3600 * 1000); // a time stamp, in milliseconds
    QTRY_COMPARE(refreshes.count, 1);

    // A zero-length entry is refused: red snack bar, nothing stored, no event.
    QVERIFY_THROWS_EXCEPTION(AppException, waitTask(controller.addNote({QString(), 12})));
    QTRY_COMPARE(f.snackbars, QStringList{"error: Note title cannot be empty"});
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_note")), 1);
    // Delivers whatever is still queued, so that a refresh sent by the refused note would be
    // counted before the next line compares.
    QVERIFY(deliverPendingEvents(f.registry->eventBus()));
    QCOMPARE(refreshes.count, 1);
}

void NotesTest::notesDestinationRows()
{
    CollectionsApp f;
    HomeView &home = f.showHome(1280);
    NotesController &controller = f.registry->notes().notesController();
    for (const char *text : {"Same words", "Same words"})
        waitTask(controller.addNote({QString::fromLatin1(text), 12}));
    for (const char *text : {"First", "Second", "Third"})
        waitTask(controller.addNote({QString::fromLatin1(text), 13}));

    QList<RawTopic> topics = waitTask(f.registry->notes().notesService().getNoteTopics());
    // Five notes give four rows: the two equal notes of topic 12 share one, the three different
    // ones of topic 13 have one each.
    QCOMPARE(topics.size(), 4);
    QCOMPARE(topics.first().id, 13); // highest topic id first
    // The title of such a row is the note's text, not the topic's title.
    QCOMPARE(topics.last(), (RawTopic{12, QStringLiteral("Same words")}));

    home.controller()->selectDestination(QStringLiteral("notes"));
    NotesView *view = nullptr;
    // The destination's view may not exist straight after the selection, so it is looked up until
    // it does.
    QTRY_VERIFY((view = home.findChild<NotesView *>()) != nullptr);
    QTRY_VERIFY(view->model() && view->model()->rowCount() == 4);
    // A tap opens the topic together with the panel.
    QListView *list = view->list();
    QTRY_VERIFY(list->isVisible());
    // Row 3 is the last of the four, the one for topic 12. x = 20 in the click below keeps clear
    // of the delete button.
    const QRect last = list->visualRect(view->model()->index(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, last.center().y()));
    QTRY_VERIFY(home.controller()->state().notesSidebarOpen);
    QCOMPARE(home.controller()->state().openedTabs.size(), 1);
    QCOMPARE(home.controller()->state().openedTabs.first().openedTopic(), 12);

    // Deleting from one of the three rows of topic 13 removes all three.
    int second = -1;
    // Takes the first row of topic 13, whichever of its three notes that is, and stops there.
    for (int i = 0; i < view->model()->rowCount() && second < 0; ++i)
        if (view->model()->entry(i).id == 13)
            second = i;
    QVERIFY(second >= 0);
    home.controller()->toogleNotesSidebar(false);
    QTRY_VERIFY(!home.notesSidebar()->isOpen());
    QTRY_VERIFY(view->list()->isVisible());
    // Waits until the panel is fully gone, so that the next click is made on the list alone.
    QTRY_COMPARE(home.notesSidebar()->animation()->value(), 0.0); // the panel's fade-out
    list = view->list();
    // The button is painted by the delegate and is no widget, so its place is computed from the
    // row's rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      NoteTopicDelegate::deleteRect(list->visualRect(view->model()->index(second))).center());
    // From four rows to one. The model is tested first because there may be none while the list
    // loads again.
    QTRY_VERIFY(view->model() && view->model()->rowCount() == 1);
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_note WHERE data_id = 13")), 0);
    // Both equal notes are still stored behind the one row that is left.
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_note WHERE data_id = 12")), 2);

    // Deletes by topic, so one call removes both notes and the view falls back to its empty
    // message.
    waitTask(controller.deleteNoteByTopic(12));
    QTRY_COMPARE(emptyTitle(*view->builder()), QStringLiteral("No notes currently saved"));
}

// Rows are painted on demand: ten thousand notes are ten thousand model rows
// and no widget each; the last one is reached and opens its topic.
void NotesTest::tenThousandNotesMakeNoRowWidgets()
{
    CollectionsApp f;
    // The recursive query counts from 1 to 10000 and writes "Note 1", "Note 2" and so on. The
    // texts must differ, since equal notes of one topic share a row.
    f.sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                         "INSERT INTO xenon_note (text, date, data_id) SELECT 'Note ' || i, i, 12 FROM n"));
    HomeView &home = f.showHome(1280);
    home.controller()->selectDestination(QStringLiteral("notes"));
    NotesView *view = nullptr;
    QTRY_VERIFY((view = home.findChild<NotesView *>()) != nullptr);
    // Loading this many rows gets 20 seconds in place of the macro's shorter default.
    QTRY_VERIFY_WITH_TIMEOUT(view->model() && view->model()->rowCount() == 10000, 20000);
    QListView *list = view->list();
    QTRY_VERIFY(list->isVisible());
    // The bound of 40 leaves room for the view's own widgets, while a widget per row would exceed
    // it at once.
    QVERIFY2(view->findChildren<QWidget *>().size() < 40, qPrintable(QString::number(view->findChildren<QWidget *>().size())));
    const QModelIndex last = view->model()->index(9999);
    // Scrolled to once the list has its size.
    QTRY_VERIFY((list->scrollTo(last), list->viewport()->rect().contains(list->visualRect(last).center())));
    // Rows are as wide as the list: the delete button is in sight.
    QVERIFY(list->viewport()->rect().contains(NoteTopicDelegate::deleteRect(list->visualRect(last))));
    // A plain click on the row, away from the delete button checked just above.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->visualRect(last).center().y()));
    QTRY_VERIFY(home.controller()->state().notesSidebarOpen);
    QCOMPARE(home.controller()->state().openedTabs.first().openedTopic(), 12);
}

void NotesTest::noteOfRemovedTopic()
{
    CollectionsApp f;
    NotesService &service = f.registry->notes().notesService();
    waitTask(service.addNote({QStringLiteral("Keep for later"), 14}));
    f.sql(QStringLiteral("DELETE FROM xenon_data WHERE id = 14"));
    // Only the topic list depends on the row in xenon_data. The note itself stays and is still
    // found by its topic id, so it returns to view if the topic does.
    QVERIFY(waitTask(service.getNoteTopics()).isEmpty());
    QCOMPARE(texts(waitTask(service.getNotesByTopic(14))), QStringList{"Keep for later"});
    NotesView view(*f.registry);
    QTRY_COMPARE(emptyTitle(*view.builder()), QStringLiteral("No notes currently saved"));
}

void NotesTest::panelFollowsSelectedTab()
{
    CollectionsApp f;
    HomeView &home = f.showHome(1280);
    const std::shared_ptr<HomeController> controller = home.controller();
    controller->toogleNotesSidebar(true);
    // The same body stays in the panel for the whole test, while the list and entry field inside
    // it come and go with the selected tab.
    auto *body = qobject_cast<NotesSidebarBody *>(home.notesSidebar()->content());
    QVERIFY(body);
    // The navigator tab: header and divider only.
    QVERIFY(!body->notesList());
    QVERIFY(!body->addView());
    QTRY_VERIFY(home.notesSidebar()->header()->closeButton()->isVisible());

    // Opens a tab behind the navigator's, which stays at index 0, and selects it.
    controller->openTopic(12, true);
    QTRY_VERIFY(body->notesList());
    QCOMPARE(body->notesList()->topicId(), 12);
    QTRY_COMPARE(panelMessage(body->notesList()), QStringLiteral("No notes"));
    NotesAddView *add = body->addView();
    QVERIFY(add);
    QCOMPARE(add->field()->labelText(), QStringLiteral("Write a note"));
    QCOMPARE(add->field()->maxLines(), 5);

    // Typed with surrounding blanks; Shift+Return breaks the line, Return sends.
    QTRY_VERIFY(add->field()->plainTextEdit()->isVisible());
    add->field()->plainTextEdit()->setFocus();
    QTest::keyClicks(add->field()->plainTextEdit(), QStringLiteral("  Take with"));
    QTest::keyClick(add->field()->plainTextEdit(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(add->field()->plainTextEdit(), QStringLiteral("orange juice "));
    // The state holds the text exactly as typed, blanks included; it is trimmed on the way to the
    // database, as the row further down shows.
    QCOMPARE(add->state(), (NoteAddState{QStringLiteral("  Take with\norange juice "), 12}));
    QTest::keyClick(add->field()->plainTextEdit(), Qt::Key_Return);
    // No waiting here: the field is emptied by the key press itself, while the row appears only
    // after the note is stored and the list has refreshed.
    QCOMPARE(add->field()->text(), QString()); // cleared at once
    QTRY_COMPARE(rowTexts(body->notesList()->rows()), QStringList{"Take with\norange juice"});
    QCOMPARE(body->notesList()->rows().first()->dateText(), formatNoteDate(QDateTime::currentDateTime()));

    // A second topic: its own list; typed text stays, the topic id follows.
    QTest::keyClicks(add->field()->plainTextEdit(), QStringLiteral("draft"));
    controller->openTopic(13, true);
    QTRY_COMPARE(body->notesList()->topicId(), 13);
    // The entry view is kept from one topic to the next and only its topic id changes. A rebuilt
    // view would lose the draft.
    QCOMPARE(body->addView(), add);
    QCOMPARE(add->state(), (NoteAddState{QStringLiteral("draft"), 13}));
    QTest::mouseClick(add->sendButton(), Qt::LeftButton);
    QTRY_COMPARE(rowTexts(body->notesList()->rows()), QStringList{"draft"});
    // The draft was typed under topic 12 but is stored under 13, the topic shown when it was sent.
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_note WHERE data_id = 13")), 1);

    // Back on the navigator tab nothing is below the divider.
    controller->tabController()->animateTo(0);
    QTRY_VERIFY(!body->notesList());
    QVERIFY(!body->addView());

    // Deleting one note in the panel.
    controller->tabController()->animateTo(1);
    // Index 1 is the tab opened first, for topic 12. While the panel has no list yet, 0 stands in,
    // so the polling goes on instead of using a null pointer.
    QTRY_COMPARE(body->notesList() ? body->notesList()->topicId() : 0, 12);
    QTRY_COMPARE(body->notesList()->rows().size(), 1);
    // The button must be laid out and visible before it can take a simulated click.
    QTRY_VERIFY(body->notesList()->rows().first()->deleteButton()->isVisible());
    QTest::mouseClick(body->notesList()->rows().first()->deleteButton(), Qt::LeftButton);
    QTRY_COMPARE(panelMessage(body->notesList()), QStringLiteral("No notes"));
    QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM xenon_note WHERE data_id = 12")), 0);
}

void NotesTest::sameTopicListsRefreshTogether()
{
    CollectionsApp f;
    TopicNotesList first(*f.registry, 12);
    TopicNotesList second(*f.registry, 12);
    // peekNotesByTopic returns a shared pointer of its own, which makes three. The lists therefore
    // share one state, and no further owner keeps it alive once both are gone.
    QCOMPARE(int(f.registry->notes().peekNotesByTopic(12).use_count()), 3); // both lists and this peek
    QTRY_COMPARE(panelMessage(&second), QStringLiteral("No notes"));
    // One change made outside both lists has to reach them, without either being told directly.
    waitTask(f.registry->notes().notesController().addNote({QStringLiteral("Shared"), 12}));
    QTRY_COMPARE(rowTexts(first.rows()), QStringList{"Shared"});
    QTRY_COMPARE(rowTexts(second.rows()), QStringList{"Shared"});
    // The id comes from the first list, but the second must lose the row as well.
    waitTask(f.registry->notes().notesController().deleteNote(first.rows().first()->noteId()));
    QTRY_COMPARE(panelMessage(&first), QStringLiteral("No notes"));
    QTRY_COMPARE(panelMessage(&second), QStringLiteral("No notes"));
}

void NotesTest::panelNeverTrapsTheReader()
{
    CollectionsApp f;
    // Starts with a narrow window; the colour check at the end widens it.
    HomeView &home = f.showHome(500);
    const std::shared_ptr<HomeController> controller = home.controller();
    HomeViewNotesSidebar *panel = home.notesSidebar();
    controller->openTopic(12, true);
    QTRY_COMPARE(controller->currentPosition(), 1);

    // Opens the panel and waits for the end of the animation, since a click on the close button
    // needs it in its final place.
    const auto open = [&] {
        controller->toogleNotesSidebar(true);
        QTRY_VERIFY(panel->header()->closeButton()->isVisible());
        QTRY_COMPARE(panel->animation()->value(), 1.0); // the fade-slide
    };
    open();
    // The close button in the header.
    QTest::mouseClick(panel->header()->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!controller->state().notesSidebarOpen);
    // Escape, with the focus in the entry field (which does not take Escape).
    open();
    auto *body = qobject_cast<NotesSidebarBody *>(panel->content());
    // A topic tab is selected, so there must be an entry field to put the focus in.
    QVERIFY(body && body->addView());
    body->addView()->field()->plainTextEdit()->setFocus();
    QTest::keyClick(body->addView()->field()->plainTextEdit(), Qt::Key_Escape);
    QTRY_VERIFY(!controller->state().notesSidebarOpen);
    // After the last topic tab closes, the header still closes the panel.
    open();
    controller->closeCurrentTab();
    QTRY_COMPARE(controller->state().openedTabs.size(), 0);
    // With no topic left the body shows no list, the same as on the navigator tab. Only the header
    // remains for closing the panel.
    QVERIFY(!body->notesList());
    QTRY_VERIFY(panel->header()->closeButton()->isVisible());
    QTest::mouseClick(panel->header()->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!controller->state().notesSidebarOpen);
    QTRY_VERIFY(!panel->panel()->isVisible() || !panel->isOpen());

    // Nothing of the side bar shows through the panel: below the divider on
    // the navigator tab the surface is one colour.
    home.resize(1280, 800);
    open();
    // Grabbed from the home view, so that what lies under the panel counts.
    const QImage shot = home.grab(QRect(panel->mapTo(&home, QPoint(0, 0)), panel->size())).toImage();
    // Starts 8 pixels below the header to leave out the divider.
    const int top = panel->header()->height() + 8;
    const QColor ground = shot.pixelColor(shot.width() / 2, top + 4);
    // Samples every third pixel in both directions and leaves out a small margin at the edges. One
    // differing pixel fails the test and is reported with its position.
    for (int y = top; y < shot.height() - 4; y += 3)
        for (int x = 2; x < shot.width() - 2; x += 3)
            if (shot.pixelColor(x, y) != ground)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not %4")
                                     .arg(x).arg(y).arg(shot.pixelColor(x, y).name(QColor::HexArgb), ground.name(QColor::HexArgb))));
    // The panel's translucent colour, laid over the window's own ground.
    const QColor panelColor = HomeViewNotesSidebar::panelColor();
    // The colour expected under the panel; anything else showing through would give another mix.
    const QColor base = AppTheme::scheme().background;
    const double a = panelColor.alphaF();
    // Ordinary alpha blending per channel: at a = 0.5, 200 over 100 gives 150.
    const auto mix = [a](int over, int under) { return int(std::lround(over * a + under * (1 - a))); };
    const QColor expected(mix(panelColor.red(), base.red()), mix(panelColor.green(), base.green()),
                          mix(panelColor.blue(), base.blue()));
    // Two steps per channel are allowed for rounding.
    QVERIFY2(qAbs(ground.red() - expected.red()) <= 2 && qAbs(ground.green() - expected.green()) <= 2
                 && qAbs(ground.blue() - expected.blue()) <= 2,
             qPrintable(ground.name() + QStringLiteral(" vs ") + expected.name()));
}

void NotesTest::rowsSurviveUpdateAndRestartAndExport()
{
    CollectionsApp f;
    // Topic 12 is bookmarked before 13, yet the newer one is expected first, both in getBookmarks
    // and in the exported file.
    waitTask(f.registry->bookmarks().bookmarksService().addBookmark(12));
    waitTask(f.registry->bookmarks().bookmarksService().addBookmark(13));
    NotesService &notes = f.registry->notes().notesService();
    // Each line holds something Markdown would read as formatting: emphasis, a heading, a numbered
    // list. The export has to write them so that they show as typed.
    waitTask(notes.addNote({QStringLiteral("Iron *rich* foods\n# not a heading\n1. not a list"), 12}));
    waitTask(notes.addNote({QStringLiteral("Second <note>"), 12}));
    waitTask(notes.addNote({QStringLiteral("Minerals note"), 13}));
    Annotation annotation;
    annotation.text = QStringLiteral("Leafy and green");
    annotation.type = AnnotationType::highlight;
    annotation.dataId = 14;
    annotation.created = QDateTime::currentDateTime();
    waitTask(f.registry->topicReading().annotationsService().addAnnotation(annotation));

    // Every topic row replaced as an update batch does it, then a restart.
    f.sql(QStringLiteral("CREATE TEMP TABLE kept AS SELECT * FROM xenon_data; DELETE FROM xenon_data; "
                         "INSERT INTO xenon_data SELECT * FROM kept; DROP TABLE kept;"));
    // From here on the services are fetched from f.registry again; notes was obtained before the
    // restart and is not used any more.
    f.restart();

    QList<Bookmark> bookmarks = waitTask(f.registry->bookmarks().bookmarksService().getBookmarks());
    QCOMPARE(bookmarks.size(), 2);
    QCOMPARE(bookmarks.first().title, QStringLiteral("Minerals"));
    QCOMPARE(bookmarks.last().title, QStringLiteral("Iron"));
    // Two different notes on topic 12 and one on 13 make three rows.
    QCOMPARE(waitTask(f.registry->notes().notesService().getNoteTopics()).size(), 3);
    QCOMPARE(texts(waitTask(f.registry->notes().notesService().getNotesByTopic(12))),
             (QStringList{"Iron *rich* foods\n# not a heading\n1. not a list", "Second <note>"}));
    const QList<Annotation> annotations = waitTask(f.registry->topicReading().annotationsService().getAnnotationsByData(14));
    QCOMPARE(annotations.size(), 1);
    QCOMPARE(annotations.first().text, QStringLiteral("Leafy and green"));

    // Export from the Notes destination's button to a file chosen in the dialog.
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("my notes.md"));
    NotesView view(*f.registry);
    int choices = 0;
    // Answers in place of the file dialog. The name comes without a suffix, while path above
    // expects ".md" to be added.
    view.exportButton()->setPathChooser([&](QWidget *) {
        ++choices;
        return out.filePath(QStringLiteral("my notes")); // the suffix is added
    });
    // The signal's first argument tells whether the export succeeded. Exports end later, so the
    // tests below count signals.
    QSignalSpy finished(view.exportButton(), &ExportButton::finished);
    QTest::mouseClick(view.exportButton(), Qt::LeftButton);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(choices, 1);
    QString text = readAll(path);
    // The date is read back from the database and not worked out here, so the expected text does
    // not depend on the day of the run. Both %1 marks are filled by the one arg().
    const QString bookmarkDate = f.sql(QStringLiteral("SELECT created FROM xenon_bookmark LIMIT 1")).value(0).first().toString();
    // Special characters are expected behind a backslash: "*rich*" as "\*rich\*", a leading "#" as
    // "\#", "1." as "1\.". The two blanks at the end of a line are Markdown's hard break and keep
    // a note's lines apart.
    for (const QString &expected : {
             QStringLiteral("## Bookmarks\n\n- Minerals, bookmarked %1\n- Iron, bookmarked %1\n").arg(bookmarkDate),
             QStringLiteral("### Iron\n\n- "),
             QStringLiteral("  > Iron \\*rich\\* foods  \n  > \\# not a heading  \n  > 1\\. not a list\n"),
             QStringLiteral("  > Second \\<note\\>\n"),
             QStringLiteral("### Minerals\n"),
             QStringLiteral("  > Minerals note\n"),
             QStringLiteral("## Annotations\n\n### Spinach\n\n- Highlight, "),
             QStringLiteral("  > Leafy and green\n"),
         })
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n--- in ---\n") + text));
    QVERIFY(text.indexOf(QStringLiteral("### Iron")) < text.indexOf(QStringLiteral("### Minerals")));
    QTRY_VERIFY(f.snackbars.contains(QStringLiteral("Exported to my notes.md")));

    // Written again to the same file: everything there, nothing left beside it.
    waitTask(f.registry->notes().notesController().addNote({QStringLiteral("Added later"), 14}));
    // Topic 13 still has a note and a bookmark but no title any more, so the export must name it
    // by its number.
    f.sql(QStringLiteral("DELETE FROM xenon_data WHERE id = 13"));
    QTest::mouseClick(view.exportButton(), Qt::LeftButton);
    QTRY_COMPARE(finished.size(), 2);
    text = readAll(path);
    QVERIFY(text.contains(QStringLiteral("### Spinach\n\n- ")));
    QVERIFY(text.contains(QStringLiteral("  > Added later\n")));
    QVERIFY(text.contains(QStringLiteral("  > Iron \\*rich\\* foods")));
    // A topic an update removed: its rows are still exported.
    QVERIFY(text.contains(QStringLiteral("### Topic 13 (no longer in the encyclopedia)\n")));
    QVERIFY(text.contains(QStringLiteral("- Topic 13 (no longer in the encyclopedia), bookmarked")));
    // Hidden files are listed too, so a temporary file left behind by the writing would be
    // noticed.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"my notes.md"});

    // A place that cannot be written: red snack bar, the good file untouched.
    const QString before = readAll(path);
    // The folder does not exist, so the file cannot be opened for writing.
    view.exportButton()->setPathChooser([&](QWidget *) { return out.filePath(QStringLiteral("missing/folder/x.md")); });
    QTest::mouseClick(view.exportButton(), Qt::LeftButton);
    QTRY_COMPARE(finished.size(), 3);
    QCOMPARE(finished.last().first().toBool(), false);
    // Snack bars arrive a turn of the event loop later.
    QTRY_VERIFY(!f.snackbars.isEmpty() && f.snackbars.last().startsWith(QStringLiteral("error: Cannot write x.md")));
    // The earlier export is compared in full to show that a failed one did not touch it.
    QCOMPARE(readAll(path), before);
    // Cancelling the dialog writes nothing. An export started after it ends
    // after any the cancelled one would have started (their reads queue on
    // the one database thread), and is the only one to end.
    bool asked = false;
    // An empty path is how the chooser says that the dialog was cancelled.
    view.exportButton()->setPathChooser([&](QWidget *) {
        asked = true;
        return QString();
    });
    QTest::mouseClick(view.exportButton(), Qt::LeftButton);
    // The chooser runs within the click, so asked is already set.
    QVERIFY(asked);
    view.exportButton()->setPathChooser([&](QWidget *) { return out.filePath(QStringLiteral("after.md")); });
    QTest::mouseClick(view.exportButton(), Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(out.filePath(QStringLiteral("after.md"))) && finished.size() >= 4);
    // Exactly four: two good exports, the failed one and this last. The cancelled one must not
    // have sent a signal.
    QCOMPARE(finished.size(), 4);
    QCOMPARE(finished.last().first().toBool(), true);
}

void NotesTest::screenshots()
{
    if (screenshotFolder().isEmpty())
        QSKIP("set QUILLION_SCREENSHOTS to write screenshots");
    CollectionsApp f;
    NotesController &controller = f.registry->notes().notesController();
    waitTask(controller.addNote({QStringLiteral("Take iron supplements with orange juice, not with tea"), 12}));
    waitTask(controller.addNote({QStringLiteral("Ask about ferritin levels\nat the next check-up"), 12}));
    waitTask(controller.addNote({QStringLiteral("Steam rather than boil"), 14}));
    // A topic id outside the three used elsewhere; its note accounts for one of the four rows
    // awaited below.
    waitTask(controller.addNote({QStringLiteral("Krebs cycle summary for the exam"), 30282}));
    HomeView &home = f.showHome(1280);
    const std::shared_ptr<HomeController> c = home.controller();
    c->selectDestination(QStringLiteral("notes"));
    c->openTopic(12, true);
    // Two notes on topic 12, one on 14 and one on 30282 make four rows; waiting for them keeps a
    // half-loaded list out of the picture.
    QTRY_VERIFY(home.findChild<NotesView *>() && home.findChild<NotesView *>()->model()
                && home.findChild<NotesView *>()->model()->rowCount() == 4);
    settleForScreenshot(400);
    saveScreenshot(&home, QStringLiteral("notes_destination"));
    c->toogleNotesSidebar(true);
    // The panel must have finished sliding in before it is saved.
    QTRY_COMPARE(home.notesSidebar()->animation()->value(), 1.0);
    settleForScreenshot(400);
    saveScreenshot(&home, QStringLiteral("notes_panel_1280"));
    home.resize(500, 800);
    settleForScreenshot(400);
    saveScreenshot(&home, QStringLiteral("notes_panel_500"));
    // Index 0 is the navigator tab, where the panel has only its header.
    c->tabController()->animateTo(0);
    QTRY_COMPARE(c->currentPosition(), 0);
    settleForScreenshot(400);
    saveScreenshot(&home, QStringLiteral("notes_panel_500_navigator"));
}

QUILLION_TEST_MAIN(widgets, NotesTest)

#include "tst_notes.moc"
