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

enum class Role : unsigned char { other, block, hidden };

// What an element does to the text. The parser hands every tag name to the
// callbacks, so this runs once per tag: the lookup is by length, then bytes,
// instead of a string compare against each known name.
Role roleOf(const char *name)
{
    const std::size_t n = std::strlen(name);
    const auto is = [&](const char *known) { return std::memcmp(name, known, n) == 0; };
    switch (n) {
    case 1:
        return (name[0] == 'p') ? Role::block : Role::other;
    case 2:
        if (name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
            return Role::block;
        return (is("br") || is("dd") || is("dl") || is("dt") || is("hr") || is("li") || is("ol") || is("td")
                || is("th") || is("tr") || is("ul"))
            ? Role::block
            : Role::other;
    case 3:
        return (is("div") || is("nav") || is("pre")) ? Role::block : Role::other;
    case 4:
        return (is("form") || is("main") || is("body") || is("html")) ? Role::block : Role::other;
    case 5:
        if (is("aside") || is("table") || is("tbody") || is("tfoot") || is("thead"))
            return Role::block;
        return (is("style") || is("title")) ? Role::hidden : Role::other;
    case 6:
        if (is("center") || is("figure") || is("footer") || is("header"))
            return Role::block;
        return is("script") ? Role::hidden : Role::other;
    case 7:
        return (is("address") || is("article") || is("caption") || is("section")) ? Role::block : Role::other;
    case 8:
        if (is("fieldset"))
            return Role::block;
        return is("template") ? Role::hidden : Role::other;
    case 10:
        return (is("blockquote") || is("figcaption")) ? Role::block : Role::other;
    default:
        return Role::other;
    }
}

void onStart(void *ctx, const xmlChar *name, const xmlChar **)
{
    auto *c = static_cast<Collector *>(ctx);
    switch (roleOf(reinterpret_cast<const char *>(name))) {
    case Role::hidden: ++c->hidden; break;
    case Role::block: c->pendingBreak = true; break;
    case Role::other: break;
    }
}

void onEnd(void *ctx, const xmlChar *name)
{
    auto *c = static_cast<Collector *>(ctx);
    switch (roleOf(reinterpret_cast<const char *>(name))) {
    case Role::hidden:
        if (c->hidden > 0)
            --c->hidden;
        break;
    case Role::block: c->pendingBreak = true; break;
    case Role::other: break;
    }
}

bool isSpace(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f'; }

void onCharacters(void *ctx, const xmlChar *chars, int len)
{
    auto *c = static_cast<Collector *>(ctx);
    if (c->hidden > 0)
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(chars);
    int i = 0;
    while (i < len) {
        const unsigned char b = p[i];
        const bool nbsp = b == 0xC2 && i + 1 < len && p[i + 1] == 0xA0;
        if (isSpace(b) || nbsp) {
            c->pendingSpace = true;
            i += nbsp ? 2 : 1;
            continue;
        }
        // A run of visible bytes goes in at once.
        int end = i + 1;
        while (end < len && !isSpace(p[end]) && !(p[end] == 0xC2 && end + 1 < len && p[end + 1] == 0xA0))
            ++end;
        if (!c->out.isEmpty()) {
            if (c->pendingBreak)
                c->out.append('\n');
            else if (c->pendingSpace)
                c->out.append(' ');
        }
        c->pendingBreak = false;
        c->pendingSpace = false;
        c->out.append(reinterpret_cast<const char *>(p + i), end - i);
        i = end;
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
