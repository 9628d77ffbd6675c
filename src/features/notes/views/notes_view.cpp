#include "features/notes/views/notes_view.h"
#include "shared/widgets/glyph_button.h"
#include "features/notes/views/notes_glyphs.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillion::features {

NoteTopicRow::NoteTopicRow(const RawTopic &entry, QWidget *parent) : QWidget(parent), m_topicId(entry.id)
{
    setObjectName(QStringLiteral("noteTopicRow"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 8, 4);
    row->setSpacing(8);
    // A note may hold several lines; the list shows its first one.
    const QString firstLine = entry.text.section(QLatin1Char('\n'), 0, 0);
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("noteTopicTitle"));
    title->setFont(AppTheme::font(TextStyle::bodyLarge));
    title->setTextFormat(Qt::PlainText);
    title->setText(firstLine.isEmpty() && entry.text.contains(QLatin1Char('\n')) ? entry.text.simplified() : firstLine);
    m_fullText = title->text();
    m_title = title;
    title->setToolTip(entry.text);
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    followTextColor(title, &ColorScheme::onSurface);
    row->addWidget(title, 1);
    auto *remove = new GlyphButton(NotesGlyphs::trash, 16, 8, this);
    remove->setObjectName(QStringLiteral("deleteNoteTopic"));
    remove->setToolTip(QCoreApplication::translate("NotesView", "Delete the notes of this topic"));
    remove->setCursor(Qt::PointingHandCursor);
    m_delete = remove;
    connect(remove, &QAbstractButton::clicked, this, [this] { Q_EMIT deleteRequested(m_topicId); });
    row->addWidget(remove);
    setMinimumHeight(48);
}

void NoteTopicRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(m_topicId);
    QWidget::mouseReleaseEvent(event);
}

void NoteTopicRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Long notes end in an ellipsis instead of a cut glyph.
    m_title->setText(m_title->fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(0, m_title->width())));
}

void NoteTopicRow::paintEvent(QPaintEvent *)
{
    if (m_hovered)
        QPainter(this).fillRect(rect(), withOpacity(AppTheme::scheme().onSurface, 0.06));
}

void NoteTopicRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void NoteTopicRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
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

QList<NoteTopicRow *> NotesView::rows() const
{
    return m_builder->content() ? m_builder->content()->findChildren<NoteTopicRow *>() : QList<NoteTopicRow *>();
}

QWidget *NotesView::buildList(const QList<RawTopic> &entries)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("noteTopicsList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    std::weak_ptr<HomeController> home = m_context.homeController();
    NotesController *controller = &m_context.notes().notesController();
    for (const RawTopic &entry : entries) {
        auto *row = new NoteTopicRow(entry, column);
        connect(row, &NoteTopicRow::tapped, this, [home](int id) {
            if (auto h = home.lock())
                h->openNoteTopic(id);
        });
        connect(row, &NoteTopicRow::deleteRequested, this, [controller](int id) {
            runDetached([controller, id] { return controller->deleteNoteByTopic(id); });
        });
        layout->addWidget(row);
    }
    layout->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}

} // namespace quillion::features
