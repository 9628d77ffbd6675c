#pragma once

#include "shared/models/topic.h"
#include "utils/exception.h"

#include <QList>
#include <QString>
#include <optional>

namespace quillion::features {

// The letter a result is listed under: the first UTF-16 unit of its title,
// upper-cased, when that gives only the letters A to Z; otherwise "#".
QString firstLetter(const RawTopic &topic);

struct GroupByFirstLetterRawTopic {
    QString letter;
    QList<RawTopic> topics;

    bool operator==(const GroupByFirstLetterRawTopic &) const = default;
    QString toString() const;
};

// Groups in the order their letter first occurs; each keeps the input order.
QList<GroupByFirstLetterRawTopic> groupByFirstLetter(const QList<RawTopic> &topics);

// The few results a reader most likely meant, at most `limit`: titles equal to
// the query, then titles starting with it, then titles holding it as a whole
// word; letter case ignored, shorter titles first within each kind.
QList<RawTopic> bestMatches(const QString &query, const QList<GroupByFirstLetterRawTopic> &groups, int limit = 10);

// The four states of a searchable list. Immutable: every change makes a new value.
class SearchListState {
public:
    enum class Kind { initial, searching, searched, error };

    static SearchListState initial();
    static SearchListState searching(QString query);
    static SearchListState searched(QString query, QList<GroupByFirstLetterRawTopic> topics,
                                    std::optional<GroupByFirstLetterRawTopic> selectedForViewAll = std::nullopt);
    static SearchListState error(QString query, AppException exception);

    Kind kind() const { return m_kind; }
    bool isInitial() const { return m_kind == Kind::initial; }
    bool isSearching() const { return m_kind == Kind::searching; }
    bool isSearched() const { return m_kind == Kind::searched; }
    bool isError() const { return m_kind == Kind::error; }

    // None for initial.
    std::optional<QString> query() const;
    const QList<GroupByFirstLetterRawTopic> &topics() const { return m_topics; }
    const std::optional<GroupByFirstLetterRawTopic> &selectedForViewAll() const { return m_selected; }
    const std::optional<AppException> &exception() const { return m_exception; }

    SearchListState withSelectedForViewAll(std::optional<GroupByFirstLetterRawTopic> group) const;

    bool operator==(const SearchListState &other) const;
    QString toString() const;

private:
    Kind m_kind = Kind::initial;
    QString m_query;
    QList<GroupByFirstLetterRawTopic> m_topics;
    std::optional<GroupByFirstLetterRawTopic> m_selected;
    std::optional<AppException> m_exception;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
