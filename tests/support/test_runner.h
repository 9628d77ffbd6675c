#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>


class QWidget;

// The one entry of every test executable. Each named class runs in turn;
// with test function names on the command line, only the classes that have
// one of them run (QTest itself then picks the functions).
namespace testrunner {

enum class AppKind {
    core,    // QCoreApplication
    gui,     // QGuiApplication
    widgets, // QApplication with the application's own style, fonts and palette
};

using TestFactory = std::function<std::unique_ptr<QObject>()>;
int run(int argc, char **argv, AppKind kind, const std::vector<TestFactory> &tests);

// Whether a class has one of the functions named on the command line, or none is named.
bool selected(const QObject &test, int argc, char **argv);

template <class... Tests>
int runClasses(int argc, char **argv, AppKind kind)
{
    return run(argc, argv, kind, {TestFactory([] { return std::unique_ptr<QObject>(new Tests()); })...});
}
}

// Saves a picture of the widget when QUILLION_SCREENSHOTS names a folder.
void saveScreenshot(QWidget *widget, const QString &name);
// The folder QUILLION_SCREENSHOTS names, or empty.
QString screenshotFolder();

#define QUILLION_TEST_MAIN(kind, ...)                                                                                  \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        return testrunner::runClasses<__VA_ARGS__>(argc, argv, testrunner::AppKind::kind);                             \
    }
