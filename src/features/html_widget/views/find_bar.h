#pragma once

#include "features/html_widget/page_find.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;

namespace quillion::shared {
class GlyphButton;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class DesktopHtmlWidgetView;

// Find in page: a strip with the searched text, "n of m", previous, next and
// close. All matches are marked at once and the current one distinctly; the
// marks are drawn over the page (extra selections), so the document and the
// stored body never change. Enter / Shift+Enter step forward / back, Escape
// closes the bar and clears the marks. The page is searched again whenever
// it is rendered anew (a mark added, the zoom or the theme changed).
class FindBar : public QFrame {
    Q_OBJECT
public:
    explicit FindBar(DesktopHtmlWidgetView *page, QWidget *parent = nullptr);

    // Shows the bar with the field focused and its text selected; a short
    // one-line selection in the page becomes the searched text.
    void open();
    // Hides the bar and clears every mark.
    void close();
    void findNext();
    void findPrevious();
    // Searches the page again (its document was replaced or re-rendered).
    void refresh();

    QLineEdit *field() const { return m_field; }
    QString countText() const;
    const QList<PageMatch> &matches() const { return m_matches; }
    int current() const { return m_current; }

Q_SIGNALS:
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(bool keepCurrent);
    void step(int delta);
    void showMarks();
    void scrollToCurrent();

    QPointer<DesktopHtmlWidgetView> m_page;
    QLineEdit *m_field;
    QLabel *m_count;
    GlyphButton *m_previous;
    GlyphButton *m_next;
    GlyphButton *m_close;
    QList<PageMatch> m_matches;
    int m_current = -1;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
