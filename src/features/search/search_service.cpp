#include "features/search/search_service.h"
#include "features/search/search_index.h"

LocalDbSearchServiceImpl::LocalDbSearchServiceImpl(LocalDb &db, SearchIndex *index)
    : LocalDbSearchListServiceImpl(db), m_index(index) {}

SearchStatement LocalDbSearchServiceImpl::sql(const QString &query) const
{
    SearchStatement statement;
    statement.sql = SearchIndexWorker::plainStatement();
    statement.arguments << query << (QLatin1Char('%') + query + QLatin1Char('%'));
    return statement;
}

QCoro::Task<DbRows> LocalDbSearchServiceImpl::fetchRows(QString query)
{
    if (!m_index)
        co_return co_await LocalDbSearchListServiceImpl::fetchRows(std::move(query));
    SearchIndex::Result result = co_await m_index->search(std::move(query));
    co_return std::move(result.rows);
}
