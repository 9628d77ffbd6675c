/*
 * Copies, compares and prints the topic page's state, treating it as a value: copyWith() works on
 * a copy and leaves the original as it was.
 */
#include "features/topic/topic_state.h"

namespace quillion::features {

namespace {
// Callers must name T, as in describe<Topic>(...), because it cannot be deduced from a lambda
// passed as std::function.
template <class T>
QString describe(const AsyncValue<T> &value, const std::function<QString(const T &)> &text)
{
    switch (value.state()) {
    case AsyncValue<T>::State::loading: return QStringLiteral("AsyncLoading()");
    case AsyncValue<T>::State::data: return QStringLiteral("AsyncData(value: ") + text(value.value()) + QLatin1Char(')');
    case AsyncValue<T>::State::error: return QStringLiteral("AsyncError(error: ") + value.errorText() + QLatin1Char(')');
    }
    return {};
}
}

TopicState TopicState::copyWith(const Changes &changes) const
{
    TopicState s = *this;
    // The outer optional says whether to change the field, the inner one is the new value. Left
    // unset, the selection stays; set to an empty optional, it is cleared.
    if (changes.textSelection)
        s.textSelection = *changes.textSelection;
    if (changes.topic)
        s.topic = *changes.topic;
    if (changes.printAvaibility)
        s.printAvaibility = *changes.printAvaibility;
    if (changes.annotations)
        s.annotations = *changes.annotations;
    return s;
}

bool TopicState::operator==(const TopicState &other) const
{
    // The async fields go through sameAsyncValue(), which compares values or errors only once the
    // states match.
    return textSelection == other.textSelection && sameAsyncValue(topic, other.topic)
        && sameAsyncValue(printAvaibility, other.printAvaibility) && annotations == other.annotations;
}

QString TopicState::toString() const
{
    return QStringLiteral("TopicState(textSelection: %1, topic: %2, printAvaibility: %3, annotations: %4)")
        .arg(textSelection ? *textSelection : QStringLiteral("null"),
             describe<Topic>(topic, [](const Topic &t) { return t.toString(); }),
             describe<QString>(printAvaibility, [](const QString &s) { return s; }),
             annotations ? annotations->toString() : QStringLiteral("null"));
}

} // namespace quillion::features
