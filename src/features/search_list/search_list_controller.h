#pragma once

#include "features/search_list/search_list_models.h"
#include "utils/debouncer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

namespace quillion::features {
class SearchListService;

// A query, a debounced search and a four-state result; configured for search
// (no empty queries, flat list) or for the index (empty query lists all, grouped).
class SearchListController : public QObject {
    Q_OBJECT
public:
    static constexpr int debounceMilliseconds = 700;

    SearchListController(SearchListService &service, bool allowEmptyQuery, bool groupedView, QObject *parent = nullptr);

    const SearchListState &state() const { return m_state; }
    bool allowEmptyQuery() const { return m_allowEmptyQuery; }
    bool groupedView() const { return m_groupedView; }
    bool forceNextSearch() const { return m_forceNextSearch; }
    const QString &currentQuery() const { return m_currentQuery; }

    void queryChanged(const QString &query = QString(), bool manual = false);
    // Runs the pending search of a searching state.
    void search();
    QCoro::Task<void> querySubmitted(QString query);
    void clear() { queryChanged(); }
    void selectGroupForViewAll(std::optional<GroupByFirstLetterRawTopic> group);
    // The delay between the last change and its search; tests drive it
    // (flush) instead of waiting it out.
    Debouncer &debouncer() { return m_debouncer; }

Q_SIGNALS:
    void stateChanged();

private:
    void setState(SearchListState state);

    SearchListService &m_service;
    const bool m_allowEmptyQuery;
    const bool m_groupedView;
    bool m_forceNextSearch = true;
    QString m_currentQuery;
    SearchListState m_state;
    Debouncer m_debouncer{debounceMilliseconds};
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
