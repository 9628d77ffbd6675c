#pragma once

#include "features/notes/note.h"
#include "shared/models/topic.h"
#include "shared/services/local_db.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>

namespace quillion::features {

class NotesService {
public:
    virtual ~NotesService() = default;
    // Stores state.title trimmed, stamped with the current time.
    virtual QCoro::Task<void> addNote(NoteAddState state) = 0;
    virtual QCoro::Task<void> deleteNote(int id) = 0;
    virtual QCoro::Task<void> deleteNoteByTopic(int topicId) = 0;
    // Every note of the topic, oldest first, whether or not the topic row exists.
    virtual QCoro::Task<QList<Note>> getNotesByTopic(int topicId) = 0;
    // Distinct (topic id, note text) pairs of existing topics, highest id first.
    virtual QCoro::Task<QList<RawTopic>> getNoteTopics() = 0;
};

class LocalDbNotesServiceImpl : public NotesService {
public:
    using Clock = std::function<QDateTime()>;
    // now: the clock notes are stamped with; the system's when empty.
    explicit LocalDbNotesServiceImpl(LocalDb &db, Clock now = {}) : m_db(db), m_now(std::move(now)) {}

    QCoro::Task<void> addNote(NoteAddState state) override;
    QCoro::Task<void> deleteNote(int id) override;
    QCoro::Task<void> deleteNoteByTopic(int topicId) override;
    QCoro::Task<QList<Note>> getNotesByTopic(int topicId) override;
    QCoro::Task<QList<RawTopic>> getNoteTopics() override;

private:
    LocalDb &m_db;
    Clock m_now;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
