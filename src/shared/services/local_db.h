#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace quillion::shared {

using DbRow = QVariantMap;
using DbRows = QList<DbRow>;

enum class LocalDbTableNames { annotation, bookmark, note };
QString tableName(LocalDbTableNames table);

// Statements run synchronously on the database worker, inside a transaction
// opened by LocalDb::transaction. Failures are raised as they come.
class LocalDbExecutor {
public:
    virtual ~LocalDbExecutor() = default;
    virtual DbRows rawQuery(const QString &sql, const QVariantList &arguments = {}) = 0;
    virtual DbRows getRows(LocalDbTableNames table, const QString &where, const QVariantList &whereArgs) = 0;
    virtual qint64 insert(LocalDbTableNames table, const QVariantMap &json) = 0;
    virtual int remove(LocalDbTableNames table, const QString &where, const QVariantList &whereArgs) = 0;
};

// The only way to the content database. Every operation except init fails
// only with AppException.
class LocalDb {
public:
    virtual ~LocalDb() = default;

    virtual QCoro::Task<void> init() = 0;
    // True when the content can be read but nothing can be saved to it.
    virtual bool isReadOnly() const { return false; }
    virtual QCoro::Task<DbRows> rawQuery(QString sql, QVariantList arguments = {}) = 0;
    virtual QCoro::Task<DbRows> getRows(LocalDbTableNames table, QString where, QVariantList whereArgs) = 0;
    virtual QCoro::Task<qint64> insert(LocalDbTableNames table, QVariantMap json) = 0;
    virtual QCoro::Task<int> remove(LocalDbTableNames table, QString where, QVariantList whereArgs) = 0;
    // Runs work on the database worker inside one transaction: every statement
    // it runs takes effect, or (when it throws) none does.
    virtual QCoro::Task<void> transaction(std::function<void(LocalDbExecutor &)> work) = 0;

    template <class T>
    QCoro::Task<QList<T>> get(LocalDbTableNames table, std::function<T(const DbRow &)> fromJson, QString where,
                              QVariantList whereArgs)
    {
        const DbRows rows = co_await getRows(table, std::move(where), std::move(whereArgs));
        QList<T> items;
        items.reserve(rows.size());
        for (const DbRow &row : rows)
            items.append(fromJson(row));
        co_return items;
    }
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
