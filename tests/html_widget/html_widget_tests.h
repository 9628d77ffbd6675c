/*
 * Declares the Qt Test groups for preparing, rendering, annotating, theming and laying out HTML
 * pages. The framework finds the private slots through the meta-object and calls them in order of
 * declaration. A slot ending in _data fills the table whose rows then drive the slot of the same
 * name without the ending, so the two names have to change together.
 */
#pragma once

#include <QObject>


/* Some slots share their names with the free functions they test, so their bodies have to write
   ::fixHtml and ::highlightSearch to reach those functions. */
class HtmlPrepareTest : public QObject
{
    Q_OBJECT
private slots:
    void addImageToBulletMatchesExactly_data();
    void addImageToBulletMatchesExactly();
    void fixHtml_data();
    void fixHtml();
    void bulletImagesArePngsOfTheRightKind_data();
    void bulletImagesArePngsOfTheRightKind();
    void highlightSearch_data();
    void highlightSearch();
    void shortQueryStillSerialisesTheDocument();
    void highlightKeepsBulletsForFixHtml();
    void anchorHrefsReadTheNewDocument();
    void preparedInOneGoEqualsThePass_data();
    void preparedInOneGoEqualsThePass();
    void headKeepsWholeLeadingElements();
};

class HtmlRenderAdapterTest : public QObject
{
    Q_OBJECT
private slots:
    void styleRulesTakeTheFirstMatch_data();
    void styleRulesTakeTheFirstMatch();
    void tableRowsAndColours();
    void getMarginFromCss_data();
    void getMarginFromCss();
    void bulletPictureWithMargins_data();
    void bulletPictureWithMargins();
    void assetPictureAtTwentyPixels();
    void relativePicturesNeverLoadOtherwise();
    void floatedWidthsBecomeTableCells();
    void boxesBecomeOneCellTables();
    void tagsNormalised();
    void quotedCarriageReturnRemoved();
    void deepBodiesKeepEveryWord_data();
    void deepBodiesKeepEveryWord();
    void slicesAddUpToTheWholePage_data();
    void slicesAddUpToTheWholePage();
};

class AnnotationHtmlTest : public QObject
{
    Q_OBJECT
private slots:
    void addWrapsPerTextNode_data();
    void addWrapsPerTextNode();
    void roundTripIsByteExact_data();
    void roundTripIsByteExact();
    void selectedOccurrenceIsMarked();
    void selectionNotFound();
    void nestedTypesAndOrders();
    void removeLeavesForeignSpans();
};

class PageThemeTest : public QObject
{
    Q_OBJECT
private slots:
    /* Not a test itself: Qt Test calls a slot of this name after each test function. */
    void cleanup();
    void lightThemeIsAsBefore();
    void darkPagesAreReadable();
    void lightPagesPassOutsideTheImageButtonRows();
};

class PageDocumentTest : public QObject
{
    Q_OBJECT
private slots:
    void builtOnAWorkerEqualsTheOnePiecePage();
    void pacerLaysOutInStepsToTheEnd();
    void measuredPartsStandForTheWholePage();
};
