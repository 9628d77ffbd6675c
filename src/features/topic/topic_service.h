#pragma once

#include "shared/models/topic.h"
#include "shared/models/reference.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>

namespace quillion::shared {
class LocalDb;
}
namespace quillion { using namespace shared; }

namespace quillion::features {

// Topic id of the pathways node, whose children are a fixed list.
inline constexpr int kPathwaysTopicId = 6309;
const QList<Topic> &pathwayTopics();

// Whoever shows topics in tabs; told when a topic has gone from the database.
class TopicTabRemover {
public:
    virtual ~TopicTabRemover() = default;
    virtual void removeTopicTabById(int id) = 0;
};

class TopicService {
public:
    virtual ~TopicService() = default;
    virtual QCoro::Task<Topic> byId(int id) = 0;
    virtual QCoro::Task<QList<Topic>> byParent(int parentId) = 0;
    virtual QCoro::Task<bool> haveChildren(int parentId) = 0;
    virtual QCoro::Task<bool> isTopic(int id) = 0;
    virtual QCoro::Task<Reference> referenceById(int id) = 0;
    virtual QCoro::Task<Topic> updateTopicContent(int id, QString body) = 0;
};

class LocalDbTopicServiceImpl : public TopicService {
public:
    // tabRemover answers the home controller alive at the time, if any.
    LocalDbTopicServiceImpl(LocalDb &db, std::function<TopicTabRemover *()> tabRemover);

    QCoro::Task<Topic> byId(int id) override;
    QCoro::Task<QList<Topic>> byParent(int parentId) override;
    QCoro::Task<bool> haveChildren(int parentId) override;
    QCoro::Task<bool> isTopic(int id) override;
    QCoro::Task<Reference> referenceById(int id) override;
    QCoro::Task<Topic> updateTopicContent(int id, QString body) override;

private:
    LocalDb &m_db;
    std::function<TopicTabRemover *()> m_tabRemover;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
