#include "features/home/views/home_view_navigator_body.h"
#include "app/registry.h"
#include "features/home/home_controller.h"
#include "features/home/views/glyph_button.h"
#include "features/home/views/home_placeholders.h"
#include "features/topic/topic_service.h"
#include "shared/widgets/elided_label.h"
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

namespace {
constexpr int kScrollBarHeight = 6;

ElidedLabel *tabText(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new ElidedLabel(text, parent);
    label->setMaxLines(1);
    label->setFont(AppTheme::font(TextStyle::bodyMedium));
    label->setColor(AppTheme::scheme().onSurface);
    return label;
}

std::shared_ptr<AsyncProvider<Topic>> topicOf(Registry &registry, int topicId)
{
    if (const auto &hook = registry.homeHooks().topic) {
        if (auto provider = hook(topicId))
            return provider;
    }
    TopicService *service = &registry.topicService();
    auto provider = makeQObjectShared<AsyncProvider<Topic>>(QStringLiteral("tabTopic"),
                                                            [service, topicId] { return service->byId(topicId); });
    provider->listenAndRefresh(registry.eventBus(), eventTypes<UpdateEvent>());
    return provider;
}
}

HomeViewTabLabel::HomeViewTabLabel(Registry &registry, int topicId, QWidget *parent)
    : QWidget(parent), m_topicId(topicId), m_topic(topicOf(registry, topicId))
{
    setObjectName(QStringLiteral("tabLabel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = tabText(QString(), this);
    layout->addWidget(m_label);
    connect(m_topic.get(), &ProviderBase::changed, this, &HomeViewTabLabel::sync);
    sync();
}

QString HomeViewTabLabel::text() const { return m_label->text(); }

void HomeViewTabLabel::sync()
{
    const AsyncValue<Topic> &value = m_topic->value();
    if (value.hasData()) {
        m_label->setText(value.value().title);
        setToolTip(value.value().title);
    } else {
        m_label->setText(value.hasError() ? QStringLiteral("Error") : QStringLiteral("Loading..."));
        setToolTip(QString());
    }
}

HomeViewTab::HomeViewTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homeTab"));
    setCursor(Qt::PointingHandCursor);
    m_closeButton = new GlyphButton(Glyphs::xmark, 16, 2, this);
    m_closeButton->setObjectName(QStringLiteral("tabClose"));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    m_closeButton->hide();
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (auto close = m_close)
            close();
    });

    m_widthAnimation.setDuration(animationMs);
    m_widthAnimation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_width = v.toDouble();
        Q_EMIT widthChanged();
    });
    m_background = Qt::transparent;
    m_backgroundAnimation.setDuration(animationMs);
    connect(&m_backgroundAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_background = v.value<QColor>();
        update();
    });
}

void HomeViewTab::setLabel(QWidget *label)
{
    if (label == m_label)
        return;
    if (m_label) {
        m_label->hide();
        m_label->deleteLater();
    }
    m_label = label;
    if (label) {
        label->setParent(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->show();
    }
    placeChildren();
}

void HomeViewTab::setSelected(bool selected)
{
    const QColor target = selected ? surfaceTintColor() : QColor(Qt::transparent);
    const bool first = m_target < 0;
    if (selected == m_selected && !first)
        return;
    m_selected = selected;
    m_backgroundAnimation.stop();
    if (first) {
        m_background = target;
        update();
    } else {
        // Transparent is "the surface tint at no opacity", so the fade keeps its hue.
        QColor from = m_background.alpha() == 0 ? withOpacity(surfaceTintColor(), 0) : m_background;
        QColor to = selected ? target : withOpacity(surfaceTintColor(), 0);
        m_backgroundAnimation.setStartValue(from);
        m_backgroundAnimation.setEndValue(to);
        m_backgroundAnimation.start();
    }
    placeChildren();
}

void HomeViewTab::setCloseAction(std::function<void()> close)
{
    m_close = std::move(close);
    placeChildren();
}

void HomeViewTab::setTapAction(std::function<void()> tap) { m_tap = std::move(tap); }

bool HomeViewTab::closeButtonShown() const { return !m_closeButton->isHidden(); }

void HomeViewTab::setTargetWidth(double width, bool animate)
{
    if (width == m_target)
        return;
    const bool first = m_target < 0;
    m_target = width;
    m_widthAnimation.stop();
    if (first || !animate || m_width == width) {
        m_width = width;
        Q_EMIT widthChanged();
        return;
    }
    m_widthAnimation.setStartValue(m_width);
    m_widthAnimation.setEndValue(width);
    m_widthAnimation.start();
}

void HomeViewTab::resizeEvent(QResizeEvent *) { placeChildren(); }

void HomeViewTab::placeChildren()
{
    const int inner = width() - 2 * padding - 2;
    const bool showClose = m_close && (inner > closeThreshold || m_selected);
    m_closeButton->setVisible(showClose);
    int labelRight = width() - 1 - padding;
    if (showClose) {
        const QSize s = m_closeButton->sizeHint();
        m_closeButton->setGeometry(labelRight - s.width(), (height() - s.height()) / 2, s.width(), s.height());
        labelRight -= s.width() + 2;
    }
    if (m_label)
        m_label->setGeometry(1 + padding, 0, std::max(0, labelRight - 1 - padding), height());
}

void HomeViewTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ColorScheme &c = AppTheme::scheme();
    p.fillRect(rect(), m_background);
    if (m_pressed)
        p.fillRect(rect(), withOpacity(c.onSurface, 0.12));
    else if (m_hovered)
        p.fillRect(rect(), withOpacity(c.onSurface, 0.05));
    const QColor border = c.outline.isValid() ? c.outline : c.onBackground;
    p.fillRect(QRect(0, 0, 1, height()), border);
    p.fillRect(QRect(width() - 1, 0, 1, height()), border);
}

void HomeViewTab::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void HomeViewTab::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint())) {
        if (auto tap = m_tap)
            tap();
    }
}

void HomeViewTab::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void HomeViewTab::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

HomeViewTabStrip::HomeViewTabStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabStrip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setObjectName(QStringLiteral("tabStripScrollBar"));
    m_scrollBar->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal { height: %1px; background: transparent; margin: 0; }"
        "QScrollBar::handle:horizontal { background: %2; border-radius: 3px; min-width: 24px; margin: 1px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                                   .arg(kScrollBarHeight)
                                   .arg(cssColor(withOpacity(AppTheme::scheme().onSurface, 0.35))));
    m_scrollBar->hide();
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (int(std::lround(m_offset)) != value) {
            m_scrollAnimation.stop();
            setOffset(value);
        }
    });
    m_scrollAnimation.setDuration(200);
    m_scrollAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setOffset(v.toDouble()); });
}

void HomeViewTabStrip::setTabs(const QList<HomeViewTab *> &tabs)
{
    m_tabs = tabs;
    relayout();
}

double HomeViewTabStrip::contentWidth() const
{
    double total = 0;
    for (const HomeViewTab *tab : m_tabs)
        total += tab->currentWidth();
    return total;
}

double HomeViewTabStrip::maximumOffset() const { return std::max(0.0, contentWidth() - width()); }

void HomeViewTabStrip::setOffset(double offset)
{
    m_offset = std::clamp(offset, 0.0, maximumOffset());
    relayout();
}

std::pair<double, double> HomeViewTabStrip::targetSpan(int position, double *total) const
{
    double start = 0, end = 0, sum = 0;
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (i == position)
            start = sum;
        sum += m_tabs.at(i)->targetWidth();
        if (i == position)
            end = sum;
    }
    if (total)
        *total = sum;
    return {start, end};
}

void HomeViewTabStrip::scrollToTab(int position, bool animate)
{
    double total = 0;
    const double end = targetSpan(position, &total).second;
    const double target = std::clamp(end - width(), 0.0, std::max(0.0, total - width()));
    m_scrollAnimation.stop();
    if (std::abs(target - m_offset) < 0.5)
        return;
    if (!animate) {
        m_offset = target;
        relayout();
        return;
    }
    m_scrollAnimation.setStartValue(m_offset);
    m_scrollAnimation.setEndValue(target);
    m_scrollAnimation.start();
}

void HomeViewTabStrip::keepTabVisible(int position)
{
    const auto [start, end] = targetSpan(position);
    // A scroll under way was aimed with the old width: aim again.
    if (m_scrollAnimation.state() == QAbstractAnimation::Running)
        return scrollToTab(position, true);
    if (start < m_offset - 0.5 || end > m_offset + width() + 0.5)
        scrollToTab(position, false);
}

void HomeViewTabStrip::relayout()
{
    const double maxOffset = maximumOffset();
    if (m_offset > maxOffset && m_scrollAnimation.state() != QAbstractAnimation::Running)
        m_offset = maxOffset;
    const int shift = int(std::lround(m_offset));
    double x = 0;
    for (HomeViewTab *tab : std::as_const(m_tabs)) {
        const int left = int(std::lround(x));
        x += tab->currentWidth();
        const int right = int(std::lround(x));
        tab->setGeometry(left - shift, 0, right - left, height());
    }
    const int range = int(std::ceil(maxOffset));
    {
        const QSignalBlocker block(m_scrollBar);
        m_scrollBar->setRange(0, range);
        m_scrollBar->setPageStep(width());
        m_scrollBar->setSingleStep(40);
        m_scrollBar->setValue(shift);
    }
    m_scrollBar->setGeometry(0, height() - kScrollBarHeight, width(), kScrollBarHeight);
    m_scrollBar->setVisible(range > 0);
    m_scrollBar->raise();
}

void HomeViewTabStrip::resizeEvent(QResizeEvent *)
{
    Q_EMIT resized();
    relayout();
}

void HomeViewTabStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint degrees = event->angleDelta();
    double delta = 0;
    if (!pixels.isNull())
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else
        delta = (std::abs(degrees.x()) > std::abs(degrees.y()) ? degrees.x() : degrees.y()) / 120.0 * 60;
    m_scrollAnimation.stop();
    setOffset(m_offset - delta);
    event->accept();
}

HomeViewTabBar::HomeViewTabBar(Registry &registry, std::shared_ptr<HomeController> home, QWidget *parent)
    : CardWithoutElevation(nullptr, parent), m_registry(registry), m_home(std::move(home))
{
    setObjectName(QStringLiteral("tabBar"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_back = new GlyphButton(Glyphs::arrowLeft, 18, 9, content);
    m_back->setObjectName(QStringLiteral("topicBack"));
    m_back->setToolTip(QStringLiteral("Back"));
    m_forward = new GlyphButton(Glyphs::arrowRight, 18, 9, content);
    m_forward->setObjectName(QStringLiteral("topicForward"));
    m_forward->setToolTip(QStringLiteral("Forward"));
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_home->openedTopicGoBack(); });
    connect(m_forward, &QAbstractButton::clicked, this, [this] { m_home->openedTopicGoForward(); });
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    row->addWidget(m_forward, 0, Qt::AlignVCenter);

    m_strip = new HomeViewTabStrip(content);
    row->addWidget(m_strip, 1);
    connect(m_strip, &HomeViewTabStrip::resized, this, [this] {
        applyWidths(false);
        m_strip->keepTabVisible(m_home->currentPosition());
    });

    auto *chevrons = new QVBoxLayout;
    chevrons->setContentsMargins(2, 0, 2, 0);
    chevrons->setSpacing(0);
    m_previous = new GlyphButton(Glyphs::chevronUp, 12, 4, content);
    m_previous->setObjectName(QStringLiteral("previousTab"));
    m_previous->setToolTip(QStringLiteral("Previous tab"));
    m_next = new GlyphButton(Glyphs::chevronDown, 12, 4, content);
    m_next->setObjectName(QStringLiteral("nextTab"));
    m_next->setToolTip(QStringLiteral("Next tab"));
    connect(m_previous, &QAbstractButton::clicked, this, [this] { m_home->previousTab(); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { m_home->nextTab(); });
    chevrons->addStretch(1);
    chevrons->addWidget(m_previous);
    chevrons->addWidget(m_next);
    chevrons->addStretch(1);
    row->addLayout(chevrons);
    setChild(content);

    connect(m_home.get(), &HomeController::stateChanged, this, &HomeViewTabBar::rebuild);
    connect(m_home.get(), &HomeController::tabControllerChanged, this, &HomeViewTabBar::rebuild);
    connect(m_home.get(), &HomeController::currentTabChanged, this, &HomeViewTabBar::rebuild);
    rebuild();
}

double HomeViewTabBar::tabWidth(double stripWidth, int openedTabs)
{
    return std::clamp(stripWidth / (openedTabs + 1), double(minTabWidth), double(maxTabWidth));
}

void HomeViewTabBar::rebuild()
{
    const HomeState &state = m_home->state();
    const int count = int(state.openedTabs.size()) + 1;
    const int current = m_home->currentPosition();

    while (m_tabs.size() < count) {
        auto *tab = new HomeViewTab(m_strip);
        connect(tab, &HomeViewTab::widthChanged, m_strip, &HomeViewTabStrip::relayout);
        tab->show();
        m_tabs << tab;
    }
    while (m_tabs.size() > count) {
        // It may be the tab whose close button is being handled right now.
        HomeViewTab *gone = m_tabs.takeLast();
        gone->hide();
        gone->deleteLater();
    }

    for (int p = 0; p < count; ++p) {
        HomeViewTab *tab = m_tabs.at(p);
        if (p == 0) {
            if (!tab->label())
                tab->setLabel(tabText(QStringLiteral("Navigator")));
        } else {
            const int topicId = state.openedTabs.at(p - 1).openedTopic();
            auto *label = qobject_cast<HomeViewTabLabel *>(tab->label());
            if (!label || label->topicId() != topicId)
                tab->setLabel(new HomeViewTabLabel(m_registry, topicId));
        }
        tab->setSelected(p == current);
        HomeController *home = m_home.get();
        if (p > 0)
            tab->setCloseAction([home, p] { home->removeTopicTab(p - 1); });
        else
            tab->setCloseAction(nullptr);
        EventBus *bus = &m_registry.eventBus();
        tab->setTapAction([home, bus, p] {
            if (TabController *tabs = home->tabController())
                tabs->animateTo(p);
            bus->emitNew<NavigatorTabTappedEvent>();
        });
    }
    m_strip->setTabs(m_tabs);
    applyWidths(true);

    m_back->setEnabled(m_home->canTopicGoBack());
    m_forward->setEnabled(m_home->canTopicGoForward());
    m_previous->setEnabled(m_home->canGoToPreviousTab());
    m_next->setEnabled(m_home->canGoToNextTab());

    if (current != m_lastCurrent) {
        m_lastCurrent = current;
        m_strip->scrollToTab(current);
    }
}

void HomeViewTabBar::applyWidths(bool animate)
{
    if (m_tabs.isEmpty())
        return;
    const int current = m_home->currentPosition();
    const double width = tabWidth(m_strip->width(), int(m_tabs.size()) - 1);
    for (int p = 0; p < m_tabs.size(); ++p)
        m_tabs.at(p)->setTargetWidth(p == 0 && current != 0 ? collapsedNavigatorWidth : width, animate);
    m_strip->relayout();
}

HomeViewNavigatorBody::HomeViewNavigatorBody(Registry &registry, std::shared_ptr<HomeController> home, QWidget *parent)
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
