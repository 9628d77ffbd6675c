#pragma once

#include <QSizeF>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace quillion::utils {
class AssetLoader;
}
namespace quillion { using namespace utils; }

namespace quillion::features {

// The print document on paper (a PDF or a printer): laid out with one CSS
// pixel to the point, so the 12px body reads at 12 pt; the page's pictures
// from the application's assets, no wider than the text; as many pages as
// the text needs, tables split between rows; the title and "page n of N"
// under every page.
class PaperDocument {
public:
    static constexpr double unitsPerInch = 72; // one layout unit (CSS pixel) is one point
    static constexpr double footerHeight = 22; // points under the text for the page line

    // html: the composed print document (its script is dropped).
    PaperDocument(const QString &html, const QString &title, AssetLoader &assets);
    ~PaperDocument();

    // Lays the text out on pages of this size in points (the printable
    // area, margins off) and answers the page count.
    int layOut(const QSizeF &printableArea);
    // Lays out for the device's page and paints every page on it; answers
    // the page count. Throws AppException when the device cannot be painted.
    int paint(QPagedPaintDevice &device);

    QTextDocument &document() const;
    const QSizeF &textArea() const { return m_textArea; }
    // Pictures the document asked for and found.
    int picturesFound() const;

private:
    class Document;
    std::unique_ptr<Document> m_document;
    QString m_html;
    QString m_title;
    QSizeF m_textArea;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
