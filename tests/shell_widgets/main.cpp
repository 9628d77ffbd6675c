/*
 * Runs four suites in one widgets application through the shared test runner.
 */
#include "shell_widgets_tests.h"


int main(int argc, char **argv)
{
    return testrunner::run(argc, argv, testrunner::AppKind::widgets,
                           {makeFormAndBreakpointTests, makeWidgetTests, makeFeedbackTests, makeWindowPaintingTests});
}
