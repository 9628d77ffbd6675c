#include "features/search_list/search_list_models.h"

#include <QSet>
#include <algorithm>

#include <QHash>

namespace quillion::features {

QString firstLetter(const RawTopic &topic)
{
    if (topic.text.isEmpty())
        return QStringLiteral("#");
    const QString upper = QString(topic.text.at(0)).toUpper();
    for (const QChar c : upper) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return QStringLiteral("#");
    }
    return upper;
}

QString GroupByFirstLetterRawTopic::toString() const
{
    return QStringLiteral("GroupByFirstLetterRawTopic(letter: %1, topics: %2)").arg(letter).arg(topics.size());
}

QList<GroupByFirstLetterRawTopic> groupByFirstLetter(const QList<RawTopic> &topics)
{
    QList<GroupByFirstLetterRawTopic> groups;
    QHash<QString, qsizetype> position;
    for (const RawTopic &topic : topics) {
        const QString letter = firstLetter(topic);
        auto it = position.constFind(letter);
        if (it == position.constEnd()) {
            it = position.insert(letter, groups.size());
            GroupByFirstLetterRawTopic group;
            group.letter = letter;
            groups.append(group);
        }
        groups[*it].topics.append(topic);
    }
    return groups;
}

namespace {

bool isWordCharacter(QChar c) { return c.isLetterOrNumber(); }

// 0: equal, 1: starts with, 2: holds it as a word, -1: none of these.
int matchKind(const QString &title, const QString &query)
{
    if (title.compare(query, Qt::CaseInsensitive) == 0)
        return 0;
    if (title.startsWith(query, Qt::CaseInsensitive))
        return 1;
    for (qsizetype at = title.indexOf(query, 0, Qt::CaseInsensitive); at >= 0;
         at = title.indexOf(query, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + query.size();
        const bool startsWord = at == 0 || !isWordCharacter(title.at(at - 1)) || !isWordCharacter(query.front());
        const bool endsWord = end == title.size() || !isWordCharacter(title.at(end)) || !isWordCharacter(query.back());
        if (startsWord && endsWord)
            return 2;
    }
    return -1;
}

} // namespace

QList<RawTopic> bestMatches(const QString &rawQuery, const QList<GroupByFirstLetterRawTopic> &groups, int limit)
{
    const QString query = rawQuery.trimmed();
    if (query.isEmpty() || limit <= 0)
        return {};
    struct Candidate {
        int kind;
        RawTopic topic;
    };
    QList<Candidate> found;
    QSet<int> seen;
    for (const auto &group : groups) {
        for (const RawTopic &topic : group.topics) {
            const int kind = matchKind(topic.text, query);
            if (kind >= 0 && !seen.contains(topic.id)) {
                seen.insert(topic.id);
                found.append({kind, topic});
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Candidate &a, const Candidate &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.topic.text.size() < b.topic.text.size();
    });
    QList<RawTopic> best;
    for (const Candidate &c : found.mid(0, limit))
        best.append(c.topic);
    return best;
}

SearchListState SearchListState::initial() { return SearchListState(); }

SearchListState SearchListState::searching(QString query)
{
    SearchListState s;
    s.m_kind = Kind::searching;
    s.m_query = std::move(query);
    return s;
}

SearchListState SearchListState::searched(QString query, QList<GroupByFirstLetterRawTopic> topics,
                                          std::optional<GroupByFirstLetterRawTopic> selectedForViewAll)
{
    SearchListState s;
    s.m_kind = Kind::searched;
    s.m_query = std::move(query);
    s.m_topics = std::move(topics);
    s.m_selected = std::move(selectedForViewAll);
    return s;
}

SearchListState SearchListState::error(QString query, AppException exception)
{
    SearchListState s;
    s.m_kind = Kind::error;
    s.m_query = std::move(query);
    s.m_exception = std::move(exception);
    return s;
}

std::optional<QString> SearchListState::query() const
{
    if (m_kind == Kind::initial)
        return std::nullopt;
    return m_query;
}

SearchListState SearchListState::withSelectedForViewAll(std::optional<GroupByFirstLetterRawTopic> group) const
{
    SearchListState s = *this;
    s.m_selected = std::move(group);
    return s;
}

bool SearchListState::operator==(const SearchListState &other) const
{
    if (m_kind != other.m_kind || m_query != other.m_query || m_topics != other.m_topics || m_selected != other.m_selected)
        return false;
    if (m_exception.has_value() != other.m_exception.has_value())
        return false;
    return !m_exception || m_exception->message() == other.m_exception->message();
}

QString SearchListState::toString() const
{
    switch (m_kind) {
    case Kind::initial:
        return QStringLiteral("SearchListState.initial()");
    case Kind::searching:
        return QStringLiteral("SearchListState.searching(query: %1)").arg(m_query);
    case Kind::searched: {
        QStringList groups;
        for (const auto &g : m_topics)
            groups << g.toString();
        return QStringLiteral("SearchListState.searched(query: %1, topics: [%2], selectedForViewAll: %3)")
            .arg(m_query, groups.join(QStringLiteral(", ")), m_selected ? m_selected->toString() : QStringLiteral("null"));
    }
    case Kind::error:
        return QStringLiteral("SearchListState.error(query: %1, exception: %2)").arg(m_query, m_exception->toString());
    }
    return {};
}

} // namespace quillion::features
