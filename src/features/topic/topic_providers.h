#pragma once

#include "utils/provider.h"
#include "features/topic/topic_hooks.h"

#include <memory>

class AnnotationsService;
class DesktopHtmlWidgetController;
class Registry;
class TopicController;

// The topic page's registry entries: the annotations service, the per-topic
// controllers and the per-page preparation controllers.
class TopicReadingProviders {
public:
    explicit TopicReadingProviders(Registry &registry);
    ~TopicReadingProviders();

    AnnotationsService &annotationsService();
    std::shared_ptr<TopicController> topicController(int topicId);
    std::shared_ptr<TopicController> peekTopicController(int topicId) const { return m_topicControllers.peek(topicId); }
    std::shared_ptr<DesktopHtmlWidgetController> desktopHtmlWidgetController(int topicId);
    // A reference dialog's own family: never shared with a topic page of the same id.
    std::shared_ptr<DesktopHtmlWidgetController> referenceHtmlWidgetController(int referenceId);

    TopicHooks &hooks() { return m_hooks; }

private:
    Registry &m_registry;
    std::unique_ptr<AnnotationsService> m_annotationsService;
    Family<TopicController> m_topicControllers;
    Family<DesktopHtmlWidgetController> m_htmlWidgetControllers;
    Family<DesktopHtmlWidgetController> m_referenceHtmlWidgetControllers;
    TopicHooks m_hooks;
};
