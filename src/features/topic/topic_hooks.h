#pragma once

#include <functional>

class QWidget;

// What later features plug into the topic page's toolbar. Unset: the
// toolbar shows its own stand-in.
struct TopicHooks {
    // The bookmark toggle for a topic, made without a parent.
    std::function<QWidget *(int topicId)> bookmarkButton;
    // Opens the translations menu at the toolbar's translate button.
    std::function<void(int topicId, QWidget *anchor)> openTranslations;
};
