#pragma once

#include "features/home/views/home_view_tab.h"

#include <QWidget>

class QScrollBar;

namespace quillion::features {

// The scrolling row of tabs, with a thin scroll bar below them while the tabs
// do not fit. The current tab is kept wholly in view whenever the tabs or the
// strip change size; the reader's own scrolling is left alone.
class HomeViewTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit HomeViewTabStrip(QWidget *parent = nullptr);

    void setTabs(const QList<HomeViewTab *> &tabs);
    const QList<HomeViewTab *> &tabs() const { return m_tabs; }
    double offset() const { return m_offset; }
    double contentWidth() const;
    double maximumOffset() const;
    QScrollBar *scrollBar() const { return m_scrollBar; }
    // Scrolls so that the tab's end edge meets the strip's end edge, computed
    // from the widths the tabs are heading for.
    void scrollToTab(int position, bool animate = true);
    // Scrolls only when the tab is not wholly visible.
    void keepTabVisible(int position);
    // The tab kept in view.
    void setCurrent(int position);
    int current() const { return m_current; }
    void relayout();

Q_SIGNALS:
    void resized();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setOffset(double offset);
    void followCurrent();
    std::pair<double, double> targetSpan(int position, double *total = nullptr) const;

    QList<HomeViewTab *> m_tabs;
    QScrollBar *m_scrollBar;
    double m_offset = 0;
    int m_current = 0;
    bool m_following = true; // false once the reader scrolled by hand
    QVariantAnimation m_scrollAnimation;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
