#pragma once

#include <QColor>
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
};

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
