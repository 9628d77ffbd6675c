/*
 * Shows the topics of a search or of the index under a search field and opens the ones picked by
 * tap or key. Input goes to the current SearchListController, whose stateChanged signal leads to
 * render(). That picks the message, spinner or results page and rebuilds the model's rows when the
 * topics or the picked letter changed. Taps and keys read a row's kind and id back through the
 * model's roles and call the HomeController. bind() takes over a new controller whenever the
 * provider reports one. The constructor builds the widgets before it binds, because binding
 * renders at once.
 */
#include "features/search_list/views/search_list.h"
#include "features/search_list/finding_context.h"
#include "features/home/home_controller.h"
#include "utils/event_bus.h"
#include "features/home/home_controller.h"
#include "features/search_list/search_list_controller.h"
#include "features/search_list/search_list_provider.h"
#include "features/search_list/views/row_gestures.h"
#include "shared/widgets/app_loading_indicator.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/card_without_elevation.h"
#include "utils/theme.h"
#include "features/home/home_events.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillion::features {

namespace {

constexpr int kTopicRowHeight = 40;
constexpr int kHeaderRowHeight = 44;

// Paints rows by kind. It keeps no state of its own: text, kind and opened mark are read from the
// model on each call, so a dataChanged signal is enough to refresh a row.
class ResultDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto kind = SearchResultsModel::Kind(index.data(SearchResultsModel::KindRole).toInt());
        return {option.rect.width(), kind == SearchResultsModel::Kind::header ? kHeaderRowHeight : kTopicRowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme &c = AppTheme::scheme();
        const auto kind = SearchResultsModel::Kind(index.data(SearchResultsModel::KindRole).toInt());
        const QRect r = option.rect;
        p->save();
        const bool opened = index.data(SearchResultsModel::OpenedRole).toBool();
        // The opened mark wins over the hover tint, so a topic that is open looks the same under
        // the mouse. Headers get no tint because a tap on them does nothing.
        if (opened)
            p->fillRect(r, c.secondaryContainer);
        else if (kind != SearchResultsModel::Kind::header && (option.state & QStyle::State_MouseOver))
            p->fillRect(r, withOpacity(c.onSurface, 0.06));
        QFont font = AppTheme::font(kind == SearchResultsModel::Kind::header ? TextStyle::titleMedium : TextStyle::bodyLarge);
        // Headers and "See more" rows are bold. This has to happen before the text is measured
        // below, since bold glyphs are wider and the elided text would otherwise overrun.
        if (kind != SearchResultsModel::Kind::topic)
            font.setBold(true);
        p->setFont(font);
        p->setPen(opened ? c.onSecondaryContainer : c.onSurface);
        // 16 pixels stay free on both sides, so a row 300 wide elides its text at 268.
        const QRect textRect = r.adjusted(16, 0, -16, 0);
        const QString text = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                           textRect.width());
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
        if (option.state & QStyle::State_HasFocus) {
            // The keyboard's place in the list.
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(c.primary, 2));
            p->setBrush(Qt::NoBrush);
            // The 2 pixel pen is centred on the outline, so the inset of 2 leaves the ring wholly
            // inside the row and a neighbour's repaint does not cut it.
            p->drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 4, 4);
        }
        p->restore();
    }
};

} // namespace

// A full reset, since the number and kinds of rows can all change. It invalidates persistent
// indexes, so the rows RowGestures remembers for a press or a waiting tap no longer point anywhere
// and cannot land on a different topic.
void SearchResultsModel::setRows(QList<Row> rows, bool highlightOpened)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_highlight = highlightOpened;
    endResetModel();
}

void SearchResultsModel::refreshOpened()
{
    // With no rows the last index would be row -1, which is invalid, so nothing is emitted.
    // Otherwise the whole range is reported, because the model does not know which topics changed.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {OpenedRole});
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.text;
    case KindRole: return int(row.kind);
    case TopicIdRole: return row.topicId;
    case GroupRole: return row.group;
    // Computed on each read and not stored in the row, which is why refreshOpened() can work
    // without new rows. The test for m_isOpened comes before the call because an empty
    // std::function throws.
    case OpenedRole: return row.kind == Kind::topic && m_highlight && m_isOpened && m_isOpened(row.topicId);
    default: return {};
    }
}

// For display alone: "#" becomes "[0-9]" and other letters pass unchanged. Groups are looked up by
// the raw letter, so never compare this result with a group's letter.
QString SearchList::displayLetter(const QString &letter)
{
    return letter == QLatin1String("#") ? QStringLiteral("[0-9]") : letter;
}

SearchList::SearchList(FindingContext &registry, SearchListControllerProvider &provider, FieldWrapper wrapField, QWidget *parent)
    : QWidget(parent), m_registry(registry), m_provider(provider), m_home(registry.homeController())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader(std::move(wrapField)));
    m_stack = new QStackedWidget;
    m_message = new QLabel;
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(AppTheme::font(TextStyle::bodyLarge));
    AppTheme::follow(m_message, [message = m_message] {
        message->setStyleSheet(
            QStringLiteral("color: %1; padding: 16px;").arg(cssColor(AppTheme::scheme().onSurfaceVariant)));
    });
    m_stack->addWidget(m_message);
    m_spinner = new AppLoadingIndicator;
    m_stack->addWidget(m_spinner);
    m_stack->addWidget(buildResultsPage());
    layout->addWidget(m_stack, 1);
    connectInput(registry.eventBus());
    bind();
}

// Pinned header: the field and, while searching, a thin progress bar.
QWidget *SearchList::buildHeader(const FieldWrapper &wrapField)
{
    auto *header = new QWidget;
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(8, 8, 8, 0);
    headerLayout->setSpacing(6);
    m_field = new AppTextField(tr("Search"));
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setClearOption(true);
    m_field->setTextInputAction(AppTextField::InputAction::search);
    // An empty wrapper puts the field straight into the header. A wrapper gets the field and
    // returns the widget that takes its place in the layout.
    headerLayout->addWidget(wrapField ? wrapField(m_field) : m_field);
    m_progress = new QProgressBar;
    // A range of 0 to 0 makes Qt show a busy bar with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    AppTheme::follow(m_progress, [progress = m_progress] {
        const ColorScheme &c = AppTheme::scheme();
        progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                               "QProgressBar::chunk { background: %2; }")
                                    .arg(cssColor(c.surfaceVariant), cssColor(c.primary)));
    });
    // The bar sits in a slot of fixed height, so the results below do not jump by 3 pixels
    // whenever a search starts or ends.
    auto *progressSlot = new QWidget;
    progressSlot->setFixedHeight(3);
    auto *slotLayout = new QVBoxLayout(progressSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(m_progress);
    headerLayout->addWidget(progressSlot);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("resultCount"));
    m_count->setFont(AppTheme::font(TextStyle::labelMedium));
    AppTheme::follow(m_count, [count = m_count] {
        count->setStyleSheet(
            QStringLiteral("color: %1; padding: 0 8px 4px 8px;").arg(cssColor(AppTheme::scheme().onSurfaceVariant)));
    });
    m_count->hide();
    headerLayout->addWidget(m_count);
    // Key presses arrive at the inner line edit and not at AppTextField, so the filter goes there.
    // eventFilter() compares against this same object.
    m_field->lineEdit()->installEventFilter(this);
    return new CardWithoutElevation(header);
}

// The result rows with the letter bar beside them.
QWidget *SearchList::buildResultsPage()
{
    m_resultsPage = new QWidget;
    auto *resultsLayout = new QHBoxLayout(m_resultsPage);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->setSpacing(0);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("searchResults"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Headers are 44 pixels high and other rows 40, so the view may not assume one size for all
    // rows.
    m_list->setUniformItemSizes(false);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setItemDelegate(new ResultDelegate(m_list));
    m_list->setAccessibleName(QCoreApplication::translate("SearchList", "Results"));
    m_list->installEventFilter(this);
    m_model = new SearchResultsModel(m_list);
    // The model holds the home controller weakly and does not prolong its life. Once the
    // controller is gone, no topic counts as opened.
    m_model->setOpenedTest([home = std::weak_ptr<HomeController>(m_home)](int id) {
        const auto h = home.lock();
        return h && h->state().topicOpened(id);
    });
    m_list->setModel(m_model);
    resultsLayout->addWidget(m_list, 1);
    m_letterBar = new QWidget;
    m_letterBar->setObjectName(QStringLiteral("letterBar"));
    m_letterBar->setFixedWidth(52);
    auto *barLayout = new QVBoxLayout(m_letterBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    resultsLayout->addWidget(m_letterBar);

    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(500);
    m_scroll->setEasingCurve(QEasingCurve::InOutCubic);
    // The animation drives the scroll bar through this connection alone; scrollToTop() sets the
    // start and end values for each run.
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_list->verticalScrollBar()->setValue(v.toInt()); });
    m_gestures = new RowGestures(m_list);
    connect(m_gestures, &RowGestures::tapped, this, &SearchList::onTapped);
    connect(m_gestures, &RowGestures::doubleTapped, this, &SearchList::onOpenOnNewTab);
    connect(m_gestures, &RowGestures::longPressed, this, &SearchList::onOpenOnNewTab);
    return m_resultsPage;
}

// Typing, clearing, the home screen's tabs and the side menu's taps.
void SearchList::connectInput(EventBus &bus)
{
    // These handlers read m_controller when they run, so they follow a controller swapped in by
    // bind() and need no reconnecting.
    connect(m_field, &AppTextField::changed, this, [this](const QString &text) {
        if (m_controller)
            m_controller->queryChanged(text);
    });
    connect(m_field, &AppTextField::cleared, this, [this] {
        if (m_controller)
            m_controller->clear();
    });
    // A change of open topics alters no rows, so refreshing the marks is enough and the scroll
    // position stays as it is.
    connect(m_home.get(), &HomeController::stateChanged, this, [this] { m_model->refreshOpened(); });
    connect(&m_provider, &SearchListControllerProvider::changed, this, &SearchList::bind);

    // Leaving through the side menu, or tapping the destination again, shows
    // the overview again once the current frame is drawn.
    QPointer<SearchList> self(this);
    m_railTaps = bus.on<NavigationRailTappedEvent>([self](const NavigationRailTappedEvent &) {
        if (!self)
            return;
        // The controller is looked up when the timer fires, not when the event arrives, because
        // bind() may have replaced it in between. With the widget as context, the timer's call is
        // dropped if the widget is destroyed first.
        QTimer::singleShot(0, self, [self] {
            if (self && self->m_controller)
                self->m_controller->selectGroupForViewAll(std::nullopt);
        });
    });
}

SearchList::~SearchList()
{
    // Gone with its destination: the letter selection does not outlive it.
    if (m_controller)
        m_controller->selectGroupForViewAll(std::nullopt);
}

// Runs once from the constructor and again on each provider change. The provider must have a
// controller by then, because render() uses it without a null check.
void SearchList::bind()
{
    // The old controller may live on elsewhere through its shared pointer, so its signal has to be
    // cut or it would keep triggering render().
    if (m_stateConnection)
        disconnect(m_stateConnection);
    m_controller = m_provider.controller();
    // Forgets the last state, so the next searched state fills the rows even if it equals what the
    // former controller showed.
    m_rendered.reset();
    m_stateConnection = connect(m_controller.get(), &SearchListController::stateChanged, this, &SearchList::render);
    render();
}

void SearchList::render()
{
    const SearchListState state = m_controller->state();
    // Taken before m_rendered is overwritten. The comparisons below need the state of the last
    // pass to tell new topics from a mere change of letter.
    const std::optional<SearchListState> previous = m_rendered;
    m_rendered = state;
    m_progress->setVisible(state.isSearching());

    switch (state.kind()) {
    case SearchListState::Kind::initial:
        m_message->setText(QCoreApplication::translate("SearchList", "Search something"));
        m_stack->setCurrentWidget(m_message);
        break;
    case SearchListState::Kind::searching:
        m_stack->setCurrentWidget(m_spinner);
        break;
    case SearchListState::Kind::error:
        m_message->setText(state.exception()->message());
        m_stack->setCurrentWidget(m_message);
        break;
    case SearchListState::Kind::searched:
        // A finished search without topics shows a message, not an empty list. shown() reports
        // this case as empty.
        if (state.topics().isEmpty()) {
            m_message->setText(QCoreApplication::translate("SearchList", "No results found"));
            m_stack->setCurrentWidget(m_message);
        } else {
            m_stack->setCurrentWidget(m_resultsPage);
        }
        break;
    }

    // Rows are rebuilt when the last pass was not a searched state, or when the topics or the
    // picked letter differ. Other state changes leave the model alone, which keeps the current row
    // and any waiting tap valid.
    if (state.isSearched() && !(previous && previous->isSearched() && previous->topics() == state.topics()
                                && previous->selectedForViewAll() == state.selectedForViewAll())) {
        QList<SearchResultsModel::Row> rows;
        const auto &groups = state.topics();
        const auto &selected = state.selectedForViewAll();
        auto topicRow = [](const RawTopic &t, int group) {
            SearchResultsModel::Row row;
            row.kind = SearchResultsModel::Kind::topic;
            row.text = t.title;
            row.topicId = t.id;
            row.group = group;
            return row;
        };
        // One letter is listed in full when it was picked, or when it is the only one there is. An
        // index with just 13 topics under one letter thus shows all 13, without a header or "See
        // more".
        m_fullGroupMode = m_controller->groupedView() && (selected || groups.size() == 1);
        if (!m_controller->groupedView()) {
            // A plain search lists the best matches first, then everything. With 2 best matches
            // among 5 topics that makes 9 rows: header, 2 topics, header, 5 topics. Without best
            // matches both headers are left out.
            const QList<RawTopic> best = bestMatches(state.query().value_or(QString()), groups);
            if (!best.isEmpty()) {
                SearchResultsModel::Row header;
                header.kind = SearchResultsModel::Kind::header;
                header.text = QCoreApplication::translate("SearchList", "Best matches");
                rows << header;
                // Group -1 says that the row stands for no position in the list of groups.
                for (const RawTopic &t : best)
                    rows << topicRow(t, -1);
                header.text = QCoreApplication::translate("SearchList", "All results");
                rows << header;
            }
            for (int g = 0; g < groups.size(); ++g)
                for (const RawTopic &t : groups[g].topics)
                    rows << topicRow(t, g);
        } else if (m_fullGroupMode) {
            const int g = selected ? int(groups.indexOf(*selected)) : 0;
            const auto &group = selected ? *selected : groups.first();
            for (const RawTopic &t : group.topics)
                rows << topicRow(t, g);
        } else {
            // The overview cuts each letter to its first 10 topics. A letter with 13 gives a
            // header, 10 topics and "See more", 12 rows in all; one with exactly 10 gives 11 rows
            // and no "See more".
            for (int g = 0; g < groups.size(); ++g) {
                SearchResultsModel::Row header;
                header.kind = SearchResultsModel::Kind::header;
                header.text = displayLetter(groups[g].letter);
                header.group = g;
                rows << header;
                for (const RawTopic &t : groups[g].topics.mid(0, 10))
                    rows << topicRow(t, g);
                if (groups[g].topics.size() > 10) {
                    SearchResultsModel::Row more;
                    more.kind = SearchResultsModel::Kind::seeMore;
                    more.text = QCoreApplication::translate("SearchList", "See more");
                    // The position of the group, which onTapped() uses to find the letter to open.
                    more.group = g;
                    rows << more;
                }
            }
        }
        // Rows of a full letter have no double tap, so a tap needs no waiting.
        m_gestures->setDoubleTapEnabled(!m_fullGroupMode);
        // Read before setRows(), because the model reset can move the scroll bar.
        const int scrollBefore = m_list->verticalScrollBar()->value();
        // The opened marks are switched off while a single letter is listed in full.
        m_model->setRows(rows, !m_fullGroupMode);
        if (!(previous && previous->isSearched() && previous->topics() == state.topics()))
            m_list->scrollToTop(); // a new result set starts at the top
        else
            m_list->verticalScrollBar()->setValue(scrollBefore);
    }
    // Counts the topics in the groups, not the rows, so headers and the extra rows under "Best
    // matches" do not add to the number.
    qsizetype total = 0;
    for (const auto &g : state.topics())
        total += g.topics.size();
    m_count->setVisible(!m_controller->groupedView() && state.isSearched() && total > 0);
    m_count->setText(total == 1 ? QCoreApplication::translate("SearchList", "1 topic")
                                : QCoreApplication::translate("SearchList", "%1 topics").arg(total));
    renderLetterBar(state);
    syncField(state);
    // Has to come last: it searches the rows set above and compares the query with the field's
    // text, which syncField() may just have changed.
    openFirstWhenReady();
}

void SearchList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opening the destination puts the cursor in its field.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        // Focus is set from the event loop, after the show has been handled. The widget may be
        // hidden again by then, hence the check.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                m_field->editor()->setFocus(Qt::OtherFocusReason);
        });
    }
}

void SearchList::moveIntoResults()
{
    if (m_stack->currentWidget() != m_resultsPage || m_model->rowCount() == 0)
        return;
    int row = 0;
    // Skips leading headers, which cannot be opened. In a search with best matches row 0 is a
    // header, so row 1 becomes current.
    while (row < m_model->rowCount()
           && SearchResultsModel::Kind(m_model->index(row).data(SearchResultsModel::KindRole).toInt())
                  == SearchResultsModel::Kind::header)
        ++row;
    if (row >= m_model->rowCount())
        return;
    m_list->setFocus(Qt::TabFocusReason);
    m_list->setCurrentIndex(m_model->index(row));
    m_list->scrollTo(m_model->index(row));
}

// Handles key presses of the field and of the list, so the keyboard can move between them.
// Returning true consumes the key; what is not handled goes on to the base class and then to the
// widget itself.
bool SearchList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_field->lineEdit() && key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
        moveIntoResults();
        return true;
    }
    // Enter records a wish and tries at once. If the results are not there yet, the wish stays and
    // render() tries again on later states. A blank field records nothing and leaves the key to
    // the line edit.
    if (watched == m_field->lineEdit() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && !m_field->text().trimmed().isEmpty()) {
        m_openFirstWanted = bool(key->modifiers() & Qt::ControlModifier);
        openFirstWhenReady();
        return true;
    }
    if (watched == m_field->lineEdit() && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        // Drops a waiting Enter, so results that arrive after the user has left the field do not
        // open a topic.
        m_openFirstWanted.reset();
        m_home->focusPage();
        return true;
    }
    if (watched == m_list) {
        const QModelIndex current = m_list->currentIndex();
        // The keyboard takes the same paths as the mouse: Enter acts as a tap, and Ctrl+Enter as a
        // double tap or long press. The key is consumed even on a header, where neither does
        // anything.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            if (key->modifiers() & Qt::ControlModifier)
                onOpenOnNewTab(current);
            else
                onTapped(current);
            return true;
        }
        if (key->key() == Qt::Key_Up && key->modifiers() == Qt::NoModifier) {
            // Above the first result lies the field.
            int row = current.isValid() ? current.row() - 1 : -1;
            // Looks for a row above that is not a header. From row 1 with a header at row 0 the
            // search ends at -1 and focus returns to the field; otherwise the list moves the
            // cursor itself.
            while (row >= 0
                   && SearchResultsModel::Kind(m_model->index(row).data(SearchResultsModel::KindRole).toInt())
                          == SearchResultsModel::Kind::header)
                --row;
            if (row < 0) {
                m_field->editor()->setFocus(Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Called after Enter and at the end of each render(), and returns with the wish kept until the
// state fits. If Enter is pressed on "rust" while the state still holds "ru", nothing opens until
// a finished state for "rust" arrives.
void SearchList::openFirstWhenReady()
{
    if (!m_openFirstWanted || !m_controller)
        return;
    const SearchListState &state = m_controller->state();
    // The field's own query, not an earlier one the debounce has not replaced yet.
    if (state.query().value_or(QString()).trimmed() != m_field->text().trimmed())
        return;
    if (state.isSearching())
        return;
    // The wish is cleared before anything opens, so a render() set off by opening the topic cannot
    // open it twice. It is also used up when the search failed, so a later search does not open a
    // topic by surprise.
    const bool onNewTab = *std::exchange(m_openFirstWanted, std::nullopt);
    if (!state.isSearched())
        return;
    // The first topic row counts, past any header. With best matches that is the best one.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        if (SearchResultsModel::Kind(index.data(SearchResultsModel::KindRole).toInt()) != SearchResultsModel::Kind::topic)
            continue;
        const int topicId = index.data(SearchResultsModel::TopicIdRole).toInt();
        if (onNewTab)
            m_home->openTopicOnNewTab(topicId);
        else
            m_home->openTopic(topicId);
        m_home->focusPage();
        return;
    }
}

// The bar appears once a letter has been picked. An index with a single letter that was not picked
// is listed in full without it.
void SearchList::renderLetterBar(const SearchListState &state)
{
    const bool show = m_controller->groupedView() && state.isSearched() && state.selectedForViewAll().has_value();
    m_letterBar->setVisible(show);
    if (!show)
        return;
    QStringList letters;
    for (const auto &g : state.topics())
        letters << g.letter;
    // Unchanged letters keep their buttons. This matters when a click on one of them leads back
    // here: rebuilding would delete the button while its signal is still being delivered.
    if (letters == m_letterBarLetters)
        return;
    m_letterBarLetters = letters;
    auto *layout = static_cast<QVBoxLayout *>(m_letterBar->layout());
    // takeAt() hands over the layout item but does not delete its widget, so both have to be
    // deleted here.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto addButton = [&](const QString &label, const QString &letter) {
        auto *button = new QPushButton(label, m_letterBar);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // The ignored height, a minimum of 0 and equal stretch let the buttons share the bar's
        // height evenly and shrink below their usual size when there are many letters.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        button->setMinimumHeight(0);
        QFont font = AppTheme::font(TextStyle::bodyMedium);
        // This button reads "[0-9]", which is longer than a single letter, and the bar is 52
        // pixels wide.
        if (letter == QLatin1String("#"))
            font.setPixelSize(12);
        button->setFont(font);
        AppTheme::follow(button, [button] {
            const ColorScheme &c = AppTheme::scheme();
            button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }"
                                                 "QPushButton:hover { background: %2; }")
                                      .arg(cssColor(c.primary), cssColor(withOpacity(c.primary, 0.08))));
        });
        // The button keeps the letter, not the group, and finds the group in the state at the time
        // of the click. Buttons can outlast a result set with the same letters, so a stored group
        // could be stale.
        connect(button, &QPushButton::clicked, this, [this, letter] {
            if (!m_controller || !m_controller->state().isSearched())
                return;
            if (letter.isEmpty()) {
                m_controller->selectGroupForViewAll(std::nullopt);
                return;
            }
            for (const auto &g : m_controller->state().topics())
                if (g.letter == letter)
                    m_controller->selectGroupForViewAll(g);
        });
        layout->addWidget(button, 1);
    };
    addButton(QCoreApplication::translate("SearchList", "All"), QString());
    for (const QString &letter : letters)
        addButton(displayLetter(letter), letter);
}

void SearchList::syncField(const SearchListState &state)
{
    if (!state.isSearching() && !state.isSearched())
        return;
    const QString query = state.query().value_or(QString());
    // Compared without outer spaces, so a space just typed after "linear" is not removed when the
    // state holds "linear".
    if (m_field->text().trimmed() != query.trimmed())
        m_field->setText(query);
}

// Taps on topics open them, and "See more" switches to the full letter. An invalid index has no
// data, so its kind reads as 0, which is the header kind, and nothing happens.
void SearchList::onTapped(const QModelIndex &index)
{
    const auto kind = SearchResultsModel::Kind(index.data(SearchResultsModel::KindRole).toInt());
    if (kind == SearchResultsModel::Kind::topic) {
        m_registry.homeController()->openTopic(index.data(SearchResultsModel::TopicIdRole).toInt());
    } else if (kind == SearchResultsModel::Kind::seeMore && m_controller && m_controller->state().isSearched()) {
        const int g = index.data(SearchResultsModel::GroupRole).toInt();
        const auto &groups = m_controller->state().topics();
        // The row's group is a position in the topics it was built from, so it is checked against
        // the current list before use.
        if (g >= 0 && g < groups.size()) {
            const int from = m_list->verticalScrollBar()->value();
            m_controller->selectGroupForViewAll(groups[g]);
            // Puts back the offset from before the switch, so that the animation visibly runs from
            // where the user was up to the top. The scroll bar clamps the value if the new list is
            // shorter.
            m_list->verticalScrollBar()->setValue(from);
            scrollToTop();
        }
    }
}

void SearchList::onOpenOnNewTab(const QModelIndex &index)
{
    // The full list of a letter offers only the single tap.
    if (m_fullGroupMode)
        return;
    if (SearchResultsModel::Kind(index.data(SearchResultsModel::KindRole).toInt()) == SearchResultsModel::Kind::topic)
        m_registry.homeController()->openTopicOnNewTab(index.data(SearchResultsModel::TopicIdRole).toInt());
}

void SearchList::scrollToTop()
{
    // A run still under way is stopped first, so the new one starts at the present offset and
    // plays its full length.
    m_scroll->stop();
    m_scroll->setStartValue(m_list->verticalScrollBar()->value());
    m_scroll->setEndValue(0);
    m_scroll->start();
}

bool SearchList::isScrollingToTop() const { return m_scroll->state() == QAbstractAnimation::Running; }

// Derived from the page on display. The message page serves three cases, so there the controller's
// state decides between error, initial and empty.
SearchList::Shown SearchList::shown() const
{
    if (m_stack->currentWidget() == m_spinner)
        return Shown::searching;
    if (m_stack->currentWidget() == m_resultsPage)
        return Shown::results;
    const SearchListState &s = m_controller->state();
    if (s.isError())
        return Shown::error;
    return s.isInitial() ? Shown::initial : Shown::empty;
}

QString SearchList::messageText() const { return m_message->text(); }

// Buttons stay in the bar while it is hidden, so this returns the labels last built, even when the
// bar is not visible.
QStringList SearchList::letterBarLabels() const
{
    QStringList labels;
    for (auto *b : m_letterBar->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        labels << b->text();
    return labels;
}

// Expects the label as displayed: "[0-9]" for the group "#". An unknown label does nothing.
void SearchList::tapLetter(const QString &label)
{
    for (auto *b : m_letterBar->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->text() == label)
            b->click();
}

} // namespace quillion::features
