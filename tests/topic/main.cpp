#include "topic_tests.h"
#include "utils/theme.h"

#include <QApplication>
#include <QTest>

namespace {
// Runs a class only when one of the test functions named on the command line is its own.
bool selected(const QObject &test, int argc, char **argv)
{
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        QByteArray arg(argv[i]);
        if (arg.startsWith('-'))
            return true;
        named = true;
        if (const qsizetype colon = arg.indexOf(':'); colon >= 0)
            arg.truncate(colon);
        if (test.metaObject()->indexOfMethod(arg + "()") >= 0)
            return true;
    }
    return !named;
}

template <class T>
int run(int argc, char **argv)
{
    T test;
    return selected(test, argc, argv) ? QTest::qExec(&test, argc, argv) : 0;
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppTheme::loadFonts();
    QApplication::setPalette(AppTheme::palette());
    qApp->setStyleSheet(AppTheme::styleSheet());
    return run<TopicCoreTest>(argc, argv) + run<TopicPageTest>(argc, argv);
}
