#pragma once

#include "utils/provider.h"
#include "features/topic/topic_models.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

// What other features plug into the home screen, set where they are wired
// (registry or application root). An unset view shows a placeholder saying
// what will be there; an unset action does nothing.
struct HomeHooks {
    // Hands a query to the search controller: its queryChanged(query, manual: true).
    std::function<void(const QString &query)> search;
    // The bookmarks controller's addOrRemoveBookmark(topicId).
    std::function<void(int topicId)> toggleBookmark;
    // Number of pending updates, or none; drives the badge of the updates entry.
    std::function<std::shared_ptr<AsyncProvider<std::optional<int>>>()> updatesCount;
    // The topic a tab label names; unset: read through the topic service.
    std::function<std::shared_ptr<AsyncProvider<Topic>>(int topicId)> topic;

    // Views, made without a parent; the home screen owns what they return.
    std::map<int, std::function<QWidget *()>> destinationViews; // by side-menu index
    std::function<QWidget *()> navigatorView;
    std::function<QWidget *(int topicId)> topicView;
    std::function<QWidget *()> notesSidebar; // the panel's content; the home screen slides it in and out
};
