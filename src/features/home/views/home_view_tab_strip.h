#pragma once

#include "features/home/views/home_view_tab.h"

#include <QWidget>

class QScrollBar;

namespace quillion::features {

// The scrolling row of tabs, with a thin scroll bar laid over its bottom edge.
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
    void relayout();

Q_SIGNALS:
    void resized();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setOffset(double offset);
    std::pair<double, double> targetSpan(int position, double *total = nullptr) const;

    QList<HomeViewTab *> m_tabs;
    QScrollBar *m_scrollBar;
    double m_offset = 0;
    QVariantAnimation m_scrollAnimation;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
