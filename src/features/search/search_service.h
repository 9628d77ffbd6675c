#pragma once

#include "features/search_list/search_list_service.h"

namespace quillion::features {
class SearchIndex;

// Topics whose title is the query or whose visible text contains it.
class SearchService : public virtual SearchListService {
};

class LocalDbSearchServiceImpl : public LocalDbSearchListServiceImpl, public SearchService {
public:
    // index may be null: then every search is the plain statement.
    LocalDbSearchServiceImpl(LocalDb &db, SearchIndex *index);

    // The plain statement: title LIKE query, or the stored body containing it.
    SearchStatement sql(const QString &query) const override;

protected:
    QCoro::Task<QList<RawTopic>> fetchTopics(QString query) override;

private:
    SearchIndex *m_index;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
