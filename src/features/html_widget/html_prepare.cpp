/*
 * Prepares the HTML of a topic body for display by wrapping search hits in spans and then
 * rewriting the serialised text. Highlighting works on the libxml2 tree: the text nodes are
 * gathered first, then each is split around its hits, which are found in a case-folded copy and
 * mapped back to the original text. The later replacements work on plain strings and depend on the
 * exact form the serialiser writes, such as "&nbsp;" for a no-break space. Tinted bullet pictures
 * are shared between calls through a cache guarded by a mutex.
 */
#include "features/html_widget/html_prepare.h"

#include "features/html_widget/bullet_images.h"
#include "utils/html_strings.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QRegularExpression>

#include <vector>

namespace quillion::features {

namespace {

const xmlChar *X(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

// Simple case folding per code point. `map[i]` is the index in `text` of the code
// point that produced folded unit i; map[folded.size()] == text.size().
QString fold(QStringView text, QList<qsizetype> *map)
{
    // Folding can change how many UTF-16 units a code point takes, so offsets in the folded text
    // can't be used on the original without the map. For "a" followed by a surrogate pair that
    // folds to another pair, the map is 0, 1, 1, 3.
    QString folded;
    folded.reserve(text.size());
    if (map) {
        map->clear();
        map->reserve(text.size() + 1);
    }
    for (qsizetype i = 0; i < text.size();) {
        char32_t cp = text[i].unicode();
        qsizetype width = 1;
        // An unpaired surrogate fails this test and is handled as a single unit, so malformed text
        // still moves forward.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const char32_t f = QChar::toCaseFolded(cp);
        const qsizetype before = folded.size();
        if (QChar::requiresSurrogates(f)) {
            folded.append(QChar(QChar::highSurrogate(f)));
            folded.append(QChar(QChar::lowSurrogate(f)));
        } else {
            folded.append(QChar(char16_t(f)));
        }
        if (map) {
            for (qsizetype k = before; k < folded.size(); ++k)
                map->append(i);
        }
        i += width;
    }
    // The extra last entry gives a hit that ends at the end of the text a valid end offset.
    if (map)
        map->append(text.size());
    return folded;
}

xmlNode *newTextNode(xmlDoc *doc, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    return xmlNewDocTextLen(doc, X(utf8.constData()), int(utf8.size()));
}

void collectTextNodes(xmlNode *element, std::vector<xmlNode *> &out)
{
    // Iterative: bodies can nest thousands of levels deep.
    for (xmlNode *n = element->children; n;) {
        bool descend = false;
        if (n->type == XML_TEXT_NODE) {
            out.push_back(n);
        } else if (n->type == XML_ELEMENT_NODE && n->children) {
            const QString tag = HtmlNodes::name(n);
            // Text in scripts and style sheets is not page text, and spans inside it would corrupt
            // the code.
            descend = tag != u"script" && tag != u"style";
        }
        if (descend) {
            n = n->children;
            continue;
        }
        // With no sibling left, climb until an ancestor has one; reaching the starting element
        // ends the walk, so its own siblings are never visited.
        while (n && !n->next && n != element)
            n = n->parent;
        n = (n && n != element) ? n->next : nullptr;
    }
}

// Splits one text node around the occurrences; returns without touching it when none.
void markTextNode(xmlNode *node, const QString &foldedQuery)
{
    const QString text = HtmlNodes::text(node->content);
    QList<qsizetype> map;
    const QString folded = fold(text, &map);
    QList<std::pair<qsizetype, qsizetype>> hits; // [start, end) in `text`
    // The search resumes after the whole hit, so hits can't overlap: "aaa" searched for "aa" gives
    // one. The folded query must not be empty, or the search would not advance.
    for (qsizetype at = folded.indexOf(foldedQuery); at >= 0;
         at = folded.indexOf(foldedQuery, at + foldedQuery.size()))
        hits.append({map[at], map[at + foldedQuery.size()]});
    if (hits.isEmpty())
        return;

    xmlDoc *doc = node->doc;
    xmlNode *cursor = node;
    // The original node keeps the text before the first hit, so copying starts at that hit. For
    // "abcabc" and "bc" the hits are [1,3) and [4,6): the node keeps "a", followed by a span "bc",
    // a text "a" and a span "bc".
    qsizetype done = hits.first().first;
    for (qsizetype h = 0; h < hits.size(); ++h) {
        const auto [start, end] = hits[h];
        if (start > done) {
            xmlNode *between = newTextNode(doc, QStringView(text).sliced(done, start - done));
            HtmlNodes::linkAfter(cursor, between);
            cursor = between;
        }
        xmlNode *span = HtmlNodes::newElement(doc, "span");
        xmlNewProp(span, X("class"), X("highlight"));
        HtmlNodes::appendChild(span, newTextNode(doc, QStringView(text).sliced(start, end - start)));
        HtmlNodes::linkAfter(cursor, span);
        cursor = span;
        done = end;
    }
    if (done < text.size())
        HtmlNodes::linkAfter(cursor, newTextNode(doc, QStringView(text).sliced(done)));
    // The original node is shortened or freed only now, because the new nodes were linked after it
    // and needed it in the tree.
    if (hits.first().first > 0) {
        const QByteArray head = QStringView(text).first(hits.first().first).toUtf8();
        xmlNodeSetContentLen(node, X(head.constData()), int(head.size()));
    } else {
        HtmlNodes::remove(node);
    }
}

} // namespace

bool highlightDocument(HtmlDocument &document, const QString &query)
{
    // The length is checked on the query as typed, before folding.
    if (query.size() < kMinHighlightQueryLength)
        return false;
    xmlNode *body = document.body();
    if (!body)
        return false;
    const QString foldedQuery = fold(query, nullptr);
    // Collecting everything before marking keeps the walk off the nodes that marking inserts or
    // frees.
    std::vector<xmlNode *> texts;
    for (xmlNode *n = body->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE)
            collectTextNodes(n, texts);
    }
    for (xmlNode *text : texts)
        markTextNode(text, foldedQuery);
    // True means the query was long enough and a body was there, even if nothing matched.
    return true;
}

QString highlightSearch(HtmlDocument &document, const QString &html, const QString &query)
{
    if (query.size() >= kMinHighlightQueryLength) {
        // A fresh parse drops the spans of an earlier query, so marks don't pile up.
        document = HtmlDocument::parse(html);
        highlightDocument(document, query);
    } else if (document.isNull()) {
        // With a short query, html is parsed only if there is no document yet; otherwise the
        // existing tree is serialised as it stands.
        document = HtmlDocument::parse(html);
    }
    return document.toHtml();
}

QString highlightSearch(const QString &html, const QString &query)
{
    HtmlDocument document;
    return highlightSearch(document, html, query);
}

QString htmlHead(const QString &html, qsizetype size)
{
    if (html.size() <= size)
        return html;
    const HtmlDocument head = HtmlDocument::parse(html.left(size));
    xmlNode *body = head.body();
    if (!body || !body->children)
        return {};
    // The cut at size most likely falls inside the last top-level node, so that node is left out
    // unless it is the only one.
    xmlNode *cut = body->last;
    if (cut == body->children)
        cut = nullptr;
    QString out;
    for (xmlNode *n = body->children; n && n != cut; n = n->next)
        out += head.nodeHtml(n);
    return out;
}

QString addImageToBullet(const QString &className, const QString &html, const QString &base64Image)
{
    const QString pattern = QStringLiteral("<span class=\"%1\">&nbsp;</span>").arg(className);
    if (!html.contains(pattern))
        return html;
    QString result = html;
    // Both values go in through one arg call, so a "%1" or "%2" inside them is not expanded again.
    result.replace(pattern, QStringLiteral("<img src=\"%1\" id=\"%2\"/>").arg(base64Image, className));
    return result;
}

namespace {
// A bullet picture in one colour, its shape (alpha) kept: the near-black leaf
// and the grey triangle vanish on a dark page.
QString tintedBullet(const char *base64, const QColor &color)
{
    static QMutex mutex;
    static QHash<QPair<const char *, QRgb>, QString> cache;
    const QMutexLocker lock(&mutex);
    // The key holds the address of the Base64 text, not its content, so callers must pass arrays
    // that outlive the cache. The colour's alpha is ignored.
    const auto key = qMakePair(base64, color.rgb());
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    // In this format each pixel is one QRgb with colour not multiplied by alpha, so the colour can
    // be replaced while the alpha stays exact.
    QImage image = QImage::fromData(QByteArray::fromBase64(QByteArray(base64))).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(color.red(), color.green(), color.blue(), qAlpha(line[x]));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return cache.insert(key, QString::fromLatin1(png.toBase64())).value();
}

bool isDarkPage(const HtmlThemeColors &colors)
{
    // If either colour is invalid or both are equally light, the page counts as light and the
    // original pictures are used.
    return colors.pageBackground.isValid() && colors.pageText.isValid()
        && colors.pageBackground.lightnessF() < colors.pageText.lightnessF();
}
} // namespace

QString fixHtml(const QString &text, const HtmlThemeColors &colors)
{
    static const QString blackLeaf = QString::fromLatin1(kBulletBlackImage);
    static const QString greenLeaf = QString::fromLatin1(kBulletGreenImage);
    static const QString redLeaf = QString::fromLatin1(kBulletRedImage);
    static const QString triangle = QString::fromLatin1(kBulletInnerImage);
    static const QRegularExpression spacer(QStringLiteral("<[^>]*>&nbsp;<[^>]*>"));
    const bool dark = isDarkPage(colors);
    const QString black = dark ? tintedBullet(kBulletBlackImage, colors.pageText) : blackLeaf;
    const QString inner = dark ? tintedBullet(kBulletInnerImage, colors.pageText) : triangle;

    // Bullets must be replaced before the spacer removal below, whose pattern also matches a
    // bullet span and would delete it.
    QString s = addImageToBullet(QStringLiteral("bullet_black"), text, black);
    s = addImageToBullet(QStringLiteral("bullet_green"), s, greenLeaf);
    s = addImageToBullet(QStringLiteral("bullet_red"), s, redLeaf);
    s = addImageToBullet(QStringLiteral("bullet_inner"), s, inner);
    s = addImageToBullet(QStringLiteral("inner_bullet"), s, inner);
    s.replace(QStringLiteral("#FFFFFF"), toHex(colors.onBackground));
    // This is not repeatable: a second pass would turn "assets/Images/" into
    // "assets/assets/Images/", so run it once per text.
    s.replace(QStringLiteral("Images/"), QStringLiteral("assets/Images/"));
    s.replace(QStringLiteral("%20"), QStringLiteral(" "));
    s.remove(spacer);
    // The rewrites leave spare room behind; a long page keeps this copy.
    s.squeeze();
    return s;
}

} // namespace quillion::features
