/*
 * Asks the publisher for the number of pending updates or for the next batch, and carries a batch
 * into the local database. Both requests start by reading the stored key and sending it along, so
 * that key alone decides what comes back. applyUpdates then hands one work function to a database
 * transaction: it notes the old bodies and titles, runs the statements, compares, puts the marks
 * back and moves the key last. The next request therefore starts from the new key. Answers are
 * checked strictly before use, and the shared alive flag is tested after a wait, before a member
 * is touched again.
 */
#include "features/updates/updates_service.h"
#include "features/annotations/annotation_html.h"
#include "features/updates/batch_guard.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "shared/models/content_events.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <sqlite3.h>
#include <stdexcept>

namespace quillion::features {

namespace {

// Read by updateKey and written by applyUpdates; both must name the same row, or the key would
// never move on.
const QString kUpdateKeyName = QStringLiteral("updatekey");

// Call this after a co_await and before using a member. It takes the shared flag, not the service,
// because the service may already be destroyed while the coroutine still holds its own copy of the
// flag.
void ensureAlive(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw AppException(QStringLiteral("The application is closing"));
}

// Must run before the batch, since the old text cannot be read afterwards. Topics without
// annotations are left out, which keeps the copied bodies few.
QHash<int, QString> annotatedBodies(sqlite3 *db)
{
    QHash<int, QString> bodies;
    const DbRows rows = executeSql(
        db, QStringLiteral("SELECT d.id AS id, d.body AS body FROM xenon_data d WHERE d.id IN (SELECT data_id FROM xenon_annotation2)"),
        {});
    for (const DbRow &row : rows)
        bodies.insert(row.value(QStringLiteral("id")).toInt(), row.value(QStringLiteral("body")).toString());
    return bodies;
}

} // namespace

// Compares each old body with the present one and works only on those that differ. Annotation rows
// are read here but not changed.
int reapplyAnnotations(::sqlite3 *db, const QHash<int, QString> &bodiesBefore)
{
    int unplaced = 0;
    for (auto it = bodiesBefore.cbegin(); it != bodiesBefore.cend(); ++it) {
        const int topicId = it.key();
        const DbRows now = executeSql(db, QStringLiteral("SELECT body FROM xenon_data WHERE id = ?"), {topicId});
        const DbRows marks = executeSql(
            db, QStringLiteral("SELECT text, type FROM xenon_annotation2 WHERE data_id = ? ORDER BY id"), {topicId});
        // The batch removed the topic, so there is no text to mark: three annotation rows still
        // pointing at it add 3 to the result.
        if (now.isEmpty()) {
            unplaced += int(marks.size());
            continue;
        }
        const QString newBody = now.first().value(QStringLiteral("body")).toString();
        if (newBody == it.value())
            continue; // untouched by the batch: its marks are still there
        // Marks are added one after another, in id order, to the same growing text, so each one is
        // searched for in a body that already holds the earlier ones.
        QString body = newBody;
        for (const DbRow &mark : marks) {
            const QString text = mark.value(QStringLiteral("text")).toString();
            const QString type = mark.value(QStringLiteral("type")).toString();
            // The removal is only a test and its result is thrown away: if taking the mark out
            // would alter the body, the mark is in it, and adding it again would mark the passage
            // twice.
            const std::optional<QString> without = removeAnnotationFromBody(body, text, type);
            if (without && *without != body)
                continue; // the new text already carries this mark
            if (const std::optional<QString> marked = addAnnotationToBody(body, text, type))
                body = *marked;
            else
                ++unplaced; // the row stays: the passage may come back
        }
        // Skips the write when no mark was added, so the stored body stays as the batch left it.
        if (body != newBody)
            executeSql(db, QStringLiteral("UPDATE xenon_data SET body = ? WHERE id = ?"), {body, topicId});
    }
    return unplaced;
}

// A missing row is an error and not an empty key, so no request goes out without a stored key.
QCoro::Task<QString> UpdatesServiceImpl::updateKey()
{
    QCoro::Task<DbRows> reading =
        m_db.rawQuery(QStringLiteral("SELECT val FROM xenon_config WHERE key = ? LIMIT 1"), {kUpdateKeyName});
    const DbRows rows = co_await std::move(reading);
    if (rows.isEmpty())
        throw std::runtime_error("No update key is stored");
    co_return rows.first().value(QStringLiteral("val")).toString();
}

QCoro::Task<std::optional<int>> UpdatesServiceImpl::getUpdatesCount()
{
    // Copied before the first wait, because m_alive itself cannot be read once the service is
    // gone.
    const std::shared_ptr<bool> alive = m_alive;
    const QString key = co_await updateKey();
    ensureAlive(alive);
    QCoro::Task<utils::HttpResponse> asking = m_dio.get(QStringLiteral("/updates/count/"), {{QStringLiteral("r_key"), key}});
    const utils::HttpResponse response = co_await std::move(asking);
    const QVariantMap answer = response.data.toMap();
    const QVariant msg = answer.value(QStringLiteral("msg"));
    // Only a real boolean true confirms the number; a text "true" or the number 1 gives no count.
    if (msg.typeId() != QMetaType::Bool || !msg.toBool())
        co_return std::nullopt;
    co_return answer.value(QStringLiteral("count")).toInt();
}

// Returns the asked-for key along with the new one. With "A" stored, an answer of key "A" and an
// empty list makes isNothing() true; key "B" with an empty list is still a batch, which only moves
// the key.
QCoro::Task<UpdateBatch> UpdatesServiceImpl::downloadUpdates()
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString key = co_await updateKey();
    ensureAlive(alive);
    QCoro::Task<utils::HttpResponse> asking =
        m_dio.get(QStringLiteral("/updates/download/"), {{QStringLiteral("r_key"), key}});
    const utils::HttpResponse response = co_await std::move(asking);
    const QVariantMap answer = response.data.toMap();
    const QVariant newKey = answer.value(QStringLiteral("key"));
    if (newKey.typeId() != QMetaType::QString)
        throw std::runtime_error("The update answer has no text \"key\"");
    // A batch can be long: its list is taken apart off the UI thread.
    const QVariant data = answer.value(QStringLiteral("data"));
    // The lambda owns its copy of the data and touches no member. One item that is not text
    // rejects the whole list, so a batch is never run with a statement left out.
    QFuture<std::optional<QStringList>> extracting = QtConcurrent::run([data]() -> std::optional<QStringList> {
        if (data.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        const QVariantList items = data.toList();
        QStringList statements;
        statements.reserve(items.size());
        for (const QVariant &item : items) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            statements << item.toString();
        }
        return statements;
    });
    const std::optional<QStringList> statements = co_await extracting;
    // An empty list passes this test: only a wrong type gives no value.
    if (!statements)
        throw std::runtime_error("The update answer's \"data\" is not a list of texts");
    co_return UpdateBatch{newKey.toString(), *statements, key};
}

QCoro::Task<UpdateOutcome> UpdatesServiceImpl::applyUpdates(UpdateBatch batch, UpdateProgress onProgress)
{
    // Progress goes from the worker to this thread through a relay object
    // that is deleted on this thread once nobody holds it.
    std::shared_ptr<QObject> relay(new QObject, [](QObject *o) { o->deleteLater(); });
    // Both results are shared with the work function, which fills them on the worker; they are
    // read here only after the transaction has been awaited.
    auto unplaced = std::make_shared<int>(0);
    auto changes = std::make_shared<TopicChanges>();
    const QStringList statements = batch.statements;
    const QString key = batch.key;
    const UpdateProgress progress = onProgress;
    const BatchLimits limits = m_limits;
    const std::function<void(LocalDbExecutor &)> work = [statements, key, progress, relay, unplaced, limits, changes](LocalDbExecutor &executor) {
        // The authorizer needs the connection itself.
        auto *sqlite = dynamic_cast<SqliteExecutor *>(&executor);
        if (!sqlite)
            throw std::runtime_error("Updates need the SQLite gateway");
        sqlite3 *db = sqlite->connection();
        // Maps a statement to its first position. For A, B, A the walk stores A at 2, B at 1, then
        // A at 0, so running the third statement reports index 0.
        QHash<QString, int> firstIndex;
        // Walked backwards so the first of equal statements wins.
        for (int i = int(statements.size()) - 1; i >= 0; --i)
            firstIndex[statements.at(i)] = i;
        // Both snapshots have to be taken before runContentBatch; they are the "before" side of
        // the two comparisons below.
        const QHash<int, QString> before = annotatedBodies(db);
        const QHash<int, QString> titlesBefore = topicTitles(db);
        QSet<qint64> touched;
        {
            // The touched rows are copied out before reapplyAnnotations writes to xenon_data, so
            // putting marks back does not make a topic count as changed.
            TopicRowWatch watch(db);
            const int n = int(statements.size());
            runContentBatch(db, statements, limits, [&](int i) {
                const int index = firstIndex.value(statements.at(i));
                if (progress)
                    QMetaObject::invokeMethod(relay.get(), [progress, index, n] { progress(index, n); }, Qt::QueuedConnection);
            });
            touched = watch.touched();
        }
        *changes = topicChanges(titlesBefore, topicTitles(db), touched);
        *unplaced = reapplyAnnotations(db, before);
        executeSql(db, QStringLiteral("UPDATE xenon_config SET val = ? WHERE key = ?"), {key, kUpdateKeyName});
        // Has to follow the UPDATE directly, as another write would replace this count. SQLite
        // counts matched rows even when the value stays the same, so 0 means the key row is
        // missing.
        if (sqlite3_changes(db) == 0)
            throw std::runtime_error("No update key is stored");
    };
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<void> applying = m_db.transaction(work);
    co_await std::move(applying);
    ensureAlive(alive);
    // Progress posted by the worker comes before the news that it is done.
    QCoreApplication::sendPostedEvents(relay.get(), QEvent::MetaCall);
    // Sent after the transaction, so a listener that asks for the count again does so with the new
    // key.
    m_bus.emitNew<UpdateEvent>();
    co_return UpdateOutcome{*unplaced, *changes};
}

} // namespace quillion::features
