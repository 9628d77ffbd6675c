/*
 * Lays out an HTML print document in points and paints it page by page on a paged device. The
 * constructor first rewrites the HTML for paper; layOut() then loads it into a text document whose
 * pictures are shrunk to the text width, and paint() lays out for the device's own page before
 * drawing. All layout happens at 72 units per inch, and only the painter's scale knows the
 * device's resolution. The asset loader is held by reference and must outlive the document.
 */
#include "features/topic/print_paper.h"
#include "utils/assets.h"
#include "utils/exception.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QUrl>

namespace quillion::features {

namespace {

// Stands in for a picture that could not be loaded, so that the layout still gets a valid image.
QImage transparentPixel()
{
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::transparent);
    return pixel;
}

// The print document without its script, and with the page's pictures shown:
// the browser's copy hides them (it cannot reach the application's assets),
// paper gets them from the assets.
QString paperHtml(QString html)
{
    // The lazy match ends at the first closing tag, so text between two scripts survives.
    static const QRegularExpression scripts(QStringLiteral("<script\\b[^>]*>.*?</script>"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    html.remove(scripts);
    // A table whose first row is all headings repeats it on every page it runs onto.
    static const QRegularExpression headingRow(QStringLiteral("(<table\\b[^>]*>)\\s*(<tr\\b[^>]*>(?:\\s*<th\\b(?:(?!</t[hr]>).)*</th>)+\\s*</tr>)"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
    // For example, <table><tr><th>A</th></tr> becomes <table><thead><tr><th>A</th></tr></thead>. A
    // first row with a td in it does not match and stays an ordinary row.
    html.replace(headingRow, QStringLiteral("\\1<thead>\\2</thead>"));
    const qsizetype styleEnd = html.indexOf(QLatin1String("</style>"), 0, Qt::CaseInsensitive);
    // Put at the end of the first style element, so it comes after the rules there that have equal
    // weight and wins over them.
    if (styleEnd >= 0)
        html.insert(styleEnd, QStringLiteral("img { display: inline; }"));
    return html;
}

// A device that only gives the layout its resolution: 72 units per inch.
QImage &layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 72 / 0.0254 rounds to 2835 dots per meter, which Qt turns back into 72 dots per inch.
        const int dotsPerMeter = qRound(PaperDocument::unitsPerInch / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

} // namespace

class PaperDocument::Document : public QTextDocument {
public:
    explicit Document(AssetLoader &assets) : m_assets(assets) {}
    qreal maxPictureWidth = 0;
    QSet<QString> found;

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        // Style sheets and other resources get empty data, so nothing but pictures is ever loaded.
        if (type != QTextDocument::ImageResource)
            return QVariant(QByteArray());
        QImage image;
        if (name.scheme() == u"data") {
            // The base class may hand back a decoded image or only the bytes; both are tried.
            const QVariant loaded = QTextDocument::loadResource(type, name);
            image = loaded.value<QImage>();
            if (image.isNull())
                image.loadFromData(loaded.toByteArray());
        } else if (name.isRelative() && !name.path().contains(QLatin1String(".."))) {
            // Bodies name pictures as "Images/..."; they ship under "assets/Images/".
            QString path = name.path(QUrl::FullyDecoded);
            // "Images/a.png" becomes "assets/Images/a.png", while a path that already starts with
            // "assets/" is left alone.
            if (!path.startsWith(QLatin1String("assets/")))
                path.prepend(QStringLiteral("assets/"));
            image.load(m_assets.pathOf(path));
        }
        // Anything else (remote, missing) is left out: never a broken picture.
        if (image.isNull())
            image = transparentPixel();
        else
            found.insert(name.toString());
        // Wider than the text, it is shown smaller, keeping its pixels.
        if (maxPictureWidth > 0 && image.width() > maxPictureWidth)
            image.setDevicePixelRatio(image.width() / maxPictureWidth);
        // Kept: the layout asks again for every line it measures.
        addResource(type, name, image);
        return image;
    }

private:
    AssetLoader &m_assets;
};

PaperDocument::PaperDocument(const QString &html, const QString &title, AssetLoader &assets)
    : m_document(std::make_unique<Document>(assets)), m_html(paperHtml(html)), m_title(title)
{
    m_document->documentLayout()->setPaintDevice(&layoutDevice());
    m_document->setDocumentMargin(0);
}

PaperDocument::~PaperDocument() = default;

QTextDocument &PaperDocument::document() const { return *m_document; }

int PaperDocument::picturesFound() const { return int(m_document->found.size()); }

int PaperDocument::layOut(const QSizeF &printableArea)
{
    // An A4 height of 842 leaves 820 for the text. The floor of 72 keeps the page height positive
    // on very small paper.
    m_textArea = QSizeF(printableArea.width(), std::max(72.0, printableArea.height() - footerHeight));
    // A new height alone only breaks the pages anew. A new width needs a full reload, because
    // clear() must drop the pictures kept at the old size before setHtml() asks for them again.
    if (m_document->isEmpty() || m_document->maxPictureWidth != m_textArea.width()) {
        // Pictures are measured against the text's width when they load.
        m_document->maxPictureWidth = m_textArea.width();
        m_document->found.clear();
        m_document->clear();
        m_document->setHtml(m_html);
    }
    m_document->setPageSize(m_textArea);
    return m_document->pageCount();
}

int PaperDocument::paint(QPagedPaintDevice &device)
{
    const int dpi = device.logicalDpiX();
    // At 600 dpi the scale is 8.33, so one layout unit still measures one point on paper.
    const double scale = double(dpi) / unitsPerInch;
    const QRectF printable = device.pageLayout().paintRectPixels(dpi);
    const int pages = layOut(QSizeF(printable.width() / scale, printable.height() / scale));

    QPainter painter;
    if (!painter.begin(&device))
        throw AppException(QCoreApplication::translate("PaperDocument", "The document could not be started"));
    QFont footer = m_document->defaultFont();
    // In pixels, not points: the painter is already scaled, so 8 units come out as 8 points on any
    // device.
    footer.setPixelSize(8);
    for (int page = 0; page < pages; ++page) {
        // The painter's begin() has opened the first page, so a new one is asked for only from the
        // second on.
        if (page > 0 && !device.newPage())
            throw AppException(QCoreApplication::translate("PaperDocument", "A new page could not be started"));
        painter.save();
        painter.scale(scale, scale);
        painter.save();
        // The document is one tall strip. With a text height of 820, the third page shows the part
        // from 1640 to 2460, moved up by 1640; the clip keeps neighbouring pages' lines out.
        const QRectF shown(0, page * m_textArea.height(), m_textArea.width(), m_textArea.height());
        painter.translate(0, -shown.top());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        // Text without a colour of its own would otherwise take the palette's, which may be light.
        context.palette.setColor(QPalette::Text, Qt::black);
        m_document->documentLayout()->draw(&painter, context);
        // Undoes the shift and the clip but keeps the scale, so the footer is placed in page
        // coordinates.
        painter.restore();

        // Under the text: the title on the left, the page on the right.
        painter.setFont(footer);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        const QRectF line(0, m_textArea.height() + 6, m_textArea.width(), footerHeight - 6);
        const QString number = QCoreApplication::translate("PaperDocument", "Page %1 of %2").arg(page + 1).arg(pages);
        // Measured at layout resolution, in the same units as the line's width.
        const QFontMetricsF metrics(footer, &layoutDevice());
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, number);
        // Leaves a gap of 24 between the shortened title and the page number.
        const qreal titleWidth = line.width() - metrics.horizontalAdvance(number) - 24;
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(m_title, Qt::ElideRight, titleWidth));
        painter.restore();
    }
    if (!painter.end())
        throw AppException(QCoreApplication::translate("PaperDocument", "The document could not be finished"));
    return pages;
}

} // namespace quillion::features
