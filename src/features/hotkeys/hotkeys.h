#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

namespace quillion::features {

// What a key combination asks for; each intent has a user-facing name.
enum class NamedIntent {
    CloseTopicTabIntent,
    BackTopicTabIntent,
    ForwardTopicTabIntent,
    NextTopicTabIntent,
    PreviousTopicTabIntent,
    BookmarkTopicTabIntent,
    FindInPageIntent,
    ZoomInIntent,
    ZoomOutIntent,
    ZoomResetIntent,
    OpenUserManualIntent,
    QuitIntent,
    FocusSearchIntent,
    // Keys of the search field itself, listed in the help but bound by the field.
    OpenFirstResultIntent,
    BackToPageIntent,
};

QString intentName(NamedIntent intent);

// One binding: keys held together, in any order. Qt reports Control without
// its side, so the right Control key triggers the same combinations.
struct ShortcutBinding {
    QList<Qt::Key> keys;
    NamedIntent intent;
};

// In the order of the help list.
const QList<ShortcutBinding> &globalShortcutsMap();
// Keys of the page itself: find in page and zoom. Bound like the table above
// but kept out of its help list.
const QList<ShortcutBinding> &readerShortcutsMap();
// Keys every desktop reader expects besides those (browser history keys, F1
// for help, Control+Q to quit); listed below them as "More keys".
const QList<ShortcutBinding> &moreShortcutsMap();
// Keys the search field answers itself; only listed in the help.
const QList<ShortcutBinding> &searchFieldKeysMap();
// The same bindings as key sequences, one per binding, in map order.
QList<QKeySequence> globalShortcuts();
QKeySequence toKeySequence(const ShortcutBinding &binding);

// The label printed on a key cap.
QString keyboardSpecialKeys(Qt::Key key);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
