#include "features/topic/topic_toolbar_plugins.h"

namespace quillion::features {

void TopicToolbarPlugins::provide(TopicToolbarSlot slot, ItemFactory make)
{
    m_pending.erase(slot);
    m_items[slot] = std::move(make);
}

void TopicToolbarPlugins::markPending(TopicToolbarSlot slot, QString whatWillBeThere)
{
    m_items.erase(slot);
    m_pending[slot] = std::move(whatWillBeThere);
}

TopicToolbarPlugins::ItemFactory TopicToolbarPlugins::item(TopicToolbarSlot slot) const
{
    const auto it = m_items.find(slot);
    return it == m_items.end() ? ItemFactory() : it->second;
}

QString TopicToolbarPlugins::pendingText(TopicToolbarSlot slot) const
{
    const auto it = m_pending.find(slot);
    return it == m_pending.end() ? QString() : it->second;
}

QString TopicToolbarPlugins::slotName(TopicToolbarSlot slot)
{
    switch (slot) {
    case TopicToolbarSlot::bookmark: return QStringLiteral("bookmark");
    case TopicToolbarSlot::translate: return QStringLiteral("translate");
    }
    return QString();
}

QStringList TopicToolbarPlugins::missing() const
{
    QStringList missing;
    for (TopicToolbarSlot slot : allSlots()) {
        if (!m_items.count(slot) && !m_pending.count(slot))
            missing << slotName(slot);
    }
    return missing;
}

} // namespace quillion::features
