/*
 * Holds the data side of a searchable list: grouping topics by initial, picking the likeliest
 * matches, and the state value that views read. Grouping runs once for each answer, and the best
 * matches are then chosen from those groups rather than by another query. ASCII text takes short
 * paths in both, which must give the same result as the general Unicode code. States are built
 * only by the static makers and by copying, so each kind carries the fields its readers expect.
 */
#include "features/search_list/search_list_models.h"
#include "utils/ascii_case.h"

#include <QSet>
#include <algorithm>

#include <QHash>

namespace quillion::features {

namespace {

// The letter of an ASCII initial without building strings: 'A' to 'Z', or
// '#'; 0 when the initial is not ASCII.
char asciiLetter(const QString &text)
{
    if (text.isEmpty())
        return '#';
    // front() needs a non-empty string, which the check above ensures. As an example, 'b' is 98
    // and gives 66, 'B', while '7' gives '#'.
    const char16_t c = text.front().unicode();
    if (c >= 0x80)
        return 0;
    if (c >= 'a' && c <= 'z')
        return char(c - 32);
    return (c >= 'A' && c <= 'Z') ? char(c) : '#';
}

} // namespace

// Upper-casing can give more than one character, so every one is checked: "ß" becomes "SS" and
// that is the group's name, while "é" becomes "É" and falls under "#".
QString firstLetter(const RawTopic &topic)
{
    if (topic.title.isEmpty())
        return QStringLiteral("#");
    const QString upper = QString(topic.title.at(0)).toUpper();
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
    // Both paths share this table, so a letter reached by either has one group. For "Apple",
    // "Émile", "avocado", "1st": "Apple" opens group 0 and "Émile" opens "#" as group 1; "avocado"
    // finds 0 in the array; "1st" misses the array, finds 1 here and stores it in the array.
    QHash<QString, qsizetype> position;
    // Most initials are ASCII: their group is found by the byte, the rest by name.
    qsizetype asciiPosition[128];
    std::fill(std::begin(asciiPosition), std::end(asciiPosition), qsizetype(-1));
    for (const RawTopic &topic : topics) {
        const char ascii = asciiLetter(topic.title);
        // asciiLetter returns 0 for a non-ASCII initial, so slot 0 is not used and such a title
        // goes through the hash each time.
        qsizetype at = ascii ? asciiPosition[int(ascii)] : -1;
        if (at < 0) {
            const QString letter = ascii ? QString(QLatin1Char(ascii)) : firstLetter(topic);
            auto it = position.constFind(letter);
            if (it == position.constEnd()) {
                it = position.insert(letter, groups.size());
                GroupByFirstLetterRawTopic group;
                group.letter = letter;
                groups.append(group);
            }
            at = *it;
            if (ascii)
                asciiPosition[int(ascii)] = at;
        }
        groups[at].topics.append(topic);
    }
    return groups;
}

namespace {

// An underscore or hyphen is neither letter nor number, so "bar" counts as a whole word in
// "foo_bar".
bool isWordCharacter(QChar c) { return c.isLetterOrNumber(); }

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Whether an ASCII title holds an ASCII query, letter case ignored: for ASCII
// the folding of a case-insensitive search is exactly this.
bool asciiContains(const QString &title, const QString &query)
{
    // The query must not be empty, because q[0] is read before the loop; bestMatches returns early
    // for an empty one.
    const qsizetype n = query.size();
    const char16_t *t = reinterpret_cast<const char16_t *>(title.constData());
    const char16_t *q = reinterpret_cast<const char16_t *>(query.constData());
    const char16_t first = foldAscii(q[0]);
    // The bound keeps t[i + k] inside the title, and a title shorter than the query skips the
    // loop.
    for (qsizetype i = 0; i + n <= title.size(); ++i) {
        if (foldAscii(t[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < n && foldAscii(t[i + k]) == foldAscii(q[k]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// 0: equal, 1: starts with, 2: holds it as a word, -1: none of these.
int matchKind(const QString &title, const QString &query, bool asciiQuery)
{
    // Most titles of a long list do not hold the query at all: for ASCII
    // text a plain loop says so before the general search.
    if (asciiQuery && isAscii(title) && !asciiContains(title, query))
        return -1;
    // Equal or starting with it, the title holds it too: most titles do not,
    // and one search tells.
    const qsizetype first = title.indexOf(query, 0, Qt::CaseInsensitive);
    if (first < 0)
        return -1;
    if (title.compare(query, Qt::CaseInsensitive) == 0)
        return 0;
    if (title.startsWith(query, Qt::CaseInsensitive))
        return 1;
    // A hit inside a word does not end the search: for "cat" in "concat cat" the hit at 3 follows
    // a letter, and the next one, at 7, is a whole word.
    for (qsizetype at = first; at >= 0;
         at = title.indexOf(query, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + query.size();
        // A side of the query that is itself no letter or number needs no boundary: "c++" is found
        // as a word in "use C++17" although a digit follows it.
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
    // An id is noted only when its title matches, so an entry that fails does not block a later
    // one with the same id and another title.
    QSet<int> seen;
    const bool asciiQuery = isAscii(query);
    for (const auto &group : groups) {
        for (const RawTopic &topic : group.topics) {
            const int kind = matchKind(topic.title, query, asciiQuery);
            if (kind >= 0 && !seen.contains(topic.id)) {
                seen.insert(topic.id);
                found.append({kind, topic});
            }
        }
    }
    // For "cat" the order is "Cat" (0), "Cats" and "Catalog" (1, by length), then "Big cat" (2).
    // The sort is stable, so entries of the same kind and length stay in group order.
    std::stable_sort(found.begin(), found.end(), [](const Candidate &a, const Candidate &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.topic.title.size() < b.topic.title.size();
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

// An empty query is still a value here: searching("") returns an empty string, and only the
// initial state returns nothing.
std::optional<QString> SearchListState::query() const
{
    if (m_kind == Kind::initial)
        return std::nullopt;
    return m_query;
}

// Copies the whole state and swaps only the selection, so the original is unchanged; passing
// nothing clears the selection.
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
    // Two errors count as equal when their messages match; at this point both states have an
    // exception or neither has.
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
        // One arg() call with all the strings fills the places in a single pass, so a "%2" typed
        // in the query is not taken for a place marker.
        return QStringLiteral("SearchListState.searched(query: %1, topics: [%2], selectedForViewAll: %3)")
            .arg(m_query, groups.join(QStringLiteral(", ")), m_selected ? m_selected->toString() : QStringLiteral("null"));
    }
    case Kind::error:
        // The exception can be dereferenced because error() is the only maker that sets this kind,
        // and it stores one.
        return QStringLiteral("SearchListState.error(query: %1, exception: %2)").arg(m_query, m_exception->toString());
    }
    return {};
}

} // namespace quillion::features
