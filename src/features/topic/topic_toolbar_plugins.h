#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace quillion::features {

// What features plug into the topic page's toolbar: items placed between the
// print and notes items, in the order they were added. The toolbar knows
// only this class.
class TopicToolbarPlugins {
public:
    // Makes the item for a topic, parented to the toolbar.
    using ItemFactory = std::function<QWidget *(int topicId, QWidget *toolbar)>;
    struct Item {
        QString key; // also the item's object name
        ItemFactory make;
    };

    // Adds an item after those added before; one with a key already added
    // replaces it in place.
    void add(QString key, ItemFactory make);
    const QList<Item> &items() const { return m_items; }
    ItemFactory item(const QString &key) const;

    // Items added without a factory.
    QStringList missing() const;

private:
    QList<Item> m_items;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
