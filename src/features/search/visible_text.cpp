#include "features/search/visible_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <cstring>

namespace quillion::features {

namespace {

struct Collector {
    QByteArray out;
    bool pendingSpace = false;
    bool pendingBreak = false;
    int hidden = 0; // depth inside script/style/head parts that are not shown
};

bool isBlock(const char *name)
{
    static const char *const blocks[] = {
        "address", "article", "aside", "blockquote", "br", "caption", "center", "dd", "div", "dl", "dt",
        "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header",
        "hr", "li", "main", "nav", "ol", "p", "pre", "section", "table", "tbody", "td", "tfoot", "th",
        "thead", "tr", "ul", "body", "html"};
    for (const char *b : blocks) {
        if (std::strcmp(name, b) == 0)
            return true;
    }
    return false;
}

bool isHidden(const char *name)
{
    return std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 || std::strcmp(name, "title") == 0
        || std::strcmp(name, "template") == 0;
}

void onStart(void *ctx, const xmlChar *name, const xmlChar **)
{
    auto *c = static_cast<Collector *>(ctx);
    const char *n = reinterpret_cast<const char *>(name);
    if (isHidden(n))
        ++c->hidden;
    else if (isBlock(n))
        c->pendingBreak = true;
}

void onEnd(void *ctx, const xmlChar *name)
{
    auto *c = static_cast<Collector *>(ctx);
    const char *n = reinterpret_cast<const char *>(name);
    if (isHidden(n)) {
        if (c->hidden > 0)
            --c->hidden;
    } else if (isBlock(n)) {
        c->pendingBreak = true;
    }
}

void onCharacters(void *ctx, const xmlChar *chars, int len)
{
    auto *c = static_cast<Collector *>(ctx);
    if (c->hidden > 0)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(chars);
    for (int i = 0; i < len; ++i) {
        const unsigned char b = p[i];
        const bool nbsp = b == 0xC2 && i + 1 < len && p[i + 1] == 0xA0;
        if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f' || nbsp) {
            c->pendingSpace = true;
            if (nbsp)
                ++i;
            continue;
        }
        if (!c->out.isEmpty()) {
            if (c->pendingBreak)
                c->out.append('\n');
            else if (c->pendingSpace)
                c->out.append(' ');
        }
        c->pendingBreak = false;
        c->pendingSpace = false;
        c->out.append(char(b));
    }
}

void ignoreBytes(void *, const xmlChar *, int) {}

} // namespace

QByteArray visibleText(QByteArrayView html)
{
    Collector collector;
    if (html.isEmpty())
        return collector.out;
    collector.out.reserve(html.size() / 2);

    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = onStart;
    sax.endElement = onEnd;
    sax.characters = onCharacters;
    sax.ignorableWhitespace = onCharacters;
    sax.cdataBlock = ignoreBytes; // script and style bodies arrive here
    sax.initialized = 1;

    htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, &collector, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (!ctxt)
        return collector.out;
    htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET
                                 | HTML_PARSE_NODEFDTD);
    htmlParseChunk(ctxt, html.data(), int(html.size()), 1);
    htmlFreeParserCtxt(ctxt);
    return collector.out;
}

} // namespace quillion::features
