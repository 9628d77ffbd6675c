#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <libxml/tree.h>

#include <memory>

namespace quillion::features {

// An owned libxml2 HTML document. Parsing never fails: bad markup is recovered and
// an empty text still gives <html><head></head><body></body></html>.
class HtmlDocument
{
public:
    HtmlDocument() = default;
    static HtmlDocument parse(const QString &html);

    bool isNull() const { return !m_doc; }
    xmlDoc *get() const { return m_doc.get(); }
    xmlNode *body() const;

    // The whole document; a no-break space is written as "&nbsp;" so the text
    // replacements that follow still see the entity.
    QString toHtml() const;
    // The children of body only (for logging).
    QString bodyHtml() const;
    // The serialised children of any element of this document.
    QString childrenHtml(xmlNode *parent) const;
    // One serialised node of this document.
    QString nodeHtml(xmlNode *node) const;

    // The href of every `a` whose id equals `id`, in document order.
    QStringList anchorHrefs(const QString &id) const;
    // anchorHrefs of every id at once.
    QHash<QString, QStringList> anchorIndex() const;

private:
    struct Free {
        void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
    };
    std::unique_ptr<xmlDoc, Free> m_doc;
};

// Small helpers over libxml2 nodes, shared by the preparation and the render adapter.
struct HtmlNodes {
    // Lower-case tag name.
    static QString name(const xmlNode *node);
    static QString attribute(const xmlNode *node, const char *name);
    static bool hasAttribute(const xmlNode *node, const char *name);
    static void setAttribute(xmlNode *node, const char *name, const QString &value);
    static QString text(const xmlChar *content);
    static xmlNode *newElement(xmlDoc *doc, const char *name);
    // Link `node` next to `ref` without the text-node merging (and freeing) that
    // xmlAddNextSibling and friends do.
    static void linkAfter(xmlNode *ref, xmlNode *node);
    static void linkBefore(xmlNode *ref, xmlNode *node);
    static void appendChild(xmlNode *parent, xmlNode *node);
    // Unlinks and frees.
    static void remove(xmlNode *node);
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
