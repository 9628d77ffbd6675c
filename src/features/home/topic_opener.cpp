/*
 * Builds the actions that open a topic.
 */
#include "features/home/topic_opener.h"
#include "features/home/home_context.h"
#include "features/home/home_controller.h"

namespace quillion::features {

TopicOpener::Action TopicOpener::openOnNewTab() const
{
    // The action captures the context and id, not this, so it may outlive the opener but not the
    // context.
    HomeContext *context = &m_context;
    const int id = topicId;
    return [context, id] { context->homeController()->openTopicOnNewTab(id); };
}

TopicOpener::Action TopicOpener::open() const
{
    HomeContext *context = &m_context;
    const int id = topicId;
    return [context, id] { context->homeController()->openTopic(id); };
}

} // namespace quillion::features
