#pragma once

#include "utils/provider.h"
#include "features/topic/topic_models.h"
#include "shared/widgets/card_without_elevation.h"

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>

class ElidedLabel;
class GlyphButton;
class HomeController;
class QScrollBar;
class QStackedWidget;
class Registry;
class TabController;

// Label of a topic tab: "Loading...", "Error", or the topic's title on one
// line with the whole title as tooltip. Follows the topic the tab shows.
class HomeViewTabLabel : public QWidget {
    Q_OBJECT
public:
    HomeViewTabLabel(Registry &registry, int topicId, QWidget *parent = nullptr);
    int topicId() const { return m_topicId; }
    QString text() const;

private:
    void sync();

    int m_topicId;
    std::shared_ptr<AsyncProvider<Topic>> m_topic;
    ElidedLabel *m_label;
};

// One tab surface: the label and, for topic tabs that are selected or wide
// enough, a close button. Its width animates towards the width it is given.
class HomeViewTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 8;
    static constexpr int closeThreshold = 100; // inner width above which every topic tab shows its close button
    static constexpr int animationMs = 200;

    explicit HomeViewTab(QWidget *parent = nullptr);

    void setLabel(QWidget *label); // takes ownership; the old label goes
    QWidget *label() const { return m_label; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setCloseAction(std::function<void()> close);
    void setTapAction(std::function<void()> tap);
    bool hasCloseAction() const { return bool(m_close); }
    GlyphButton *closeButton() const { return m_closeButton; }
    bool closeButtonShown() const;

    double currentWidth() const { return m_width; }
    double targetWidth() const { return m_target; }
    void setTargetWidth(double width, bool animate);

Q_SIGNALS:
    void widthChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void placeChildren();

    QPointer<QWidget> m_label;
    GlyphButton *m_closeButton;
    std::function<void()> m_close;
    std::function<void()> m_tap;
    bool m_selected = false;
    bool m_pressed = false;
    bool m_hovered = false;
    double m_width = 0;
    double m_target = -1;
    QVariantAnimation m_widthAnimation;
    QColor m_background;
    QVariantAnimation m_backgroundAnimation;
};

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

// Back and forward in the current tab's history, the tab strip, and the
// previous-tab and next-tab chevrons.
class HomeViewTabBar : public CardWithoutElevation {
    Q_OBJECT
public:
    static constexpr int minTabWidth = 60;
    static constexpr int maxTabWidth = 200;
    static constexpr int collapsedNavigatorWidth = 50;

    HomeViewTabBar(Registry &registry, std::shared_ptr<HomeController> home, QWidget *parent = nullptr);

    // Width of every tab in a strip this wide holding this many topic tabs;
    // the navigator tab is narrower while another tab is current.
    static double tabWidth(double stripWidth, int openedTabs);

    HomeViewTabStrip *strip() const { return m_strip; }
    GlyphButton *backButton() const { return m_back; }
    GlyphButton *forwardButton() const { return m_forward; }
    GlyphButton *previousTabButton() const { return m_previous; }
    GlyphButton *nextTabButton() const { return m_next; }

private:
    void rebuild();
    void applyWidths(bool animate);

    Registry &m_registry;
    std::shared_ptr<HomeController> m_home;
    GlyphButton *m_back;
    GlyphButton *m_forward;
    GlyphButton *m_previous;
    GlyphButton *m_next;
    HomeViewTabStrip *m_strip;
    QList<HomeViewTab *> m_tabs;
    int m_lastCurrent = -1;
};

// The tab bar over the tab pages: the navigator, then one topic page per tab.
class HomeViewNavigatorBody : public QWidget {
    Q_OBJECT
public:
    HomeViewNavigatorBody(Registry &registry, std::shared_ptr<HomeController> home, QWidget *parent = nullptr);

    void setTitleBarHeight(int height);
    HomeViewTabBar *tabBar() const { return m_tabBar; }
    QStackedWidget *pages() const { return m_pages; }
    QWidget *currentPage() const;

private:
    void syncPages();
    void showCurrent();

    Registry &m_registry;
    std::shared_ptr<HomeController> m_home;
    HomeViewTabBar *m_tabBar;
    QStackedWidget *m_pages;
    QList<int> m_pageTopics;
};
