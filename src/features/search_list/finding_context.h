#pragma once

#include "features/home/home_context.h"
#include "shared/models/topic.h"
#include "utils/provider.h"

#include <QList>
#include <memory>

namespace quillion::features {
class SearchListControllerProvider;

// What the finding views (browse tree, search, index) and the pages that
// highlight the search term need from the application.
class FindingContext : public virtual HomeContext {
public:
    virtual SearchListControllerProvider &searchController() = 0;
    virtual SearchListControllerProvider &indexController() = 0;
    virtual std::shared_ptr<AsyncProvider<QList<Topic>>> topicsByParent(int parentId) = 0;
    virtual std::shared_ptr<AsyncProvider<bool>> topicHaveChildren(int topicId) = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
