#include "shell_widgets_tests.h"
#include "utils/theme.h"

#include <QApplication>
#include <QDir>
#include <QMetaObject>
#include <QWidget>

void saveShot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUILLION_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool selected(const QObject *t, int argc, char **argv)
{
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        QByteArray arg(argv[i]);
        if (arg.startsWith('-'))
            return true; // options: leave the choice to QTest
        named = true;
        const qsizetype colon = arg.indexOf(':');
        if (colon >= 0)
            arg.truncate(colon);
        if (t->metaObject()->indexOfMethod(arg + "()") >= 0)
            return true;
    }
    return !named;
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
    failures += runWindowPaintingTests(argc, argv);
    return failures;
}
