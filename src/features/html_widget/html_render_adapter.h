#pragma once

#include "utils/html_styles.h"

#include <QString>

#include <functional>
#include <utility>
#include <QStringList>

namespace quillion::features {

struct HtmlRenderOptions {
    HtmlThemeColors colors;
    // Font size the page's text is drawn with; "em" sizes of the style table scale it.
    int baseFontPixelSize = 16;
    // Prefix put before a content picture's asset path (e.g. "assets/Images/Leaf.png");
    // the widget's loadResource answers these.
    QString assetUrlPrefix = QStringLiteral("asset:");
    // Page zoom: pixel font sizes of the style table are multiplied by it
    // (baseFontPixelSize is given already zoomed).
    double fontScale = 1.0;
};

// Turns prepared topic HTML into HTML that QTextDocument::setHtml shows as intended:
// - removes every "\r" written with its quotes (4 characters);
// - adds the style rules (annotation classes, then the class table) as inline style;
// - in a p, or an element of class "hdkbullet1" or "listcross", puts the first child
//   img with a relative source at the start with its margins (transparent spacer
//   pictures); a raw Base64 source stays as it is for the widget's loadResource to
//   decode, any other relative source becomes assetUrlPrefix + path at 20x20;
// - drops every other img with a relative source (never loaded from the working folder);
// - renames tags QTextDocument does not know (block-like → div, inline → span,
//   strike/del → s, ins → u) and drops scripts, styles and form controls;
// - turns boxes (background or border) into one-cell tables and runs of floated
//   percentage-width siblings into table rows, since QTextDocument floats only tables.
// - gives elements of class "reference" or "data" outOfSelectionStyle, so the
//   page leaves their text out of the selection it reports and copies, as it
//   does link text.
QString renderableHtml(const QString &preparedHtml, const HtmlRenderOptions &options);

// A declaration that draws nothing differently (the spacing is 0 anyway) but
// stays in the character format of all text below the element: the one
// marker the HTML importer keeps for a whole run of text (an anchor name
// stays on the first character only).
inline constexpr std::pair<const char *, const char *> outOfSelectionStyle{"word-spacing", "0px"};

// Renderable HTML cut between top-level blocks into slices of about sliceSize
// characters (a block larger than that is a slice of its own), so a long page
// can be put on screen a slice per event-loop turn. Inline runs at the top
// level are never cut. Joined, the slices are the body's content, less the
// white space between two blocks where they are cut.
QStringList renderableSlices(const QString &renderableHtml, qsizetype sliceSize);

// The same as renderableSlices(renderableHtml(preparedHtml, options), sliceSize),
// in one pass over the tree.
QStringList renderableHtmlSlices(const QString &preparedHtml, const HtmlRenderOptions &options, qsizetype sliceSize);
// The same, each slice handed on as soon as it is cut (a long page keeps
// them compressed: all at once they take 16 bytes per byte of body).
void forEachRenderableHtmlSlice(const QString &preparedHtml, const HtmlRenderOptions &options, qsizetype sliceSize,
                                const std::function<void(QString)> &take);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
