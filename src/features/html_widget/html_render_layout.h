#pragma once

#include "utils/html_styles.h"

#include <libxml/tree.h>

#include <QHash>

// Layout pieces of the render adapter: CSS text for QTextDocument and the
// rewrites of what it cannot lay out (boxes, floats) into tables.

namespace quillion::features {

// The declarations as an inline style QTextDocument reads: "em" font sizes become
// whole pixels, margins and paddings with "auto" or "%" are left out.
QString textDocumentCss(const CssDeclarations &declarations, int baseFontPixelSize, double fontScale = 1.0);

// Whether boxToTable turns an element with these declarations into a table.
bool isBox(const CssDeclarations &declarations);

// Qt's table layout takes time exponential in the nesting depth of tables, and
// deep element nesting makes every later pass deep too. Tables nested deeper than
// maxTableDepth become plain blocks (rows and cells as divs), and elements deeper
// than maxDepth give way to their content (a block leaves a line break behind).
void limitNesting(xmlNode *root, int maxDepth, int maxTableDepth);

// A div with a background or a full border becomes a one-cell table carrying them.
// Returns the node that now stands in the div's place.
xmlNode *boxToTable(xmlNode *div, const CssDeclarations &declarations);

// Paddings of a div that stays a div, as margins (px only).
CssDeclarations paddingAsMargins(const CssDeclarations &declarations);

// Groups runs of consecutive children that float with a percentage width into table
// rows (one table per row, a row holding what fits in 100%).
void floatsToTables(xmlNode *parent, const QHash<xmlNode *, CssDeclarations> &styles);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
