#pragma once

#include "utils/provider.h"
#include <QString>

#include <memory>

namespace quillion::utils {
class AssetLoader;
class EventBus;
}
namespace quillion { using namespace utils; }

namespace quillion::shared {
class LocalDb;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class AnnotationsService;
class DesktopHtmlWidgetController;
class TopicService;
class TopicController;

// The topic page's registry entries: the annotations service, the per-topic
// controllers and the per-page preparation controllers.
class TopicReadingProviders {
public:
    struct Services {
        EventBus *eventBus;
        LocalDb *localDb;
        TopicService *topicService;
        AssetLoader *assets;
        QString websiteName;
    };
    explicit TopicReadingProviders(Services services);
    ~TopicReadingProviders();

    AnnotationsService &annotationsService();
    std::shared_ptr<TopicController> topicController(int topicId);
    std::shared_ptr<TopicController> peekTopicController(int topicId) const { return m_topicControllers.peek(topicId); }
    std::shared_ptr<DesktopHtmlWidgetController> desktopHtmlWidgetController(int topicId);
    // A reference dialog's own family: never shared with a topic page of the same id.
    std::shared_ptr<DesktopHtmlWidgetController> referenceHtmlWidgetController(int referenceId);

private:
    Services m_services;
    std::unique_ptr<AnnotationsService> m_annotationsService;
    Family<TopicController> m_topicControllers;
    Family<DesktopHtmlWidgetController> m_htmlWidgetControllers;
    Family<DesktopHtmlWidgetController> m_referenceHtmlWidgetControllers;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
