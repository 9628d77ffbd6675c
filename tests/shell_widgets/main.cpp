#include "shell_widgets_tests.h"
#include "utils/theme.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

void saveShot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUILLION_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void applyAppLook()
{
    AppTheme::loadFonts();
    QApplication::setPalette(AppTheme::palette());
    qApp->setStyleSheet(AppTheme::styleSheet());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    applyAppLook();
    int failures = 0;
    failures += runFormAndBreakpointTests(argc, argv);
    failures += runWidgetTests(argc, argv);
    failures += runFeedbackTests(argc, argv);
    return failures;
}
