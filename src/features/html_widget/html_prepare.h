#pragma once

#include "features/html_widget/html_document.h"
#include "utils/html_styles.h"

#include <QString>

// Preparation of a topic body for display: the pure steps behind
// DesktopHtmlWidgetController's init → highlightSearch → fixHtml pass.
//
// The controller's init(html) is: state = html; document = HtmlDocument::parse(html).

namespace quillion::features {

// Queries shorter than this (in UTF-16 units) highlight nothing.
constexpr int kMinHighlightQueryLength = 2;

// The controller's highlightSearch: when the query is long enough, `document` becomes
// a fresh parse of `html` with the query marked; the result is `document` serialised
// in full (html/head/body wrapper included) either way.
QString highlightSearch(HtmlDocument &document, const QString &html, const QString &query);

// The same as a pure function: parse, mark, serialise.
QString highlightSearch(const QString &html, const QString &query);

// Marks the query in place. Inside every element child of body, each occurrence in
// text (never in tag names or attribute values) is wrapped in <span class="highlight">
// keeping the text as written. Literal, case-insensitive by Unicode simple case
// folding (so "Σ", "σ" and "ς" match, "ß" does not match "ss"), left to right, not
// overlapping; an occurrence never spans two text nodes. False when the query is too short.
bool highlightDocument(HtmlDocument &document, const QString &query);

// The display replacements, in their fixed order; every match exact and case-sensitive.
QString fixHtml(const QString &text, const HtmlThemeColors &colors);

// The first top-level elements of a body, about `size` characters of it (the
// element the cut falls into is left out unless it is the only one): what a
// long page shows while the whole is prepared.
QString htmlHead(const QString &html, qsizetype size);

// Every <span class="CLASS">&nbsp;</span> (exactly that) becomes
// <img src="BASE64" id="CLASS"/>.
QString addImageToBullet(const QString &className, const QString &html, const QString &base64Image);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
