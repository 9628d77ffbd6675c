#pragma once

#include "shared/models/topic.h"
#include "shared/services/local_db.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <exception>

namespace quillion::features {

// A search given up because a newer one started; its list shows nothing of it.
class SearchCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "search superseded"; }
};

// The query as it is searched: control characters (a NUL, a tab pasted with the
// text) dropped.
QString searchableQuery(const QString &query);

// The text as a LIKE pattern that matches it literally, for "ESCAPE '\\'":
// "%", "_" and the backslash each get a backslash before them.
QString likeLiteral(const QString &text);

// Longest query searched, in characters; a longer one is refused with a message.
constexpr qsizetype kMaxQueryLength = 500;

// What a searchable list asks for its rows.
class SearchListService {
public:
    virtual ~SearchListService() = default;
    virtual QCoro::Task<QList<RawTopic>> search(QString query) = 0;
};

// A statement and its bound values; user text only ever travels in arguments.
struct SearchStatement {
    QString sql;
    QVariantList arguments;
};

// Runs the statement its subclass gives for a query and turns the rows into
// RawTopic records sorted by title.
class LocalDbSearchListServiceImpl : public virtual SearchListService {
public:
    explicit LocalDbSearchListServiceImpl(LocalDb &db) : m_db(db) {}

    QCoro::Task<QList<RawTopic>> search(QString query) override;
    virtual SearchStatement sql(const QString &query) const = 0;

    // Row mapping and ordering shared by search and index.
    static QList<RawTopic> toSortedRawTopics(const DbRows &rows);
    // One row as a list entry: a missing title reads "Untitled".
    static RawTopic toRawTopic(DbRow row);
    // The list's order: plain UTF-16 code comparison of the texts.
    static bool listsBefore(const RawTopic &a, const RawTopic &b)
    {
        return QString::compare(a.title, b.title, Qt::CaseSensitive) < 0;
    }

protected:
    // The sorted topics for the query; the default sorts fetchRows' rows.
    virtual QCoro::Task<QList<RawTopic>> fetchTopics(QString query);
    // The rows for the query; the default runs sql(query) as it is.
    virtual QCoro::Task<DbRows> fetchRows(QString query);
    LocalDb &db() const { return m_db; }

private:
    LocalDb &m_db;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
