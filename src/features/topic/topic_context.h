#pragma once

#include "features/reference/reference_context.h"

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
