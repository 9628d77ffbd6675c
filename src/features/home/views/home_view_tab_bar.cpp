/*
 * Builds the row of history buttons, tab strip and chevrons, and keeps it in step with the home
 * controller. A controller signal leads to rebuild, which matches tab widgets to keys in syncTabs,
 * refreshes labels, actions and selection, hands the list to the strip and then sets the widths.
 * Clicks change no widget here; they call the controller. m_tabs and m_tabKeys run in parallel
 * with the navigator first, so position p in the bar is opened tab p - 1 in the state.
 */
#include "features/home/views/home_view_tab_bar.h"
#include "features/home/focus_regions.h"
#include "features/home/home_context.h"
#include "features/home/home_controller.h"
#include "features/home/home_plugins.h"
#include "features/home/views/home_placeholders.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/glyph_button.h"
#include "utils/event_bus.h"
#include "utils/theme.h"
#include "features/home/home_events.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace quillion::features {

HomeViewTabBar::HomeViewTabBar(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent)
    : CardWithoutElevation(nullptr, parent), m_registry(registry), m_home(std::move(home))
{
    setObjectName(QStringLiteral("tabBar"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_back = new GlyphButton(Glyphs::arrowLeft, 18, 9, content);
    m_back->setObjectName(QStringLiteral("topicBack"));
    m_back->setToolTip(QCoreApplication::translate("HomeViewTabBar", "Back"));
    m_back->setAccessibleName(m_back->toolTip());
    m_forward = new GlyphButton(Glyphs::arrowRight, 18, 9, content);
    m_forward->setObjectName(QStringLiteral("topicForward"));
    m_forward->setToolTip(QCoreApplication::translate("HomeViewTabBar", "Forward"));
    m_forward->setAccessibleName(m_forward->toolTip());
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_home->openedTopicGoBack(); });
    connect(m_forward, &QAbstractButton::clicked, this, [this] { m_home->openedTopicGoForward(); });
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    row->addWidget(m_forward, 0, Qt::AlignVCenter);

    m_strip = new HomeViewTabStrip(content);
    row->addWidget(m_strip, 1);
    // The widths change without animation so that the tabs keep up with a resize in progress. They
    // must be set first, because keepTabVisible measures the tabs by their target widths.
    connect(m_strip, &HomeViewTabStrip::resized, this, [this] {
        applyWidths(false);
        m_strip->keepTabVisible(m_home->currentPosition());
    });

    auto *chevrons = new QVBoxLayout;
    chevrons->setContentsMargins(0, 0, 0, 0);
    chevrons->setSpacing(0);
    m_previous = new GlyphButton(Glyphs::chevronUp, 20, 0, content);
    m_previous->setObjectName(QStringLiteral("previousTab"));
    m_previous->setToolTip(QCoreApplication::translate("HomeViewTabBar", "Previous tab"));
    m_previous->setAccessibleName(m_previous->toolTip());
    m_next = new GlyphButton(Glyphs::chevronDown, 20, 0, content);
    m_next->setObjectName(QStringLiteral("nextTab"));
    m_next->setToolTip(QCoreApplication::translate("HomeViewTabBar", "Next tab"));
    m_next->setAccessibleName(m_next->toolTip());
    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_home->previousTab(); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_home->nextTab(); });
    chevrons->addStretch(1);
    chevrons->addWidget(m_previous);
    chevrons->addWidget(m_next);
    chevrons->addStretch(1);
    row->addLayout(chevrons);
    setChild(content);
    // Tabs are made after the chevrons; Tab still visits them in screen order.
    m_back->setProperty(focusRegionProperty, int(tabHistoryRegion));
    m_forward->setProperty(focusRegionProperty, int(tabHistoryRegion));
    m_strip->setProperty(focusRegionProperty, int(tabStripRegion));
    m_previous->setProperty(focusRegionProperty, int(tabChevronRegion));
    m_next->setProperty(focusRegionProperty, int(tabChevronRegion));

    // One slot serves all three signals: rebuild takes nothing from the signal and reads the
    // controller afresh.
    connect(m_home.get(), &HomeController::stateChanged, this, &HomeViewTabBar::rebuild);
    connect(m_home.get(), &HomeController::tabControllerChanged, this, &HomeViewTabBar::rebuild);
    connect(m_home.get(), &HomeController::currentTabChanged, this, &HomeViewTabBar::rebuild);
    // The signals only tell of later changes, so the state that already exists is shown by a
    // direct call.
    rebuild();
}

// The + 1 gives the navigator a share too. In an 800 pixel strip, 9 topic tabs get 800 / 10 = 80
// each; 19 would get 40, are raised to 60, and then overflow the strip, which scrolls.
double HomeViewTabBar::tabWidth(double stripWidth, int openedTabs)
{
    return std::clamp(stripWidth / (openedTabs + 1), double(minTabWidth), double(maxTabWidth));
}

void HomeViewTabBar::syncTabs(const HomeState &state)
{
    // Tab widgets follow their tab's key, not their position: closing a tab
    // leaves the others' labels alone (a new label is a new title lookup and
    // new widgets for the style sheet to polish).
    QList<int> keys{navigatorKey};
    for (const OpenedTab &tab : state.openedTabs)
        keys << tab.key;
    // The same keys in the same order keep their widgets. A tab that moved to another topic is
    // caught later, by rebuild's check of the label.
    if (keys == m_tabKeys)
        return;
    // Going from keys 1, 2, 3 to 1, 3 keeps the widgets of 1 and 3 and leaves that of 2 spare.
    // Going from 1 to 2 reuses the spare widget for the new key, and rebuild then replaces its
    // label if the topic differs.
    QHash<int, HomeViewTab *> kept;
    QList<HomeViewTab *> spare;
    for (int i = 0; i < m_tabs.size(); ++i) {
        const int key = m_tabKeys.value(i, navigatorKey);
        // A second widget under the same key goes to the spares; inserting it would overwrite the
        // first, which would then never be deleted here.
        if (keys.contains(key) && !kept.contains(key))
            kept.insert(key, m_tabs.at(i));
        else
            spare << m_tabs.at(i);
    }
    QList<HomeViewTab *> tabs;
    for (int key : std::as_const(keys)) {
        // Taking the entry out means one widget cannot be handed to two positions.
        HomeViewTab *tab = kept.take(key);
        if (!tab && !spare.isEmpty())
            tab = spare.takeFirst();
        if (!tab) {
            tab = new HomeViewTab(m_strip);
            // Connected only when the widget is made, so a kept or reused tab does not collect
            // further connections.
            connect(tab, &HomeViewTab::widthChanged, m_strip, &HomeViewTabStrip::relayout);
            tab->show();
        }
        tabs << tab;
    }
    for (HomeViewTab *gone : std::as_const(spare)) {
        // It may be the tab whose close button is being handled right now.
        gone->hide();
        // The strip's own list still holds this pointer until rebuild calls setTabs, so the widget
        // has to outlive this call.
        gone->deleteLater();
    }
    m_tabs = tabs;
    m_tabKeys = keys;
}

void HomeViewTabBar::rebuild()
{
    const HomeState &state = m_home->state();
    const int count = int(state.openedTabs.size()) + 1;
    const int current = m_home->currentPosition();

    // Has to run before the loop: it makes m_tabs exactly count long, which at(p) relies on.
    syncTabs(state);

    for (int p = 0; p < count; ++p) {
        HomeViewTab *tab = m_tabs.at(p);
        if (p == 0) {
            if (!tab->label())
                tab->setLabel(homeTabText(QCoreApplication::translate("HomeViewTabBar", "Navigator")));
        } else {
            const int topicId = state.openedTabs.at(p - 1).openedTopic();
            auto *label = qobject_cast<HomeViewTabLabel *>(tab->label());
            // A new label is due when the widget is new, was reused from another tab, or its tab
            // has moved to another topic.
            if (!label || label->topicId() != topicId) {
                label = new HomeViewTabLabel(m_registry, topicId);
                // A title that arrives changes the width the current tab needs.
                connect(label, &HomeViewTabLabel::textChanged, this, [tab, label, this] {
                    tab->setAccessibleName(label->text());
                    applyWidths(true);
                });
                tab->setLabel(label);
            }
        }
        if (auto *topic = qobject_cast<HomeViewTabLabel *>(tab->label()))
            tab->setAccessibleName(topic->text());
        else
            tab->setAccessibleName(QCoreApplication::translate("HomeViewTabBar", "Navigator"));
        tab->setSelected(p == current);
        HomeController *home = m_home.get();
        // The action holds a position, not a key, so it is set again on each rebuild, even for
        // kept widgets. When tab 1 closes, the tab at position 3 moves to 2 and must now remove
        // index 1.
        if (p > 0)
            tab->setCloseAction([home, p] { home->removeTopicTab(p - 1); });
        else
            tab->setCloseAction(nullptr);
        EventBus *bus = &m_registry.eventBus();
        tab->setTapAction([home, bus, p] {
            if (TabController *tabs = home->tabController())
                tabs->animateTo(p);
            // Sent for a tap on any tab, not just the navigator, and also when there is no tab
            // controller.
            bus->emitNew<NavigatorTabTappedEvent>();
        });
    }
    // The order matters: setCurrent only records the position, and the relayout at the end of
    // applyWidths then keeps that tab in view.
    m_strip->setTabs(m_tabs);
    m_strip->setCurrent(current);
    applyWidths(true);

    m_back->setEnabled(m_home->canTopicGoBack());
    m_forward->setEnabled(m_home->canTopicGoForward());
    m_previous->setEnabled(m_home->canGoToPreviousTab());
    m_next->setEnabled(m_home->canGoToNextTab());

    // Scrolls only when the current position changed, so a rebuild for another reason leaves the
    // reader's scrolling alone. It comes after applyWidths because the scroll is aimed by target
    // widths. The initial -1 makes the first rebuild scroll as well.
    if (current != m_lastCurrent) {
        m_lastCurrent = current;
        m_strip->scrollToTab(current);
    }
}

void HomeViewTabBar::applyWidths(bool animate)
{
    // Without tabs the count passed below would be -1 and tabWidth would divide by zero.
    if (m_tabs.isEmpty())
        return;
    const int current = m_home->currentPosition();
    const double width = tabWidth(m_strip->width(), int(m_tabs.size()) - 1);
    for (int p = 0; p < m_tabs.size(); ++p) {
        HomeViewTab *tab = m_tabs.at(p);
        double target = p == 0 ? collapsedNavigatorWidth : width;
        if (p == current) {
            // The current tab never shrinks below what its title needs (up to
            // the widest tab and the strip itself): a crowded strip scrolls
            // instead of cutting it to a letter.
            const double full = std::min<double>({double(tab->fullWidth()), double(maxTabWidth), double(m_strip->width())});
            // With a share of 80, a title needing 150 gets 150 and one needing 260 gets 200; in a
            // strip only 120 wide both get 120. This holds for the navigator too while it is
            // current.
            target = std::max(width, full);
        }
        tab->setTargetWidth(target, animate);
    }
    // Called outright, so the strip is laid out even if no tab reports a new width.
    m_strip->relayout();
}

} // namespace quillion::features
