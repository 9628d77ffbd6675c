/*
 * Declares the slots of both test classes, so that the source with the runner can name them while
 * the tests are defined in separate sources.
 */
#pragma once

#include <QObject>

class TestImageMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    /* Qt Test pairs this with hitTest by name and runs that slot once per row. */
    void hitTest_data();
    void hitTest();
    void windingRule();
    void noRegionsNeverTapNorHand();
    void cursorFollowsHoverPressAndRelease();
    void tapsAtThePress();
    void keyboardWalksAndTapsRegions();
    void paintsWithUniformScaleCentred();
};

class TestNavigator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pictureTable();
    void hotSpotsLieInsideTheirPictures();
    void titles();
    void overviewHotSpotSearchesTurnsAndOpensSideBar();
    void systemHotSpotStaysOnItsPage();
    void tapOutsideEveryHotSpotDoesNothing();
    void arrowsWrapRoundBothWays();
    void tabTapBringsTheOverview();
    void keyboardTurnsPagesAndTapsHotSpots();
    void pagesAreBuiltOnDemand();
    void screenshots();
};
