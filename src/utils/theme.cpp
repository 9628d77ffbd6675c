/*
 * Derives the program's colours, fonts, palette and style sheet from one seed colour and a light
 * or dark flag. The seed is taken apart into hue and chroma in L*a*b*, palettesOf makes five
 * palettes from them, and each scheme role picks a tone from one of these. scheme() chooses
 * between two cached schemes by gDark, and the palette, style sheet and page colours are built
 * from its result on every call. setDark flips the flag, sets the application palette and then
 * signals the followers, who ask for their colours again.
 */
#include "utils/theme.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace quillion::utils {

namespace {

// CIE L*a*b* / LCh on sRGB with a D65 white; tones are L* values, as in
// Material's tonal palettes.
struct Lab { double l, a, b; };

// Undoes the sRGB transfer curve, because the matrices below work on linear light: a channel of
// 0.5 becomes about 0.214. linearToSrgb is the way back.
double srgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double linearToSrgb(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }
// The white point that X, Y and Z are divided by. The rows of the matrix in toLab add up to nearly
// the same numbers, so white gets L* 100 with a and b close to 0.
constexpr double Xn = 0.95047, Yn = 1.0, Zn = 1.08883;
// Cube root with a straight piece near zero, where the root would be infinitely steep. For 0 it
// gives 16/116, which toLab turns into an L* of exactly 0.
double fLab(double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116; }
// The threshold is compared with t cubed because t is already the output of fLab; this way both
// directions change pieces at the same point.
double fLabInv(double t) { return t * t * t > 216.0 / 24389.0 ? t * t * t : (116 * t - 16) / (24389.0 / 27.0); }

// Alpha plays no part in the result. L* depends on y alone, while a and b are differences that
// vanish for greys.
Lab toLab(const QColor &c)
{
    const double r = srgbToLinear(c.redF()), g = srgbToLinear(c.greenF()), b = srgbToLinear(c.blueF());
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double fx = fLab(x / Xn), fy = fLab(y / Yn), fz = fLab(z / Zn);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Returns false when the colour lies outside sRGB.
bool fromLab(const Lab &lab, QColor &out)
{
    // Solves the three formulas at the end of toLab backwards. A tone of 50 gives fy = 66/116,
    // about 0.569, and so a Y of about 0.184.
    const double fy = (lab.l + 16) / 116, fx = fy + lab.a / 500, fz = fy - lab.b / 200;
    const double x = Xn * fLabInv(fx), y = Yn * fLabInv(fy), z = Zn * fLabInv(fz);
    // Inverse of the matrix in toLab; change one and the other has to follow, or colours shift on
    // the round trip.
    const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double b = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    // Absorbs the rounding of the matrix constants. White itself comes out with a green of about
    // 1.00008 and would be refused without it. The clamps below then bring such values back into 0
    // to 1.
    constexpr double eps = 1e-4;
    if (r < -eps || g < -eps || b < -eps || r > 1 + eps || g > 1 + eps || b > 1 + eps)
        return false;
    out = QColor::fromRgbF(float(std::clamp(linearToSrgb(std::max(r, 0.0)), 0.0, 1.0)),
                           float(std::clamp(linearToSrgb(std::max(g, 0.0)), 0.0, 1.0)),
                           float(std::clamp(linearToSrgb(std::max(b, 0.0)), 0.0, 1.0)));
    return true;
}

// The colour of this hue and tone with the largest chroma up to the one asked
// for that sRGB can show.
QColor tone(double hueDeg, double chroma, double toneL)
{
    const double h = hueDeg * M_PI / 180;
    QColor out;
    // Hue and tone stay fixed and only chroma gives way, in steps of 0.5, so the result can lie up
    // to half a unit below the true limit. A chroma of 48 tries 48, 47.5, 47 and so on.
    for (double c = chroma; c >= 0; c -= 0.5) {
        if (fromLab({toneL, c * std::cos(h), c * std::sin(h)}, out))
            return out;
    }
    // Reached when the steps miss 0, as a chroma of 48.3 ends at 0.3, and that last one did not
    // fit either. The plain grey of this tone is used then.
    fromLab({toneL, 0, 0}, out);
    return out;
}

// One hue and chroma with the tone left open: p(40) is a darker colour and p(90) a light one of
// the same hue. Each call searches anew, which is why the finished schemes are cached.
struct Palette {
    double hue, chroma;
    QColor operator()(double t) const { return tone(hue, chroma, t); }
};

} // namespace

namespace {

// Callers unpack this with structured bindings, which go by position, so the member order must
// match theirs.
struct SeedPalettes {
    Palette p, s, t, n, nv;
};

SeedPalettes palettesOf(QColor seed)
{
    const Lab lab = toLab(seed);
    // atan2 gives -180 to 180 degrees; the shift below makes it 0 to 360.
    double hue = std::atan2(lab.b, lab.a) * 180 / M_PI;
    if (hue < 0)
        hue += 360;
    // The seed's own chroma counts only for p, and only above 48. The default seedColor is a pale
    // tone with a chroma near 10, so p is raised to 48 while the other four always use fixed
    // values. The hue of t is turned by 60 degrees, with fmod wrapping 330 to 30.
    const double seedChroma = std::hypot(lab.a, lab.b);
    // Chroma levels of a tonal-spot scheme, scaled to the L*a*b* range.
    return {Palette{hue, std::max(seedChroma, 48.0)}, Palette{hue, 16}, Palette{std::fmod(hue + 60, 360), 24},
            Palette{hue, 4}, Palette{hue, 8}};
}

// Same angle and wrap as in palettesOf, for colours that keep their own hue rather than the
// seed's.
double hueOf(const QColor &color)
{
    const Lab lab = toLab(color);
    const double hue = std::atan2(lab.b, lab.a) * 180 / M_PI;
    return hue < 0 ? hue + 360 : hue;
}

// Written only by setDark. scheme(), palette(), findColors() and pageColors() read it at each
// call, so they follow a switch without being told.
bool gDark = false;

} // namespace

ColorScheme AppTheme::colorSchemeFrom(QColor seed)
{
    const auto [p, s, t, n, nv] = palettesOf(seed);
    ColorScheme c;
    // Each role and its on-partner lie far apart in tone, 40 against 100 and 90 against 10, which
    // keeps text legible whatever the hue. Keep that distance when changing a number.
    c.primary = p(40); c.onPrimary = p(100); c.primaryContainer = p(90); c.onPrimaryContainer = p(10);
    c.secondary = s(40); c.onSecondary = s(100); c.secondaryContainer = s(90); c.onSecondaryContainer = s(10);
    c.tertiary = t(40); c.onTertiary = t(100); c.tertiaryContainer = t(90); c.onTertiaryContainer = t(10);
    // The error colours are fixed and do not follow the seed, so errors stay red in a scheme of
    // any hue.
    c.error = QColor(0xBA, 0x1A, 0x1A); c.onError = Qt::white;
    c.errorContainer = QColor(0xFF, 0xDA, 0xD6); c.onErrorContainer = QColor(0x41, 0x00, 0x02);
    c.background = n(99); c.onBackground = n(10);
    c.surface = n(99); c.onSurface = n(10);
    c.surfaceVariant = nv(90); c.onSurfaceVariant = nv(30);
    c.outline = nv(50); c.outlineVariant = nv(80); c.shadow = Qt::black;
    c.inverseSurface = n(20); c.onInverseSurface = n(95); c.inversePrimary = p(80);
    // Copies primary, so it has to come after primary is set.
    c.surfaceTint = c.primary;
    return c;
}

ColorScheme AppTheme::darkColorSchemeFrom(QColor seed)
{
    const auto [p, s, t, n, nv] = palettesOf(seed);
    ColorScheme c;
    // The light pairs turned round: primary moves from tone 40 to 80 and its text from 100 to 20,
    // while containers go dark with light text.
    c.primary = p(80); c.onPrimary = p(20); c.primaryContainer = p(30); c.onPrimaryContainer = p(90);
    c.secondary = s(80); c.onSecondary = s(20); c.secondaryContainer = s(30); c.onSecondaryContainer = s(90);
    c.tertiary = t(80); c.onTertiary = t(20); c.tertiaryContainer = t(30); c.onTertiaryContainer = t(90);
    c.error = QColor(0xFF, 0xB4, 0xAB); c.onError = QColor(0x69, 0x00, 0x05);
    c.errorContainer = QColor(0x93, 0x00, 0x0A); c.onErrorContainer = QColor(0xFF, 0xDA, 0xD6);
    c.background = n(10); c.onBackground = n(90);
    c.surface = n(10); c.onSurface = n(90);
    c.surfaceVariant = nv(30); c.onSurfaceVariant = nv(80);
    c.outline = nv(60); c.outlineVariant = nv(30); c.shadow = Qt::black;
    c.inverseSurface = n(90); c.onInverseSurface = n(20); c.inversePrimary = p(40);
    c.surfaceTint = c.primary;
    return c;
}

const ColorScheme &AppTheme::lightScheme()
{
    // Computed on the first call and kept, because each tone may take dozens of conversions. The
    // reference stays valid until the program ends.
    static const ColorScheme s = colorSchemeFrom(QColor::fromRgba(seedColor));
    return s;
}

const ColorScheme &AppTheme::darkScheme()
{
    static const ColorScheme s = darkColorSchemeFrom(QColor::fromRgba(seedColor));
    return s;
}

namespace {
// The desktop's palette, as it was before the program set its own.
const QPalette &platformPalette()
{
    // Initialised once, on the first call, and never refreshed. That call has to come before any
    // setPalette, or the program's own colours would be taken for the desktop's.
    static const QPalette platform = QGuiApplication::palette();
    return platform;
}
}

bool AppTheme::isDark() { return gDark; }

ThemeNotifier &AppTheme::notifier()
{
    static ThemeNotifier instance;
    return instance;
}

void AppTheme::setDark(bool dark)
{
    // No change means no new palette and no signal, so setDark(false) at start does nothing.
    if (dark == gDark)
        return;
    platformPalette(); // remembered while the desktop's palette is still the application's
    // Has to change before palette() is called below, since that reads the flag through scheme().
    gDark = dark;
    // Without a GUI application there is no palette to set, but the flag still changes and the
    // signal is still sent.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setPalette(palette());
    // Comes last, so followers already find the new scheme and application palette.
    Q_EMIT notifier().changed();
}

void AppTheme::follow(QObject *context, std::function<void()> apply)
{
    // Called before the move below, which would leave nothing dependable to call.
    apply();
    QObject::connect(&notifier(), &ThemeNotifier::changed, context, std::move(apply));
}

bool AppTheme::platformPrefersDark()
{
    const QPalette &platform = platformPalette();
    // Only the order of the two counts: a window at 0.2 with text at 0.9 is dark, and equal values
    // count as light.
    return platform.color(QPalette::Window).lightnessF() < platform.color(QPalette::WindowText).lightnessF();
}

// A reference held across a switch goes on naming the old scheme, so followers should call this
// again.
const ColorScheme &AppTheme::scheme() { return gDark ? darkScheme() : lightScheme(); }

void AppTheme::loadFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const QDir dir(QStringLiteral(":/assets/fonts"));
    for (const QString &file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(dir.filePath(file));
    // Relies on the loop above having registered the family.
    QFont base(fontFamily());
    base.setPixelSize(14);
    base.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(base);
}

QFont AppTheme::font(TextStyle style)
{
    // Pixel sizes and weights of the Material type scale. Poppins' medium and
    // semibold cuts register as families of their own.
    struct Spec { int px; QString family; };
    // The regular family at 14 pixels also serves for a value that no case matches.
    const QString regular = fontFamily();
    const QString medium = QStringLiteral("Poppins Medium");
    Spec spec{14, regular};
    switch (style) {
    case TextStyle::displaySmall: spec = {36, regular}; break;
    case TextStyle::headlineSmall: spec = {24, regular}; break;
    case TextStyle::titleLarge: spec = {22, regular}; break;
    case TextStyle::titleMedium: spec = {16, medium}; break;
    case TextStyle::titleSmall: spec = {14, medium}; break;
    case TextStyle::bodyLarge: spec = {16, regular}; break;
    case TextStyle::bodyMedium: spec = {14, regular}; break;
    case TextStyle::bodySmall: spec = {12, regular}; break;
    case TextStyle::labelLarge: spec = {14, medium}; break;
    case TextStyle::labelMedium: spec = {12, medium}; break;
    case TextStyle::labelSmall: spec = {11, medium}; break;
    }
    QFont f(spec.family);
    // The regular family follows as a fallback, in case the medium cut is not registered under its
    // own name.
    f.setFamilies({spec.family, regular});
    f.setPixelSize(spec.px);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont AppTheme::iconFont(int pixelSize, bool solid)
{
    QFont f(iconFamily());
    f.setPixelSize(pixelSize);
    // Both icon faces share one family name, so weight and style name together pick the face.
    f.setWeight(solid ? QFont::Black : QFont::Normal);
    f.setStyleName(solid ? QStringLiteral("Solid") : QStringLiteral("Regular"));
    return f;
}

QPalette AppTheme::palette()
{
    const ColorScheme &c = scheme();
    // Roles not set below (bevels of the style) come from the desktop's
    // palette in light, from the dark surfaces in dark.
    QPalette pal = gDark ? QPalette(c.surfaceVariant, c.background) : platformPalette();
    pal.setColor(QPalette::Window, c.background);
    pal.setColor(QPalette::WindowText, c.onBackground);
    pal.setColor(QPalette::Base, c.surface);
    // Alternate rows differ from the base by just 5 % of the tint.
    pal.setColor(QPalette::AlternateBase, tintColor(c.surface, 0.05, c.surfaceTint));
    pal.setColor(QPalette::Text, c.onSurface);
    pal.setColor(QPalette::PlaceholderText, withOpacity(c.onBackground, 0.6));
    pal.setColor(QPalette::Button, c.surface);
    pal.setColor(QPalette::ButtonText, c.primary);
    pal.setColor(QPalette::Highlight, c.primaryContainer);
    pal.setColor(QPalette::HighlightedText, c.onPrimaryContainer);
    pal.setColor(QPalette::ToolTipBase, c.inverseSurface);
    pal.setColor(QPalette::ToolTipText, c.onInverseSurface);
    pal.setColor(QPalette::Link, c.primary);
    pal.setColor(QPalette::LinkVisited, c.primary);
    pal.setColor(QPalette::Mid, c.outlineVariant);
    // setColor without a group sets all groups, so these three have to follow the general calls
    // above or they would be overwritten.
    pal.setColor(QPalette::Disabled, QPalette::Text, withOpacity(c.onSurface, 0.38));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(c.onSurface, 0.38));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(c.onSurface, 0.38));
    return pal;
}

FindColors AppTheme::findColors()
{
    // Orange, not the yellow of highlights and search terms, so both stay legible.
    if (!gDark)
        return {QColor(0xFFD8A8), QColor(0x1C1B17), QColor(0xFF8C1A), QColor(Qt::black)};
    // A dim orange for every match, and the bright one for the current match.
    const ColorScheme &c = darkScheme();
    // Hue is taken from the bright orange; at tone 28 the fill is dark enough for the light
    // onSurface text, which has tone 90.
    return {tone(hueOf(QColor(0xFF8C1A)), 40, 28), c.onSurface, QColor(0xFF8C1A), QColor(Qt::black)};
}

HtmlThemeColors AppTheme::pageColors()
{
    const ColorScheme &c = scheme();
    // Filled by position, so the order must match the members of HtmlThemeColors.
    HtmlThemeColors colors{c.onBackground, surfaceTintColor(), c.onSurface, c.background, c.onSurface, c.primary, {}, {}};
    if (!gDark)
        return colors;
    // The style table was written for white pages; each of its colours gets a
    // dark counterpart in the theme's own hues, light text staying readable on it.
    const auto [p, s, t, n, nv] = palettesOf(QColor::fromRgba(seedColor));
    // A step above the tone 10 of the background, so panels stand out from the page.
    const QColor panel = n(20);
    colors.fillColors = {
        {QStringLiteral("#eee"), panel},
        {QStringLiteral("#ccc"), c.outlineVariant},
        {QStringLiteral("#feefb3"), tone(hueOf(QColor(0xFEEFB3)), 24, 22)}, // side notes stay amber
        {QStringLiteral("#fcfcfc"), c.background},
        {QStringLiteral("#ff0"), tone(hueOf(QColor(0xFFFF00)), 40, 26)}, // marks and search terms
        {QStringLiteral("rgba(0,0,0,.1)"), nv(25)},
        {QStringLiteral("#424242"), p(25)},
    };
    // #424242 is in both tables with opposite results: as a fill it becomes the dark p(25), as a
    // text colour the light p(90).
    colors.textColors = {
        {QStringLiteral("#333"), c.onSurface},
        {QStringLiteral("#424242"), p(90)},
    };
    return colors;
}

QString AppTheme::styleSheet()
{
    const ColorScheme &c = scheme();
    const QString border = cssColor(withOpacity(c.onBackground, 0.12));
    // The first arg call fills %1 to %9 in one pass and the second %10 to %15, so a new colour
    // must take its place in that order. Focused inputs have a thicker border and less padding, 2
    // + 11 instead of 1 + 12 pixels, so the text does not jump.
    return QStringLiteral(R"(
QLineEdit, QPlainTextEdit, QTextEdit[input="true"] {
  border: 1px solid %1; border-radius: 8px; padding: 12px 16px; background: %2;
  selection-background-color: %3; selection-color: %4;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit[input="true"]:focus { border: 2px solid %5; padding: 11px 15px; }
QLineEdit[invalid="true"], QPlainTextEdit[invalid="true"] { border: 1px solid %6; }
QPushButton { border-radius: 20px; padding: 10px 24px; color: %5; background: transparent; border: none; font-weight: 500; }
QPushButton:hover { background: %7; }
QPushButton:disabled { color: %8; }
QPushButton[kind="filled"] { background: %5; color: %9; }
QPushButton[kind="filled"]:hover { background: %10; }
QPushButton[kind="outlined"] { border: 1px solid %11; }
QToolTip { background: %12; color: %13; border: none; padding: 4px 8px; border-radius: 4px; }
QScrollBar:vertical { width: 10px; background: transparent; margin: 0; }
QScrollBar:horizontal { height: 10px; background: transparent; margin: 0; }
QScrollBar::handle:vertical { background: %14; border-radius: 4px; min-height: 32px; margin: 1px; }
QScrollBar::handle:horizontal { background: %14; border-radius: 4px; min-width: 32px; margin: 1px; }
QScrollBar::handle:hover { background: %15; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)")
        .arg(border, cssColor(c.surface), cssColor(c.primaryContainer), cssColor(c.onPrimaryContainer),
             cssColor(c.primary), cssColor(c.error), cssColor(withOpacity(c.primary, 0.08)),
             cssColor(withOpacity(c.onSurface, 0.38)), cssColor(c.onPrimary))
        .arg(cssColor(c.primary.darker(110)), cssColor(c.outline), cssColor(c.inverseSurface),
             cssColor(c.onInverseSurface), cssColor(withOpacity(c.onSurface, 0.35)), cssColor(withOpacity(c.onSurface, 0.55)));
}

QColor tintColor(const QColor &color, double opacity, const QColor &tint)
{
    // The tint's own alpha weakens the blend further, and the result keeps the alpha of color.
    // White at 0.25 over black gives 0.25 in each channel.
    const double a = std::clamp(opacity, 0.0, 1.0) * tint.alphaF();
    return QColor::fromRgbF(float(tint.redF() * a + color.redF() * (1 - a)),
                            float(tint.greenF() * a + color.greenF() * (1 - a)),
                            float(tint.blueF() * a + color.blueF() * (1 - a)), color.alphaF());
}

QColor surfaceTintColor()
{
    const ColorScheme &c = AppTheme::scheme();
    // Half the light tint over a dark surface would be a mid tone that light
    // text cannot be read on; a quarter keeps the tint and the contrast.
    return tintColor(c.surface, AppTheme::isDark() ? 0.25 : 0.5, c.surfaceTint.isValid() ? c.surfaceTint : c.primary);
}

QColor withOpacity(const QColor &color, double opacity)
{
    // Replaces the alpha rather than multiplying it: a colour that is already half transparent
    // stays at 0.5 when given 0.5.
    QColor c = color;
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

QString cssColor(const QColor &color)
{
    // Alpha is written as 0 to 255, as Qt style sheets take it, not as the 0 to 1 of web CSS. An
    // opacity of 0.12 comes out as 30.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

double relativeLuminance(const QColor &color)
{
    // Converted first, as the colour may be stored in another model such as HSL. The weights equal
    // the Y row of toLab, giving 0 for black and 1 for white.
    const QColor c = color.toRgb();
    return 0.2126 * srgbToLinear(c.redF()) + 0.7152 * srgbToLinear(c.greenF()) + 0.0722 * srgbToLinear(c.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The order of the arguments does not matter. Black and white give 1.05 / 0.05 = 21, equal
    // colours give 1, and the 0.05 keeps the divisor above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace quillion::utils
