#include "features/search_list/search_list_models.h"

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
