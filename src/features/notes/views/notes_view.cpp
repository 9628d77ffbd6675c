/*
 * Lists the noted topics by their note text, opens a topic on a click and deletes its notes
 * through the button on the row. The view watches the note topics provider, and buildList turns a
 * loaded value into a list view with a model and a delegate. The delegate paints the rows and
 * turns mouse releases into signals, which the view passes to the home or notes controller. The
 * delete button is no widget: deleteRect places it for painting, clicks and the tooltip alike, so
 * the three agree.
 */
#include "features/notes/views/notes_view.h"
#include "features/notes/views/notes_glyphs.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
constexpr int kGlyphSize = 16;
constexpr int kButtonPadding = 8;
} // namespace

QVariant NoteTopicsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const RawTopic &entry = m_entries.at(index.row());
    // The display text is the one-line form and the tooltip the full note; topicIdRole carries the
    // id that editorEvent reads back.
    switch (role) {
    case Qt::DisplayRole: return NoteTopicDelegate::rowText(entry);
    case Qt::ToolTipRole: return entry.title;
    case topicIdRole: return entry.id;
    default: return {};
    }
}

QString NoteTopicDelegate::rowText(const RawTopic &entry)
{
    // A note may hold several lines; the list shows its first one.
    const QString firstLine = entry.title.section(QLatin1Char('\n'), 0, 0);
    // "a", newline, "b" shows "a". If the first line is empty, as in newline, "b c", the whole
    // text is joined into one line, "b c", so that the row is not blank.
    return firstLine.isEmpty() && entry.title.contains(QLatin1Char('\n')) ? entry.title.simplified() : firstLine;
}

QRect NoteTopicDelegate::deleteRect(const QRect &rowRect)
{
    // 16 + 2 * 8 makes a square of 32 pixels.
    const int side = kGlyphSize + 2 * kButtonPadding;
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. In a row from 0 to 299
    // the button starts at 299 - 8 - 32 + 1 = 260 and ends at 291, which leaves 8 pixels free.
    return {rowRect.right() - 8 - side + 1, rowRect.center().y() - side / 2, side, side};
}

QSize NoteTopicDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // As wide as the list shows, so the delete button stays in sight.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The viewport's width leaves out a visible scroll bar; with the view's own width the button
    // could end up under it.
    return {view ? view->viewport()->width() : option.rect.width(), rowHeight};
}

void NoteTopicDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ColorScheme &c = AppTheme::scheme();
    const QRect r = option.rect;
    // The view paints its rows with the same painter, so the font, pen and brush set here must be
    // undone by the restore at the end.
    p->save();
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (hovered)
        p->fillRect(r, withOpacity(c.onSurface, 0.06));
    const QRect button = deleteRect(r);
    const QFont font = AppTheme::font(TextStyle::bodyLarge);
    p->setFont(font);
    p->setPen(c.onSurface);
    // The text starts 16 pixels in and stops 8 before the button: in a row 300 wide that is 260 -
    // 8 - 16 = 236 pixels. The max keeps the width from going negative in a very narrow row.
    const QRect textRect(r.left() + 16, r.top(), std::max(0, button.left() - 8 - (r.left() + 16)), r.height());
    // Long notes end in an ellipsis instead of a cut glyph.
    p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width()));
    // The delete button, drawn as the glyph buttons elsewhere are.
    p->setRenderHint(QPainter::Antialiasing);
    // The style option only tells that the mouse is over the row, so the cursor is looked up to
    // see whether it is over the button.
    const QPoint cursor = option.widget ? option.widget->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    if (hovered && button.contains(cursor)) {
        p->setPen(Qt::NoPen);
        p->setBrush(withOpacity(c.onSurface, 0.08));
        p->drawEllipse(button);
    }
    p->setFont(AppTheme::iconFont(kGlyphSize, true));
    p->setPen(c.onSurfaceVariant);
    const char32_t glyph = NotesGlyphs::trash;
    p->drawText(button, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
    p->restore();
}

// The view offers mouse events to the delegate here even with its edit triggers off, so rows can
// react without ever opening an editor.
bool NoteTopicDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    // The type check above makes this cast valid.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
        return false;
    const int topicId = index.data(NoteTopicsModel::topicIdRole).toInt();
    // The button lies within the row, so it is tested first; a click either deletes or opens,
    // never both.
    if (deleteRect(option.rect).contains(mouse->position().toPoint()))
        Q_EMIT deleteRequested(topicId);
    else
        Q_EMIT tapped(topicId);
    return true;
}

bool NoteTopicDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // Elsewhere on the row the base class shows the model's tooltip, the full note.
    if (event->type() == QEvent::ToolTip && deleteRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QCoreApplication::translate("NotesView", "Delete the notes of this topic"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

NotesView::NotesView(NotesContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("notesView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_export = new ExportButton(context.localDb(), context.eventBus(), this);
    layout->addLayout(m_export->inActionRow());

    m_builder = new AsyncValueBuilder<QList<RawTopic>>([this](const QList<RawTopic> &e) { return buildList(e); }, this);
    m_builder->setEmptyStateTitle(QCoreApplication::translate("NotesView", "No notes currently saved"));
    layout->addWidget(m_builder, 1);
    m_builder->watch(context.notes().noteTopics());
}

// Null unless the builder's content is the view made by buildList; model() relies on this.
QListView *NotesView::list() const { return qobject_cast<QListView *>(m_builder->content()); }

const NoteTopicsModel *NotesView::model() const
{
    return list() ? qobject_cast<const NoteTopicsModel *>(list()->model()) : nullptr;
}

QWidget *NotesView::buildList(const QList<RawTopic> &entries)
{
    auto *list = new QListView;
    list->setObjectName(QStringLiteral("noteTopicsList"));
    // Without a frame the viewport starts at the view's own origin. paint() counts on that when it
    // maps the cursor through the view but compares it with a rectangle in viewport coordinates.
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the delegate's height: the view never measures them all.
    list->setUniformItemSizes(true);
    // Lays the rows out again on a resize, since their width comes from the viewport.
    list->setResizeMode(QListView::Adjust);
    list->viewport()->setCursor(Qt::PointingHandCursor);
    // The model and the delegate are children of the list and go with it, because setModel and
    // setItemDelegate take no ownership.
    list->setModel(new NoteTopicsModel(entries, list));
    auto *delegate = new NoteTopicDelegate(list);
    list->setItemDelegate(delegate);
    // Held weakly, so the connection does not keep the home controller alive; a click after it has
    // gone does nothing.
    std::weak_ptr<HomeController> home = m_context.homeController();
    NotesController *controller = &m_context.notes().notesController();
    connect(delegate, &NoteTopicDelegate::tapped, this, [home](int id) {
        if (auto h = home.lock())
            h->openNoteTopic(id);
    });
    // The id is the topic's, not a note's: if a topic has two rows here, the button on either
    // removes the notes of both.
    connect(delegate, &NoteTopicDelegate::deleteRequested, this, [controller](int id) {
        runDetached([controller, id] { return controller->deleteNoteByTopic(id); });
    });
    return list;
}

} // namespace quillion::features
