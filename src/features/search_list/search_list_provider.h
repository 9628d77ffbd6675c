#pragma once

#include "features/search_list/search_list_controller.h"
#include "utils/event_bus.h"

#include <QObject>
#include <functional>
#include <memory>

namespace quillion::features {

// Keeps one list controller for the whole run and replaces it with a fresh one
// whenever content is updated. Views hold the provider and re-read controller()
// on changed().
class SearchListControllerProvider : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::shared_ptr<SearchListController>()>;

    SearchListControllerProvider(QString name, EventBus &bus, Factory factory);

    const QString &name() const { return m_name; }
    const std::shared_ptr<SearchListController> &controller() const { return m_controller; }
    void refresh();

Q_SIGNALS:
    void changed();

private:
    QString m_name;
    Factory m_factory;
    std::shared_ptr<SearchListController> m_controller;
    EventSubscription m_subscription;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
