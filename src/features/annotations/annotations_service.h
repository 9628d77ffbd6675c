#pragma once

#include "features/annotations/annotation.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace quillion::shared {
class LocalDb;
}
namespace quillion { using namespace shared; }

namespace quillion::features {

class AnnotationsService {
public:
    virtual ~AnnotationsService() = default;
    // Every annotation of the topic, in the order the database returns them.
    virtual QCoro::Task<QList<Annotation>> getAnnotationsByData(int dataId) = 0;
    // Stores a new annotation (its id left out) and answers the new row id.
    virtual QCoro::Task<int> addAnnotation(Annotation annotation) = 0;
    virtual QCoro::Task<void> deleteAnnotation(Annotation annotation) = 0;
    // The row and the topic body showing (or no longer showing) its mark are
    // written in one transaction: both or neither.
    virtual QCoro::Task<int> addAnnotationWithBody(Annotation annotation, int topicId, QString markedBody) = 0;
    virtual QCoro::Task<void> deleteAnnotationWithBody(Annotation annotation, int topicId, QString unmarkedBody) = 0;
};

class LocalDbAnnotationsServiceImpl : public AnnotationsService {
public:
    explicit LocalDbAnnotationsServiceImpl(LocalDb &db) : m_db(db) {}

    QCoro::Task<QList<Annotation>> getAnnotationsByData(int dataId) override;
    QCoro::Task<int> addAnnotation(Annotation annotation) override;
    QCoro::Task<void> deleteAnnotation(Annotation annotation) override;
    QCoro::Task<int> addAnnotationWithBody(Annotation annotation, int topicId, QString markedBody) override;
    QCoro::Task<void> deleteAnnotationWithBody(Annotation annotation, int topicId, QString unmarkedBody) override;

    // The statement that rewrites a topic's stored body (body, id).
    static const QString &updateBodyStatement();

private:
    LocalDb &m_db;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
