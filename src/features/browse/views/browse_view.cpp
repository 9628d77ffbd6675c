/*
 * Paints the topic tree and turns mouse and keyboard input into expanding rows or opening topics.
 * Events reach eventFilter first: keys go on to handleKey, and mouse presses in the leading box go
 * to toggle. Mouse events outside that box pass on to RowGestures, whose signals open the topic
 * through the home controller. Expansion is recorded both in the model and in the tree view, so
 * toggle and the two model connections keep them in step. TreeDelegate reads what it draws from
 * the model's roles, and a timer repaints while something loads.
 */
#include "features/browse/views/browse_view.h"
#include "features/search_list/finding_context.h"
#include "features/home/home_controller.h"
#include "utils/event_bus.h"
#include "features/browse/views/browse_tree_model.h"
#include "features/home/home_controller.h"
#include "features/search_list/views/row_gestures.h"
#include "utils/theme.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace quillion::features {

namespace {

// Draws a three-quarter arc whose angle comes from the clock, so no state is kept between frames
// and it turns just as often as the caller repaints. At 250 ms into a second, start is 90 degrees.
// QPainter counts sixteenths of a degree counterclockwise, so the negative start of -1440 makes it
// turn clockwise.
void drawSpinner(QPainter *p, const QRectF &box, qreal stroke, const QColor &color)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const int start = int((ms % 1000) * 360 / 1000);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p->setPen(pen);
    // The pen is centred on the arc, so half its width is taken off each side to keep the line
    // inside the box.
    const qreal inset = stroke / 2;
    p->drawArc(box.adjusted(inset, inset, -inset, -inset), -start * 16, 270 * 16);
    p->restore();
}

class TreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), BrowseTree::rowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ColorScheme &c = AppTheme::scheme();
        const QRect r = option.rect;
        // Same arithmetic as BrowseTree::leadingRect, which decides where a click toggles. Change
        // both together, or the drawn box and the clickable one drift apart. With a 36 pixel row
        // the 30 pixel box starts 3 pixels down.
        const QRect box(r.left(), r.top() + (r.height() - BrowseTree::leadingBox) / 2, BrowseTree::leadingBox,
                        BrowseTree::leadingBox);
        p->save();
        if (index.data(BrowseTreeModel::PlaceholderRole).toBool()) {
            // A child list on its way.
            drawSpinner(p, QRectF(box.right() + 6, r.center().y() - 10, 20, 20), 2, c.primary);
            p->restore();
            return;
        }
        // The hover tint starts after the leading box, marking the part of the row that opens the
        // topic.
        const QRect content = r.adjusted(BrowseTree::leadingBox, 0, 0, 0);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(content, withOpacity(c.onSurface, 0.06));
        switch (BrowseTreeModel::Leading(index.data(BrowseTreeModel::LeadingRole).toInt())) {
        case BrowseTreeModel::Leading::chevron: {
            p->setFont(AppTheme::iconFont(12, true));
            p->setPen(c.onSurfaceVariant);
            const bool expanded = index.data(BrowseTreeModel::ExpandedRole).toBool();
            p->drawText(box, Qt::AlignCenter, QString(QChar(expanded ? 0xF077 : 0xF078)));
            break;
        }
        case BrowseTreeModel::Leading::spinner:
            drawSpinner(p, QRectF(box.center().x() - 4.5, box.center().y() - 4.5, 10, 10), 1.5, c.primary);
            break;
        case BrowseTreeModel::Leading::none:
            break;
        }
        const QFont font = AppTheme::font(TextStyle::bodyLarge);
        p->setFont(font);
        p->setPen(c.onSurface);
        // In a row 300 wide the content is 270 and the text gets 256. Eliding to that same width
        // keeps the shortened title within its rectangle.
        const QRect textRect = content.adjusted(6, 0, -8, 0);
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
        // Selection is switched off in the view, so this outline is what shows the current row.
        if (option.state & QStyle::State_HasFocus) {
            // The keyboard's place in the tree.
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(c.primary, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(r).adjusted(1, 2, -2, -2), 4, 4);
        }
        p->restore();
    }
};

} // namespace

QRect BrowseTree::leadingRect(const QModelIndex &index) const
{
    // visualRect already includes the indentation, so the box moves right by one step per tree
    // level.
    const QRect r = visualRect(index);
    return {r.left(), r.top() + (r.height() - leadingBox) / 2, leadingBox, leadingBox};
}

BrowseView::BrowseView(FindingContext &registry, QWidget *parent) : QWidget(parent), m_registry(registry)
{
    setObjectName(QStringLiteral("browseView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    m_tree = new BrowseTree;
    m_tree->setObjectName(QStringLiteral("browseTree"));
    // setModel does not take ownership, so the tree is made the model's parent to have it deleted
    // along with the tree.
    m_model = new BrowseTreeModel(registry, m_tree);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(20);
    m_tree->setUniformRowHeights(true);
    // A double tap opens a topic on a new tab, so the view must not expand the row as well.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setItemsExpandable(false); // the chevron alone expands
    m_tree->setFrameShape(QFrame::NoFrame);
    // Rows cannot be selected, but the current index still works, and the keyboard handling
    // depends on it.
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMouseTracking(true);
    m_tree->setAnimated(false);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setItemDelegate(new TreeDelegate(m_tree));
    layout->addWidget(m_tree);

    auto *gestures = new RowGestures(m_tree);
    // Spinner rows return an invalid variant for this role, so the handlers below do nothing on
    // them.
    auto topicAt = [](const QModelIndex &index) { return index.data(BrowseTreeModel::TopicIdRole); };
    connect(gestures, &RowGestures::tapped, this, [this, topicAt](const QModelIndex &index) {
        if (const QVariant id = topicAt(index); id.isValid())
            m_registry.homeController()->openTopic(id.toInt());
    });
    auto onNewTab = [this, topicAt](const QModelIndex &index) {
        if (const QVariant id = topicAt(index); id.isValid())
            m_registry.homeController()->openTopicOnNewTab(id.toInt());
    };
    connect(gestures, &RowGestures::doubleTapped, this, onNewTab);
    connect(gestures, &RowGestures::longPressed, this, onNewTab);
    // Installed after the gestures, so it sees presses first: the chevron box toggles.
    m_tree->viewport()->installEventFilter(this);
    // Key and focus events arrive at the tree itself and mouse events at its viewport, hence a
    // filter on each.
    m_tree->installEventFilter(this);
    m_tree->setAccessibleName(QCoreApplication::translate("BrowseView", "Topics"));

    // The model has already cleared its flag and dropped the rows by now; the view's own expansion
    // is what remains to be undone.
    connect(m_model, &BrowseTreeModel::collapseRequested, m_tree, [this](const QModelIndex &index) {
        m_tree->collapse(index);
    });
    // Child rows are removed and inserted again when a list arrives in place of the spinner.
    // Expanding the parent again keeps the view open wherever the model says expanded; on a row
    // that is already open it has no effect.
    connect(m_model, &QAbstractItemModel::rowsInserted, m_tree, [this](const QModelIndex &parent) {
        if (parent.isValid() && parent.data(BrowseTreeModel::ExpandedRole).toBool())
            m_tree->expand(parent);
    });

    // Spinners turn while anything is loading.
    m_spin = new QTimer(this);
    // 40 ms makes 25 frames a second, each turning the spinner by about 14 degrees.
    m_spin->setInterval(40);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // The timer keeps running, but without this check the tree would be repainted 25 times a
        // second even when idle.
        if (m_model->anyLoading())
            m_tree->viewport()->update();
    });
    m_spin->start();
}

void BrowseView::toggle(const QModelIndex &index)
{
    if (BrowseTreeModel::Leading(index.data(BrowseTreeModel::LeadingRole).toInt()) != BrowseTreeModel::Leading::chevron)
        return;
    // Read before setExpanded changes it. The model goes first so that the child rows or the
    // spinner row exist when the view expands.
    const bool expand = !index.data(BrowseTreeModel::ExpandedRole).toBool();
    m_model->setExpanded(index, expand);
    if (expand)
        m_tree->expand(index);
    else
        m_tree->collapse(index);
}

// Returning true consumes the key, so the tree view does not act on it too. Keys without a case
// here, such as Up and Down, return false and keep the view's own behaviour, as does any key when
// there is no current topic row.
bool BrowseView::handleKey(QKeyEvent *event)
{
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid() || current.data(BrowseTreeModel::PlaceholderRole).toBool())
        return false;
    const bool hasChevron = BrowseTreeModel::Leading(current.data(BrowseTreeModel::LeadingRole).toInt())
                            == BrowseTreeModel::Leading::chevron;
    const bool expanded = current.data(BrowseTreeModel::ExpandedRole).toBool();
    switch (event->key()) {
    // On a topic without children nothing moves, yet the key still counts as handled.
    case Qt::Key_Right:
        // Closed: open it; open: into its first child.
        if (hasChevron && !expanded)
            toggle(current);
        else if (expanded && m_model->rowCount(current) > 0)
            m_tree->setCurrentIndex(m_model->index(0, 0, current));
        return true;
    // On a closed top-level topic there is no parent to go to, and the key is consumed without
    // effect.
    case Qt::Key_Left:
        // Open: close it; otherwise up to the parent.
        if (expanded)
            toggle(current);
        else if (current.parent().isValid())
            m_tree->setCurrentIndex(current.parent());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const QVariant id = current.data(BrowseTreeModel::TopicIdRole); id.isValid()) {
            if (event->modifiers() & Qt::ControlModifier)
                m_registry.homeController()->openTopicOnNewTab(id.toInt());
            else
                m_registry.homeController()->openTopic(id.toInt());
        }
        return true;
    default:
        return false;
    }
}

bool BrowseView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    // Without a current row the arrow keys would have no starting point, so first focus picks the
    // top one. The event is not consumed, and the tree still handles its focus.
    if (watched == m_tree && event->type() == QEvent::FocusIn && !m_tree->currentIndex().isValid()
        && m_model->rowCount() > 0)
        m_tree->setCurrentIndex(m_model->index(0, 0));
    if (watched != m_tree->viewport())
        return false;
    // Release and double click are caught along with the press. Otherwise the gestures would see
    // part of a click on the chevron, or take two quick clicks there for a double tap and open a
    // tab.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
        || event->type() == QEvent::MouseButtonDblClick) {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint pos = e->position().toPoint();
        const QModelIndex index = m_tree->indexAt(pos);
        if (index.isValid() && !index.data(BrowseTreeModel::PlaceholderRole).toBool()
            && m_tree->leadingRect(index).contains(pos)) {
            // Just the left press toggles; the other buttons and event types in the box are
            // swallowed without effect.
            if (event->type() == QEvent::MouseButtonPress && e->button() == Qt::LeftButton)
                toggle(index);
            return true; // the box is no tap on the title
        }
    }
    return false;
}

} // namespace quillion::features
