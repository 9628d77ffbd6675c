#include "features/html_widget/html_render_adapter.h"

#include "features/html_widget/html_document.h"
#include "features/html_widget/html_render_layout.h"
#include "utils/html_strings.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <utility>

namespace quillion::features {

namespace {

// A transparent 1x1 PNG; scaled by width/height it stands in for a margin.
const QString kSpacerSource = QStringLiteral(
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR42mNgAAIAAAUAAen63NgAAAAASUVORK5CYII=");

// Tags QTextDocument knows; anything else is renamed or dropped.
const QSet<QString> kKnownTags = {
    QStringLiteral("html"),  QStringLiteral("head"),   QStringLiteral("body"),  QStringLiteral("title"),
    QStringLiteral("meta"),  QStringLiteral("a"),      QStringLiteral("address"), QStringLiteral("b"),
    QStringLiteral("big"),   QStringLiteral("blockquote"), QStringLiteral("br"), QStringLiteral("center"),
    QStringLiteral("cite"),  QStringLiteral("code"),   QStringLiteral("dd"),    QStringLiteral("dfn"),
    QStringLiteral("div"),   QStringLiteral("dl"),     QStringLiteral("dt"),    QStringLiteral("em"),
    QStringLiteral("font"),  QStringLiteral("h1"),     QStringLiteral("h2"),    QStringLiteral("h3"),
    QStringLiteral("h4"),    QStringLiteral("h5"),     QStringLiteral("h6"),    QStringLiteral("hr"),
    QStringLiteral("i"),     QStringLiteral("img"),    QStringLiteral("kbd"),   QStringLiteral("li"),
    QStringLiteral("nobr"),  QStringLiteral("ol"),     QStringLiteral("p"),     QStringLiteral("pre"),
    QStringLiteral("s"),     QStringLiteral("samp"),   QStringLiteral("small"), QStringLiteral("span"),
    QStringLiteral("strong"), QStringLiteral("sub"),   QStringLiteral("sup"),   QStringLiteral("table"),
    QStringLiteral("tbody"), QStringLiteral("td"),     QStringLiteral("tfoot"), QStringLiteral("th"),
    QStringLiteral("thead"), QStringLiteral("tr"),     QStringLiteral("tt"),    QStringLiteral("u"),
    QStringLiteral("ul"),    QStringLiteral("var"),    QStringLiteral("caption"), QStringLiteral("col"),
    QStringLiteral("colgroup"),
};

// Content that must not reach the page at all.
const QSet<QString> kDroppedTags = {
    QStringLiteral("script"), QStringLiteral("noscript"), QStringLiteral("style"),  QStringLiteral("template"),
    QStringLiteral("link"),   QStringLiteral("iframe"),   QStringLiteral("object"), QStringLiteral("embed"),
    QStringLiteral("svg"),    QStringLiteral("math"),     QStringLiteral("canvas"), QStringLiteral("video"),
    QStringLiteral("audio"),  QStringLiteral("input"),    QStringLiteral("select"), QStringLiteral("textarea"),
    QStringLiteral("button"),
};

const QHash<QString, QString> kRenamedTags = {
    {QStringLiteral("strike"), QStringLiteral("s")},
    {QStringLiteral("del"), QStringLiteral("s")},
    {QStringLiteral("ins"), QStringLiteral("u")},
};

// Tags whose presence inside an unknown element makes it a block.
const QSet<QString> kBlockTags = {
    QStringLiteral("p"),  QStringLiteral("div"), QStringLiteral("table"), QStringLiteral("ul"),
    QStringLiteral("ol"), QStringLiteral("li"),  QStringLiteral("h1"),    QStringLiteral("h2"),
    QStringLiteral("h3"), QStringLiteral("h4"),  QStringLiteral("h5"),    QStringLiteral("h6"),
    QStringLiteral("blockquote"), QStringLiteral("pre"), QStringLiteral("hr"), QStringLiteral("dl"),
    QStringLiteral("center"), QStringLiteral("address"), QStringLiteral("section"), QStringLiteral("article"),
    QStringLiteral("aside"), QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("nav"),
    QStringLiteral("main"), QStringLiteral("figure"), QStringLiteral("figcaption"), QStringLiteral("form"),
    QStringLiteral("fieldset"), QStringLiteral("details"), QStringLiteral("summary"),
};

bool hasClassToken(const QString &classAttribute, QStringView name)
{
    const QString tokens = classAttribute.simplified();
    for (QStringView token : QStringView(tokens).split(u' ', Qt::SkipEmptyParts)) {
        if (token == name)
            return true;
    }
    return false;
}

bool containsBlock(const xmlNode *node)
{
    for (const xmlNode *n = node->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (kBlockTags.contains(HtmlNodes::name(n)) || containsBlock(n))
            return true;
    }
    return false;
}

void rename(xmlNode *node, const QString &tag)
{
    xmlNodeSetName(node, reinterpret_cast<const xmlChar *>(tag.toLatin1().constData()));
}

xmlNode *spacer(xmlDoc *doc, double width)
{
    xmlNode *img = HtmlNodes::newElement(doc, "img");
    HtmlNodes::setAttribute(img, "src", kSpacerSource);
    HtmlNodes::setAttribute(img, "width", QString::number(qRound(width)));
    HtmlNodes::setAttribute(img, "height", QStringLiteral("1"));
    return img;
}

// Qt lays out nested tables in time exponential in their depth.
constexpr int kMaxTableDepth = 4;
// Deeper elements give way to their content, so every pass stays shallow.
constexpr int kMaxDepth = 48;
// Qt lays a table out in one piece: a box holding more text than this stays
// a block (its background on its paragraphs), or a page that is one big box
// would hold the window while all of it is laid out.
constexpr qsizetype kMaxBoxText = 64 * 1024;

// Whether the text under node is longer than limit (counted until it is).
bool textLongerThan(const xmlNode *node, qsizetype limit)
{
    qsizetype length = 0;
    for (const xmlNode *n = node->children; n;) {
        if (n->type == XML_TEXT_NODE && n->content) {
            length += qsizetype(xmlStrlen(n->content));
            if (length > limit)
                return true;
        }
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        while (n && !n->next && n->parent != node)
            n = n->parent;
        n = n ? n->next : nullptr;
    }
    return false;
}

class Adapter
{
public:
    explicit Adapter(const HtmlRenderOptions &options) : m_options(options) {}

    void walk(xmlNode *parent)
    {
        for (xmlNode *child = parent->children, *next = nullptr; child; child = next) {
            next = child->next;
            if (child->type != XML_ELEMENT_NODE)
                continue;
            QString tag = HtmlNodes::name(child);
            if (kDroppedTags.contains(tag) || (tag == u"img" && !m_pictures.contains(child) && refused(child))) {
                HtmlNodes::remove(child);
                continue;
            }
            tag = normalise(child, tag);
            const QString classes = HtmlNodes::attribute(child, "class");
            CssDeclarations rules = htmlStyleRules(classes, m_options.colors);
            if (hasClassToken(classes, u"reference") || hasClassToken(classes, u"data"))
                rules.append({QString::fromLatin1(outOfSelectionStyle.first), QString::fromLatin1(outOfSelectionStyle.second)});
            placePicture(child, tag, classes);
            tag = resizeHeading(child, tag, rules);
            const bool block = tag == u"div" || tag == u"p";
            // A box becomes a table too; past the bound it stays a block, so tables stay shallow.
            const bool boxTable =
                block && isBox(rules) && m_tableDepth < kMaxTableDepth && !textLongerThan(child, kMaxBoxText);
            const bool nests = tag == u"table" || boxTable;
            m_tableDepth += nests ? 1 : 0;
            walk(child);
            m_tableDepth -= nests ? 1 : 0;
            if (block)
                layOut(child, tag, rules, boxTable);
            addStyle(child, rules);
        }
        floatsToTables(parent, m_floatCandidates);
    }

private:
    // Relative sources never load, except the picture placed by placePicture.
    static bool refused(const xmlNode *img)
    {
        return isRelativeSource(HtmlNodes::attribute(img, "src"));
    }

    static QString normalise(xmlNode *node, const QString &tag)
    {
        if (kKnownTags.contains(tag))
            return tag;
        QString target = kRenamedTags.value(tag);
        if (target.isEmpty())
            target = containsBlock(node) || kBlockTags.contains(tag) ? QStringLiteral("div") : QStringLiteral("span");
        rename(node, target);
        return target;
    }

    // A heading's own size adjustment beats any CSS font size in QTextDocument, so a
    // heading the table resizes becomes a bold paragraph of that size.
    static QString resizeHeading(xmlNode *node, const QString &tag, CssDeclarations &rules)
    {
        static const QSet<QString> headings = {QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
                                               QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6")};
        if (!headings.contains(tag))
            return tag;
        const bool sized = std::any_of(rules.cbegin(), rules.cend(),
                                       [](const CssDeclaration &d) { return d.first == u"font-size"; });
        if (!sized)
            return tag;
        rename(node, QStringLiteral("p"));
        rules.prepend({QStringLiteral("font-weight"), QStringLiteral("bold")});
        return QStringLiteral("p");
    }

    // A text block (p, .hdkbullet1, .listcross) shows its first img child first,
    // inside the margins its id names in the style table.
    void placePicture(xmlNode *block, const QString &tag, const QString &classes)
    {
        if (tag != u"p" && !hasClassToken(classes, u"hdkbullet1") && !hasClassToken(classes, u"listcross"))
            return;
        xmlNode *img = nullptr;
        for (xmlNode *n = block->children; n && !img; n = n->next) {
            if (n->type == XML_ELEMENT_NODE && HtmlNodes::name(n) == u"img")
                img = n;
        }
        if (!img || !HtmlNodes::hasAttribute(img, "src"))
            return;
        const QString source = HtmlNodes::attribute(img, "src");
        if (!isRelativeSource(source))
            return; // data: and other addresses are the renderer's, where they stand
        m_pictures.insert(img);
        if (!isPicture(source)) {
            HtmlNodes::setAttribute(img, "src", m_options.assetUrlPrefix + source);
            HtmlNodes::setAttribute(img, "width", QStringLiteral("20"));
            HtmlNodes::setAttribute(img, "height", QStringLiteral("20"));
        }
        HtmlNodes::setAttribute(img, "style", QStringLiteral("vertical-align: middle"));
        const QMarginsF margins = HtmlNodes::hasAttribute(img, "id")
                                      ? getMarginFromCss(HtmlNodes::attribute(img, "id"))
                                      : QMarginsF();
        xmlUnlinkNode(img);
        if (block->children)
            HtmlNodes::linkBefore(block->children, img);
        else
            HtmlNodes::appendChild(block, img);
        if (margins.left() >= 1) {
            xmlNode *left = spacer(block->doc, margins.left());
            HtmlNodes::linkBefore(img, left);
            m_pictures.insert(left);
        }
        if (margins.right() >= 1) {
            xmlNode *right = spacer(block->doc, margins.right());
            HtmlNodes::linkAfter(img, right);
            m_pictures.insert(right);
        }
    }

    // Whether a raw source is Base64 of a picture; remembered per source text.
    bool isPicture(const QString &source)
    {
        const auto known = m_decoded.constFind(source);
        if (known != m_decoded.cend())
            return *known;
        bool picture = false;
        if (auto bytes = maybeDecodeImage(source)) {
            QBuffer buffer(&*bytes);
            buffer.open(QIODevice::ReadOnly);
            picture = QImageReader(&buffer).canRead();
        }
        m_decoded.insert(source, picture);
        return picture;
    }

    // Boxes and floats; the node's own style is set by addStyle afterwards.
    void layOut(xmlNode *node, const QString &tag, CssDeclarations &rules, bool asTable)
    {
        xmlNode *table = asTable ? boxToTable(node, rules) : node;
        if (table == node && tag == u"div")
            rules.append(paddingAsMargins(rules));
        m_floatCandidates.insert(table, rules);
    }

    void addStyle(xmlNode *node, const CssDeclarations &rules)
    {
        if (rules.isEmpty())
            return;
        const QString css = textDocumentCss(rules, m_options.baseFontPixelSize, m_options.fontScale);
        if (css.isEmpty())
            return;
        QString style = HtmlNodes::attribute(node, "style").trimmed();
        if (!style.isEmpty() && !style.endsWith(u';'))
            style += u';';
        // After the element's own style, so the application's rules win.
        HtmlNodes::setAttribute(node, "style", style.isEmpty() ? css : style + u' ' + css);
    }

    const HtmlRenderOptions &m_options;
    int m_tableDepth = 0;
    QSet<xmlNode *> m_pictures;
    QHash<QString, bool> m_decoded;
    QHash<xmlNode *, CssDeclarations> m_floatCandidates;
};

} // namespace

namespace {

HtmlDocument adaptedDocument(const QString &preparedHtml, const HtmlRenderOptions &options)
{
    QString html = preparedHtml;
    html.remove(QStringLiteral("\"\\r\""));
    HtmlDocument document = HtmlDocument::parse(html);
    limitNesting(xmlDocGetRootElement(document.get()), kMaxDepth, kMaxTableDepth);
    Adapter adapter(options);
    adapter.walk(xmlDocGetRootElement(document.get()));
    return document;
}

void slicesOf(const HtmlDocument &document, qsizetype sliceSize, const std::function<void(QString)> &take)
{
    static const QSet<QString> blocks = {
        QStringLiteral("p"),  QStringLiteral("div"), QStringLiteral("table"), QStringLiteral("ul"),
        QStringLiteral("ol"), QStringLiteral("h1"),  QStringLiteral("h2"),    QStringLiteral("h3"),
        QStringLiteral("h4"), QStringLiteral("h5"),  QStringLiteral("h6"),    QStringLiteral("blockquote"),
        QStringLiteral("pre"), QStringLiteral("hr"), QStringLiteral("dl")};
    // A slice is appended in a fresh block that its first element fills: only
    // plain text blocks do that; tables and lists would leave the block empty.
    static const QSet<QString> cutBefore = {QStringLiteral("p"),  QStringLiteral("h1"), QStringLiteral("h2"),
                                            QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
                                            QStringLiteral("h6")};
    int cut = 0;
    QString current;
    // White space after a block shows nothing, but at the end of a slice it
    // would leave a space behind: a cut, or the end, drops it.
    QString space;
    bool previousIsBlock = true;
    for (xmlNode *n = document.body() ? document.body()->children : nullptr; n; n = n->next) {
        if (n->type == XML_TEXT_NODE && HtmlNodes::text(n->content).trimmed().isEmpty()) {
            space += document.nodeHtml(n);
            continue;
        }
        const QString name = n->type == XML_ELEMENT_NODE ? HtmlNodes::name(n) : QString();
        if (cutBefore.contains(name) && previousIsBlock && current.size() >= sliceSize) {
            take(std::exchange(current, QString()));
            ++cut;
            space.clear();
        }
        current += space + document.nodeHtml(n);
        space.clear();
        previousIsBlock = blocks.contains(name);
    }
    if (!previousIsBlock)
        current += space;
    if (!current.isEmpty() || cut == 0)
        take(current);
}

QStringList slicesOf(const HtmlDocument &document, qsizetype sliceSize)
{
    QStringList slices;
    slicesOf(document, sliceSize, [&](QString slice) { slices << std::move(slice); });
    return slices;
}

} // namespace

QString renderableHtml(const QString &preparedHtml, const HtmlRenderOptions &options)
{
    return adaptedDocument(preparedHtml, options).toHtml();
}

QStringList renderableSlices(const QString &renderableHtml, qsizetype sliceSize)
{
    return slicesOf(HtmlDocument::parse(renderableHtml), sliceSize);
}

QStringList renderableHtmlSlices(const QString &preparedHtml, const HtmlRenderOptions &options, qsizetype sliceSize)
{
    // Cut from the adapted tree itself: no second serialisation and parse.
    return slicesOf(adaptedDocument(preparedHtml, options), sliceSize);
}

void forEachRenderableHtmlSlice(const QString &preparedHtml, const HtmlRenderOptions &options, qsizetype sliceSize,
                                const std::function<void(QString)> &take)
{
    slicesOf(adaptedDocument(preparedHtml, options), sliceSize, take);
}

} // namespace quillion::features
