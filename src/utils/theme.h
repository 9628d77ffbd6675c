#pragma once

#include "utils/html_styles.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>
#include <functional>

namespace quillion::utils {

// Material-style tonal scheme generated from one seed colour.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor background, onBackground;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor outline, outlineVariant, shadow, inverseSurface, onInverseSurface, inversePrimary;
    QColor surfaceTint;
};

// Find-in-page marks: every match, and the current one distinctly.
struct FindColors {
    QColor matchBackground, matchForeground, currentBackground, currentForeground;
};

enum class TextStyle {
    displaySmall, headlineSmall, titleLarge, titleMedium, titleSmall,
    bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium, labelSmall
};

// Tells whoever built colours from the theme that light and dark switched.
class ThemeNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

class AppTheme {
public:
    static constexpr quint32 seedColor = 0xFFD1CBB8;

    static ColorScheme colorSchemeFrom(QColor seed);     // light tones
    static ColorScheme darkColorSchemeFrom(QColor seed); // the same palettes at dark tones
    static const ColorScheme &lightScheme();
    static const ColorScheme &darkScheme();
    // The scheme in use; light until setDark(true).
    static const ColorScheme &scheme();

    static bool isDark();
    // Switches the whole program: the application palette at once, then
    // everyone following the notifier rebuilds what it coloured.
    static void setDark(bool dark);
    static ThemeNotifier &notifier();
    // Runs apply now and after every switch for as long as context lives.
    static void follow(QObject *context, std::function<void()> apply);
    // Whether the desktop's own palette is dark (window darker than its text).
    // Qt 6.4 has no colour-scheme query, so this reads the platform palette,
    // remembered from the first call: make it before the program sets its own.
    static bool platformPrefersDark();

    // Registers the shipped fonts; call once after the GUI application exists.
    static void loadFonts();
    static QString fontFamily() { return QStringLiteral("Poppins"); }
    static QString keyCapFamily() { return QStringLiteral("Source Sans Pro"); }
    static QString iconFamily() { return QStringLiteral("Font Awesome 6 Free"); }
    static QFont font(TextStyle style);
    static QFont iconFont(int pixelSize, bool solid = true);

    static QPalette palette();
    static FindColors findColors();
    // Widget style sheet: outlined inputs with radius 8, buttons, scroll bars.
    static QString styleSheet();
    // What topic pages and the reference dialog are drawn with.
    static HtmlThemeColors pageColors();
};

// tint at opacity blended over color.
QColor tintColor(const QColor &color, double opacity, const QColor &tint);
// The surface tint at 50 % over the surface colour.
QColor surfaceTintColor();
QColor withOpacity(const QColor &color, double opacity);
QString cssColor(const QColor &color);
// WCAG relative luminance and contrast ratio (1 to 21).
double relativeLuminance(const QColor &color);
double contrastRatio(const QColor &a, const QColor &b);

// Keeps a widget's text colour ("color: ..." style sheet) on a role of the
// scheme in use, through every switch.
template <class Widget>
void followTextColor(Widget *widget, QColor ColorScheme::*role, double opacity = 1.0)
{
    AppTheme::follow(widget, [widget, role, opacity] {
        widget->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(withOpacity(AppTheme::scheme().*role, opacity))));
    });
}


} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
