#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Writing annotation marks into a topic's stored body and taking them out again.
//
// A mark is <span class="TYPE"> ... </span> (TYPE: the type's stored value) around the
// marked text, one span per text node, inserted into the stored text as it is; nothing
// else in the body is rewritten, so removing the marks gives the body back byte for byte.
//
// Locating a selection: the page shows the body with entities decoded, paragraphs and
// line breaks as U+2029/U+2028, pictures as U+FFFC, and its own spacing. Both the
// selection and the body's text (entities decoded, tags, comments, scripts and styles
// skipped) are compared through annotationMatchKey: every character except whitespace
// (no-break space included) and those page-only characters, case and everything else
// kept exactly. The mark covers, in each text node, the first to the last matched
// character.

namespace quillion::features {

// The selection as the text that must match: whitespace and page-only characters removed.
QString annotationMatchKey(const QString &text);

// Which match of the selection the page shows selected: the number of matches wholly
// inside `pageTextBefore` (the page's text from the start of the body, after the title
// heading, up to the selection start). Pass it as `occurrence` below.
int annotationOccurrence(const QString &pageTextBefore, const QString &selectedText);

// The body with the `occurrence`-th match (0-based, left to right, not overlapping) of
// the selection marked; none when the selection has no match.
std::optional<QString> addAnnotationToBody(const QString &body, const QString &selectedText,
                                           const QString &typeValue, int occurrence = 0);

// The body with the marks of the first match of `markedText` removed: the first match
// whose every character lies in a mark of that type and whose marks hold nothing
// outside it; where marks of one type nest, the innermost one goes. The body unchanged
// when no such match exists (nothing marks the text), none for a text with nothing to match.
std::optional<QString> removeAnnotationFromBody(const QString &body, const QString &markedText,
                                                const QString &typeValue);

// A mark standing in a body: its type's stored value and the text it holds
// (entities decoded).
struct BodyMark {
    QString typeValue;
    QString text;
};

// Every mark of the given types in the body, in order. A mark whose row is gone
// (a write interrupted before both were stored) is found here, so it can be removed.
QList<BodyMark> marksInBody(const QString &body, const QStringList &typeValues);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
