/*
 * Fills a rail with one button per registered destination, keeps it scrollable above the version
 * label, and shows the selection and the badge counts. A click hands the button's index to the
 * controller, and the highlight follows when the controller reports a changed state; the buttons
 * do not select themselves. Badge providers report changes in the same way, and a report makes the
 * menu read the counts again. The index in the plugins' destination list ties button, click,
 * selection and badge together, so that order matters.
 */
#include "features/home/views/home_view_side_menu.h"
#include "features/app_info/package_info_repository.h"
#include "features/app_info/views/package_info_widget.h"
#include "features/home/home_context.h"
#include "features/home/home_plugins.h"
#include "utils/event_bus.h"
#include "features/home/home_controller.h"
#include "shared/widgets/add_indicator.h"
#include "utils/theme.h"

#include <QLabel>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
constexpr int kTopPadding = 6;
constexpr int kLabelGap = 4;
constexpr int kBottomPadding = 8;
// Also the smallest badge width: with corners rounded by half of this, a narrow count comes out as
// a circle.
constexpr int kBadgeHeight = 16;

QFont labelFont() { return AppTheme::font(TextStyle::bodySmall); }
constexpr int kBadgeGap = 3;
int badgeWidth(const QFontMetrics &fm, int count)
{
    // The text is centred, so the extra 8 pixels leave 4 on either side. A count 7 pixels wide
    // gives 15 and is raised to 16; one 20 pixels wide gives 28.
    return std::max(kBadgeHeight, fm.horizontalAdvance(QString::number(count)) + 8);
}
}

RailDestination::RailDestination(const MenuItem &item, QWidget *parent) : QAbstractButton(parent), m_item(item)
{
    setText(item.label);
    setAccessibleName(item.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RailDestination::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// Changes the icon size used when painting. sizeHint() does not read this flag, so the narrower
// rail needs setMinimumRailWidth() as well.
void RailDestination::setCompact(bool compact)
{
    m_compact = compact;
    updateGeometry();
    update();
}

void RailDestination::setMinimumRailWidth(int width)
{
    m_minWidth = width;
    updateGeometry();
}

void RailDestination::setBadge(std::optional<int> count)
{
    // Two empty optionals compare equal too, so an unchanged badge costs neither a new layout nor
    // a repaint.
    if (count == m_badge)
        return;
    m_badge = count;
    // The count is part of the entry's name for a screen reader.
    setAccessibleName(count ? m_item.label + QStringLiteral(", ") + QString::number(*count) : m_item.label);
    updateGeometry();
    update();
}

void RailDestination::keyPressEvent(QKeyEvent *event)
{
    // Enter as well as Space, as every entry of a list answers it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Emits clicked just as the mouse does, so one connection serves both.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QSize RailDestination::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    int labelWidth = fm.horizontalAdvance(m_item.label);
    if (m_badge)
        labelWidth += kBadgeGap + badgeWidth(fm, *m_badge);
    // The widest need wins. With a label of 30 pixels and the default minimum of 72 this is
    // max(72, 64, 42) = 72; with a minimum of 40 the indicator's 64 decides.
    const int width = std::max({m_minWidth, indicatorWidth + 8, labelWidth + 12});
    // Adds up the same constants that paintEvent() uses to place the rows, so the two must change
    // together. A font 16 pixels high gives 6 + 32 + 4 + 16 + 8 = 66.
    return {width, kTopPadding + indicatorHeight + kLabelGap + fm.height() + kBottomPadding};
}

void RailDestination::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RailDestination::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void RailDestination::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &c = AppTheme::scheme();
    const QRectF indicator((width() - indicatorWidth) / 2.0, kTopPadding, indicatorWidth, indicatorHeight);
    QPainterPath stadium;
    stadium.addRoundedRect(indicator, indicatorHeight / 2.0, indicatorHeight / 2.0);
    if (m_selected)
        p.fillPath(stadium, AddIndicator::color());
    // Painted over the selection fill, so a selected entry still answers hovering and pressing;
    // pressing takes the stronger tint.
    if (m_hovered || isDown())
        p.fillPath(stadium, withOpacity(c.onSurface, isDown() ? 0.12 : 0.08));
    if (hasFocus())
        p.strokePath(stadium, QPen(c.primary, 1.5));

    p.setPen(m_selected ? c.onSecondaryContainer : c.onSurfaceVariant);
    p.setFont(AppTheme::iconFont(m_compact ? 20 : 24, m_item.solidIcon));
    // The icon is a single code point, which may need two UTF-16 units, hence the conversion
    // instead of a plain QChar.
    p.drawText(indicator, Qt::AlignCenter, QString::fromUcs4(&m_item.icon, 1));

    const QFont font = labelFont();
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(m_selected ? c.onSurface : c.onSurfaceVariant);
    const int labelWidth = fm.horizontalAdvance(m_item.label);
    // The badge follows the label on its line, so it never covers a letter;
    // the two are centred together.
    const int pillWidth = m_badge ? badgeWidth(fm, *m_badge) : 0;
    // In an entry 72 pixels wide, a label of 40 and a pill of 16 make a row of 59. The label
    // starts at 6.5 and the pill at 49.5.
    const int rowWidth = labelWidth + (m_badge ? kBadgeGap + pillWidth : 0);
    const QRectF label((width() - rowWidth) / 2.0, indicator.bottom() + kLabelGap, labelWidth, fm.height());
    p.drawText(label, Qt::AlignCenter, m_item.label);

    // A count of 0 is a value as well and draws a badge; an empty optional draws none.
    if (m_badge) {
        const QString count = QString::number(*m_badge);
        const QRectF pill(label.right() + kBadgeGap, label.center().y() - kBadgeHeight / 2.0, pillWidth, kBadgeHeight);
        QPainterPath path;
        path.addRoundedRect(pill, kBadgeHeight / 2.0, kBadgeHeight / 2.0);
        p.fillPath(path, c.error);
        p.setPen(c.onPrimary);
        p.drawText(pill, Qt::AlignCenter, count);
    }
}

HomeViewSideMenu::HomeViewSideMenu(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent)
    : CardWithoutElevation(nullptr, parent), m_home(std::move(home))
{
    setObjectName(QStringLiteral("sideMenu"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_rail = new QWidget;
    m_rail->setObjectName(QStringLiteral("navigationRail"));
    auto *railLayout = new QVBoxLayout(m_rail);
    railLayout->setContentsMargins(0, 8, 0, 8);
    railLayout->setSpacing(4);
    const HomePlugins &plugins = registry.homePlugins();
    for (int i = 0; i < plugins.destinations().size(); ++i) {
        auto *destination = new RailDestination(plugins.destinations().at(i).item, m_rail);
        destination->setObjectName(QStringLiteral("railDestination%1").arg(i));
        // The index is captured by value, so each button keeps its own after the loop has moved
        // on.
        connect(destination, &QAbstractButton::clicked, this, [this, i] { m_home->onDestinationSelected(i); });
        railLayout->addWidget(destination);
        m_destinations << destination;
    }
    // Takes up the spare height, which keeps the entries together at the top.
    railLayout->addStretch(1);

    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("railScroll"));
    // The destinations inside take the focus; the scrolling frame around them does not.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rail->setAutoFillBackground(false);
    // QScrollArea wants the widget's layout in place before this call, so the rail is filled
    // first.
    m_scroll->setWidget(m_rail);
    // The stretch gives the rail all height the version label does not need, which holds the label
    // at the bottom.
    column->addWidget(m_scroll, 1);
    column->addWidget(new PackageInfoWidget(
        makePackageInfoProvider(std::make_shared<PackageInfoPlusRepository>(registry.packageInfo())), content));
    setChild(content);

    connect(m_home.get(), &HomeController::stateChanged, this, &HomeViewSideMenu::sync);
    for (int i = 0; i < m_destinations.size(); ++i) {
        // A destination without a badge provider is left out of m_badges, so entries there carry
        // their destination index instead of relying on position.
        if (auto badge = plugins.badge(i)) {
            connect(badge.get(), &ProviderBase::changed, this, &HomeViewSideMenu::showBadges);
            // The connection above has to come first, because the move empties the local pointer.
            // The stored pointer keeps the provider alive along with the menu.
            m_badges.push_back({i, std::move(badge)});
        }
    }
    // The signals report later changes only, so the present counts and selection are read once
    // here.
    showBadges();
    sync();
}

void HomeViewSideMenu::sync()
{
    const int selected = m_home->state().navigationRailIndex;
    // Exactly the matching entry is selected; an index outside the list clears them all.
    for (int i = 0; i < m_destinations.size(); ++i)
        m_destinations.at(i)->setSelected(i == selected);
}

void HomeViewSideMenu::showBadges()
{
    for (const Badge &badge : m_badges) {
        // Starts empty for each badge, so a provider that has no value at the moment removes the
        // count shown before.
        std::optional<int> count;
        if (const auto value = badge.count->value().valueOrNull())
            count = *value;
        m_destinations.at(badge.destination)->setBadge(count);
    }
    updateGeometry();
}

void HomeViewSideMenu::setSmallScreen(bool small)
{
    for (RailDestination *destination : std::as_const(m_destinations)) {
        destination->setCompact(small);
        destination->setMinimumRailWidth(small ? 40 : 72);
    }
    updateGeometry();
}

// Measures size hints rather than current widths, so the result does not depend on the last
// layout. With no destinations and no visible scroll bar it is 0. It grows when the bar appears,
// so a caller has to ask again after such a change.
int HomeViewSideMenu::railWidth() const
{
    int width = 0;
    for (const RailDestination *destination : m_destinations)
        width = std::max(width, destination->sizeHint().width());
    // Room for the scroll bar when the rail has to scroll.
    if (m_scroll->verticalScrollBar()->isVisible())
        width += m_scroll->verticalScrollBar()->sizeHint().width();
    return width;
}

} // namespace quillion::features
