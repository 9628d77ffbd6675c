/*
 * Wraps libxml2's HTML parser and serializer behind Qt strings. HtmlDocument owns the parsed tree,
 * and the node pointers it hands out are valid only while that tree lives. parse() repairs the
 * tree so that html, head and body exist; the output methods all go through dump(). HtmlNodes
 * edits the tree by setting the links directly, which makes its callers responsible for unlinking
 * a node before placing it elsewhere.
 */
#include "features/html_widget/html_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>

#include <mutex>

namespace quillion::features {

namespace {

const xmlChar *X(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

// HUGE lifts the 256-level depth limit, past which the parser drops the rest of the body.
constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                              | HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | XML_PARSE_HUGE;

// Empty elements of today's HTML the parser does not know as empty: it would make
// everything after one of them (up to its parent's end) its content.
bool isUnknownVoid(const xmlNode *node)
{
    static const char *const names[] = {"embed", "source", "track", "wbr", "keygen"};
    for (const char *name : names) {
        if (xmlStrcasecmp(node->name, X(name)) == 0)
            return true;
    }
    return false;
}

// Moves what the parser put inside such elements back after them.
void releaseVoidContent(xmlNode *root)
{
    // Walks without recursion. Content taken out of an element becomes its next siblings, which
    // the walk reaches next, so an unknown empty element nested in another is released too.
    for (xmlNode *n = root; n;) {
        if (n->type == XML_ELEMENT_NODE && n->children && isUnknownVoid(n)) {
            xmlNode *at = n;
            // The next child is noted first, as relinking overwrites child->next. Moving the
            // insertion point along keeps the order: wbr holding "a" and b becomes wbr, "a", b.
            for (xmlNode *child = n->children, *next = nullptr; child; child = next) {
                next = child->next;
                xmlUnlinkNode(child);
                HtmlNodes::linkAfter(at, child);
                at = child;
            }
        }
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        // Climbs to the nearest ancestor with a next sibling; arriving at the root ends the walk.
        while (n && !n->next && n != root)
            n = n->parent;
        n = (n && n != root) ? n->next : nullptr;
    }
}

xmlNode *findChild(xmlNode *parent, const char *name)
{
    // Looks at direct children only; a null parent gives null.
    for (xmlNode *n = parent ? parent->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, X(name)) == 0)
            return n;
    }
    return nullptr;
}

// Serializes one node, the children of a node, or the whole document when both pointers are null.
// Callers with a possibly null node must check it first, or they would get the whole document.
QString dump(xmlDoc *doc, xmlNode *onlyChildrenOf, xmlNode *onlyNode = nullptr)
{
    if (!doc)
        return {};
    struct CloseBuffer {
        void operator()(xmlOutputBuffer *b) const { xmlOutputBufferClose(b); }
    };
    // Closing the buffer also frees it, on each way out; the text is copied into the QString
    // before that.
    std::unique_ptr<xmlOutputBuffer, CloseBuffer> out(xmlAllocOutputBuffer(nullptr));
    if (!out)
        return {};
    if (onlyNode) {
        htmlNodeDumpFormatOutput(out.get(), doc, onlyNode, "UTF-8", 0);
    } else if (onlyChildrenOf) {
        for (xmlNode *n = onlyChildrenOf->children; n; n = n->next)
            htmlNodeDumpFormatOutput(out.get(), doc, n, "UTF-8", 0);
    } else {
        htmlDocContentDumpFormatOutput(out.get(), doc, "UTF-8", 0);
    }
    xmlOutputBufferFlush(out.get());
    QString html = QString::fromUtf8(reinterpret_cast<const char *>(xmlOutputBufferGetContent(out.get())),
                                     qsizetype(xmlOutputBufferGetSize(out.get())));
    // libxml2 ends a whole document with a line break of its own.
    if (!onlyChildrenOf && !onlyNode && html.endsWith(u'\n'))
        html.chop(1);
    // libxml2 writes U+00A0 as raw UTF-8; stored bodies and the replacements use the entity.
    if (html.contains(QChar(0xA0)))
        html.replace(QChar(0xA0), QStringLiteral("&nbsp;"));
    return html;
}

} // namespace

HtmlDocument HtmlDocument::parse(const QString &html)
{
    static std::once_flag init;
    // Bodies may be parsed on several threads, so the library is set up exactly once before the
    // first parse.
    std::call_once(init, [] { xmlInitParser(); });

    HtmlDocument result;
    const QByteArray utf8 = html.toUtf8();
    // Empty input skips the parser and, like a failed parse, gets a new document. The steps below
    // then give it html, head and body, so callers find a body to work on.
    if (!utf8.isEmpty())
        result.m_doc.reset(htmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8", kParseOptions));
    if (!result.m_doc)
        result.m_doc.reset(htmlNewDocNoDtD(nullptr, nullptr));
    xmlDoc *doc = result.m_doc.get();
    xmlNode *root = xmlDocGetRootElement(doc);
    if (!root) {
        root = xmlNewDocNode(doc, nullptr, X("html"), nullptr);
        xmlDocSetRootElement(doc, root);
    }
    // The wrapper is whole, as a browser's parser gives it: html, head, body.
    if (!findChild(root, "head")) {
        xmlNode *head = xmlNewDocNode(doc, nullptr, X("head"), nullptr);
        // The head goes before whatever the root already holds; linkBefore() needs a sibling to
        // refer to, hence the other branch for an empty root.
        if (root->children)
            HtmlNodes::linkBefore(root->children, head);
        else
            xmlAddChild(root, head);
    }
    if (!findChild(root, "body"))
        xmlAddChild(root, xmlNewDocNode(doc, nullptr, X("body"), nullptr));
    releaseVoidContent(root);
    return result;
}

xmlNode *HtmlDocument::body() const
{
    return m_doc ? findChild(xmlDocGetRootElement(m_doc.get()), "body") : nullptr;
}

QString HtmlDocument::toHtml() const
{
    return dump(m_doc.get(), nullptr);
}

QString HtmlDocument::bodyHtml() const
{
    xmlNode *b = body();
    // Without this check a missing body would make dump() return the whole document.
    return b ? dump(m_doc.get(), b) : QString();
}

QString HtmlDocument::nodeHtml(xmlNode *node) const { return node ? dump(m_doc.get(), nullptr, node) : QString(); }

QString HtmlDocument::childrenHtml(xmlNode *parent) const
{
    return parent ? dump(m_doc.get(), parent) : QString();
}

namespace {
// Every `a` with an id, in document order, by an iterative pre-order walk:
// deep documents must not exhaust the stack.
template <class Visit>
void forEachAnchor(xmlDoc *doc, Visit visit)
{
    xmlNode *root = doc ? xmlDocGetRootElement(doc) : nullptr;
    for (xmlNode *n = root; n;) {
        // The name is compared in lower case. Anchors sharing an id are each visited.
        if (n->type == XML_ELEMENT_NODE && HtmlNodes::name(n) == u"a" && HtmlNodes::hasAttribute(n, "id"))
            visit(HtmlNodes::attribute(n, "id"), n);
        if (n->children && n->type == XML_ELEMENT_NODE) {
            n = n->children;
            continue;
        }
        while (n && !n->next && n != root)
            n = n->parent;
        n = (n && n != root) ? n->next : nullptr;
    }
}
}

QStringList HtmlDocument::anchorHrefs(const QString &id) const
{
    QStringList hrefs;
    forEachAnchor(m_doc.get(), [&](const QString &anchorId, xmlNode *n) {
        // An anchor without an href still adds an entry, an empty string.
        if (anchorId == id)
            hrefs.append(HtmlNodes::attribute(n, "href"));
    });
    return hrefs;
}

QHash<QString, QStringList> HtmlDocument::anchorIndex() const
{
    QHash<QString, QStringList> index;
    forEachAnchor(m_doc.get(), [&](const QString &anchorId, xmlNode *n) {
        // Collects in the same order as anchorHrefs(), so looking up an id here gives the same
        // list once the tree is gone.
        index[anchorId].append(HtmlNodes::attribute(n, "href"));
    });
    return index;
}


QString HtmlNodes::name(const xmlNode *node)
{
    return node && node->name ? QString::fromUtf8(reinterpret_cast<const char *>(node->name)).toLower() : QString();
}

QString HtmlNodes::text(const xmlChar *content)
{
    return content ? QString::fromUtf8(reinterpret_cast<const char *>(content)) : QString();
}

QString HtmlNodes::attribute(const xmlNode *node, const char *name)
{
    // xmlGetProp returns an allocated copy, freed here after conversion. A missing attribute gives
    // an empty string as well; hasAttribute() tells the two apart.
    xmlChar *value = xmlGetProp(node, X(name));
    const QString result = text(value);
    xmlFree(value);
    return result;
}

bool HtmlNodes::hasAttribute(const xmlNode *node, const char *name)
{
    return xmlHasProp(node, X(name)) != nullptr;
}

void HtmlNodes::setAttribute(xmlNode *node, const char *name, const QString &value)
{
    // The temporary UTF-8 bytes last until the call ends, and libxml2 keeps its own copy. An
    // existing value is replaced.
    xmlSetProp(node, X(name), X(value.toUtf8().constData()));
}

void HtmlNodes::linkAfter(xmlNode *ref, xmlNode *node)
{
    // The node must be unlinked already, as its old neighbours are not updated. Unlike
    // xmlAddNextSibling, this never merges adjacent text nodes and frees one, so the caller's
    // pointer stays valid.
    node->parent = ref->parent;
    node->prev = ref;
    node->next = ref->next;
    if (ref->next)
        ref->next->prev = node;
    else if (ref->parent)
        ref->parent->last = node;
    ref->next = node;
}

void HtmlNodes::linkBefore(xmlNode *ref, xmlNode *node)
{
    node->parent = ref->parent;
    node->next = ref;
    node->prev = ref->prev;
    // A reference without a previous sibling was the first child, so the parent's children pointer
    // has to move to the new node.
    if (ref->prev)
        ref->prev->next = node;
    else if (ref->parent)
        ref->parent->children = node;
    ref->prev = node;
}

void HtmlNodes::appendChild(xmlNode *parent, xmlNode *node)
{
    node->parent = parent;
    node->next = nullptr;
    node->prev = parent->last;
    // In an empty parent the node becomes both first and last child.
    if (parent->last)
        parent->last->next = node;
    else
        parent->children = node;
    parent->last = node;
}

xmlNode *HtmlNodes::newElement(xmlDoc *doc, const char *name)
{
    // The element is not yet in the tree: until it is linked, freeing the document does not free
    // it.
    return xmlNewDocNode(doc, nullptr, X(name), nullptr);
}

void HtmlNodes::remove(xmlNode *node)
{
    // Unlinking first keeps the neighbours from pointing at freed memory. The node's whole subtree
    // is freed with it.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

} // namespace quillion::features
