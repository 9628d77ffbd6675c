#include "html_widget_tests.h"

#include "features/html_widget/bullet_images.h"
#include "features/html_widget/html_prepare.h"
#include "utils/html_styles.h"
#include "utils/theme.h"

#include <QFile>
#include <QTest>
#include <QTextStream>

using namespace quillion;

namespace {

QString hex(const QColor &c) { return c.name(QColor::HexArgb); }

// The light theme in the form light_theme_before.txt was written in, from the
// code as it stood before dark pages existed.
QStringList lightThemeDump()
{
    QString out;
    QTextStream s(&out);
    const ColorScheme &c = AppTheme::scheme();
#define F(x) s << "scheme." #x " " << hex(c.x) << "\n";
    F(primary) F(onPrimary) F(primaryContainer) F(onPrimaryContainer) F(secondary) F(onSecondary) F(secondaryContainer)
    F(onSecondaryContainer) F(tertiary) F(onTertiary) F(tertiaryContainer) F(onTertiaryContainer) F(error) F(onError)
    F(errorContainer) F(onErrorContainer) F(background) F(onBackground) F(surface) F(onSurface) F(surfaceVariant)
    F(onSurfaceVariant) F(outline) F(outlineVariant) F(shadow) F(inverseSurface) F(onInverseSurface) F(inversePrimary)
    F(surfaceTint)
#undef F
    s << "surfaceTintColor " << hex(surfaceTintColor()) << "\n";
    const FindColors f = AppTheme::findColors();
    s << "find " << hex(f.matchBackground) << " " << hex(f.matchForeground) << " " << hex(f.currentBackground) << " "
      << hex(f.currentForeground) << "\n";
    const QPalette pal = AppTheme::palette();
    for (int g = 0; g < 3; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            s << "palette." << g << "." << r << " "
              << hex(pal.color(QPalette::ColorGroup(g), QPalette::ColorRole(r))) << "\n";
    const HtmlThemeColors colors = AppTheme::pageColors();
    QStringList keys;
    for (const auto &row : htmlStyles())
        keys << row.key;
    keys << htmlMarkClasses();
    for (const QString &key : keys) {
        s << "rule " << key << " =>";
        for (const auto &[p, v] : htmlStyleRules(key, colors))
            s << " " << p << ":" << v << ";";
        s << "\n";
    }
    s << "page.background " << hex(colors.pageBackground) << "\n"
      << "page.text " << hex(colors.pageText) << "\n"
      << "page.link " << hex(colors.link) << "\n";
    s << "styleSheet\n" << AppTheme::styleSheet() << "\n";
    s.flush();
    return out.split(u'\n');
}

QString stripImportant(QString value)
{
    if (const qsizetype bang = value.indexOf(u'!'); bang >= 0)
        value.truncate(bang);
    return value.trimmed();
}

// Every colour a page can show text on, and every text colour it can use:
// the page itself, the reference dialog's surface, each row of the style
// table and each mark.
struct PageColours {
    QList<std::pair<QString, QColor>> backgrounds;
    QList<std::pair<QString, QColor>> texts;
};

PageColours pageColours(const HtmlThemeColors &colors, const QColor &dialogSurface)
{
    PageColours out;
    out.backgrounds << std::pair{QStringLiteral("page"), colors.pageBackground}
                    << std::pair{QStringLiteral("reference dialog"), dialogSurface};
    out.texts << std::pair{QStringLiteral("page text"), colors.pageText};
    QStringList keys;
    for (const auto &row : htmlStyles())
        keys << row.key;
    keys << htmlMarkClasses();
    for (const QString &key : keys) {
        for (const auto &[property, value] : htmlStyleRules(key, colors)) {
            const QString colour = stripImportant(value);
            // The renderer drops what QColor cannot read (var(--...)).
            if (!QColor::isValidColor(colour))
                continue;
            if (property == u"background" || property == u"background-color")
                out.backgrounds << std::pair{key, tintColor(colors.pageBackground, 1.0, QColor(colour))};
            else if (property == u"color")
                out.texts << std::pair{key, QColor(colour)};
        }
    }
    return out;
}

// "what on where: ratio" for every pair below the bar: body text 7:1, links 4.5:1.
QStringList contrastFailures(const HtmlThemeColors &colors, const QColor &dialogSurface, const FindColors &find)
{
    const PageColours all = pageColours(colors, dialogSurface);
    QStringList failures;
    const auto check = [&](const QString &what, const QColor &fg, const QString &where, const QColor &bg, double bar) {
        const double ratio = contrastRatio(fg, bg);
        if (ratio < bar)
            failures << QStringLiteral("%1 on %2: %3").arg(what, where).arg(ratio, 0, 'f', 2);
    };
    for (const auto &[where, bg] : all.backgrounds) {
        for (const auto &[what, fg] : all.texts)
            check(what, fg, where, bg, 7.0);
        check(QStringLiteral("link"), colors.link, where, bg, 4.5);
    }
    check(QStringLiteral("find match"), find.matchForeground, QStringLiteral("its mark"), find.matchBackground, 7.0);
    check(QStringLiteral("current find match"), find.currentForeground, QStringLiteral("its mark"),
          find.currentBackground, 7.0);
    return failures;
}

QColor dialogSurface()
{
    // The reference dialog's surface (AdaptiveDialog::surfaceColor).
    const ColorScheme &c = AppTheme::scheme();
    return tintColor(c.surface, 0.06, c.surfaceTint);
}

} // namespace

void PageThemeTest::cleanup() { AppTheme::setDark(false); }

void PageThemeTest::lightThemeIsAsBefore()
{
    AppTheme::setDark(true);
    AppTheme::setDark(false); // and back: nothing of dark stays behind
    QFile file(QStringLiteral(QUILLION_SOURCE_DIR "/tests/html_widget/light_theme_before.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList before = QString::fromUtf8(file.readAll()).split(u'\n');
    const QStringList now = lightThemeDump();
    for (qsizetype i = 0; i < std::min(before.size(), now.size()); ++i)
        QCOMPARE(now[i], before[i]);
    QCOMPARE(now.size(), before.size());

    // The bullets and the white replacement are the ones the page showed before.
    const ColorScheme &c = AppTheme::scheme();
    const HtmlThemeColors old{c.onBackground, surfaceTintColor(), c.onSurface};
    const QString body = QStringLiteral("<p><span class=\"bullet_black\">&nbsp;</span>a</p>"
                                        "<p><span class=\"inner_bullet\">&nbsp;</span><font color=\"#FFFFFF\">b</font></p>");
    QCOMPARE(fixHtml(body, AppTheme::pageColors()), fixHtml(body, old));
    QVERIFY(fixHtml(body, old).contains(QString::fromLatin1(kBulletBlackImage)));
}

void PageThemeTest::darkPagesAreReadable()
{
    AppTheme::setDark(true);
    const HtmlThemeColors colors = AppTheme::pageColors();
    const QStringList failures = contrastFailures(colors, dialogSurface(), AppTheme::findColors());
    if (!failures.isEmpty())
        qWarning().noquote() << failures.join(u'\n');
    QVERIFY(failures.isEmpty());
    {
        const PageColours all = pageColours(colors, dialogSurface());
        double text = 21, link = 21;
        for (const auto &[where, bg] : all.backgrounds) {
            for (const auto &[what, fg] : all.texts)
                text = std::min(text, contrastRatio(fg, bg));
            link = std::min(link, contrastRatio(colors.link, bg));
        }
        qInfo("lowest text contrast %.2f, lowest link contrast %.2f", text, link);
    }

    // Every colour the table writes has a dark counterpart: nothing light is left to show.
    const PageColours all = pageColours(colors, dialogSurface());
    for (const auto &[where, bg] : all.backgrounds)
        QVERIFY2(relativeLuminance(bg) < 0.1, qPrintable(where + QLatin1Char(' ') + bg.name()));
    // Sidenotes and marks stay told apart from the page.
    for (const QString &key : {QStringLiteral("sidenote"), QStringLiteral("highlight"), QStringLiteral("hdkalsoknown")}) {
        const QColor bg(stripImportant(htmlStyleRules(key, colors).first().second));
        QVERIFY2(bg != colors.pageBackground, qPrintable(key));
    }
    // The dark bullets take the text colour; the coloured leaves stay as they are.
    const QString fixed = fixHtml(QStringLiteral("<span class=\"bullet_black\">&nbsp;</span>"
                                                 "<span class=\"bullet_green\">&nbsp;</span>"),
                                  colors);
    QVERIFY(!fixed.contains(QString::fromLatin1(kBulletBlackImage)));
    QVERIFY(fixed.contains(QString::fromLatin1(kBulletGreenImage)));
    const qsizetype start = fixed.indexOf(u"src=\"") + 5;
    const QImage leaf = QImage::fromData(QByteArray::fromBase64(fixed.mid(start, fixed.indexOf(u'"', start) - start).toLatin1()));
    QVERIFY(!leaf.isNull());
    bool opaqueSeen = false;
    for (int y = 0; y < leaf.height(); ++y)
        for (int x = 0; x < leaf.width(); ++x)
            if (qAlpha(leaf.pixel(x, y)) == 255) {
                opaqueSeen = true;
                QCOMPARE(QColor(leaf.pixel(x, y)).rgb(), colors.pageText.rgb());
            }
    QVERIFY(opaqueSeen);
}

void PageThemeTest::lightPagesPassOutsideTheImageButtonRows()
{
    // The light colours stay exactly as they were. The image-button rows
    // ("img-btn", its hover and small forms: the surface tint as background and
    // as text) were below the bar then and are left alone; no topic uses them.
    // Everything else on a light page meets it.
    const QStringList failures = contrastFailures(AppTheme::pageColors(), dialogSurface(), AppTheme::findColors());
    if (!failures.isEmpty())
        qInfo().noquote() << "below the bar in light:\n" + failures.join(u'\n');
    for (const QString &failure : failures)
        QVERIFY2(failure.contains(u"img-btn"), qPrintable(failure));
}
