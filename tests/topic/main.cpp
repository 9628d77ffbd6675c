/*
 * Hands the four suites declared in topic_tests.h to one test main.
 */
#include "test_runner.h"
#include "topic_tests.h"

using namespace quillion;

QUILLION_TEST_MAIN(widgets, TopicCoreTest, PrintServerTest, TopicPageTest, ReaderComfortTest)
