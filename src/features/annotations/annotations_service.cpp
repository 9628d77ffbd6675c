#include "features/annotations/annotations_service.h"
#include "shared/services/local_db.h"

QCoro::Task<QList<Annotation>> LocalDbAnnotationsServiceImpl::getAnnotationsByData(int dataId)
{
    QVariantList args;
    args << dataId;
    QCoro::Task<DbRows> task = m_db.getRows(LocalDbTableNames::annotation, QStringLiteral("data_id = ?"), args);
    const DbRows rows = co_await std::move(task);
    QList<Annotation> annotations;
    annotations.reserve(rows.size());
    for (const DbRow &row : rows)
        annotations.append(Annotation::fromJson(row));
    co_return annotations;
}

QCoro::Task<int> LocalDbAnnotationsServiceImpl::addAnnotation(Annotation annotation)
{
    QVariantMap json = annotation.toJson();
    json.remove(QStringLiteral("id"));
    QCoro::Task<qint64> task = m_db.insert(LocalDbTableNames::annotation, json);
    const qint64 id = co_await std::move(task);
    co_return int(id);
}

QCoro::Task<void> LocalDbAnnotationsServiceImpl::deleteAnnotation(Annotation annotation)
{
    QVariantList args;
    args << (annotation.id ? QVariant(*annotation.id) : QVariant());
    QCoro::Task<int> task = m_db.remove(LocalDbTableNames::annotation, QStringLiteral("id = ?"), args);
    co_await std::move(task);
}
