/*
 * Shows the notes of the selected tab's topic and takes new ones. NotesSidebarBody follows the
 * home controller; for a new topic it builds a new TopicNotesList but keeps the NotesAddView it
 * has. The list watches the topic's provider and makes one NoteRow for each note. Sending and
 * deleting run as detached tasks on the notes controller and leave the list alone: it changes when
 * the refresh event makes the provider load again.
 */
#include "features/notes/views/notes_sidebar.h"
#include "shared/widgets/glyph_button.h"
#include "features/notes/views/notes_glyphs.h"
#include "shared/widgets/card_without_elevation.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillion::features {

namespace {
QLabel *panelLabel(const QString &text, int pixelSize, bool bold, double opacity, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // By default QLabel guesses the format, and a note holding HTML tags would be shown formatted
    // instead of as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = AppTheme::font(TextStyle::bodyMedium);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette pal = label->palette();
    // QLabel draws its text with the WindowText role, so setting that one is enough.
    pal.setColor(QPalette::WindowText, withOpacity(NotesPanelColors::text(), opacity));
    label->setPalette(pal);
    return label;
}

// A text centred in the free space, in the panel's text colour.
QWidget *panelMessage(const QString &text)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 32, 16, 32);
    auto *label = panelLabel(text, 16, false, 0.87, box);
    label->setObjectName(QStringLiteral("notesPanelMessage"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(label);
    layout->addStretch(1);
    return box;
}

// Scroll areas paint their viewport with the window colour; the panel's own
// surface must show through.
void makeTransparent(QScrollArea *scroll)
{
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // The second selector matches the widget given to setWidget, which is a child of the viewport.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
}
} // namespace

// The row is a snapshot: it takes over the id and the two texts and does not keep the Note, so a
// changed note needs a new row.
NoteRow::NoteRow(const Note &note, QWidget *parent) : QWidget(parent), m_id(note.id)
{
    setObjectName(QStringLiteral("noteRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_text = panelLabel(note.text, 14, true, 0.6, this);
    m_text->setObjectName(QStringLiteral("noteText"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_date = panelLabel(formatNoteDate(note.created), 10, false, 0.6, this);
    m_date->setObjectName(QStringLiteral("noteDate"));
    column->addWidget(m_text);
    column->addWidget(m_date);
    // The stretch gives the text column all spare width, so long notes wrap there and the button
    // stays at the right edge.
    row->addLayout(column, 1);
    auto *remove = new GlyphButton(NotesGlyphs::trash, 16, 8, this);
    remove->setObjectName(QStringLiteral("deleteNote"));
    remove->setToolTip(QCoreApplication::translate("NotesSidebar", "Delete note"));
    remove->setColor(NotesPanelColors::accent());
    remove->setCursor(Qt::PointingHandCursor);
    m_delete = remove;
    // The row only reports its id; buildList connects the signal to the controller.
    connect(remove, &QAbstractButton::clicked, this, [this] { Q_EMIT deleteRequested(m_id); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
}

QString NoteRow::text() const { return m_text->text(); }
QString NoteRow::dateText() const { return m_date->text(); }

TopicNotesList::TopicNotesList(NotesContext &context, int topicId, QWidget *parent)
    : QWidget(parent), m_context(context), m_topicId(topicId)
{
    setObjectName(QStringLiteral("topicNotes"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_builder = new AsyncValueBuilder<QList<Note>>([this](const QList<Note> &n) { return buildList(n); }, this);
    m_builder->setEmptyListBuilder([] { return panelMessage(QCoreApplication::translate("NotesSidebar", "No notes")); });
    m_builder->setErrorBuilder([](std::exception_ptr, const QString &text) { return panelMessage(text); });
    layout->addWidget(m_builder);
    // Watching starts last, so the empty and error builders are in place whatever the provider
    // delivers first.
    m_builder->watch(context.notes().notesByTopic(topicId));
}

QList<NoteRow *> TopicNotesList::rows() const
{
    // The search covers what the builder shows at the moment, so without content, or with a
    // message in place of the notes, the result is empty.
    return m_builder->content() ? m_builder->content()->findChildren<NoteRow *>() : QList<NoteRow *>();
}

// Builds a complete widget tree from the notes given and returns it without a parent, for the
// builder to take over.
QWidget *TopicNotesList::buildList(const QList<Note> &notes)
{
    auto *scroll = new QScrollArea;
    makeTransparent(scroll);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    NotesController *controller = &m_context.notes().notesController();
    for (const Note &note : notes) {
        auto *row = new NoteRow(note, column);
        // The deletion can outlast the row, which goes when the list is rebuilt, so the task
        // carries just the controller and the id. With this as the context, the connection ends
        // with the list.
        connect(row, &NoteRow::deleteRequested, this, [controller](int id) {
            runDetached([controller, id] { return controller->deleteNote(id); });
        });
        layout->addWidget(row);
    }
    // Takes the leftover height, so a few short notes sit together at the top.
    layout->addStretch(1);
    scroll->setWidget(column);
    // setWidget turns the background on; the panel's surface must show.
    column->setAutoFillBackground(false);
    return scroll;
}

// m_state follows the field: every changed signal copies the text into title, while the topic id
// comes from here and later from setTopicId. Return and the button both end in send(), which reads
// m_state and not the field.
NotesAddView::NotesAddView(NotesContext &context, int topicId, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("notesAddView"));
    m_state.topicId = topicId;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_field = new AppTextField(QCoreApplication::translate("NotesSidebar", "Write a note"), this);
    m_field->setObjectName(QStringLiteral("noteField"));
    m_field->setLines(1, 5);
    m_field->setTextInputAction(AppTextField::InputAction::done);
    row->addWidget(m_field, 1);
    auto *button = new GlyphButton(NotesGlyphs::send, 18, 8, this);
    button->setObjectName(QStringLiteral("sendNote"));
    button->setToolTip(QCoreApplication::translate("NotesSidebar", "Send"));
    AppTheme::follow(button, [button] { button->setColor(AppTheme::scheme().primary); });
    button->setCursor(Qt::PointingHandCursor);
    m_send = button;
    row->addWidget(button, 0, Qt::AlignVCenter);
    connect(m_field, &AppTextField::changed, this, [this](const QString &text) { m_state.title = text; });
    connect(m_field, &AppTextField::submitted, this, [this] { send(); });
    connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });
}

void NotesAddView::send()
{
    NotesController *controller = &m_context.notes().notesController();
    // Copied because the task may still run when the title is cleared below or the topic changes:
    // a note sent on topic 5 still goes to topic 5 after a switch to topic 6.
    const NoteAddState state = m_state;
    runDetached([controller, state] { return controller->addNote(state); });
    m_field->setText(QString());
    // Cleared directly, so the state is empty whether or not setText emits changed.
    m_state.title.clear();
}

NotesSidebarBody::NotesSidebarBody(NotesContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_home(context.homeController())
{
    setObjectName(QStringLiteral("notesSidebarBody"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The selected topic depends on the home state and on the tab position, so all three signals
    // lead to follow(), which ignores those that leave the topic as it was.
    connect(m_home.get(), &HomeController::stateChanged, this, &NotesSidebarBody::follow);
    connect(m_home.get(), &HomeController::currentTabChanged, this, &NotesSidebarBody::follow);
    connect(m_home.get(), &HomeController::tabControllerChanged, this, &NotesSidebarBody::follow);
    // The signals report later changes only; this call picks up the topic selected already.
    follow();
}

void NotesSidebarBody::follow()
{
    const std::optional<int> topic = m_home->state().currentSelectedTopic(m_home->currentPosition());
    // Topic 5 again with its list in place, or no topic again, ends here; a switch from 5 to 6
    // goes on. Without this check each signal would build the list anew.
    if (topic == m_topicId && (m_list || !topic))
        return;
    m_topicId = topic;
    if (!topic) {
        // The navigator tab: nothing under the header. The typed text goes
        // with the field, as the view holding it goes away.
        delete m_list;
        m_list = nullptr;
        delete m_addCard;
        m_addCard = nullptr;
        // The view lies inside the card and was deleted with it. Left set, the pointer would make
        // the next topic call setTopicId on a deleted object.
        m_add = nullptr;
        return;
    }
    auto *list = new TopicNotesList(m_context, *topic, this);
    if (m_list) {
        m_layout->replaceWidget(m_list, list);
        delete m_list;
    } else {
        // Index 0 puts the list above the entry card, and the stretch of 1 gives it the height the
        // card leaves free.
        m_layout->insertWidget(0, list, 1);
    }
    m_list = list;
    if (m_add) {
        // The view is reused, so text begun on topic 5 is stored under topic 6 if it is sent after
        // the switch.
        m_add->setTopicId(*topic);
    } else {
        m_add = new NotesAddView(m_context, *topic);
        auto *padding = new QWidget;
        auto *padLayout = new QVBoxLayout(padding);
        padLayout->setContentsMargins(8, 8, 8, 8);
        padLayout->addWidget(m_add);
        m_addCard = new CardWithoutElevation(padding, this);
        m_addCard->setObjectName(QStringLiteral("notesAddCard"));
        m_layout->addWidget(m_addCard);
    }
}

} // namespace quillion::features
