#include "features/home/views/home_view_navigator_body.h"
#include "features/home/home_context.h"
#include "features/home/home_controller.h"
#include "features/home/home_plugins.h"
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
    connect(m_home.get(), &HomeController::tabControllerChanged, this, &HomeViewNavigatorBody::showCurrent);
    connect(m_home.get(), &HomeController::currentTabChanged, this, &HomeViewNavigatorBody::showCurrent);
    syncPages();
}

void HomeViewNavigatorBody::setTitleBarHeight(int height) { m_tabBar->setFixedHeight(height); }

QWidget *HomeViewNavigatorBody::currentPage() const { return m_pages->currentWidget(); }

void HomeViewNavigatorBody::syncPages()
{
    QList<int> wanted;
    for (const OpenedTab &tab : m_home->state().openedTabs)
        wanted << tab.openedTopic();
    if (wanted == m_pageTopics) {
        showCurrent();
        return;
    }
    // Pages follow their topic: a page whose topic is still shown is kept,
    // wherever its tab moved.
    QList<std::pair<int, QWidget *>> pool;
    for (int i = 0; i < m_pageTopics.size(); ++i)
        pool.append({m_pageTopics.at(i), m_pages->widget(i + 1)});
    for (const auto &entry : std::as_const(pool))
        m_pages->removeWidget(entry.second);
    for (int topicId : std::as_const(wanted)) {
        QWidget *page = nullptr;
        for (auto it = pool.begin(); it != pool.end(); ++it) {
            if (it->first == topicId) {
                page = it->second;
                pool.erase(it);
                break;
            }
        }
        if (!page)
            page = makeTopicView(m_registry, topicId);
        m_pages->addWidget(page);
    }
    for (const auto &entry : std::as_const(pool)) {
        entry.second->hide();
        entry.second->deleteLater();
    }
    m_pageTopics = wanted;
    showCurrent();
}

void HomeViewNavigatorBody::showCurrent()
{
    const int position = m_home->currentPosition();
    if (position < m_pages->count())
        m_pages->setCurrentIndex(position);
}

} // namespace quillion::features
