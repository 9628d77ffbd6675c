/*
 * Declares the home tests as four QObject classes whose private slots Qt Test finds through the
 * meta-object and runs in order of declaration. A slot ending in _data is not a test itself: it
 * supplies the rows for the slot of the same name without the suffix.
 */
#pragma once

#include <QObject>
#include <memory>

#include "home_fixture.h"
#include "features/home/home_controller.h"

using namespace quillion;


class TestHomeController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    /* Qt Test calls init before and cleanup after every test function, and again for each data
       row, so rows do not share a setup. */
    void init();
    void cleanup();
    void tabModel_data();
    void tabModel();
    void tabControllerReplacedOnlyWhenTabsChange();
    void repeatedTickerProviderKeepsTheShownTab();
    void withoutTickerProviderTheModelStillChanges();
    void panelsAndDestinations();
    void searchHandsTheQueryOverAndShowsSearch();
    void backRequests();
    void vanishedTopicClosesItsTab();
    void topicOpenerActs();
    void stateHelpers();
    void lastHolderDisposesTheController();

private:
    /* Members are destroyed in reverse order: the view first, then this share of the controller,
       and the fixture with its registry last. Keep the fixture on top. */
    std::unique_ptr<HomeFixture> m_fixture;
    std::shared_ptr<HomeController> m_home;
    std::unique_ptr<QObject> m_view;
};

/* Has no init, cleanup or members, so each slot has to arrange its own setup. */
class TestHomeView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void regions_data();
    void regions();
    void smallScreenSideMenuSlides();
    void sideBarWidthIsClamped_data();
    void sideBarWidthIsClamped();
    void sideBarDragging();
    void tabWidths();
    void crowdedStripKeepsTheCurrentTabWhole_data();
    void crowdedStripKeepsTheCurrentTabWhole();
    void everyControlHasAnAccessibleName();
    void focusRingFollowsTheKeyboard();
    void tabWidthsAnimate();
    void closeButtons();
    void buttonsFollowTheModel();
    void tabLabels();
    void tabTapSwitchesAndAnnounces();
    void destinations();
    void updatesBadge();
    void pagesFollowTabs();
    void closingTabsPolishesNothingOnTheOthers();
    void notesSidebarLayer();
    void screenshots();
};

class TestHotkeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabShortcuts();
    void historyShortcuts();
    void moreKeys();
    void textFieldsKeepTheirKeys();
    void bookmarkShortcut();
    void mouseButtons();
    void helpListsTheBindings();
    void keyLabels_data();
    void keyLabels();
};

class TestUserManual : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownOnceOnFirstStart();
    void entries();
    void scrollingLeavesNoCornerTrail();
    void followsAThemeSwitchWhileOpen();
    void screenshot();
};
