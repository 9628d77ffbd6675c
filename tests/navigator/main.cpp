/*
 * Hands both of this folder's test classes to one runner.
 */
#include "test_runner.h"
#include "tst_navigator.h"

QUILLION_TEST_MAIN(widgets, TestImageMap, TestNavigator)
