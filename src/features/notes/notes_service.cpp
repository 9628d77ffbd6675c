/*
 * Keeps notes in the xenon_note table through LocalDb, with the values bound to placeholders. A
 * note refers to its topic by data_id. The reading methods await the rows and convert them one by
 * one, and the controller and providers decide when each method is called.
 */
#include "features/notes/notes_service.h"

namespace quillion::features {

QCoro::Task<void> LocalDbNotesServiceImpl::addNote(NoteAddState state)
{
    QVariantList args;
    // The order must match the column list below: text, date, data_id. The date goes in as
    // milliseconds, which Note::fromJson expects. m_now is tested first because calling an empty
    // std::function throws.
    args << state.title.trimmed() << (m_now ? m_now() : QDateTime::currentDateTime()).toMSecsSinceEpoch() << state.topicId;
    QCoro::Task<DbRows> task =
        m_db.rawQuery(QStringLiteral("INSERT INTO xenon_note (text, date, data_id) VALUES (?, ?, ?)"), args);
    co_await std::move(task);
}

QCoro::Task<void> LocalDbNotesServiceImpl::deleteNote(int id)
{
    QVariantList args;
    args << id;
    QCoro::Task<int> task = m_db.remove(LocalDbTableNames::note, QStringLiteral("id = ?"), args);
    co_await std::move(task);
}

QCoro::Task<void> LocalDbNotesServiceImpl::deleteNoteByTopic(int topicId)
{
    QVariantList args;
    args << topicId;
    QCoro::Task<int> task = m_db.remove(LocalDbTableNames::note, QStringLiteral("data_id = ?"), args);
    co_await std::move(task);
}

QCoro::Task<QList<Note>> LocalDbNotesServiceImpl::getNotesByTopic(int topicId)
{
    QVariantList args;
    args << topicId;
    QCoro::Task<DbRows> task = m_db.getRows(LocalDbTableNames::note, QStringLiteral("data_id = ?"), args);
    const DbRows rows = co_await std::move(task);
    QList<Note> notes;
    notes.reserve(rows.size());
    // A row without a usable id, text or date makes fromJson throw, which fails the whole load
    // instead of leaving out that note.
    for (const DbRow &row : rows)
        notes.append(Note::fromJson(row));
    co_return notes;
}

// DISTINCT applies to the pair: a topic 7 with the notes "a", "a" and "b" gives two entries, (7,
// "a") and (7, "b"). The aliases name the keys that RawTopic::fromJson receives.
QCoro::Task<QList<RawTopic>> LocalDbNotesServiceImpl::getNoteTopics()
{
    // Inner join: notes of a topic an update removed stay stored but unlisted.
    QCoro::Task<DbRows> task = m_db.rawQuery(QStringLiteral(
        "SELECT DISTINCT xenon_note.data_id AS id, xenon_note.text AS text "
        "FROM xenon_note INNER JOIN xenon_data ON xenon_note.data_id = xenon_data.id ORDER BY id DESC"));
    const DbRows rows = co_await std::move(task);
    QList<RawTopic> topics;
    topics.reserve(rows.size());
    for (const DbRow &row : rows)
        topics.append(RawTopic::fromJson(row));
    co_return topics;
}

} // namespace quillion::features
