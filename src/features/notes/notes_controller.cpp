/*
 * Runs each change to the notes as a named runAsync task: the task calls the service, awaits it
 * and then emits NotesRefreshEvent, which makes the listening lists load again. The three methods
 * share this shape. An exception thrown before the emit skips the event, so the lists reload only
 * after a change that went through.
 */
#include "features/notes/notes_controller.h"
#include "utils/exception.h"
#include "features/notes/notes_events.h"

#include <QCoreApplication>
#include <QPointer>

namespace quillion::features {

NotesController::NotesController(EventBus &bus, NotesService &service, QObject *parent)
    : QObject(parent), NavigationController(QPointer<EventBus>(&bus)), m_service(service)
{
}

QCoro::Task<void> NotesController::addNote(NoteAddState state)
{
    // The task gets its own copies of the service pointer, the bus pointer and the state, so its
    // body never goes through this.
    NotesService *service = &m_service;
    const QPointer<EventBus> bus(eventBus());
    QCoro::Task<void> task = runAsync(
        [service, bus, state](LoadingProgressState &) -> QCoro::Task<void> {
            // Thrown inside the task, so it takes the same way through runAsync as a failing
            // insert; neither the insert nor the event follows.
            if (state.title.isEmpty())
                throw AppException(QCoreApplication::translate("NotesController", "Note title cannot be empty"));
            QCoro::Task<void> add = service->addNote(state);
            co_await std::move(add);
            // The bus may be destroyed while the insert is awaited. The QPointer is null then, and
            // the note is stored but not announced.
            if (bus)
                bus->emitNew<NotesRefreshEvent>();
        },
        QStringLiteral("addNote"), false);
    co_await std::move(task);
}

QCoro::Task<void> NotesController::deleteNote(int id)
{
    NotesService *service = &m_service;
    const QPointer<EventBus> bus(eventBus());
    QCoro::Task<void> task = runAsync(
        [service, bus, id](LoadingProgressState &) -> QCoro::Task<void> {
            QCoro::Task<void> remove = service->deleteNote(id);
            co_await std::move(remove);
            if (bus)
                bus->emitNew<NotesRefreshEvent>();
        },
        QStringLiteral("deleteNote"), false);
    co_await std::move(task);
}

QCoro::Task<void> NotesController::deleteNoteByTopic(int topicId)
{
    NotesService *service = &m_service;
    const QPointer<EventBus> bus(eventBus());
    QCoro::Task<void> task = runAsync(
        [service, bus, topicId](LoadingProgressState &) -> QCoro::Task<void> {
            // One event covers the whole topic, however many rows were removed.
            QCoro::Task<void> remove = service->deleteNoteByTopic(topicId);
            co_await std::move(remove);
            if (bus)
                bus->emitNew<NotesRefreshEvent>();
        },
        QStringLiteral("deleteNoteByTopic"), false);
    co_await std::move(task);
}

} // namespace quillion::features
