/*
 * Hands the five test classes to the runner macro.
 */
#include "html_widget_tests.h"
#include "test_runner.h"


QUILLION_TEST_MAIN(gui, HtmlPrepareTest, HtmlRenderAdapterTest, AnnotationHtmlTest, PageThemeTest, PageDocumentTest)
