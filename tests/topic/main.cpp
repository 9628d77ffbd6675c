#include "test_runner.h"
#include "topic_tests.h"

QUILLION_TEST_MAIN(widgets, TopicCoreTest, TopicPageTest)
