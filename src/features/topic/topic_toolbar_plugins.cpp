/*
 * Keeps the toolbar's item factories in a list searched by key, so a key occurs at most once.
 */
#include "features/topic/topic_toolbar_plugins.h"

namespace quillion::features {

void TopicToolbarPlugins::add(QString key, ItemFactory make)
{
    for (Item &item : m_items) {
        if (item.key == key) {
            item.make = std::move(make);
            return;
        }
    }
    m_items << Item{std::move(key), std::move(make)};
}

// An unknown key and one added without a factory both give an empty function: test it before
// calling.
TopicToolbarPlugins::ItemFactory TopicToolbarPlugins::item(const QString &key) const
{
    for (const Item &item : m_items) {
        if (item.key == key)
            return item.make;
    }
    return {};
}

QStringList TopicToolbarPlugins::missing() const
{
    QStringList missing;
    for (const Item &item : m_items) {
        if (!item.make)
            missing << item.key;
    }
    return missing;
}

} // namespace quillion::features
