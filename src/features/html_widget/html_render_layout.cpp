/*
 * Turns HTML that QTextDocument cannot lay out into markup it can: inline CSS is filtered and
 * converted, deep nesting is cut, and boxes and percentage floats become tables. Small parsers
 * read single values out of the declarations and give an empty result for what they cannot use,
 * which the rewriting functions take as "not styled". Those functions change the libxml2 tree in
 * place and keep no state between calls. Boxes and floats are moved into their new tables, not
 * copied, so their pointers stay good while their parent and siblings change.
 */
#include "features/html_widget/html_render_layout.h"

#include "features/html_widget/html_document.h"
#include "utils/html_strings.h"

#include <QColor>
#include <QSet>
#include <QStringList>

#include <vector>

namespace quillion::features {

namespace {

// Scans to the end instead of stopping at the first hit. A missing property gives an empty string,
// which callers treat the same as an empty value.
QString valueOf(const CssDeclarations &declarations, QStringView property)
{
    QString value;
    for (const auto &[name, v] : declarations) {
        if (name == property)
            value = v; // the later declaration wins, as in CSS
    }
    return value;
}

// Only "0" may come without a unit: "12.5px" gives 12.5, while "12" and "1em" give none.
std::optional<double> pixels(QString token)
{
    token = token.trimmed();
    if (token == u"0")
        return 0.0;
    if (!token.endsWith(u"px"))
        return std::nullopt;
    token.chop(2);
    return toDouble(token);
}

std::optional<double> percent(QString token)
{
    token = token.trimmed();
    if (!token.endsWith(u'%'))
        return std::nullopt;
    token.chop(1);
    return toDouble(token);
}

// Width is in whole pixels; fullBorder never returns one with width 0.
struct Border {
    int width = 0;
    QString color;
};

// The tokens are told apart by form, not by place: "2px solid red" gives width 2 and red, and
// "solid", being neither a length nor a colour, is skipped. "solid" alone therefore keeps the
// defaults of 1 pixel and black.
std::optional<Border> fullBorder(const CssDeclarations &declarations)
{
    const QString value = valueOf(declarations, u"border");
    if (value.isEmpty() || value == u"none" || value == u"0")
        return std::nullopt;
    Border border{1, QStringLiteral("#000000")};
    for (const QString &token : value.split(u' ', Qt::SkipEmptyParts)) {
        if (const auto px = pixels(token))
            border.width = qMax(0, qRound(*px));
        else if (QColor::isValidColor(token))
            border.color = token;
    }
    // Reached by "0px solid" and also by widths that round down to 0, such as 0.4px.
    if (border.width == 0)
        return std::nullopt;
    return border;
}

// The shorthand is read only when background-color is absent, and counts only if its whole value
// is a colour; one that also names a picture gives an empty string.
QString background(const CssDeclarations &declarations)
{
    QString value = valueOf(declarations, u"background-color");
    if (value.isEmpty())
        value = valueOf(declarations, u"background");
    return QColor::isValidColor(value) ? value : QString();
}

// CSS shorthand order: top, right, bottom, left.
QList<std::optional<double>> paddings(const CssDeclarations &declarations)
{
    // Missing sides are copied as in CSS: "4px 8px" becomes 4, 8, 4, 8. The list is either empty
    // (no padding, or more than four values) or has exactly four entries, where a side not given
    // in px is nullopt.
    const QStringList parts = valueOf(declarations, u"padding").split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 4)
        return {};
    const qsizetype n = parts.size();
    const QString top = parts[0];
    const QString right = n > 1 ? parts[1] : top;
    const QString bottom = n > 2 ? parts[2] : top;
    const QString left = n > 3 ? parts[3] : right;
    return {pixels(top), pixels(right), pixels(bottom), pixels(left)};
}

xmlNode *element(xmlDoc *doc, const char *name, std::initializer_list<std::pair<const char *, QString>> attributes)
{
    xmlNode *node = HtmlNodes::newElement(doc, name);
    for (const auto &[key, value] : attributes)
        HtmlNodes::setAttribute(node, key, value);
    return node;
}

// Nodes that may stand between two floats without parting them. An element is never blank, even
// with no content.
bool isBlank(const xmlNode *node)
{
    if (node->type == XML_COMMENT_NODE)
        return true;
    if (node->type != XML_TEXT_NODE)
        return false;
    return HtmlNodes::text(node->content).trimmed().isEmpty();
}

// A child that floats, with its width in percent (above 0, at most 100). The node stays owned by
// the tree.
struct Floated {
    xmlNode *node;
    double width;
    bool right;
};

// Puts the floats of one row, which must not be empty, into the cells of a new table, in document
// order.
void buildRow(const std::vector<Floated> &row)
{
    xmlNode *first = row.front().node;
    xmlDoc *doc = first->doc;
    xmlNode *table = element(doc, "table", {{"width", QStringLiteral("100%")},
                                            {"cellspacing", QStringLiteral("0")},
                                            {"cellpadding", QStringLiteral("0")},
                                            {"border", QStringLiteral("0")}});
    xmlNode *tr = HtmlNodes::newElement(doc, "tr");
    HtmlNodes::appendChild(table, tr);
    // The table has to take its place while the first float is still in the tree; after the loop
    // below that float sits inside the table and no longer marks the spot.
    HtmlNodes::linkBefore(first, table);
    double used = 0;
    bool allRight = true;
    for (const Floated &f : row) {
        used += f.width;
        allRight = allRight && f.right;
    }
    // A row of right floats only is pushed over by an empty cell holding the rest: a single 30%
    // float gets a 70% cell before it. From 99.5% on the row counts as full, so rounded widths
    // leave no sliver.
    if (allRight && used < 99.5)
        HtmlNodes::appendChild(tr, element(doc, "td", {{"width", QString::number(100 - used) + u'%'}}));
    for (const Floated &f : row) {
        xmlNode *td = element(doc, "td", {{"width", QString::number(f.width) + u'%'}, {"valign", QStringLiteral("top")}});
        // Compares addresses, which works because the loop runs over references into the row; the
        // last cell has no neighbour to keep away from.
        if (&f != &row.back())
            HtmlNodes::setAttribute(td, "style", QStringLiteral("padding-right: 8px")); // the gutter
        xmlUnlinkNode(f.node);
        HtmlNodes::appendChild(td, f.node);
        HtmlNodes::appendChild(tr, td);
    }
}

// Fills rows greedily in order: widths 40, 40, 40 give one row of two and one row of one.
void buildRun(const std::vector<Floated> &run)
{
    std::vector<Floated> row;
    double used = 0;
    for (const Floated &f : run) {
        // The half percent of slack lets rounded widths share a row, such as three of 33.4 (100.2
        // in all). The check for an empty row keeps buildRow from being called with nothing.
        if (!row.empty() && used + f.width > 100.5) {
            buildRow(row);
            row.clear();
            used = 0;
        }
        row.push_back(f);
        used += f.width;
    }
    if (!row.empty())
        buildRow(row);
}

} // namespace

QString textDocumentCss(const CssDeclarations &declarations, int baseFontPixelSize, double fontScale)
{
    QStringList out;
    for (const auto &[property, rawValue] : declarations) {
        QString value = rawValue.trimmed();
        const bool important = value.endsWith(u"!important");
        // The marker has to come off before the unit checks below, which look at the end of the
        // value; it is put back on output. With a base of 16, "1.5em !important" becomes "24px
        // !important".
        if (important)
            value = value.chopped(int(qstrlen("!important"))).trimmed();
        if (property == u"font-size") {
            // QTextDocument reads neither "em" nor fractional pixels.
            if (value.endsWith(u"em")) {
                // An em counts against the base size passed in, not the parent element's size, and
                // fontScale is not applied here. A number that cannot be read leaves the value as
                // it was.
                if (const auto em = toDouble(value.chopped(2)))
                    value = QString::number(qRound(*em * baseFontPixelSize)) + QStringLiteral("px");
            } else if (const auto px = pixels(value)) {
                // With a scale of 1.25, "14px" is 17.5 and rounds to "18px". Sizes in other units
                // pass through unchanged.
                value = QString::number(qRound(*px * fontScale)) + QStringLiteral("px");
            }
        }
        // One unusable side drops the whole declaration: "margin: 0 auto" loses its 0 as well.
        if ((property.startsWith(u"margin") || property.startsWith(u"padding"))
            && (value.contains(u"auto") || value.contains(u'%')))
            continue;
        out.append(property + QStringLiteral(": ") + value + (important ? QStringLiteral(" !important") : QString()));
    }
    return out.join(QStringLiteral("; "));
}

// Has to stay the same condition as the early return in boxToTable, or callers would expect a
// table where none is made.
bool isBox(const CssDeclarations &declarations)
{
    return !background(declarations).isEmpty() || fullBorder(declarations).has_value();
}

// Walks the tree from the root at depth 0. The order in which frames are popped does not matter,
// since a frame carries all that its children need to know.
void limitNesting(xmlNode *root, int maxDepth, int maxTableDepth)
{
    static const QSet<QString> tableParts = {QStringLiteral("tbody"), QStringLiteral("thead"),
                                             QStringLiteral("tfoot"), QStringLiteral("tr"),
                                             QStringLiteral("td"),    QStringLiteral("th"),
                                             QStringLiteral("caption")};
    // Tags that leave no line break behind when they are unwrapped, as their content belongs to
    // the running line.
    static const QSet<QString> inlineTags = {
        QStringLiteral("a"),    QStringLiteral("b"),   QStringLiteral("i"),      QStringLiteral("u"),
        QStringLiteral("s"),    QStringLiteral("em"),  QStringLiteral("strong"), QStringLiteral("span"),
        QStringLiteral("font"), QStringLiteral("sub"), QStringLiteral("sup"),    QStringLiteral("small"),
        QStringLiteral("big"),  QStringLiteral("img"), QStringLiteral("br"),     QStringLiteral("code")};
    struct Frame {
        xmlNode *node;
        int depth;
        int tables;      // real tables around the node
        bool flatTable;  // the nearest table around it was flattened
    };
    // Explicit stack: a deep body must not exhaust the thread's stack.
    std::vector<Frame> stack{{root, 0, 0, false}};
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        for (xmlNode *child = frame.node->children; child;) {
            if (child->type != XML_ELEMENT_NODE) {
                child = child->next;
                continue;
            }
            const QString tag = HtmlNodes::name(child);
            // Example with maxDepth 2: in div > div > p > "x" the p would be at depth 3, so "x"
            // and a break end up directly in the inner div.
            if (frame.depth + 1 > maxDepth && child->children) {
                // Its content takes its place and is looked at next, at the same depth.
                xmlNode *at = child;
                for (xmlNode *n = child->children, *next = nullptr; n; n = next) {
                    // Read before the unlink, which clears the node's sibling pointers.
                    next = n->next;
                    xmlUnlinkNode(n);
                    HtmlNodes::linkAfter(at, n);
                    at = n;
                }
                if (!inlineTags.contains(tag))
                    HtmlNodes::linkAfter(at, HtmlNodes::newElement(child->doc, "br"));
                // Taken after the move, so it is the first node of the former content, and before
                // child goes away. Elements nested several levels too deep are thus unwrapped one
                // by one in this same loop, which ends because each turn removes an element and
                // adds at most an empty break.
                xmlNode *next = child->next;
                HtmlNodes::remove(child);
                child = next;
                continue;
            }
            if (frame.depth + 1 > maxDepth) {
                child = child->next; // empty (a picture, a break): nothing nests in it
                continue;
            }
            Frame inner{child, frame.depth + 1, frame.tables, frame.flatTable};
            if (tag == u"table") {
                // With maxTableDepth 1, a table in a cell of another becomes a div. Its count is
                // not raised, but it already stands at the limit, so tables further inside are
                // flattened too.
                if (frame.tables >= maxTableDepth) {
                    xmlNodeSetName(child, reinterpret_cast<const xmlChar *>("div"));
                    inner.flatTable = true;
                } else {
                    inner.tables = frame.tables + 1;
                    inner.flatTable = false;
                }
            } else if (frame.flatTable && tableParts.contains(tag)) {
                // Only parts of a flattened table are renamed; cells of the real tables around it
                // keep their tags.
                xmlNodeSetName(child, reinterpret_cast<const xmlChar *>("div"));
            }
            stack.push_back(inner);
            child = child->next;
        }
    }
}

// Wraps the div instead of replacing it: the div itself ends up in the cell, with its content
// untouched. A div without fill and border is returned as it came.
xmlNode *boxToTable(xmlNode *div, const CssDeclarations &declarations)
{
    const QString fill = background(declarations);
    const auto border = fullBorder(declarations);
    if (fill.isEmpty() && !border)
        return div;
    const auto pad = paddings(declarations);
    // cellpadding is one number for all four sides, so the top padding stands for them: "4px 8px"
    // gives 4. A top that is not in px counts as 0.
    const double padding = pad.isEmpty() ? 0.0 : pad.front().value_or(0.0);
    xmlDoc *doc = div->doc;
    xmlNode *table = element(doc, "table", {{"width", QStringLiteral("100%")},
                                            {"cellspacing", QStringLiteral("0")},
                                            {"cellpadding", QString::number(qRound(padding))}});
    if (border) {
        HtmlNodes::setAttribute(table, "border", QString::number(border->width));
        HtmlNodes::setAttribute(table, "style",
                                QStringLiteral("border-style: solid; border-color: %1; border-collapse: collapse")
                                    .arg(border->color));
    } else {
        HtmlNodes::setAttribute(table, "border", QStringLiteral("0"));
    }
    xmlNode *tr = HtmlNodes::newElement(doc, "tr");
    xmlNode *td = HtmlNodes::newElement(doc, "td");
    if (!fill.isEmpty())
        HtmlNodes::setAttribute(td, "style", QStringLiteral("background-color: ") + fill);
    HtmlNodes::appendChild(table, tr);
    HtmlNodes::appendChild(tr, td);
    // The table takes the div's place first and the div moves in afterwards; the other way round
    // the place would be lost.
    HtmlNodes::linkBefore(div, table);
    xmlUnlinkNode(div);
    HtmlNodes::appendChild(td, div);
    return table;
}

CssDeclarations paddingAsMargins(const CssDeclarations &declarations)
{
    const auto pad = paddings(declarations);
    if (pad.isEmpty())
        return {};
    // Same order as the list from paddings, since both are read with one index.
    static const char *const sides[] = {"margin-top", "margin-right", "margin-bottom", "margin-left"};
    CssDeclarations out;
    for (int i = 0; i < 4; ++i) {
        // Zero, negative and non-px sides are left out: "4px 0" gives only margin-top and
        // margin-bottom.
        if (pad[i] && *pad[i] > 0)
            out.append({QString::fromLatin1(sides[i]), QString::number(qRound(*pad[i])) + QStringLiteral("px")});
    }
    return out;
}

// Looks at direct children only, and only those with an entry in styles can float. A table from
// boxToTable has no entry of its own unless the caller adds one under its pointer.
void floatsToTables(xmlNode *parent, const QHash<xmlNode *, CssDeclarations> &styles)
{
    // Runs are collected first and built afterwards, because building moves nodes and would break
    // the walk over the siblings. There is one run from the start, so back() is always valid.
    std::vector<std::vector<Floated>> runs(1);
    for (xmlNode *n = parent->children; n; n = n->next) {
        if (isBlank(n))
            continue;
        const auto it = styles.constFind(n);
        if (it != styles.cend()) {
            const QString side = valueOf(*it, u"float");
            const auto width = percent(valueOf(*it, u"width"));
            if ((side == u"left" || side == u"right") && width && *width > 0 && *width <= 100) {
                runs.back().push_back({n, *width, side == u"right"});
                continue;
            }
        }
        // Any other content ends the run, so 50% floats on both sides of a paragraph land in
        // separate tables. A run still empty is used again.
        if (!runs.back().empty())
            runs.emplace_back();
    }
    for (const auto &run : runs) {
        if (!run.empty())
            buildRun(run);
    }
}

} // namespace quillion::features
