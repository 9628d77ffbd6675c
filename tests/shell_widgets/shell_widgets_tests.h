#pragma once

#include <QObject>
#include <QString>

class QWidget;

int runFormAndBreakpointTests(int argc, char **argv);
int runFeedbackTests(int argc, char **argv);
int runWidgetTests(int argc, char **argv);
int runWindowPaintingTests(int argc, char **argv);

// False when the command line names test functions and none is t's, so
// "tst_shell_widgets someTest" runs only the class that has it.
bool selected(const QObject *t, int argc, char **argv);

// Saves a picture of w as <name>.png in $QUILLION_SCREENSHOTS, when set.
void saveShot(QWidget *w, const QString &name);

// Theme, fonts and style sheet as the application sets them.
void applyAppLook();

// A coroutine waits on this until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};
