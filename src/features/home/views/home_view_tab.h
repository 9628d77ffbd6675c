#pragma once

#include "utils/provider.h"
#include "shared/widgets/card_without_elevation.h"

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>

class QScrollBar;
class QStackedWidget;

namespace quillion::shared {
class ElidedLabel;
class GlyphButton;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class HomeController;
class HomeContext;
class TabController;

// Tabs and their strip announce themselves as page tabs in a tab list.
void installHomeTabAccessibility();

// A tab's one-line text in the tab strip's style.
ElidedLabel *homeTabText(const QString &text, QWidget *parent = nullptr);

// Label of a topic tab: "Loading...", "Error", or the topic's title on one
// line with the whole title as tooltip. Follows the topic the tab shows.
class HomeViewTabLabel : public QWidget {
    Q_OBJECT
public:
    HomeViewTabLabel(HomeContext &registry, int topicId, QWidget *parent = nullptr);
    int topicId() const { return m_topicId; }
    QString text() const;

Q_SIGNALS:
    void textChanged();

private:
    void sync();

    int m_topicId;
    std::shared_ptr<AsyncProvider<QString>> m_title;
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
    void tap();
    bool hasCloseAction() const { return bool(m_close); }
    GlyphButton *closeButton() const { return m_closeButton; }
    bool closeButtonShown() const;

    // The width at which the label shows whole, with the close button a
    // selected tab carries.
    int fullWidth() const;
    double currentWidth() const { return m_width; }
    double targetWidth() const { return m_target; }
    void setTargetWidth(double width, bool animate);

Q_SIGNALS:
    void widthChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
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

} // namespace quillion::features

namespace quillion {
using namespace features;
}
