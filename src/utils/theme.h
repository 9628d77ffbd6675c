#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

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

class AppTheme {
public:
    static constexpr quint32 seedColor = 0xFFD1CBB8;

    static ColorScheme colorSchemeFrom(QColor seed);
    static const ColorScheme &scheme(); // the light scheme of the seed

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
};

// tint at opacity blended over color.
QColor tintColor(const QColor &color, double opacity, const QColor &tint);
// The surface tint at 50 % over the surface colour.
QColor surfaceTintColor();
QColor withOpacity(const QColor &color, double opacity);
QString cssColor(const QColor &color);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
