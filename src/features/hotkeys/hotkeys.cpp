/*
 * Holds the tables that bind keys to intents, and turns their entries into names, key sequences
 * and key labels. Each table is a static list built on the first call and returned by reference,
 * so callers share one copy. An intent may stand in several rows and tables, one for each key
 * combination that triggers it. toKeySequence makes a row usable as a Qt shortcut, while
 * intentName and keyboardSpecialKeys supply text for people to read.
 */
#include "features/hotkeys/hotkeys.h"

#include <QCoreApplication>
#include <QHash>

namespace quillion::features {

// Translated on each call, so the name follows the translator installed at that moment.
QString intentName(NamedIntent intent)
{
    switch (intent) {
    case NamedIntent::CloseTopicTabIntent: return QCoreApplication::translate("Hotkeys", "Close tab");
    case NamedIntent::BackTopicTabIntent: return QCoreApplication::translate("Hotkeys", "Previous tab(Opened topics inside a tab)");
    case NamedIntent::ForwardTopicTabIntent: return QCoreApplication::translate("Hotkeys", "Next tab(Opened topics inside a tab)");
    case NamedIntent::NextTopicTabIntent: return QCoreApplication::translate("Hotkeys", "Next tab");
    case NamedIntent::PreviousTopicTabIntent: return QCoreApplication::translate("Hotkeys", "Previous tab");
    case NamedIntent::BookmarkTopicTabIntent: return QCoreApplication::translate("Hotkeys", "Bookmark tab");
    case NamedIntent::FindInPageIntent: return QCoreApplication::translate("Hotkeys", "Find in page");
    case NamedIntent::ZoomInIntent: return QCoreApplication::translate("Hotkeys", "Zoom in");
    case NamedIntent::ZoomOutIntent: return QCoreApplication::translate("Hotkeys", "Zoom out");
    case NamedIntent::ZoomResetIntent: return QCoreApplication::translate("Hotkeys", "Normal size");
    case NamedIntent::OpenUserManualIntent: return QCoreApplication::translate("Hotkeys", "User manual");
    case NamedIntent::QuitIntent: return QCoreApplication::translate("Hotkeys", "Quit");
    case NamedIntent::FocusSearchIntent: return QCoreApplication::translate("Hotkeys", "Search topics");
    case NamedIntent::OpenFirstResultIntent: return QCoreApplication::translate("Hotkeys", "Open the first result (in the search field)");
    case NamedIntent::BackToPageIntent: return QCoreApplication::translate("Hotkeys", "Back to the page (in the search field)");
    }
    // Reached only by a value outside the cases above, which gets an empty name.
    return {};
}

// Going back has two rows here, Backspace and Control+Left, and a third, Alt+Left, in
// moreShortcutsMap. This is the only table that globalShortcuts turns into sequences.
const QList<ShortcutBinding> &globalShortcutsMap()
{
    static const QList<ShortcutBinding> map = {
        {{Qt::Key_Control, Qt::Key_W}, NamedIntent::CloseTopicTabIntent},
        {{Qt::Key_Backspace}, NamedIntent::BackTopicTabIntent},
        {{Qt::Key_Control, Qt::Key_Left}, NamedIntent::BackTopicTabIntent},
        {{Qt::Key_Control, Qt::Key_Right}, NamedIntent::ForwardTopicTabIntent},
        {{Qt::Key_Control, Qt::Key_PageUp}, NamedIntent::PreviousTopicTabIntent},
        {{Qt::Key_Control, Qt::Key_PageDown}, NamedIntent::NextTopicTabIntent},
        {{Qt::Key_Control, Qt::Key_B}, NamedIntent::BookmarkTopicTabIntent},
    };
    return map;
}

// Zooming in has two rows because Plus and Equal are different key codes in Qt, even where they
// share a key.
const QList<ShortcutBinding> &readerShortcutsMap()
{
    static const QList<ShortcutBinding> map = {
        {{Qt::Key_Control, Qt::Key_F}, NamedIntent::FindInPageIntent},
        {{Qt::Key_Control, Qt::Key_Plus}, NamedIntent::ZoomInIntent},
        // Control and the key under Plus, as browsers take it.
        {{Qt::Key_Control, Qt::Key_Equal}, NamedIntent::ZoomInIntent},
        {{Qt::Key_Control, Qt::Key_Minus}, NamedIntent::ZoomOutIntent},
        {{Qt::Key_Control, Qt::Key_0}, NamedIntent::ZoomResetIntent},
    };
    return map;
}

// The first four rows give further keys to intents that globalShortcutsMap already binds; the
// others bind search focus, the user manual and quitting, which that table does not have.
const QList<ShortcutBinding> &moreShortcutsMap()
{
    static const QList<ShortcutBinding> map = {
        {{Qt::Key_Alt, Qt::Key_Left}, NamedIntent::BackTopicTabIntent},
        {{Qt::Key_Alt, Qt::Key_Right}, NamedIntent::ForwardTopicTabIntent},
        {{Qt::Key_Control, Qt::Key_Tab}, NamedIntent::NextTopicTabIntent},
        {{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Tab}, NamedIntent::PreviousTopicTabIntent},
        {{Qt::Key_Control, Qt::Key_K}, NamedIntent::FocusSearchIntent},
        {{Qt::Key_Control, Qt::Key_L}, NamedIntent::FocusSearchIntent},
        {{Qt::Key_F1}, NamedIntent::OpenUserManualIntent},
        {{Qt::Key_Control, Qt::Key_Q}, NamedIntent::QuitIntent},
    };
    return map;
}

// Return and Escape stand without a modifier and are kept in a table of their own, which neither
// globalShortcuts nor ActionRegistry::missing reads.
const QList<ShortcutBinding> &searchFieldKeysMap()
{
    static const QList<ShortcutBinding> map = {
        {{Qt::Key_Return}, NamedIntent::OpenFirstResultIntent},
        {{Qt::Key_Escape}, NamedIntent::BackToPageIntent},
    };
    return map;
}

// Folds a row into one combination pressed together, not a series of key presses: Control, Shift,
// Tab becomes the two modifier bits and the key Tab. The order of the modifiers does not matter. A
// row should name one ordinary key, since a later one replaces an earlier one.
QKeySequence toKeySequence(const ShortcutBinding &binding)
{
    int modifiers = 0;
    int key = 0;
    for (Qt::Key k : binding.keys) {
        switch (k) {
        case Qt::Key_Control: modifiers |= Qt::ControlModifier; break;
        case Qt::Key_Shift: modifiers |= Qt::ShiftModifier; break;
        case Qt::Key_Alt: modifiers |= Qt::AltModifier; break;
        case Qt::Key_Meta: modifiers |= Qt::MetaModifier; break;
        default: key = k; break;
        }
    }
    // Modifier bits lie above the key codes, so joining them with | loses neither.
    return QKeySequence(QKeyCombination::fromCombined(modifiers | key));
}

// Yields one sequence per row in table order, so an intent with two rows contributes two
// sequences.
QList<QKeySequence> globalShortcuts()
{
    QList<QKeySequence> sequences;
    for (const ShortcutBinding &binding : globalShortcutsMap())
        sequences << toKeySequence(binding);
    return sequences;
}

// Looks in the fixed labels first, then handles F1 to F12, and leaves other keys to Qt's own name
// in capitals.
QString keyboardSpecialKeys(Qt::Key key)
{
    // Built once, so the translated labels keep the language of the first call; the translator has
    // to be installed before that. Different keys may share a label, as Return and Enter do, so a
    // label cannot be turned back into its key.
    static const QHash<int, QString> labels = {
        {Qt::Key_Control, QStringLiteral("CTRL")},
        {Qt::Key_Shift, QStringLiteral("SHIFT")},
        {Qt::Key_Alt, QStringLiteral("ALT")},
        {Qt::Key_AltGr, QStringLiteral("ALT")},
        {Qt::Key_Meta, QStringLiteral("CMD")},
        {Qt::Key_Super_R, QStringLiteral("META")},
        {Qt::Key_Tab, QStringLiteral("TAB")},
        {Qt::Key_Return, QStringLiteral("ENTER")},
        {Qt::Key_Enter, QStringLiteral("ENTER")},
        {Qt::Key_Backspace, QStringLiteral("BACKSPACE")},
        {Qt::Key_Escape, QStringLiteral("ESC")},
        {Qt::Key_Space, QStringLiteral("SPACE")},
        {Qt::Key_Left, QStringLiteral("\u2190")},
        {Qt::Key_Right, QStringLiteral("\u2192")},
        {Qt::Key_Up, QStringLiteral("\u2191")},
        {Qt::Key_Down, QStringLiteral("\u2193")},
        {Qt::Key_PageUp, QCoreApplication::translate("Hotkeys", "PAGE UP")},
        {Qt::Key_PageDown, QCoreApplication::translate("Hotkeys", "PAGE DOWN")},
        {Qt::Key_End, QStringLiteral("END")},
        {Qt::Key_Home, QStringLiteral("HOME")},
        {Qt::Key_Insert, QStringLiteral("INSERT")},
        {Qt::Key_Delete, QStringLiteral("DELETE")},
    };
    if (auto it = labels.constFind(key); it != labels.constEnd())
        return *it;
    // The function key codes are consecutive, so F5 is 4 above F1 and the + 1 makes it 5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QCoreApplication::translate("Hotkeys", "F%1").arg(key - Qt::Key_F1 + 1);
    // Portable text does not vary with the language: Key_W gives W.
    return QKeySequence(key).toString(QKeySequence::PortableText).toUpper();
}

} // namespace quillion::features
