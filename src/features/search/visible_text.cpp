#include "features/search/visible_text.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quillion::features {

// A single pass over the bytes that reads HTML the way libxml2's recovering
// HTML parser (2.9) reads it, as far as the text is concerned: which elements
// it opens and closes on its own (implied html/body/p, a start tag closing
// open ones, end tags closing what lies above them by priority), which
// characters it drops, how it reads references, comments and raw script and
// style. That parser cost most of an index build; this keeps its results on
// real topics at a fraction of the time.

namespace {

// Element names the rules below mention. Names outside the list are
// interned per call (see Scanner::idOf).
#define QUILLION_TAGS(X)                                                                                               \
    X(a) X(abbr) X(acronym) X(address) X(area) X(article) X(aside) X(b) X(base) X(basefont) X(bdo) X(big)          \
    X(blockquote) X(body) X(br) X(caption) X(center) X(cite) X(code) X(col) X(colgroup) X(dd) X(dfn) X(dir) X(div) \
    X(dl) X(dt) X(em) X(fieldset) X(figcaption) X(figure) X(font) X(footer) X(form) X(frame) X(frameset) X(h1)      \
    X(h2) X(h3) X(h4) X(h5) X(h6) X(head) X(header) X(hr) X(html) X(i) X(iframe) X(img) X(input) X(isindex)        \
    X(kbd) X(legend) X(li) X(link) X(listing) X(main) X(map) X(menu) X(meta) X(nav) X(noframes) X(noscript) X(ol)  \
    X(optgroup) X(option) X(p) X(param) X(pre) X(q) X(s) X(samp) X(script) X(section) X(small) X(span) X(strike)  \
    X(strong) X(style) X(sub) X(sup) X(table) X(tbody) X(td) X(template_) X(tfoot) X(th) X(thead) X(title) X(tr)   \
    X(tt) X(u) X(ul) X(var) X(xmp)

enum Tag : int {
#define QUILLION_TAG_ENUM(name) t_##name,
    QUILLION_TAGS(QUILLION_TAG_ENUM)
#undef QUILLION_TAG_ENUM
        kKnownTags
};
constexpr int kUnknownBase = 1000;

enum class Role : unsigned char { other, block, hidden };

struct Tables {
    std::array<std::string_view, kKnownTags> names{};
    std::array<Role, kKnownTags> role{};
    std::array<bool, kKnownTags> empty{};
    std::array<int, kKnownTags> endPriority{};
    // closes[n][o]: a start tag n closes an open element o.
    std::array<std::bitset<kKnownTags>, kKnownTags> closes{};
    // Open addressing on the name: slot holds tag + 1.
    static constexpr std::size_t kSlots = 512;
    std::array<unsigned short, kSlots> slotTable{};

    static std::size_t hash(std::string_view s)
    {
        std::size_t h = 2166136261u;
        for (const char c : s)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }
    // Names of up to eight bytes packed into an integer: compared without memcmp.
    static std::uint64_t pack(std::string_view s)
    {
        std::uint64_t k = 0;
        std::memcpy(&k, s.data(), s.size());
        return k;
    }
    std::array<std::uint64_t, kKnownTags> packed{};
    int lookupShort(std::uint64_t key, std::size_t h) const
    {
        for (std::size_t i = h % kSlots;; i = (i + 1) % kSlots) {
            const unsigned short v = slotTable[i];
            if (v == 0)
                return -1;
            if (packed[v - 1] == key && names[v - 1].size() <= 8)
                return v - 1;
        }
    }
    int lookup(std::string_view s) const
    {
        if (s.size() <= 8)
            return lookupShort(pack(s), hash(s));
        for (std::size_t i = hash(s) % kSlots;; i = (i + 1) % kSlots) {
            const unsigned short v = slotTable[i];
            if (v == 0)
                return -1;
            if (names[v - 1] == s)
                return v - 1;
        }
    }

    Tables()
    {
#define QUILLION_TAG_NAME(name) names[t_##name] = std::string_view(#name);
        QUILLION_TAGS(QUILLION_TAG_NAME)
#undef QUILLION_TAG_NAME
        names[t_template_] = "template";
        for (int t = 0; t < kKnownTags; ++t)
            packed[t] = names[t].size() <= 8 ? pack(names[t]) : 0;
        for (int t = 0; t < kKnownTags; ++t) {
            std::size_t i = hash(names[t]) % kSlots;
            while (slotTable[i] != 0)
                i = (i + 1) % kSlots;
            slotTable[i] = static_cast<unsigned short>(t + 1);
        }
        for (const int t : {t_p, t_h1, t_h2, t_h3, t_h4, t_h5, t_h6, t_br, t_dd, t_dl, t_dt, t_hr, t_li, t_ol, t_td,
                            t_th, t_tr, t_ul, t_div, t_nav, t_pre, t_form, t_main, t_body, t_html, t_aside, t_table,
                            t_tbody, t_tfoot, t_thead, t_center, t_figure, t_footer, t_header, t_address, t_article,
                            t_caption, t_section, t_fieldset, t_blockquote, t_figcaption})
            role[t] = Role::block;
        for (const int t : {t_style, t_title, t_script, t_template_})
            role[t] = Role::hidden;
        for (const int t : {t_area, t_base, t_basefont, t_br, t_col, t_frame, t_hr, t_img, t_input, t_isindex, t_link,
                            t_meta, t_param})
            empty[t] = true;
        endPriority.fill(100);
        endPriority[t_div] = 150;
        endPriority[t_td] = endPriority[t_th] = 160;
        endPriority[t_tr] = 170;
        endPriority[t_thead] = endPriority[t_tbody] = endPriority[t_tfoot] = 180;
        endPriority[t_table] = 190;
        endPriority[t_head] = endPriority[t_body] = 200;
        endPriority[t_html] = 220;

        // The parser's table of start tags that close open elements: an
        // open element, then the start tags that close it.
        const auto close = [this](int open, std::initializer_list<int> by) {
            for (const int n : by)
                closes[n][open] = true;
        };
        close(t_a, {t_a, t_fieldset, t_table, t_td, t_th});
        close(t_address, {t_dd, t_dl, t_dt, t_form, t_li, t_ul});
        close(t_b, {t_center, t_p, t_td, t_th});
        close(t_big, {t_p});
        close(t_caption, {t_col, t_colgroup, t_tbody, t_tfoot, t_thead, t_tr});
        close(t_col, {t_col, t_colgroup, t_tbody, t_tfoot, t_thead, t_tr});
        close(t_colgroup, {t_colgroup, t_tbody, t_tfoot, t_thead, t_tr});
        close(t_dd, {t_dt});
        close(t_dir, {t_dd, t_dl, t_dt, t_form, t_ul});
        close(t_dl, {t_form, t_li});
        close(t_dt, {t_dd, t_dl});
        close(t_font, {t_center, t_td, t_th});
        close(t_form, {t_form});
        for (const int h : {t_h1, t_h2, t_h3, t_h4, t_h5, t_h6})
            close(h, {t_fieldset, t_form, t_li, t_p, t_table});
        close(t_head, {t_a,     t_abbr,  t_acronym, t_address, t_b,    t_bdo,    t_big,      t_blockquote, t_body,
                       t_br,    t_center, t_cite,   t_code,    t_dd,   t_dfn,    t_dir,      t_div,        t_dl,
                       t_dt,    t_em,    t_fieldset, t_font,   t_form, t_frameset, t_h1,     t_h2,         t_h3,
                       t_h4,    t_h5,    t_h6,      t_hr,      t_i,    t_iframe, t_img,      t_kbd,        t_li,
                       t_listing, t_map, t_menu,    t_ol,      t_p,    t_pre,    t_q,        t_s,          t_samp,
                       t_small, t_span,  t_strike,  t_strong,  t_sub,  t_sup,    t_table,    t_tt,         t_u,
                       t_ul,    t_var,   t_xmp});
        close(t_hr, {t_form});
        close(t_i, {t_center, t_p, t_td, t_th});
        close(t_legend, {t_fieldset});
        close(t_li, {t_li});
        close(t_link, {t_body, t_frameset});
        close(t_listing, {t_dd, t_dl, t_dt, t_fieldset, t_form, t_li, t_table, t_ul});
        close(t_menu, {t_dd, t_dl, t_dt, t_form, t_ul});
        close(t_ol, {t_form, t_ul});
        close(t_option, {t_optgroup, t_option});
        close(t_p, {t_address, t_blockquote, t_body, t_caption, t_center, t_col, t_colgroup, t_dd, t_dir, t_div,
                    t_dl, t_dt, t_fieldset, t_form, t_frameset, t_h1, t_h2, t_h3, t_h4, t_h5, t_h6, t_head, t_hr,
                    t_li, t_listing, t_menu, t_ol, t_p, t_pre, t_table, t_tbody, t_td, t_tfoot, t_th, t_title, t_tr,
                    t_ul, t_xmp});
        close(t_pre, {t_dd, t_dl, t_dt, t_fieldset, t_form, t_li, t_table, t_ul});
        close(t_s, {t_p});
        close(t_script, {t_noscript});
        close(t_small, {t_p});
        close(t_span, {t_td, t_th});
        close(t_strike, {t_p});
        close(t_style, {t_body, t_frameset});
        close(t_tbody, {t_tbody, t_tfoot});
        close(t_td, {t_tbody, t_td, t_tfoot, t_th, t_tr});
        close(t_tfoot, {t_tbody});
        close(t_th, {t_tbody, t_td, t_tfoot, t_th, t_tr});
        close(t_thead, {t_tbody, t_tfoot});
        close(t_title, {t_body, t_frameset});
        close(t_tr, {t_tbody, t_tfoot, t_tr});
        close(t_tt, {t_p});
        close(t_u, {t_p, t_td, t_th});
        close(t_ul, {t_address, t_form, t_menu, t_ol, t_pre});
        close(t_xmp, {t_dd, t_dl, t_dt, t_fieldset, t_form, t_li, t_table, t_ul});
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

struct Entity {
    const char *name;
    char32_t value;
};
// HTML 4 named references, sorted by name (byte order).
constexpr Entity kEntities[] = {
#include "features/search/html_entities.inc"
};

char32_t entityValue(std::string_view name)
{
    const Entity *lo = std::begin(kEntities);
    const Entity *hi = std::end(kEntities);
    while (lo < hi) {
        const Entity *mid = lo + (hi - lo) / 2;
        const int c = name.compare(mid->name);
        if (c == 0)
            return mid->value;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return 0;
}

bool isXmlChar(char32_t c)
{
    return (c >= 0x20 && c <= 0xD7FF) || c == 0x9 || c == 0xA || c == 0xD || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isBlank(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

// Byte classes for the loops that run over every byte.
struct ByteTable {
    bool v[256] = {};
    constexpr bool operator[](unsigned char b) const { return v[b]; }
    // Taken as bytes: a char subscript goes negative past 0x7F, so clang
    // warns on every character literal used as one.
    constexpr void set(std::initializer_list<unsigned char> bytes)
    {
        for (unsigned char b : bytes)
            v[b] = true;
    }
};
// White space for the collector (the parser hands out no form feed, but a
// reference may).
constexpr ByteTable kSpace = [] {
    ByteTable t;
    t.set({' ', '\t', '\n', '\r', '\f'});
    return t;
}();
// Bytes that may end a visible run: white space and the lead byte of U+00A0.
constexpr ByteTable kRunEnd = [] {
    ByteTable t;
    t.set({' ', '\t', '\n', '\r', '\f', 0xC2});
    return t;
}();
constexpr ByteTable kNameChar = [] {
    ByteTable t;
    for (int c = 'a'; c <= 'z'; ++c)
        t.v[c] = t.v[c - 32] = true;
    for (int c = '0'; c <= '9'; ++c)
        t.v[c] = true;
    t.set({':', '-', '_', '.'});
    return t;
}();
// Plain text bytes: printable ASCII other than '<' and '&'.
constexpr ByteTable kPlainText = [] {
    ByteTable t;
    for (int c = 0x20; c < 0x80; ++c)
        t.v[c] = c != '<' && c != '&';
    t.set({'\t', '\n', '\r'});
    return t;
}();
bool isAsciiLetter(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }
bool isAsciiDigit(unsigned char b) { return b >= '0' && b <= '9'; }

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

class Scanner {
public:
    Scanner(const unsigned char *begin, const unsigned char *end) : m_p(begin), m_end(end), m_t(tables())
    {
        m_out = QByteArray(qsizetype(end - begin) / 2 + 16, Qt::Uninitialized);
    }

    QByteArray run()
    {
        prolog();
        while (m_p < m_end && !m_stopped) {
            const unsigned char c = *m_p;
            if (c == 0) {
                ++m_p;
                continue;
            }
            if (!m_stack.empty() && (m_stack.back() == t_script || m_stack.back() == t_style)) {
                rawText();
                continue;
            }
            if (m_p + 1 == m_end && !m_inText) {
                lastByte();
                break;
            }
            // Text and references follow each other in one loop of the
            // parser until the next '<'.
            m_inText = c != '<';
            if (c == '<')
                markup();
            else if (c == '&')
                reference();
            else
                charData();
        }
        m_out.truncate(qsizetype(m_used));
        return std::move(m_out);
    }

private:
    // --- what the text collector does with the parser's events -----------

    void onStart(int tag)
    {
        switch (roleOf(tag)) {
        case Role::hidden: ++m_hidden; break;
        case Role::block: m_pendingBreak = true; break;
        case Role::other: break;
        }
    }
    void onEnd(int tag)
    {
        switch (roleOf(tag)) {
        case Role::hidden:
            if (m_hidden > 0)
                --m_hidden;
            break;
        case Role::block: m_pendingBreak = true; break;
        case Role::other: break;
        }
    }
    // Characters the parser reports, already valid UTF-8.
    void characters(const char *text, std::size_t len)
    {
        if (m_hidden > 0)
            return;
        // Each run of visible bytes comes after at most one separator: the
        // text grows by at most one byte more than it is given.
        if (m_used + len + 1 > std::size_t(m_out.size()))
            m_out.resize(qsizetype(std::max(std::size_t(m_out.size()) * 2, m_used + len + 1)));
        const auto *p = reinterpret_cast<const unsigned char *>(text);
        const unsigned char *end = p + len;
        char *const begin = m_out.data();
        char *o = begin + m_used;
        const auto separates = [end](const unsigned char *q) {
            return kSpace[*q] || (*q == 0xC2 && q + 1 < end && q[1] == 0xA0);
        };
        while (p < end) {
            if (separates(p)) {
                m_pendingSpace = true;
                p += *p == 0xC2 ? 2 : 1;
                continue;
            }
            if (o != begin) {
                if (m_pendingBreak)
                    *o++ = '\n';
                else if (m_pendingSpace)
                    *o++ = ' ';
            }
            m_pendingBreak = false;
            m_pendingSpace = false;
            do
                *o++ = char(*p++);
            while (p < end && !(kRunEnd[*p] && separates(p)));
        }
        m_used = std::size_t(o - begin);
    }

    // --- the element stack ------------------------------------------------

    Role roleOf(int tag) const { return tag < kKnownTags ? m_t.role[tag] : Role::other; }
    int top() const { return m_stack.empty() ? -1 : m_stack.back(); }
    bool known(int tag) const { return tag >= 0 && tag < kKnownTags; }

    void push(int tag)
    {
        if (tag == t_head && m_html < 3)
            m_html = 3;
        if (tag == t_body && m_html < 10)
            m_html = 10;
        m_stack.push_back(tag);
        onStart(tag);
    }
    void popWithEnd()
    {
        const int tag = m_stack.back();
        m_stack.pop_back();
        onEnd(tag);
    }
    bool onStack(int tag) const
    {
        for (const int t : m_stack)
            if (t == tag)
                return true;
        return false;
    }

    void autoClose(int tag)
    {
        if (!known(tag))
            return;
        while (!m_stack.empty() && known(top()) && m_t.closes[tag][top()])
            popWithEnd();
    }

    void checkImplied(int tag)
    {
        if (tag == t_html)
            return;
        if (m_stack.empty())
            push(t_html);
        if (tag == t_body || tag == t_head)
            return;
        if (m_stack.size() <= 1
            && (tag == t_script || tag == t_style || tag == t_meta || tag == t_link || tag == t_title
                || tag == t_base)) {
            if (m_html >= 3)
                return;
            push(t_head);
        } else if (tag != t_noframes && tag != t_frame && tag != t_frameset) {
            if (m_html >= 10)
                return;
            for (const int t : m_stack)
                if (t == t_body || t == t_head)
                    return;
            push(t_body);
        }
    }

    void checkParagraph()
    {
        const int t = top();
        if (t == -1 || t == t_html || t == t_head) {
            autoClose(t_p);
            checkImplied(t_p);
            push(t_p);
        }
    }

    int endPriority(int tag) const { return known(tag) ? m_t.endPriority[tag] : 100; }

    // --- names --------------------------------------------------------------

    int idOf(std::string_view name)
    {
        const int t = m_t.lookup(name);
        if (t >= 0)
            return t;
        for (std::size_t i = 0; i < m_unknown.size(); ++i)
            if (m_unknown[i] == name)
                return kUnknownBase + int(i);
        m_unknown.emplace_back(name);
        return kUnknownBase + int(m_unknown.size() - 1);
    }

    // An element or attribute name, lower-cased, at most 100 characters;
    // false when the first byte cannot start one.
    bool readName(std::string_view &name)
    {
        if (m_p >= m_end)
            return false;
        const unsigned char first = *m_p;
        if (!isAsciiLetter(first) && first != '_' && first != ':' && first != '.')
            return false;
        std::size_t n = 0;
        while (m_p < m_end && n < 100) {
            const unsigned char b = *m_p;
            if (!kNameChar[b])
                break;
            m_nameBuffer[n++] = char((b >= 'A' && b <= 'Z') ? b + 32 : b);
            ++m_p;
        }
        name = std::string_view(m_nameBuffer, n);
        return true;
    }

    // The same bytes as readName, when the name is not needed.
    bool skipName()
    {
        if (m_p >= m_end)
            return false;
        const unsigned char first = *m_p;
        if (!isAsciiLetter(first) && first != '_' && first != ':' && first != '.')
            return false;
        const unsigned char *limit = m_p + std::min<std::ptrdiff_t>(100, m_end - m_p);
        while (m_p < limit && kNameChar[*m_p])
            ++m_p;
        return true;
    }

    void skipBlanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }

    // --- constructs -------------------------------------------------------

    // Before the first content: white space, comments, processing
    // instructions and a document type declaration are skipped; a "<!" too
    // short to tell what it is ends the input.
    void prolog()
    {
        bool doctypeSeen = false;
        while (m_p < m_end) {
            skipBlanks();
            const std::ptrdiff_t avail = m_end - m_p;
            if (avail < 2) {
                m_stopped = doctypeSeen && avail == 1; // after a doctype a lone byte waits for more
                return;
            }
            if (m_p[0] != '<')
                return;
            if (m_p[1] == '!' && avail >= 4 && m_p[2] == '-' && m_p[3] == '-') {
                comment();
                continue;
            }
            if (m_p[1] == '?') {
                processingInstruction();
                continue;
            }
            if (m_p[1] == '!' && !doctypeSeen && avail >= 9 && doctypeAhead()) {
                skipPast('>');
                doctypeSeen = true;
                continue;
            }
            if (m_p[1] == '!' && avail < (doctypeSeen ? 4 : 9)) {
                m_stopped = true;
                return;
            }
            return;
        }
    }

    void markup()
    {
        if (m_p + 1 >= m_end) {
            m_stopped = true; // a lone '<' at the end waits for more input forever
            return;
        }
        const unsigned char next = m_p[1];
        if (next == '!') {
            if (m_end - m_p >= 9 && doctypeAhead()) {
                skipPast('>');
                return;
            }
            if (m_end - m_p >= 4 && m_p[2] == '-' && m_p[3] == '-') {
                comment();
                return;
            }
            if (m_end - m_p < 4) {
                m_stopped = true;
                return;
            }
            characters("<", 1);
            ++m_p;
            return;
        }
        if (next == '?') {
            processingInstruction();
            return;
        }
        if (next == '/') {
            endTag();
            return;
        }
        if (isAsciiLetter(next)) {
            startTag();
            return;
        }
        characters("<", 1);
        ++m_p;
    }

    bool doctypeAhead() const
    {
        static const char word[] = "DOCTYPE";
        for (int i = 0; i < 7; ++i) {
            unsigned char b = m_p[2 + i];
            if (b >= 'a' && b <= 'z')
                b -= 32;
            if (b != static_cast<unsigned char>(word[i]))
                return false;
        }
        return true;
    }

    void skipPast(unsigned char stop)
    {
        while (m_p < m_end && *m_p != stop)
            ++m_p;
        if (m_p < m_end)
            ++m_p;
    }

    void comment()
    {
        // Ends at the first "-->" or "--!>" after "<!--"; unterminated, it
        // takes the rest of the input.
        const unsigned char *q = m_p + 4;
        while (q + 2 < m_end) {
            if (q[0] == '-' && q[1] == '-') {
                if (q[2] == '>') {
                    m_p = q + 3;
                    return;
                }
                if (q[2] == '!' && q + 3 < m_end && q[3] == '>') {
                    m_p = q + 4;
                    return;
                }
            }
            ++q;
        }
        m_p = m_end;
    }

    void processingInstruction()
    {
        // "<?target ...>"; without a target the parser gives up on the PI
        // and reads on from "<?" as text.
        const unsigned char *start = m_p;
        m_p += 2;
        const unsigned char first = m_p < m_end ? *m_p : 0;
        if (!(isAsciiLetter(first) || first == '_' || first == ':' || first >= 0x80)) {
            m_p = start;
            characters("<", 1);
            ++m_p;
            return;
        }
        skipPast('>');
    }

    void endTag()
    {
        endTagBody();
        if (m_stack.empty())
            epilog(); // the document has ended
    }

    void endTagBody()
    {
        m_p += 2;
        std::string_view name;
        if (!readName(name))
            return; // "</" is dropped, what follows is read as content
        skipBlanks();
        if (m_p < m_end && *m_p != '>')
            while (m_p < m_end && *m_p != '>' && *m_p != 0)
                ++m_p;
        if (m_p < m_end && *m_p == '>')
            ++m_p;
        const int tag = idOf(name);
        if (m_depth > 0 && (tag == t_html || tag == t_body || tag == t_head)) {
            --m_depth;
            return;
        }
        if (!onStack(tag))
            return;
        // A misplaced end tag closes what lies above its element only when
        // none of that has a higher priority.
        const int priority = endPriority(tag);
        for (auto it = m_stack.rbegin(); it != m_stack.rend() && *it != tag; ++it)
            if (endPriority(*it) > priority)
                return;
        while (top() != tag)
            popWithEnd();
        popWithEnd();
    }

    // After the last open element has ended: comments and processing
    // instructions are read, one run of text that starts with white space is
    // still reported, anything else ends the input.
    void epilog()
    {
        while (m_p < m_end) {
            if (*m_p == 0) {
                ++m_p;
                continue;
            }
            if (isBlank(*m_p)) {
                charData();
                break;
            }
            if (m_end - m_p < 2)
                break;
            if (m_p[0] == '<' && m_p[1] == '!' && m_end - m_p >= 4 && m_p[2] == '-' && m_p[3] == '-') {
                comment();
                continue;
            }
            if (m_p[0] == '<' && m_p[1] == '?') {
                processingInstruction();
                continue;
            }
            break;
        }
        m_stopped = true;
    }

    void startTag()
    {
        ++m_p;
        std::string_view name;
        readName(name);
        const int tag = idOf(name);
        autoClose(tag);
        checkImplied(tag);
        bool discard = false;
        if (!m_stack.empty() && tag == t_html)
            discard = true;
        if (m_stack.size() != 1 && tag == t_head)
            discard = true;
        if (tag == t_body)
            for (const int t : m_stack)
                if (t == t_body)
                    discard = true;
        if (discard)
            ++m_depth;
        attributes();
        if (!discard)
            push(tag);
        if (m_stack.empty()) {
            if (m_p < m_end && *m_p == '>')
                ++m_p;
            return;
        }
        const int current = top();
        if (m_p + 1 < m_end && m_p[0] == '/' && m_p[1] == '>') {
            m_p += 2;
            popWithEnd();
            return;
        }
        if (m_p < m_end && *m_p == '>') {
            ++m_p;
            if (known(current) && m_t.empty[current])
                popWithEnd();
            return;
        }
        // The input ended inside the tag: the element goes without an end event.
        if (current == tag)
            m_stack.pop_back();
    }

    void attributes()
    {
        skipBlanks();
        while (m_p < m_end && *m_p != 0 && *m_p != '>' && !(m_p[0] == '/' && m_p + 1 < m_end && m_p[1] == '>')) {
            if (skipName()) {
                skipBlanks();
                if (m_p < m_end && *m_p == '=') {
                    ++m_p;
                    skipBlanks();
                    if (m_p < m_end && (*m_p == '"' || *m_p == '\'')) {
                        const unsigned char quote = *m_p++;
                        const void *stop = std::memchr(m_p, quote, std::size_t(m_end - m_p));
                        const unsigned char *close = stop ? static_cast<const unsigned char *>(stop) : m_end;
                        // The value also ends at a NUL byte.
                        const void *nul = std::memchr(m_p, 0, std::size_t(close - m_p));
                        m_p = nul ? static_cast<const unsigned char *>(nul) : close;
                        if (m_p < m_end && *m_p == quote)
                            ++m_p;
                    } else {
                        while (m_p < m_end && *m_p != 0 && *m_p != '>' && !isBlank(*m_p))
                            ++m_p;
                    }
                }
            } else {
                while (m_p < m_end && *m_p != 0 && !isBlank(*m_p) && *m_p != '>'
                       && !(m_p[0] == '/' && m_p + 1 < m_end && m_p[1] == '>'))
                    ++m_p;
            }
            skipBlanks();
        }
    }

    void rawText()
    {
        // Script and style bodies are not shown; they end at "</" followed
        // by the element's name in any case.
        const std::string_view name = top() == t_script ? "script" : "style";
        while (m_p < m_end) {
            if (m_p[0] == '<' && m_p + 1 < m_end && m_p[1] == '/') {
                bool same = std::size_t(m_end - m_p - 2) >= name.size();
                for (std::size_t i = 0; same && i < name.size(); ++i) {
                    unsigned char b = m_p[2 + i];
                    if (b >= 'A' && b <= 'Z')
                        b += 32;
                    same = b == static_cast<unsigned char>(name[i]);
                }
                if (same) {
                    endTag();
                    return;
                }
            }
            ++m_p;
        }
    }

    void reference()
    {
        const unsigned char *q = m_p + 1;
        if (q < m_end && *q == '#') {
            ++q;
            char32_t value = 0;
            if (q < m_end && (*q == 'x' || *q == 'X')) {
                ++q;
                while (q < m_end && *q != ';') {
                    const unsigned char b = *q;
                    int digit;
                    if (isAsciiDigit(b))
                        digit = b - '0';
                    else if (b >= 'a' && b <= 'f')
                        digit = b - 'a' + 10;
                    else if (b >= 'A' && b <= 'F')
                        digit = b - 'A' + 10;
                    else
                        break;
                    if (value < 0x110000)
                        value = value * 16 + char32_t(digit);
                    ++q;
                }
            } else {
                while (q < m_end && *q != ';') {
                    if (!isAsciiDigit(*q))
                        break;
                    if (value < 0x110000)
                        value = value * 10 + char32_t(*q - '0');
                    ++q;
                }
            }
            if (q < m_end && *q == ';')
                ++q;
            m_p = q;
            if (isXmlChar(value)) {
                checkParagraph();
                m_scratch.clear();
                appendUtf8(m_scratch, value);
                characters(m_scratch.data(), m_scratch.size());
            }
            return;
        }
        // A name: the reference is decoded when it is a known one followed by ';'.
        const unsigned char *nameStart = q;
        if (q < m_end && (isAsciiLetter(*q) || *q == '_' || *q == ':')) {
            ++q;
            while (q < m_end && (isAsciiLetter(*q) || isAsciiDigit(*q) || *q == '.' || *q == '-' || *q == '_' || *q == ':'))
                ++q;
        }
        checkParagraph();
        if (q == nameStart) {
            characters("&", 1);
            m_p = q;
            return;
        }
        const std::string_view name(reinterpret_cast<const char *>(nameStart), std::size_t(q - nameStart));
        if (q < m_end && *q == ';') {
            if (const char32_t value = entityValue(name)) {
                m_scratch.clear();
                appendUtf8(m_scratch, value);
                characters(m_scratch.data(), m_scratch.size());
                m_p = q + 1;
                return;
            }
        }
        characters("&", 1);
        characters(name.data(), name.size());
        m_p = q;
    }

    // The parser hands a last byte on its own to the text as it is (not
    // decoded, not checked); a last '<' or '&' waits for more input forever.
    void lastByte()
    {
        const unsigned char b = *m_p++;
        if (b == '<' || b == '&')
            return;
        if (!isBlank(b))
            checkParagraph();
        characters(reinterpret_cast<const char *>(&b), 1);
    }

    // Text up to the next '<', '&' or NUL; characters the parser refuses are
    // dropped, a byte that is not UTF-8 reads as the Latin-1 character.
    void charData()
    {
        const unsigned char *start = m_p;
        bool clean = true;
        const unsigned char *q = m_p;
        while (q < m_end) {
            const unsigned char b = *q;
            if (kPlainText[b]) {
                ++q;
                continue;
            }
            if (b == '<' || b == '&' || b == 0)
                break;
            if (b < 0x80) {
                if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
                    clean = false;
                ++q;
                continue;
            }
            const int length = utf8Length(q);
            if (length <= 0) {
                clean = false;
                q += length < 0 ? -length : 1;
            } else {
                q += length;
            }
        }
        m_p = q;
        const char *text = reinterpret_cast<const char *>(start);
        std::size_t size = std::size_t(q - start);
        if (!clean) {
            m_scratch.clear();
            for (const unsigned char *r = start; r < q;) {
                const unsigned char b = *r;
                if (b < 0x80) {
                    if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r')
                        m_scratch.push_back(char(b));
                    ++r;
                    continue;
                }
                const int length = utf8Length(r);
                if (length > 0) {
                    m_scratch.append(reinterpret_cast<const char *>(r), std::size_t(length));
                    r += length;
                } else if (length < 0) {
                    r += -length; // well-formed but not a character XML allows
                } else {
                    appendUtf8(m_scratch, b);
                    ++r;
                }
            }
            text = m_scratch.data();
            size = m_scratch.size();
            if (size == 0)
                return; // nothing left to report
        }
        const int t = top();
        if (t == -1 || t == t_html || t == t_head) {
            // White space alone before a tag or the end implies no paragraph.
            bool blank = true;
            for (std::size_t i = 0; blank && i < size; ++i)
                blank = isBlank(static_cast<unsigned char>(text[i]));
            const unsigned char after = q < m_end ? *q : 0;
            if (!blank || (after != '<' && after != 0))
                checkParagraph();
        }
        characters(text, size);
    }

    // Length of the UTF-8 character at p: positive when it is one the parser
    // passes on, negative (its length) when it decodes to a code point the
    // parser drops, 0 when the bytes are not UTF-8 as the parser checks it.
    int utf8Length(const unsigned char *p) const
    {
        const unsigned char c = p[0];
        const std::ptrdiff_t avail = m_end - p;
        if ((c & 0x40) == 0)
            return 0;
        if (avail < 2 || (p[1] & 0xC0) != 0x80)
            return 0;
        char32_t value;
        int length;
        if ((c & 0xE0) == 0xE0) {
            if (avail < 3 || (p[2] & 0xC0) != 0x80)
                return 0;
            if ((c & 0xF0) == 0xF0) {
                if (avail < 4 || (c & 0xF8) != 0xF0 || (p[3] & 0xC0) != 0x80)
                    return 0;
                length = 4;
                value = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6)
                    | char32_t(p[3] & 0x3F);
                if (value < 0x10000)
                    return 0;
            } else {
                length = 3;
                value = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | char32_t(p[2] & 0x3F);
                if (value < 0x800)
                    return 0;
            }
        } else {
            length = 2;
            value = (char32_t(c & 0x1F) << 6) | char32_t(p[1] & 0x3F);
            if (value < 0x80)
                return 0;
        }
        return isXmlChar(value) ? length : -length;
    }

    const unsigned char *m_p;
    const unsigned char *m_end;
    const Tables &m_t;
    QByteArray m_out; // m_used bytes of it written
    std::size_t m_used = 0;
    std::string m_scratch;
    char m_nameBuffer[101];
    std::vector<int> m_stack;
    std::vector<std::string> m_unknown;
    int m_html = 0;  // 3: a head was opened, 10: a body
    int m_depth = 0; // misplaced html/head/body start tags ignored
    int m_hidden = 0;
    bool m_pendingSpace = false;
    bool m_pendingBreak = false;
    bool m_stopped = false;
    bool m_inText = false;
};

} // namespace

QByteArray visibleText(QByteArrayView html)
{
    if (html.isEmpty())
        return {};
    const auto *begin = reinterpret_cast<const unsigned char *>(html.data());
    return Scanner(begin, begin + html.size()).run();
}

} // namespace quillion::features
