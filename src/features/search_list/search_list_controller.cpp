/*
 * Turns typed text into a single state value for a list. A changed query is cleaned and stored,
 * the state becomes searching, and the debouncer later starts the service call for it. The answer
 * arrives in a coroutine that can outlast both the query and the controller, so it checks both
 * before publishing a result. Changes after construction go through one setter, which signals only
 * when the value differs.
 */
#include "features/search_list/search_list_controller.h"
#include "features/search_list/search_list_service.h"
#include "utils/run_async.h"

#include <QPointer>

namespace quillion::features {

SearchListController::SearchListController(SearchListService &service, bool allowEmptyQuery, bool groupedView,
                                           QObject *parent)
    : QObject(parent), m_service(service), m_allowEmptyQuery(allowEmptyQuery), m_groupedView(groupedView),
      m_state(allowEmptyQuery ? SearchListState::searching(QString()) : SearchListState::initial())
{
    // A list that allows the empty query loads everything without waiting.
    search();
}

void SearchListController::queryChanged(const QString &query, bool manual)
{
    // The stored text is trimmed: with "ab" stored, "ab" stops here, while "ab " goes on to the
    // comparison with the state's query.
    if (query == m_currentQuery)
        return;
    const QString trimmed = searchableQuery(query).trimmed();
    m_currentQuery = trimmed;
    if (manual) {
        m_forceNextSearch = true;
    } else {
        if (trimmed.isEmpty() && !m_allowEmptyQuery) {
            setState(SearchListState::initial());
            return;
        }
        if (m_forceNextSearch && m_allowEmptyQuery) {
            m_forceNextSearch = false;
        } else if (!m_state.isInitial() && m_state.query() == trimmed) {
            // Only white space at the ends changed.
            return;
        }
    }
    setState(SearchListState::searching(trimmed));
    QPointer<SearchListController> self(this);
    m_debouncer.run([self] {
        if (self)
            self->search();
    });
}

void SearchListController::search()
{
    // The query may have been cleared during the delay, which leaves the state initial and nothing
    // to run.
    if (m_state.isSearching())
        runDetached(querySubmitted(*m_state.query()));
}

QCoro::Task<void> SearchListController::querySubmitted(QString query)
{
    // The controller can be deleted while the coroutine is suspended, so members are used after
    // the await only once this pointer is checked.
    QPointer<SearchListController> self(this);
    SearchListService &service = m_service;
    std::optional<AppException> failure;
    QList<RawTopic> topics;
    try {
        QCoro::Task<QList<RawTopic>> searching = service.search(query);
        topics = co_await std::move(searching);
    } catch (const AppException &e) {
        failure = e;
    } catch (const SearchCancelled &) {
        co_return; // a newer search took the worker
    }
    if (!self)
        co_return;
    if (failure) {
        // Even a failure of an older query replaces the state.
        setState(SearchListState::error(query, *failure));
        co_return;
    }
    QList<GroupByFirstLetterRawTopic> groups = groupByFirstLetter(topics);
    // Clearing the text changes m_currentQuery too, so a late answer for "ab" cannot refill a
    // cleared list.
    if (query != m_currentQuery)
        co_return; // a newer query is under way
    setState(SearchListState::searched(query, std::move(groups)));
}

void SearchListController::selectGroupForViewAll(std::optional<GroupByFirstLetterRawTopic> group)
{
    if (m_state.isSearched())
        setState(m_state.withSelectedForViewAll(std::move(group)));
}

void SearchListController::setState(SearchListState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

} // namespace quillion::features
