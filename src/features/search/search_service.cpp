/*
 * Answers topic searches through the index if one was given, else through the base class's own
 * fetch, and builds the plain search statement with its arguments.
 */
#include "features/search/search_service.h"
#include "features/search/search_index.h"

namespace quillion::features {

LocalDbSearchServiceImpl::LocalDbSearchServiceImpl(LocalDb &db, SearchIndex *index)
    : LocalDbSearchListServiceImpl(db), m_index(index) {}

SearchStatement LocalDbSearchServiceImpl::sql(const QString &query) const
{
    SearchStatement statement;
    statement.sql = SearchIndexWorker::plainStatement();
    const QString literal = likeLiteral(query);
    // The order matters: the bare literal is for the title, the one between percent signs for a
    // body that contains it anywhere.
    statement.arguments << literal << (QLatin1Char('%') + literal + QLatin1Char('%'));
    return statement;
}

QCoro::Task<QList<RawTopic>> LocalDbSearchServiceImpl::fetchTopics(QString query)
{
    if (!m_index) {
        QCoro::Task<QList<RawTopic>> plain = LocalDbSearchListServiceImpl::fetchTopics(std::move(query));
        co_return co_await std::move(plain);
    }
    // Sorted on the database worker: the UI thread only groups them.
    QCoro::Task<SearchIndex::Result> searching = m_index->search(std::move(query));
    SearchIndex::Result result = co_await std::move(searching);
    co_return std::move(result.topics);
}

} // namespace quillion::features
