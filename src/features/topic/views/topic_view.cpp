#include "features/topic/views/topic_view.h"
#include "features/home/focus_regions.h"
#include "features/home/home_plugins.h"
#include "features/reference/views/reference_view.h"
#include "features/topic/topic_context.h"
#include "features/topic/topic_service.h"
#include "utils/event_bus.h"
#include "features/home/home_controller.h"
#include "features/html_widget/desktop_html_widget_controller.h"
#include "features/html_widget/views/find_bar.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/html_widget/views/html_widget_view.h"
#include "features/html_widget/views/selection_menu.h"
#include "features/topic/topic_controller.h"
#include "features/topic/topic_providers.h"
#include "features/topic/views/topic_toolbar.h"
#include "features/search_list/search_list_provider.h"
#include "shared/widgets/app_loading_indicator.h"
#include "utils/exception.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QCoro/QCoroSignal>
#include <QApplication>
#include <QLabel>
#include <QShortcut>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
struct MarkEntry {
    const char *label;
    AnnotationType type;
};
const MarkEntry kMarkEntries[] = {
    {"Highlight", AnnotationType::highlight}, {"Bold", AnnotationType::bold},
    {"Italic", AnnotationType::italic},       {"Underline", AnnotationType::underline},
    {"Strike-through", AnnotationType::strikeThrough},
};
}

TopicPageView::TopicPageView(TopicContext &registry, std::shared_ptr<TopicController> controller, const Topic &topic,
                             QWidget *parent)
    : QWidget(parent), m_registry(registry), m_controller(std::move(controller))
{
    setObjectName(QStringLiteral("topicPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const std::weak_ptr<TopicController> weak = m_controller;
    auto htmlController = registry.topicReading().desktopHtmlWidgetController(topic.id);
    m_html = new HtmlWidgetView(registry, htmlController, pageHtml(topic),
                                [weak](std::shared_ptr<HtmlWidgetController> created) {
                                    if (auto c = weak.lock())
                                        c->onHtmlWidgetControllerCreated(std::move(created));
                                },
                                this);
    layout->addWidget(m_html);
    m_title = topic.title;
    m_body = topic.body;
    DesktopHtmlWidgetView *view = m_html->desktopView();
    setFocusProxy(view);
    view->setLinkTargets(ReferenceView::linkTargets(registry, this));
    // Room for the toolbar above the title; it scrolls away with the text.
    view->setTopInset(TopicToolbar::toolbarHeight);
    followSearch(view);

    std::weak_ptr<HomeController> home = registry.homeController();
    HtmlWidgetView *html = m_html;
    view->setMenuExtender([weak, home, view, html](QList<SelectionMenuEntry> &entries) {
        auto controller = weak.lock();
        if (!controller)
            return;
        const TopicState &state = controller->state();
        if (state.textSelection) {
            const QString text = *state.textSelection;
            entries << SelectionMenuEntry{QCoreApplication::translate("TopicView", "Look up "), text, [home, text] {
                                              if (auto h = home.lock())
                                                  h->search(text);
                                          }};
        }
        // Marks go into the stored English text: not from a translation.
        if (view->textCursor().hasSelection() && !html->showsTranslation()) {
            for (const MarkEntry &mark : kMarkEntries) {
                const AnnotationType type = mark.type;
                entries << SelectionMenuEntry{QString::fromLatin1(mark.label), QString(), [weak, type] {
                                                  if (auto c = weak.lock())
                                                      runDetached(c->annotateSelection(type));
                                              }};
            }
        }
        if (state.annotations) {
            for (const Annotation &annotation : *state.annotations) {
                // Which mark it removes: a short excerpt, the whole passage as tooltip.
                entries << SelectionMenuEntry{QCoreApplication::translate("TopicView", "Remove "), annotationTypeLabel(annotation.type),
                                              [weak, annotation] {
                                                  if (auto c = weak.lock())
                                                      runDetached(c->removeAnnotation(annotation));
                                              },
                                              true, QStringLiteral("\u2014 ") + menuExcerpt(annotation.text),
                                              annotation.text.simplified()};
            }
        }
    });

    // The find bar is made when first wanted (its style sheet is parsed per
    // bar); the keys that reach it are here from the start.
    const auto pageKey = [this](const QKeySequence &keys, void (FindBar::*action)()) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action] { (findBar()->*action)(); });
        return shortcut;
    };
    pageKey(QKeySequence(Qt::Key_F3), &FindBar::findNext);
    pageKey(QKeySequence(Qt::ShiftModifier | Qt::Key_F3), &FindBar::findPrevious);
    // Escape belongs to the page only while the bar is open.
    m_escape = pageKey(QKeySequence(Qt::Key_Escape), &FindBar::close);
    m_escape->setEnabled(false);

    m_toolbar = new TopicToolbar(registry, m_controller, this);
    m_toolbar->raise();
    // Tab reaches the page's tools before its text and links (they sit above it).
    m_toolbar->setProperty(focusRegionProperty, int(pageToolbarRegion));
    m_html->setProperty(focusRegionProperty, int(pageTextRegion));
    connect(m_toolbar, &TopicToolbar::sizeChanged, this, &TopicPageView::placeToolbar);
    placeToolbar();
}

namespace {
// The query a search has run: the results shown are for it. None before any
// search and once the field is cleared; while a newer query waits for its
// turn, the one before still stands.
std::optional<std::optional<QString>> ranQuery(const SearchListState &state)
{
    if (state.isInitial())
        return std::optional<QString>();
    if (state.isSearched() || state.isError())
        return state.query();
    return std::nullopt;
}
} // namespace

void TopicPageView::followSearch(DesktopHtmlWidgetView *view)
{
    // The page marks the term of the search that ran, whichever destination
    // the side menu shows: switching destinations leaves the page as it is.
    SearchListControllerProvider *search = &m_registry.searchController();
    const auto update = [view, search] {
        if (const auto &controller = search->controller()) {
            if (const auto query = ranQuery(controller->state()))
                view->setHighlightQuery(*query);
        }
    };
    const auto watch = [this, search, update] {
        disconnect(m_searchConnection);
        if (const auto &controller = search->controller())
            m_searchConnection = connect(controller.get(), &SearchListController::stateChanged, this, update);
    };
    connect(search, &SearchListControllerProvider::changed, this, [watch, update] {
        watch();
        update();
    });
    watch();
    update();
    // Opened while the results of a search are shown: from one of them.
    const std::shared_ptr<HomeController> home = m_registry.homeController();
    view->setRevealFirstHit(home && home->searchShown() && view->highlightQuery().has_value());
}

TopicPageView *TopicPageView::current()
{
    QList<QWidget *> windows;
    if (QWidget *active = QApplication::activeWindow())
        windows << active;
    windows << QApplication::topLevelWidgets();
    for (QWidget *window : std::as_const(windows)) {
        for (TopicPageView *page : window->findChildren<TopicPageView *>()) {
            if (page->isVisible())
                return page;
        }
    }
    return nullptr;
}

QString TopicPageView::pageHtml(const Topic &topic)
{
    // Sized once: appended piece by piece, a long body's copy would carry
    // half as much again in spare room.
    const QString opening = QStringLiteral("<h2 id=\"topic-name\">") + topic.title.toHtmlEscaped() + QStringLiteral("</h2>");
    QString html;
    html.reserve(opening.size() + topic.body.size());
    html.append(opening).append(topic.body);
    return html;
}

void TopicPageView::setTopic(const Topic &topic)
{
    if (topic.title == m_title && topic.body == m_body)
        return;
    m_title = topic.title;
    m_body = topic.body;
    m_html->setHtml(pageHtml(topic));
}

DesktopHtmlWidgetView *TopicPageView::htmlView() const { return m_html->desktopView(); }

FindBar *TopicPageView::findBar()
{
    if (!m_findBar) {
        DesktopHtmlWidgetView *view = htmlView();
        m_findBar = new FindBar(view, this);
        layout()->addWidget(m_findBar);
        connect(view, &DesktopHtmlWidgetView::rendered, m_findBar, &FindBar::refresh);
        connect(m_findBar, &FindBar::visibilityChanged, m_escape, &QShortcut::setEnabled);
    }
    return m_findBar;
}

void TopicPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeToolbar();
}

void TopicPageView::placeToolbar()
{
    m_toolbar->adjustSize();
    m_toolbar->move(width() - toolbarRight - m_toolbar->width(), toolbarTop);
}

TopicView::TopicView(TopicContext &registry, int topicId, QWidget *parent)
    : QWidget(parent), m_registry(registry), m_topicId(topicId),
      m_controller(registry.topicReading().topicController(topicId))
{
    setObjectName(QStringLiteral("topicView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_controller.get(), &TopicController::stateChanged, this, &TopicView::sync);
    sync();
}

TopicView::~TopicView() = default;

int TopicView::readingPlace() const
{
    if (m_pendingPlace)
        return *m_pendingPlace;
    const TopicPageView *p = page();
    return p ? p->htmlView()->verticalScrollBar()->value() : 0;
}

void TopicView::setReadingPlace(int place)
{
    m_pendingPlace = std::max(0, place);
    applyPlace();
}

void TopicView::applyPlace()
{
    TopicPageView *p = page();
    if (!m_pendingPlace || !p)
        return;
    QScrollBar *bar = p->htmlView()->verticalScrollBar();
    // Until the body is laid out far enough, the place stays pending.
    if (bar->maximum() < *m_pendingPlace && p->htmlView()->document()->isEmpty())
        return;
    const int target = *m_pendingPlace;
    if (bar->maximum() >= target)
        m_pendingPlace.reset();
    // A page still being laid out is not parked at its current end: the
    // view would take that for the reader's place when the whole page comes.
    else if (p->htmlView()->isRendering())
        return;
    bar->setValue(target);
}

TopicPageView *TopicView::page() const { return qobject_cast<TopicPageView *>(m_content); }

void TopicView::sync()
{
    const AsyncValue<Topic> &topic = m_controller->state().topic;
    const int shown = int(topic.state());
    if (shown == m_shownState) {
        if (auto *p = page())
            p->setTopic(topic.value());
        return;
    }
    m_shownState = shown;
    QWidget *next = nullptr;
    if (topic.isLoading()) {
        next = new AppLoadingIndicator(this);
    } else if (topic.hasError()) {
        auto *label = new QLabel(QCoreApplication::translate("TopicView", "No data found"), this);
        label->setObjectName(QStringLiteral("noDataFound"));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(AppTheme::font(TextStyle::bodyLarge));
        next = label;
    } else {
        auto *page = new TopicPageView(m_registry, m_controller, topic.value(), this);
        QScrollBar *bar = page->htmlView()->verticalScrollBar();
        connect(page->htmlView(), &DesktopHtmlWidgetView::rendered, this, &TopicView::applyPlace);
        // Queued: the view puts its own scroll back right after it sets new
        // content; the place is applied after that.
        connect(bar, &QScrollBar::rangeChanged, this, &TopicView::applyPlace, Qt::QueuedConnection);
        next = page;
    }
    // The keyboard stays with the page when it replaces the spinner.
    const bool hadFocus = m_content && m_content->hasFocus();
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = next;
    layout()->addWidget(next);
    setFocusProxy(next);
    if (hadFocus)
        next->setFocus(Qt::OtherFocusReason);
}

namespace {
// The title as the shared controller has it: a tab's label and its page read
// the topic once, and a reload of the controller renames the tab.
QCoro::Task<QString> topicTitle(std::weak_ptr<TopicController> weak)
{
    std::shared_ptr<OneShotCompletion> loaded;
    if (const auto controller = weak.lock())
        loaded = controller->firstLoad();
    if (loaded) {
        QCoro::Task<bool> waiting = loaded->wait();
        co_await std::move(waiting);
    }
    const auto controller = weak.lock();
    if (!controller)
        throw AppException(QCoreApplication::translate("TopicView", "Selected topic not found"));
    const AsyncValue<Topic> &topic = controller->state().topic;
    if (topic.hasError())
        std::rethrow_exception(topic.error());
    co_return topic.hasData() ? topic.value().title : QString();
}
}

void registerTopic(TopicContext &context, HomePlugins &plugins)
{
    TopicContext *c = &context;
    plugins.provideTopicPage([c](int topicId) -> QWidget * { return new TopicView(*c, topicId); });
    plugins.provideTopicCheck([c](int topicId) { return c->topicService().isTopic(topicId); });
    plugins.provideTopicTitle([c](int topicId) {
        std::shared_ptr<TopicController> controller = c->topicReading().topicController(topicId);
        const std::weak_ptr<TopicController> weak = controller;
        auto *title = new AsyncProvider<QString>(QStringLiteral("topicTitleProvider"),
                                                 [weak] { return topicTitle(weak); });
        // The label keeps the controller as a page does, and lets go of it
        // with the label, not a turn later with the provider.
        auto provider = std::shared_ptr<AsyncProvider<QString>>(title, [controller](AsyncProvider<QString> *p) mutable {
            controller.reset();
            p->deleteLater();
        });
        QObject::connect(controller.get(), &TopicController::stateChanged, title, [title, weak] {
            const auto watched = weak.lock();
            if (!watched)
                return;
            // A new selection or marks leave the title alone; a reload keeps
            // the old title until it ends.
            const AsyncValue<Topic> &topic = watched->state().topic;
            if (topic.isLoading())
                return;
            const AsyncValue<QString> &shown = title->value();
            const bool same = topic.hasData() ? shown.hasData() && shown.value() == topic.value().title
                                              : int(topic.state()) == int(shown.state());
            if (!same)
                title->refresh();
        });
        return provider;
    });
}

} // namespace quillion::features
