#pragma once

#include "features/search_list/search_list_service.h"

namespace quillion::features {

// Index terms that start with the query; every term for the empty query.
class IndexService : public virtual SearchListService {
};

class LocalDbIndexServiceImpl : public LocalDbSearchListServiceImpl, public IndexService {
public:
    explicit LocalDbIndexServiceImpl(LocalDb &db) : LocalDbSearchListServiceImpl(db) {}
    SearchStatement sql(const QString &query) const override;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
