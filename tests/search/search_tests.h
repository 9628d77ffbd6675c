/*
 * Declares the search tests apart from their bodies, so that main.cpp can name both classes in one
 * program. Qt Test runs the private slots as tests, except init and those ending in _data.
 */
#pragma once

#include <QObject>


class TestSearchListController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    /* Qt Test calls this before each test function, and again for each data row. */
    void init();
    /* Fills the table of rows; the slot of the same name without _data then runs once per row. */
    void firstLetterAndGrouping_data();
    void firstLetterAndGrouping();
    void rowsBecomeSortedRawTopics();
    void fastTypingRunsOneSearchAfterTheLastKey();
    void whiteSpaceAtTheEndsDoesNotSearchAgain();
    void clearingShowsInitialWithoutQuery();
    void staleResultIsDroppedButStaleFailureIsShown();
    void indexListsAllAtOnceAndForcesFirstChange();
    void selectGroupOnlyWhenSearched();
    void homeSearchTwiceSearchesOnce();
    void updateEventReplacesTheController();
};

class TestSearchIndex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void visibleTextDropsMarkup_data();
    void visibleTextDropsMarkup();
    void visibleTextReadsMarkupAsTheHtmlParserDid_data();
    void visibleTextReadsMarkupAsTheHtmlParserDid();
    void postingsFindExactlyTheSubstrings();
    void changesAfterABuildAnswerAsAFreshBuild();
    void aBuildCutShortStartsOverAndKeepsRowsChangedMeanwhile();
    /* Inside this class the plain name means this slot, so the free function must be called as
       ::likeReference. */
    void likeReference();
    void indexedSearchEqualsBruteForceOnSeed();
    void listFromTheIndexEqualsTheStatementsList();
    void indexFollowsEveryChangeOfTopics();
    void dropAndRecreateRebuildsAndFallsBackMeanwhile();
    void startUpRebuildsAStaleIndex();
    void indexFileLostOrDamagedIsBuiltAgain_data();
    void indexFileLostOrDamagedIsBuiltAgain();
    void changesWhileClosedReachTheIndexFile();
    void supersededSearchesGiveUpTheWorker();
    void hostileQueries();
    void readersCharactersAreLiteral();
    void bestMatchesComeFirst();
};
