/*
 * Checks that the registered features fill the plug-in tables and that missing() names the gaps
 * that remain. The first and last tests build a Registry from a TestApp's options, run
 * registerFeatures on it and read its tables. The middle test fills bare HomePlugins,
 * TopicToolbarPlugins and ActionRegistry objects piece by piece and watches the report change. The
 * tables store makers, not widgets, so a view or toolbar item comes into being when a test calls
 * its maker.
 */
#include "app/registry.h"
#include "app/ui/features.h"
#include "features/home/home_plugins.h"
#include "features/home/views/home_placeholders.h"
#include "features/hotkeys/action_registry.h"
#include "features/topic/topic_toolbar_plugins.h"
#include "test_runner.h"
#include "test_support.h"

#include <QTest>
#include <QWidget>
#include <memory>

using namespace quillion;

// Every plug-in point of the home screen, the topic toolbar and the shortcut
// table has something behind it once the features are registered.
class TestFeatures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPlugInPointIsFilled();
    void anUnregisteredPieceIsReported();
    void pendingDestinationsShowWhatWillBeThere();
};

void TestFeatures::everyPlugInPointIsFilled()
{
    // The registry takes its options from the app, and locals go in reverse order, so the app is
    // declared first to outlive it.
    TestApp app;
    Registry registry(app.options());
    registerFeatures(registry);
    const HomePlugins &home = registry.homePlugins();
    QVERIFY2(home.missing().isEmpty(), qPrintable(home.missing().join(", ")));
    QVERIFY2(registry.topicToolbarPlugins().missing().isEmpty(),
             qPrintable(registry.topicToolbarPlugins().missing().join(", ")));
    QVERIFY2(registry.actions().missing().isEmpty(), qPrintable(registry.actions().missing().join(", ")));

    // The side menu in the order the reader knows, each entry labelled and titled.
    QStringList keys;
    for (const HomeDestination &d : home.destinations()) {
        keys << d.key;
        QVERIFY2(!d.item.label.isEmpty() && !d.item.description.isEmpty() && !d.title.isEmpty(), qPrintable(d.key));
    }
    QCOMPARE(keys, (QStringList{QStringLiteral("browse"), QStringLiteral("search"), QStringLiteral("index"),
                                QStringLiteral("bookmarks"), QStringLiteral("notes"), QStringLiteral("updates"),
                                QStringLiteral("settings")}));
    // The search hook must resolve to the position of its key in the list, which is 1 in the order
    // above.
    QCOMPARE(home.searchDestination(), home.destinationIndex(QStringLiteral("search")));
    // Each registered destination makes a view of its own, not a placeholder.
    for (int i = 0; i < home.destinations().size(); ++i) {
        // A pending destination has a description in place of a maker, so there is nothing to
        // call.
        if (home.isPending(i))
            continue;
        const auto make = home.destination(i);
        QVERIFY2(make, qPrintable(home.destinations().at(i).item.label));
        // The maker is given no parent, so this pointer deletes the view before the next round.
        std::unique_ptr<QWidget> view(make());
        QVERIFY2(view && !qobject_cast<HomePlaceholder *>(view.get()), qPrintable(home.destinations().at(i).key));
    }

    // Toolbar items between print and notes, each made for a topic.
    QStringList items;
    QWidget bar;
    for (const TopicToolbarPlugins::Item &item : registry.topicToolbarPlugins().items()) {
        items << item.key;
        QVERIFY2(item.make(12, &bar), qPrintable(item.key));
    }
    QCOMPARE(items, (QStringList{QStringLiteral("bookmarkItem"), QStringLiteral("translateItem")}));
}

void TestFeatures::anUnregisteredPieceIsReported()
{
    HomePlugins home;
    // Counted on an untouched table: a new required slot in HomePlugins changes this number.
    QCOMPARE(home.missing().size(), 7);
    QVERIFY(home.missing().contains(QStringLiteral("side-menu destinations")));
    QVERIFY(home.missing().contains(QStringLiteral("topic check")));
    // Three cases: Browse has a maker, Search has just a description of what is to come, Index has
    // neither. Either of the first two satisfies missing(), so Index alone is named, by its label
    // in parentheses.
    home.addDestination({QStringLiteral("browse"), {U'x', true, QStringLiteral("Browse"), QString()}, {},
                         [] { return new QWidget; }, {}, {}});
    home.addDestination({QStringLiteral("search"), {U'x', true, QStringLiteral("Search"), QString()}, {}, {},
                         QStringLiteral("later"), {}});
    home.addDestination({QStringLiteral("index"), {U'x', true, QStringLiteral("Index"), QString()}, {}, {}, {}, {}});
    QVERIFY(!home.missing().join(' ').contains(QStringLiteral("(Browse)")));
    QVERIFY(!home.missing().join(' ').contains(QStringLiteral("(Search)")));
    QVERIFY(home.missing().join(' ').contains(QStringLiteral("(Index)")));
    // No destination has the key "find", so the hook itself is reported, with the key it asked
    // for.
    home.provideSearch(QStringLiteral("find"), [](const QString &) {});
    QVERIFY(home.missing().contains(QStringLiteral("search destination find")));

    TopicToolbarPlugins toolbar;
    // Unlike the home table, the toolbar has no fixed slots: a gap is an item added with an empty
    // maker.
    QVERIFY(toolbar.missing().isEmpty());
    toolbar.add(QStringLiteral("bookmarkItem"), {});
    QCOMPARE(toolbar.missing(), QStringList{QStringLiteral("bookmarkItem")});
    // The same key replaces the entry, so the size stays 1. A maker that returns nullptr still
    // counts as filled.
    toolbar.add(QStringLiteral("bookmarkItem"), [](int, QWidget *) { return nullptr; });
    QVERIFY(toolbar.missing().isEmpty());
    QCOMPARE(toolbar.items().size(), 1);

    ActionRegistry actions;
    QVERIFY(actions.missing().contains(intentName(NamedIntent::BookmarkTopicTabIntent)));
    int runs = 0;
    actions.provide(NamedIntent::BookmarkTopicTabIntent, [&runs] { ++runs; });
    QVERIFY(!actions.missing().contains(intentName(NamedIntent::BookmarkTopicTabIntent)));
    actions.invoke(NamedIntent::BookmarkTopicTabIntent);
    actions.invoke(NamedIntent::CloseTopicTabIntent); // nothing behind it: nothing happens
    QCOMPARE(runs, 1);
}

void TestFeatures::pendingDestinationsShowWhatWillBeThere()
{
    TestApp app;
    Registry registry(app.options());
    registerFeatures(registry);
    HomePlugins &home = registry.homePlugins();
    home.addDestination({QStringLiteral("later"), {U'x', true, QStringLiteral("Later"), QString()},
                         QStringLiteral("Later title"), {}, QStringLiteral("What will be there."), {}});
    const int later = home.destinationIndex(QStringLiteral("later"));
    QCOMPARE(later, 7); // after the seven of the features
    QVERIFY(home.isPending(later));
    // A pending destination is no gap: its description is enough for missing().
    QVERIFY(home.missing().isEmpty());
    std::unique_ptr<QWidget> view(makeDestinationView(registry, later));
    auto *placeholder = qobject_cast<HomePlaceholder *>(view.get());
    QVERIFY(placeholder);
    QCOMPARE(placeholder->description(), QStringLiteral("What will be there."));
}

QUILLION_TEST_MAIN(widgets, TestFeatures)
#include "tst_features.moc"
