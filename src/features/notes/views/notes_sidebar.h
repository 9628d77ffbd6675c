#pragma once

#include "features/notes/note.h"
#include "features/notes/notes_context.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/async_value_builder.h"

#include <QWidget>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quillion::features {

// Colours of the dark notes panel.
struct NotesPanelColors {
    static QColor text() { return Qt::white; }
    static QColor accent() { return QColor::fromRgba(0xFFD1CBB8); } // dividers and delete icons
};

// One note in the panel: its text (bold, 14, white at 60 %), its date below
// (10, same colour) and a delete button.
class NoteRow : public QWidget {
    Q_OBJECT
public:
    NoteRow(const Note &note, QWidget *parent = nullptr);
    int noteId() const { return m_id; }
    QString text() const;
    QString dateText() const;
    QAbstractButton *deleteButton() const { return m_delete; }

Q_SIGNALS:
    void deleteRequested(int id);

private:
    int m_id;
    QLabel *m_text;
    QLabel *m_date;
    QAbstractButton *m_delete;
};

// The notes of one topic, as stored, with "No notes" when there are none.
class TopicNotesList : public QWidget {
    Q_OBJECT
public:
    TopicNotesList(NotesContext &context, int topicId, QWidget *parent = nullptr);
    int topicId() const { return m_topicId; }
    AsyncValueBuilder<QList<Note>> *builder() const { return m_builder; }
    QList<NoteRow *> rows() const;

private:
    QWidget *buildList(const QList<Note> &notes);

    NotesContext &m_context;
    int m_topicId;
    AsyncValueBuilder<QList<Note>> *m_builder;
};

// The entry field "Write a note" (one to five lines) with its send button.
// Return sends, Shift+Return starts a new line. The typed text stays when the
// topic changes; sending clears it at once, without waiting for the result.
class NotesAddView : public QWidget {
    Q_OBJECT
public:
    NotesAddView(NotesContext &context, int topicId, QWidget *parent = nullptr);

    const NoteAddState &state() const { return m_state; }
    void setTopicId(int topicId) { m_state.topicId = topicId; }
    AppTextField *field() const { return m_field; }
    QAbstractButton *sendButton() const { return m_send; }
    void send();

private:
    NotesContext &m_context;
    NoteAddState m_state;
    AppTextField *m_field;
    QAbstractButton *m_send;
};

// What the notes panel shows under its header: for the topic of the selected
// tab its notes filling the height and the entry field in a flat card; on the
// navigator tab nothing.
class NotesSidebarBody : public QWidget {
    Q_OBJECT
public:
    explicit NotesSidebarBody(NotesContext &context, QWidget *parent = nullptr);

    std::optional<int> topicId() const { return m_topicId; }
    TopicNotesList *notesList() const { return m_list; }
    NotesAddView *addView() const { return m_add; }

private:
    void follow();

    NotesContext &m_context;
    std::shared_ptr<HomeController> m_home;
    std::optional<int> m_topicId;
    QVBoxLayout *m_layout;
    TopicNotesList *m_list = nullptr;
    QWidget *m_addCard = nullptr;
    NotesAddView *m_add = nullptr;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
