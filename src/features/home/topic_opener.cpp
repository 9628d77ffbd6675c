#include "features/home/topic_opener.h"
#include "app/registry.h"
#include "features/home/home_controller.h"

TopicOpener::Action TopicOpener::openOnNewTab() const
{
    Registry *registry = &m_registry;
    const int id = topicId;
    return [registry, id] { registry->homeController()->openTopicOnNewTab(id); };
}

TopicOpener::Action TopicOpener::open() const
{
    Registry *registry = &m_registry;
    const int id = topicId;
    return [registry, id] { registry->homeController()->openTopic(id); };
}
