#pragma once

#include "features/notes/note.h"
#include "features/notes/notes_service.h"
#include "utils/event_bus.h"
#include "utils/navigation.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace quillion::features {

// Writes and deletes notes through runAsync, without a loading overlay; each
// change is announced with NotesRefreshEvent. There are no success messages.
class NotesController : public QObject, public NavigationController {
    Q_OBJECT
public:
    NotesController(EventBus &bus, NotesService &service, QObject *parent = nullptr);

    // A zero-length title fails with "Note title cannot be empty"; blanks pass.
    QCoro::Task<void> addNote(NoteAddState state);
    QCoro::Task<void> deleteNote(int id);
    QCoro::Task<void> deleteNoteByTopic(int topicId);

protected:
    QString controllerName() const override { return QStringLiteral("NotesController"); }

private:
    NotesService &m_service;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
