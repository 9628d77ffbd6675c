#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QString>

#include <utility>

namespace quillion::utils {

using CssDeclaration = std::pair<QString, QString>; // property, value
using CssDeclarations = QList<CssDeclaration>;

struct HtmlStyleRow {
    QString key;
    CssDeclarations declarations;
};

// The theme colours the HTML pipeline needs; the caller reads them from its theme.
struct HtmlThemeColors {
    QColor onBackground; // replaces "#FFFFFF" in bodies
    QColor surfaceTint;  // surface blended half-and-half with its tint; replaces "#424242"
    QColor onSurface;    // replaces "on-surface"
    // The page itself: its background, the text without a colour of its own, links.
    QColor pageBackground{}, pageText{}, link{};
    // Colours written in the style table and the marks (lower case, as written)
    // and what this theme shows instead: one table for text ("color"), one for
    // everything else (backgrounds, borders). Empty tables keep the colours as
    // written, which is what the light pages show.
    QHash<QString, QColor> textColors{};
    QHash<QString, QColor> fillColors{};
};

// The marks the renderer puts before the table rows, in the order they are tried.
QStringList htmlMarkClasses();

// The class-to-style table in its order, values as stored (placeholders intact).
const QList<HtmlStyleRow> &htmlStyles();

// The row for a key, or nullptr.
const CssDeclarations *htmlStyle(const QString &key);

// The declarations the renderer adds to an element with this class attribute:
// the annotation/highlight classes first, then the table row for the whole attribute
// text with the colour placeholders replaced. Empty when nothing applies.
CssDeclarations htmlStyleRules(const QString &classAttribute, const HtmlThemeColors &colors);

// margin-left/top/right/bottom of a row, "px" removed; anything unreadable counts 0.
QMarginsF getMarginFromCss(const QString &key);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
