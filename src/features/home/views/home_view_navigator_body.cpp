/*
 * Keeps a stack of pages in step with the controller's opened tabs. Index 0 holds the navigator
 * and the page of tab i sits at i + 1, while m_pageTopics and m_pageEntries record what the topic
 * pages show. State changes lead to syncPages, which reuses pages by topic, creates those it lacks
 * and drops the rest. The controller's other signals only choose the current page, focus it or
 * collect reading places.
 */
#include "features/home/views/home_view_navigator_body.h"
#include "features/home/home_context.h"
#include "features/home/home_controller.h"
#include "features/home/home_plugins.h"
#include "features/home/reading_place.h"
#include "features/home/views/home_placeholders.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/glyph_button.h"
#include "utils/event_bus.h"
#include "utils/theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

namespace quillion::features {

HomeViewNavigatorBody::HomeViewNavigatorBody(HomeContext &registry, std::shared_ptr<HomeController> home, QWidget *parent)
    : QWidget(parent), m_registry(registry), m_home(std::move(home))
{
    setObjectName(QStringLiteral("navigatorBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabBar = new HomeViewTabBar(registry, m_home, this);
    m_tabBar->setFixedHeight(45);
    column->addWidget(m_tabBar);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("tabPages"));
    m_pages->addWidget(makeNavigatorView(registry));
    column->addWidget(m_pages, 1);

    connect(m_home.get(), &HomeController::stateChanged, this, &HomeViewNavigatorBody::syncPages);
    connect(m_home.get(), &HomeController::placesWanted, this, &HomeViewNavigatorBody::recordPlaces);
    connect(m_home.get(), &HomeController::tabControllerChanged, this, &HomeViewNavigatorBody::showCurrent);
    connect(m_home.get(), &HomeController::currentTabChanged, this, &HomeViewNavigatorBody::showCurrent);
    connect(m_home.get(), &HomeController::pageFocusWanted, this, &HomeViewNavigatorBody::focusCurrentPage);
    // Tabs may already be open when this widget is built, and no signal will announce them.
    syncPages();
}

void HomeViewNavigatorBody::setTitleBarHeight(int height) { m_tabBar->setFixedHeight(height); }

QWidget *HomeViewNavigatorBody::currentPage() const { return m_pages->currentWidget(); }

void HomeViewNavigatorBody::recordPlaces()
{
    for (int i = 0; i < m_pageEntries.size() && i + 1 < m_pages->count(); ++i) {
        // The place is filed under the entry recorded at the last sync, which is the one the page
        // shows even if the controller has moved on. Pages without a reading place, such as a
        // HomePlaceholder, are skipped.
        if (auto *page = dynamic_cast<ReadingPlace *>(m_pages->widget(i + 1)))
            m_home->rememberPlace(m_pageEntries.at(i).first, m_pageEntries.at(i).second, page->readingPlace());
    }
}

void HomeViewNavigatorBody::syncPages()
{
    QList<int> wanted;
    QList<std::pair<int, int>> entries;
    for (const OpenedTab &tab : m_home->state().openedTabs) {
        wanted << tab.openedTopic();
        entries.append({tab.key, tab.index});
    }
    // State changes that leave the tabs alone, such as the side menu opening, end here with the
    // pages untouched.
    if (wanted == m_pageTopics && entries == m_pageEntries) {
        showCurrent();
        return;
    }
    // Pages follow their topic: a page whose topic is still shown is kept,
    // wherever its tab moved.
    struct Pooled {
        int topicId;
        std::pair<int, int> entry;
        QWidget *page;
    };
    QList<Pooled> pool;
    for (int i = 0; i < m_pageTopics.size(); ++i)
        pool.append({m_pageTopics.at(i), m_pageEntries.value(i), m_pages->widget(i + 1)});
    // Runs after the pool is complete, since each removal shifts the indexes the pool was read by.
    // removeWidget does not delete the page.
    for (const auto &entry : std::as_const(pool))
        m_pages->removeWidget(entry.page);
    // Pages are added back in tab order. If the topics 5, 7 become 7, 5 because the tabs swapped,
    // both pages are reused and keep their scroll position, as their entries are unchanged.
    for (int k = 0; k < wanted.size(); ++k) {
        const int topicId = wanted.at(k);
        QWidget *page = nullptr;
        std::optional<std::pair<int, int>> was;
        // The page of this very entry first, then any page of the topic.
        auto it = std::find_if(pool.begin(), pool.end(),
                               [&](const Pooled &p) { return p.topicId == topicId && p.entry == entries.at(k); });
        if (it == pool.end())
            it = std::find_if(pool.begin(), pool.end(), [&](const Pooled &p) { return p.topicId == topicId; });
        if (it != pool.end()) {
            page = it->page;
            was = it->entry;
            // Taken out of the pool so that a second tab with the same topic cannot be given the
            // same widget.
            pool.erase(it);
        }
        if (!page)
            page = makeTopicView(m_registry, topicId);
        // A page that now shows another history entry goes to that entry's place.
        if (was != entries.at(k)) {
            // A page just created has no earlier entry, which also counts as different, so it is
            // placed too.
            if (auto *place = dynamic_cast<ReadingPlace *>(page))
                place->setReadingPlace(m_home->place(entries.at(k).first, entries.at(k).second));
        }
        m_pages->addWidget(page);
    }
    for (const auto &entry : std::as_const(pool)) {
        // Hidden at once because deleteLater waits for the event loop. Deleting directly would be
        // risky, as an event inside this very page may have led here.
        entry.page->hide();
        entry.page->deleteLater();
    }
    // Replaced only now, because the pool was built from the old lists.
    m_pageTopics = wanted;
    m_pageEntries = entries;
    showCurrent();
}

void HomeViewNavigatorBody::focusCurrentPage()
{
    // Queued: a tab just opened switches to its page on this turn.
    QMetaObject::invokeMethod(this, [this] {
        // Looked up when the queued call runs, so it is the page switched to in the meantime.
        QWidget *page = m_pages->currentWidget();
        if (!page)
            return;
        if (page->focusProxy() || page->focusPolicy() != Qt::NoFocus) {
            page->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The first stop inside the page.
        QWidget *next = page->nextInFocusChain();
        // Stops at the first visible Tab stop inside the page, or back at the page itself if it
        // has none; focus then stays where it was.
        while (next && next != page && !(page->isAncestorOf(next) && next->isVisible() && (next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        if (next && next != page)
            next->setFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
}

void HomeViewNavigatorBody::showCurrent()
{
    const int position = m_home->currentPosition();
    // The position can run ahead of the stack when a tab is announced before syncPages has added
    // its page. The call is then ignored, and syncPages ends by calling this method again.
    if (position < m_pages->count())
        m_pages->setCurrentIndex(position);
}

} // namespace quillion::features
