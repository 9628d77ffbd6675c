/*
 * Abstract accessors that hand topic pages their services by reference; the virtual base lets an
 * implementer that joins several contexts hold a single ReferenceContext.
 */
#pragma once

#include "features/reference/reference_context.h"

namespace quillion::features {
class TopicReadingProviders;
class TopicService;
class TopicToolbarPlugins;

// What topic pages need from the application.
class TopicContext : public virtual ReferenceContext {
public:
    virtual TopicReadingProviders &topicReading() = 0;
    virtual TopicToolbarPlugins &topicToolbarPlugins() = 0;
    virtual TopicService &topicService() = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
