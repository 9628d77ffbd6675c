/*
 * Lists the bookmarked topics and opens them by gesture. The controller's state goes to the
 * builder at construction and after each stateChanged; the builder calls buildList to turn a list
 * of bookmarks into a new list widget. Each row carries its topic's id, which the gesture handlers
 * read back to tell the home controller what to open. The row delegate does the drawing.
 */
#include "features/bookmarks/views/bookmarks_view.h"
#include "features/search_list/views/row_gestures.h"
#include "utils/theme.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
// Shared by all rows; the uniform item sizes set in buildList depend on it.
constexpr int kRowHeight = 48;
// Holds the topic's id, not the bookmark row's, since opening needs the topic.
constexpr int kDataIdRole = Qt::UserRole + 1;

// Title on one line; a thin divider under every row but the last.
class BookmarkRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // As wide as the list shows, so long titles end in an ellipsis in sight.
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // Without a view to ask, the width falls back to the option's rectangle.
        return {view ? view->viewport()->width() : option.rect.width(), kRowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme &c = AppTheme::scheme();
        const QRect r = option.rect;
        // The painter is shared between rows, so the font and pen set here are undone by the
        // restore at the end.
        p->save();
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, withOpacity(c.onSurface, 0.06));
        const QFont font = AppTheme::font(TextStyle::bodyLarge);
        p->setFont(font);
        p->setPen(c.onSurface);
        // A row 300 wide leaves 268 for the title; a longer one is cut to that width with an
        // ellipsis.
        const QRect textRect = r.adjusted(16, 0, -16, 0);
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                  textRect.width()));
        // Of three rows, 0 and 1 get a divider and 2 does not. The bottom pixel line still belongs
        // to the row, so the divider adds no height.
        if (index.row() < index.model()->rowCount() - 1)
            p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c.outlineVariant);
        p->restore();
    }
};
} // namespace

BookmarksView::BookmarksView(BookmarksContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_controller(context.bookmarks().bookmarksController())
{
    setObjectName(QStringLiteral("bookmarksView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_export = new ExportButton(context.localDb(), context.eventBus(), this);
    layout->addLayout(m_export->inActionRow());

    m_builder = new AsyncValueBuilder<QList<Bookmark>>([this](const QList<Bookmark> &b) { return buildList(b); }, this);
    m_builder->setEmptyStateTitle(QCoreApplication::translate("BookmarksView", "No bookmarks"));
    layout->addWidget(m_builder, 1);

    // Run once by hand as well, because the shared controller may have finished loading before
    // this view connected.
    const auto sync = [this] { m_builder->setValue(m_controller->state()); };
    connect(m_controller.get(), &BookmarksController::stateChanged, this, sync);
    sync();
}

// The cast gives null when the builder shows something other than a list.
QListWidget *BookmarksView::list() const { return qobject_cast<QListWidget *>(m_builder->content()); }

// Makes a complete new list each time, so nothing in an old list has to be matched with the new
// bookmarks.
QWidget *BookmarksView::buildList(const QList<Bookmark> &bookmarks)
{
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("bookmarksList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setItemDelegate(new BookmarkRowDelegate(list));
    // Every row has the delegate's height: the view never measures them all.
    list->setUniformItemSizes(true);
    // Lays the rows out again when the list changes width, so that they take up the new viewport
    // width.
    list->setResizeMode(QListView::Adjust);
    list->viewport()->setCursor(Qt::PointingHandCursor);
    for (const Bookmark &b : bookmarks) {
        // Giving the list as parent appends the item and hands its ownership to the list.
        auto *item = new QListWidgetItem(b.title, list);
        item->setData(kDataIdRole, b.dataId);
        item->setToolTip(b.title);
    }
    auto *gestures = new RowGestures(list);
    // Held weakly, so an open list does not keep the home controller alive; once that is gone,
    // gestures do nothing.
    std::weak_ptr<HomeController> home = m_context.homeController();
    connect(gestures, &RowGestures::tapped, list, [home](const QModelIndex &index) {
        if (auto h = home.lock())
            h->openTopic(index.data(kDataIdRole).toInt());
    });
    const auto onNewTab = [home](const QModelIndex &index) {
        if (auto h = home.lock())
            h->openTopicOnNewTab(index.data(kDataIdRole).toInt());
    };
    connect(gestures, &RowGestures::doubleTapped, list, onNewTab);
    connect(gestures, &RowGestures::longPressed, list, onNewTab);
    return list;
}

} // namespace quillion::features
