#include "test_runner.h"
#include "tst_home.h"

QUILLION_TEST_MAIN(widgets, TestHomeController, TestHomeView, TestHotkeys, TestUserManual)
