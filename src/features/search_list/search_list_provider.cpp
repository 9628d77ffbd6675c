/*
 * Builds a controller through the factory at construction and again on each UpdateEvent; changed()
 * follows the swap, so listeners already read the new controller.
 */
#include "features/search_list/search_list_provider.h"
#include "shared/models/content_events.h"

namespace quillion::features {

SearchListControllerProvider::SearchListControllerProvider(QString name, EventBus &bus, Factory factory)
    : m_name(std::move(name)), m_factory(std::move(factory)), m_controller(m_factory())
{
    m_subscription = bus.onAll([this](const Event &) { refresh(); }, eventTypes<UpdateEvent>());
}

void SearchListControllerProvider::refresh()
{
    m_controller = m_factory();
    Q_EMIT changed();
}

} // namespace quillion::features
