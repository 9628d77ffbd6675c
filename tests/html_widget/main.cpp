#include <QGuiApplication>
#include <QTest>

#include "html_widget_tests.h"

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int failures = 0;
    {
        HtmlPrepareTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        HtmlRenderAdapterTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        AnnotationHtmlTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}
