/*
 * Hands both search test classes to one test entry point.
 */
#include "search_tests.h"
#include "test_runner.h"


QUILLION_TEST_MAIN(core, TestSearchListController, TestSearchIndex)
