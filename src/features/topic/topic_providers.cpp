/*
 * Builds and hands out the controllers behind topic pages and reference dialogs, keyed by id,
 * through families that are given their factory at construction. The controllers come as shared
 * pointers whose deleter runs dispose() at once and leaves the deletion to the event loop. The
 * annotations service is made on first use and reaches topic controllers as a raw pointer, so it
 * has to outlive their use of it.
 */
#include "features/topic/topic_providers.h"
#include "features/annotations/annotations_service.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/topic/topic_controller.h"

namespace quillion::features {

namespace {
std::shared_ptr<DesktopHtmlWidgetController> makeHtmlWidgetController(int id)
{
    return std::shared_ptr<DesktopHtmlWidgetController>(new DesktopHtmlWidgetController(id),
                                                        [](DesktopHtmlWidgetController *c) {
                                                            // deleteLater() waits for the event loop, so a last
                                                            // reference dropped inside one of the controller's
                                                            // own signals does not destroy it in mid-call.
                                                            c->dispose();
                                                            c->deleteLater();
                                                        });
}
}

TopicReadingProviders::TopicReadingProviders(Services services)
    : m_services(std::move(services)),
      m_topicControllers([this](int id) {
          TopicController::Services services{m_services.eventBus, &annotationsService(), m_services.topicService,
                                             m_services.assets, m_services.websiteName};
          // The print server closes as soon as the last view lets go.
          return std::shared_ptr<TopicController>(new TopicController(id, std::move(services)),
                                                  [](TopicController *c) {
                                                      c->dispose();
                                                      c->deleteLater();
                                                  });
      }),
      m_htmlWidgetControllers(makeHtmlWidgetController),
      m_referenceHtmlWidgetControllers(makeHtmlWidgetController)
{
}

// Defaulted here because unique_ptr needs the complete AnnotationsService to delete it, and the
// header only declares that class.
TopicReadingProviders::~TopicReadingProviders() = default;

AnnotationsService &TopicReadingProviders::annotationsService()
{
    // Made once and then kept. localDb is dereferenced here, so it must be set before the first
    // call.
    if (!m_annotationsService)
        m_annotationsService = std::make_unique<LocalDbAnnotationsServiceImpl>(*m_services.localDb);
    return *m_annotationsService;
}

std::shared_ptr<TopicController> TopicReadingProviders::topicController(int topicId)
{
    return m_topicControllers.watch(topicId);
}

std::shared_ptr<DesktopHtmlWidgetController> TopicReadingProviders::desktopHtmlWidgetController(int topicId)
{
    return m_htmlWidgetControllers.watch(topicId);
}

std::shared_ptr<DesktopHtmlWidgetController> TopicReadingProviders::referenceHtmlWidgetController(int referenceId)
{
    return m_referenceHtmlWidgetControllers.watch(referenceId);
}

} // namespace quillion::features
