#pragma once

#include "features/notes/note.h"
#include "features/notes/notes_controller.h"
#include "features/notes/notes_service.h"
#include "shared/models/topic.h"
#include "shared/services/local_db.h"
#include "utils/event_bus.h"
#include "utils/provider.h"

#include <memory>

namespace quillion::features {

// The registry entries of notes, kept together so that the application's
// registry only has to hold one of these: notesServiceProvider and
// notesControllerProvider (kept alive), notesByTopicProvider (auto-dispose
// family by topic id) and noteTopicsProvider (auto-dispose). Both lists are
// recomputed on every NotesRefreshEvent.
class NotesProviders {
public:
    using NoteList = AsyncProvider<QList<Note>>;
    using NoteTopics = AsyncProvider<QList<RawTopic>>;

    NotesProviders(LocalDb &db, EventBus &bus);
    ~NotesProviders();

    NotesService &notesService();
    NotesController &notesController();
    std::shared_ptr<NoteList> notesByTopic(int topicId);
    std::shared_ptr<NoteList> peekNotesByTopic(int topicId) const { return m_byTopic.peek(topicId); }
    std::shared_ptr<NoteTopics> noteTopics();

private:
    LocalDb &m_db;
    EventBus &m_bus;
    std::unique_ptr<NotesService> m_service;
    std::unique_ptr<NotesController> m_controller;
    Family<NoteList> m_byTopic;
    std::weak_ptr<NoteTopics> m_topics;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
