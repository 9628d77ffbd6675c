#include "features/search_list/search_list_service.h"

#include <algorithm>

namespace quillion::features {

QCoro::Task<QList<RawTopic>> LocalDbSearchListServiceImpl::search(QString query)
{
    QCoro::Task<DbRows> fetching = fetchRows(std::move(query));
    const DbRows rows = co_await std::move(fetching);
    co_return toSortedRawTopics(rows);
}

QCoro::Task<DbRows> LocalDbSearchListServiceImpl::fetchRows(QString query)
{
    const SearchStatement statement = sql(query);
    QCoro::Task<DbRows> running = m_db.rawQuery(statement.sql, statement.arguments);
    co_return co_await std::move(running);
}

QList<RawTopic> LocalDbSearchListServiceImpl::toSortedRawTopics(const DbRows &rows)
{
    const QString title = QStringLiteral("title");
    QList<RawTopic> topics;
    topics.reserve(rows.size());
    for (DbRow row : rows) {
        const QVariant value = row.value(title);
        if (!value.isValid() || value.isNull())
            row.insert(title, QStringLiteral("Untitled"));
        row.insert(QStringLiteral("text"), row.value(title));
        topics.append(RawTopic::fromJson(row));
    }
    // Plain UTF-16 code comparison: upper-case initials before lower-case ones.
    std::stable_sort(topics.begin(), topics.end(), [](const RawTopic &a, const RawTopic &b) {
        return QString::compare(a.text, b.text, Qt::CaseSensitive) < 0;
    });
    return topics;
}

} // namespace quillion::features
