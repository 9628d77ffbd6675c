#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

#include "utils/plugin_slots.h"

class QWidget;

namespace quillion::features {

// The topic toolbar's slots that other features fill.
enum class TopicToolbarSlot {
    bookmark,  // the bookmark toggle of the topic
    translate, // the translations menu
};

// What features plug into the topic page's toolbar. Every slot must be
// filled, with an item or explicitly as pending.
class TopicToolbarPlugins {
public:
    // Makes the slot's item for a topic, parented to the toolbar.
    using ItemFactory = std::function<QWidget *(int topicId, QWidget *toolbar)>;

    void provide(TopicToolbarSlot slot, ItemFactory make);
    void markPending(TopicToolbarSlot slot, QString whatWillBeThere);

    ItemFactory item(TopicToolbarSlot slot) const;
    bool isPending(TopicToolbarSlot slot) const { return m_slots.isPending(slot); }
    QString pendingText(TopicToolbarSlot slot) const;

    static QList<TopicToolbarSlot> allSlots() { return {TopicToolbarSlot::bookmark, TopicToolbarSlot::translate}; }
    static QString slotName(TopicToolbarSlot slot);
    QStringList missing() const;

private:
    PluginSlots<TopicToolbarSlot, ItemFactory> m_slots;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
