/*
 * Connects the suites with the program that runs them through factory functions, so that program
 * needs no test class definition.
 */
#pragma once

#include <QObject>
#include <QString>

class QWidget;

#include "test_runner.h"
#include "test_support.h"

#include <memory>


std::unique_ptr<QObject> makeFormAndBreakpointTests();
std::unique_ptr<QObject> makeFeedbackTests();
std::unique_ptr<QObject> makeWidgetTests();
std::unique_ptr<QObject> makeWindowPaintingTests();

inline void saveShot(QWidget *w, const QString &name) { saveScreenshot(w, name); }

// A coroutine waits on this until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    // Not remembered: an opening before anyone waits is lost.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};
