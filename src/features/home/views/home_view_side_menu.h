#pragma once

#include "utils/provider.h"
#include "features/home/menu_items.h"
#include "shared/widgets/card_without_elevation.h"

#include <QAbstractButton>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace quillion::features {
class HomeController;
class HomeContext;

// One destination of the rail: the icon over the label, the selection
// indicator behind the icon, and an optional badge on the label.
class RailDestination : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int indicatorWidth = 56;
    static constexpr int indicatorHeight = 32;

    RailDestination(const MenuItem &item, QWidget *parent = nullptr);

    const MenuItem &item() const { return m_item; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setCompact(bool compact); // small screens: 20-pixel icons, minimum width 40
    void setMinimumRailWidth(int width);
    void setBadge(std::optional<int> count);
    std::optional<int> badge() const { return m_badge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    MenuItem m_item;
    bool m_selected = false;
    bool m_compact = false;
    bool m_hovered = false;
    int m_minWidth = 72;
    std::optional<int> m_badge;
};

// The rail of the registered destinations over the version label, on a flat card.
// The rail scrolls when the window is lower than it.
class HomeViewSideMenu : public CardWithoutElevation {
    Q_OBJECT
public:
    HomeViewSideMenu(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent = nullptr);

    void setSmallScreen(bool small);
    int railWidth() const;
    RailDestination *destination(int index) const { return m_destinations.value(index); }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    void sync();
    void showBadges();

    std::shared_ptr<HomeController> m_home;
    QList<RailDestination *> m_destinations;
    QScrollArea *m_scroll;
    QWidget *m_rail;
    struct Badge {
        int destination;
        std::shared_ptr<AsyncProvider<std::optional<int>>> count;
    };
    std::vector<Badge> m_badges;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
