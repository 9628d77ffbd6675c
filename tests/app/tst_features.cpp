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
    TestApp app;
    Registry registry(app.options());
    registerFeatures(registry);
    QVERIFY2(registry.homePlugins().missing().isEmpty(), qPrintable(registry.homePlugins().missing().join(", ")));
    QVERIFY2(registry.topicToolbarPlugins().missing().isEmpty(),
             qPrintable(registry.topicToolbarPlugins().missing().join(", ")));
    QVERIFY2(registry.actions().missing().isEmpty(), qPrintable(registry.actions().missing().join(", ")));
    // Each registered destination makes a view of its own, not a placeholder.
    for (int i = 0; i < menuItems().size(); ++i) {
        const auto d = static_cast<SideMenuDestination>(i);
        if (registry.homePlugins().isPending(d))
            continue;
        const auto make = registry.homePlugins().destination(d);
        QVERIFY2(make, qPrintable(menuItems().at(i).label));
    }
}

void TestFeatures::anUnregisteredPieceIsReported()
{
    HomePlugins home;
    QCOMPARE(home.missing().size(), menuItems().size() + 7);
    QVERIFY(home.missing().contains(QStringLiteral("topic check")));
    home.provideDestination(browseDestination, [] { return new QWidget; });
    home.markDestinationPending(searchDestination, QStringLiteral("later"));
    QVERIFY(!home.missing().join(' ').contains(QStringLiteral("(Browse)")));
    QVERIFY(!home.missing().join(' ').contains(QStringLiteral("(Search)")));
    QVERIFY(home.missing().join(' ').contains(QStringLiteral("(Index)")));

    TopicToolbarPlugins toolbar;
    QCOMPARE(toolbar.missing(), (QStringList{QStringLiteral("bookmark"), QStringLiteral("translate")}));
    toolbar.provide(TopicToolbarSlot::bookmark, [](int, QWidget *) { return nullptr; });
    QCOMPARE(toolbar.missing(), QStringList{QStringLiteral("translate")});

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
    for (int i = 0; i < menuItems().size(); ++i) {
        const auto d = static_cast<SideMenuDestination>(i);
        if (!registry.homePlugins().isPending(d))
            continue;
        std::unique_ptr<QWidget> view(makeDestinationView(registry, i));
        auto *placeholder = qobject_cast<HomePlaceholder *>(view.get());
        QVERIFY(placeholder);
        QVERIFY(!placeholder->description().isEmpty());
    }
}

QUILLION_TEST_MAIN(widgets, TestFeatures)
#include "tst_features.moc"
