/*
 * Creates the service, the controller and the list providers of notes on demand and ties the lists
 * to the event bus. The controller and the lists share one service. A change travels from the
 * controller over the bus to the lists, which then query the service again.
 */
#include "features/notes/notes_providers.h"
#include "features/notes/notes_events.h"

namespace quillion::features {

NotesProviders::NotesProviders(LocalDb &db, EventBus &bus)
    : m_db(db), m_bus(bus), m_byTopic([this](int id) {
          NotesService *service = &notesService();
          auto list = makeQObjectShared<NoteList>(QStringLiteral("notesByTopicProvider"),
                                                  [service, id] { return service->getNotesByTopic(id); });
          list->listenAndRefresh(m_bus, eventTypes<NotesRefreshEvent>());
          return list;
      })
{
}

NotesProviders::~NotesProviders() = default;

NotesService &NotesProviders::notesService()
{
    // Created once and never replaced, so the raw pointers captured by the fetch lambdas stay
    // valid as long as this object lives.
    if (!m_service)
        m_service = std::make_unique<LocalDbNotesServiceImpl>(m_db);
    return *m_service;
}

NotesController &NotesProviders::notesController()
{
    // m_controller is declared after m_service, so it is destroyed before the service it refers
    // to.
    if (!m_controller)
        m_controller = std::make_unique<NotesController>(m_bus, notesService());
    return *m_controller;
}

std::shared_ptr<NotesProviders::NoteList> NotesProviders::notesByTopic(int topicId) { return m_byTopic.watch(topicId); }

std::shared_ptr<NotesProviders::NoteTopics> NotesProviders::noteTopics()
{
    // Only a weak pointer is kept: callers share one provider while somebody holds it, and the
    // first call after the last holder let go builds a new one.
    if (auto live = m_topics.lock())
        return live;
    NotesService *service = &notesService();
    auto created = makeQObjectShared<NoteTopics>(QStringLiteral("noteTopicsProvider"),
                                                 [service] { return service->getNoteTopics(); });
    created->listenAndRefresh(m_bus, eventTypes<NotesRefreshEvent>());
    m_topics = created;
    return created;
}

} // namespace quillion::features
