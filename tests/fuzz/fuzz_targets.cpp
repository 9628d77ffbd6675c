#include "fuzz_targets.h"

#include "features/annotations/annotation_html.h"
#include "features/html_widget/html_document.h"
#include "features/html_widget/html_prepare.h"
#include "features/html_widget/html_render_adapter.h"
#include "features/search/visible_text.h"
#include "features/translation/translation_service.h"
#include "utils/exception.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

using namespace quillion;

namespace fuzztargets {

namespace {

// A broken promise is a finding like a crash: stop here with the reason.
void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

// The text up to the first line break, and what follows it; without a line
// break all of it is the rest.
std::pair<QString, QString> splitFirstLine(QByteArrayView input)
{
    const qsizetype newline = input.indexOf('\n');
    if (newline < 0)
        return {QString(), QString::fromUtf8(input)};
    return {QString::fromUtf8(input.first(newline)), QString::fromUtf8(input.sliced(newline + 1))};
}

HtmlThemeColors colors()
{
    return {QColor(0x1c, 0x1b, 0x1f), QColor(0x6d, 0x8f, 0x5a), QColor(0x1c, 0x1b, 0x1f)};
}

QByteArray textContent(xmlNode *node)
{
    xmlChar *content = xmlNodeGetContent(node);
    const QByteArray text(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return text;
}

const QStringList &annotationTypeValues()
{
    static const QStringList values = {QStringLiteral("bold"), QStringLiteral("italic"),
                                       QStringLiteral("strikethrough"), QStringLiteral("underline"),
                                       QStringLiteral("highlight")};
    return values;
}

} // namespace

void htmlPrepare(QByteArrayView input)
{
    const auto [query, body] = splitFirstLine(input);
    // The controller's pass: init, highlightSearch, fixHtml.
    HtmlDocument document = HtmlDocument::parse(body);
    const QByteArray textBefore = textContent(document.body());
    const QString highlighted = highlightSearch(document, body, query);
    fixHtml(highlighted, colors());
    // Marks only wrap text: every character stays, in order.
    require(textContent(document.body()) == textBefore, "highlighting changed the text");
    // Link taps read hrefs from the highlighted document; logging reads its body.
    document.anchorHrefs(query);
    document.bodyHtml();
}

void visibleText(QByteArrayView input)
{
    const QByteArray text = quillion::visibleText(input);
    // White space comes out as single separators, never at either end.
    const auto separator = [](char c) { return c == ' ' || c == '\n'; };
    require(text.isEmpty() || (!separator(text.front()) && !separator(text.back())), "separator at an end");
    for (qsizetype i = 1; i < text.size(); ++i)
        require(!(separator(text[i]) && separator(text[i - 1])), "two separators in a row");
}

void annotations(QByteArrayView input)
{
    if (input.isEmpty())
        return;
    const auto control = quint8(input.front());
    const QString &type = annotationTypeValues().at(control % 5);
    const int occurrence = control / 5 % 4;
    const auto [selected, body] = splitFirstLine(input.sliced(1));

    annotationOccurrence(body, selected);
    marksInBody(body, annotationTypeValues());
    removeAnnotationFromBody(body, selected, type);

    const std::optional<QString> marked = addAnnotationToBody(body, selected, type, occurrence);
    if (!marked)
        return;
    // Taking the only mark of its type out again gives the body back byte for byte.
    if (body.contains(QStringLiteral("<span class=\"%1\">").arg(type)))
        return;
    const std::optional<QString> unmarked = removeAnnotationFromBody(*marked, selected, type);
    require(unmarked.has_value(), "the mark just added cannot be removed");
    require(*unmarked == body, "removing the mark just added does not give the body back");
}

void renderAdapter(QByteArrayView input)
{
    if (input.size() < 2)
        return;
    const auto control = quint8(input[0]);
    static const double scales[] = {1.0, 0.5, 1.5, 3.0};
    static const int fontSizes[] = {16, 1, 11, 40};
    HtmlRenderOptions options;
    options.colors = colors();
    options.fontScale = scales[control & 3];
    options.baseFontPixelSize = fontSizes[(control >> 2) & 3];
    const qsizetype sliceSize = qsizetype(quint8(input[1])) * 64;
    QString html = QString::fromUtf8(input.sliced(2));
    // High bit: the page as the reader gets it, bullets and colours fixed first.
    if (control & 0x80)
        html = fixHtml(html, options.colors);

    const QString renderable = renderableHtml(html, options);
    if (sliceSize > 0) {
        const QStringList slices = renderableSlices(renderable, sliceSize);
        require(!slices.isEmpty(), "no slice at all");
    }
}

void languageList(QByteArrayView input)
{
    const QString text = QString::fromUtf8(input);
    try {
        const QList<Translation> list = parseTranslations(text);
        require(list.size() == text.count(u'\n') + 1, "a language per line");
    } catch (const AppException &) {
        // A malformed list is refused as a whole; that is the answer, not a finding.
    }
}

const QList<Target> &all()
{
    static const QList<Target> targets = {
        {"html_prepare", htmlPrepare},
        {"visible_text", visibleText},
        {"annotations", annotations},
        {"render_adapter", renderAdapter},
        {"language_list", languageList},
    };
    return targets;
}

} // namespace fuzztargets
