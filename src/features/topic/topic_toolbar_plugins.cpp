#include "features/topic/topic_toolbar_plugins.h"

namespace quillion::features {

void TopicToolbarPlugins::provide(TopicToolbarSlot slot, ItemFactory make) { m_slots.provide(slot, std::move(make)); }

void TopicToolbarPlugins::markPending(TopicToolbarSlot slot, QString whatWillBeThere)
{
    m_slots.markPending(slot, std::move(whatWillBeThere));
}

TopicToolbarPlugins::ItemFactory TopicToolbarPlugins::item(TopicToolbarSlot slot) const { return m_slots.value(slot); }

QString TopicToolbarPlugins::pendingText(TopicToolbarSlot slot) const { return m_slots.pendingText(slot); }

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
        if (!m_slots.isFilled(slot))
            missing << slotName(slot);
    }
    return missing;
}

} // namespace quillion::features
