/*
 * Runs a list's query against the local database. The text is cleaned and its length checked, the
 * subclass supplies the statement, and the rows become topics sorted by title. Subclasses can
 * replace the fetching of rows or of sorted topics, and the checks in search() still come first.
 */
#include "features/search_list/search_list_service.h"
#include "utils/exception.h"

#include <QCoreApplication>

#include <algorithm>

namespace quillion::features {

QString searchableQuery(const QString &query)
{
    QString cleaned;
    cleaned.reserve(query.size());
    for (QChar c : query) {
        if (c.category() != QChar::Other_Control)
            cleaned.append(c);
    }
    return cleaned;
}

QString likeLiteral(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    // For example, "50%_a" becomes "50\%\_a"; the extra four units reserved are only a starting
    // capacity.
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

QCoro::Task<QList<RawTopic>> LocalDbSearchListServiceImpl::search(QString query)
{
    // Noted before cleaning to tell two cases apart: a lone tab is cleaned to nothing and gives an
    // empty list, while a query empty from the start goes on to the statement.
    const bool given = !query.isEmpty();
    query = searchableQuery(query);
    // Nothing left of a query is no query: it must not list every topic.
    if (given && query.isEmpty())
        co_return QList<RawTopic>{};
    // SQLite refuses long LIKE patterns with a bare "pattern too complex".
    if (query.size() > kMaxQueryLength)
        throw AppException(QCoreApplication::translate("SearchListService",
                                                       "The search text is too long: at most %1 characters")
                               .arg(kMaxQueryLength));
    QCoro::Task<QList<RawTopic>> fetching = fetchTopics(std::move(query));
    co_return co_await std::move(fetching);
}

QCoro::Task<QList<RawTopic>> LocalDbSearchListServiceImpl::fetchTopics(QString query)
{
    QCoro::Task<DbRows> fetching = fetchRows(std::move(query));
    const DbRows rows = co_await std::move(fetching);
    co_return toSortedRawTopics(rows);
}

QCoro::Task<DbRows> LocalDbSearchListServiceImpl::fetchRows(QString query)
{
    // The statement stays in the coroutine's frame until the await below ends, so its text and
    // arguments outlive the running query.
    const SearchStatement statement = sql(query);
    QCoro::Task<DbRows> running = m_db.rawQuery(statement.sql, statement.arguments);
    co_return co_await std::move(running);
}

QList<RawTopic> LocalDbSearchListServiceImpl::toSortedRawTopics(const DbRows &rows)
{
    QList<RawTopic> topics;
    topics.reserve(rows.size());
    for (const DbRow &row : rows)
        topics.append(toRawTopic(row));
    // Plain UTF-16 code comparison: upper-case initials before lower-case ones.
    std::stable_sort(topics.begin(), topics.end(), listsBefore);
    return topics;
}

RawTopic LocalDbSearchListServiceImpl::toRawTopic(DbRow row)
{
    // The row is a copy, so it can be changed here. The title is filled in first because "text" is
    // then overwritten with it.
    const QString title = QStringLiteral("title");
    const QVariant value = row.value(title);
    if (!value.isValid() || value.isNull())
        row.insert(title, QStringLiteral("Untitled"));
    row.insert(QStringLiteral("text"), row.value(title));
    return RawTopic::fromJson(row);
}

} // namespace quillion::features
