#include "tst_home.h"
#include "app/ui/app.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <vector>

namespace {
// With test functions named on the command line, only the classes that have
// one of them run.
bool wanted(const QObject &test, int argc, char **argv)
{
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith('-'))
            return true; // options such as -o or -functions: run everything as asked
        named = true;
        const qsizetype colon = arg.indexOf(':');
        const QByteArray function = colon < 0 ? arg : arg.left(colon);
        if (test.metaObject()->indexOfMethod(function + "()") >= 0)
            return true;
    }
    return !named;
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The application's own style, fonts and style sheet.
    App::prepareToolkit();
    std::vector<std::unique_ptr<QObject>> tests;
    tests.push_back(std::make_unique<TestHomeController>());
    tests.push_back(std::make_unique<TestHomeView>());
    tests.push_back(std::make_unique<TestHotkeys>());
    tests.push_back(std::make_unique<TestUserManual>());
    int status = 0;
    for (const auto &test : tests) {
        if (wanted(*test, argc, argv))
            status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
