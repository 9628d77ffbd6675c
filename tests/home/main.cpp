/*
 * Hands the four home test classes to one test main.
 */
#include "test_runner.h"
#include "tst_home.h"

using namespace quillion;

QUILLION_TEST_MAIN(widgets, TestHomeController, TestHomeView, TestHotkeys, TestUserManual)
