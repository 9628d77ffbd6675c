/*
 * Stores annotations as rows through LocalDb and, where asked, rewrites the topic's body in the
 * same transaction. The bodies arrive ready-made from the caller; nothing here parses or checks
 * them. The service keeps only a reference to the database, which must outlive it and its running
 * tasks.
 */
#include "features/annotations/annotations_service.h"
#include "shared/services/local_db.h"
#include "utils/exception.h"
#include "utils/logger.h"

#include <memory>

namespace quillion::features {

namespace {
// Drops the id, so an annotation copied from a stored one does not carry its old id into the
// insert.
QVariantMap rowOf(const Annotation &annotation)
{
    QVariantMap json = annotation.toJson();
    json.remove(QStringLiteral("id"));
    return json;
}
}

QCoro::Task<QList<Annotation>> LocalDbAnnotationsServiceImpl::getAnnotationsByData(int dataId)
{
    QVariantList args;
    args << dataId;
    QCoro::Task<DbRows> task = m_db.getRows(LocalDbTableNames::annotation, QStringLiteral("data_id = ?"), args);
    const DbRows rows = co_await std::move(task);
    QList<Annotation> annotations;
    annotations.reserve(rows.size());
    for (const DbRow &row : rows) {
        try {
            annotations.append(Annotation::fromJson(row));
        } catch (const AppException &e) {
            // A kind a later version wrote: the rest of the topic still opens.
            logWarning(QStringLiteral("Annotation %1 left out: %2")
                           .arg(row.value(QStringLiteral("id")).toString(), e.message()));
        }
    }
    co_return annotations;
}

QCoro::Task<int> LocalDbAnnotationsServiceImpl::addAnnotation(Annotation annotation)
{
    QCoro::Task<qint64> task = m_db.insert(LocalDbTableNames::annotation, rowOf(annotation));
    const qint64 id = co_await std::move(task);
    co_return int(id);
}

QCoro::Task<void> LocalDbAnnotationsServiceImpl::deleteAnnotation(Annotation annotation)
{
    QVariantList args;
    // An annotation without an id passes an empty variant. Bound as NULL it matches no row, since
    // in SQL "id = NULL" is not true.
    args << (annotation.id ? QVariant(*annotation.id) : QVariant());
    QCoro::Task<int> task = m_db.remove(LocalDbTableNames::annotation, QStringLiteral("id = ?"), args);
    co_await std::move(task);
}


// Body comes first, then id; argument lists must follow that order. The whole body is replaced, so
// callers have to derive the new text from the current one.
const QString &LocalDbAnnotationsServiceImpl::updateBodyStatement()
{
    static const QString sql = QStringLiteral("UPDATE xenon_data SET body = ? WHERE id = ?");
    return sql;
}

QCoro::Task<int> LocalDbAnnotationsServiceImpl::addAnnotationWithBody(Annotation annotation, int topicId,
                                                                       QString markedBody)
{
    const QVariantMap row = rowOf(annotation);
    // Carries the new row id out of the transaction callback. Shared ownership keeps the value
    // alive for as long as either the callback or this coroutine needs it; it is read only after
    // the transaction has been awaited.
    auto id = std::make_shared<qint64>(0);
    QCoro::Task<void> writing = m_db.transaction([row, topicId, markedBody, id](LocalDbExecutor &db) {
        *id = db.insert(LocalDbTableNames::annotation, row);
        db.rawQuery(updateBodyStatement(), QVariantList() << markedBody << topicId);
    });
    co_await std::move(writing);
    co_return int(*id);
}

// Without an id the row removal matches nothing but the body is still rewritten, which is how a
// mark whose row is gone can be cleared.
QCoro::Task<void> LocalDbAnnotationsServiceImpl::deleteAnnotationWithBody(Annotation annotation, int topicId,
                                                                          QString unmarkedBody)
{
    const QVariant rowId = annotation.id ? QVariant(*annotation.id) : QVariant();
    QCoro::Task<void> writing = m_db.transaction([rowId, topicId, unmarkedBody](LocalDbExecutor &db) {
        db.remove(LocalDbTableNames::annotation, QStringLiteral("id = ?"), QVariantList() << rowId);
        db.rawQuery(updateBodyStatement(), QVariantList() << unmarkedBody << topicId);
    });
    co_await std::move(writing);
}

} // namespace quillion::features
