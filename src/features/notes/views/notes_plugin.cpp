/*
 * Adds notes to the home screen by registering a destination and a panel, each as a factory that
 * builds its widget from the notes context.
 */
#include "features/notes/views/notes_plugin.h"
#include "features/notes/views/notes_sidebar.h"
#include "features/notes/views/notes_view.h"

#include <QCoreApplication>

namespace quillion::features {

void registerNotes(NotesContext &context, HomePlugins &home)
{
    NotesContext *c = &context;
    // The first string is not translated, so it is the same in every language, unlike the titles
    // and the tip.
    home.addDestination({QStringLiteral("notes"),
                         {U'\uF27A', false, QCoreApplication::translate("MenuItems", "Notes"),
                          QCoreApplication::translate("MenuItems", "Notes tab contains a field for typing notes for a topic. "
                                                                   "A single tap on one will open the topic in the main window")},
                         QCoreApplication::translate("MenuItems", "Notes"),
                         [c]() -> QWidget * { return new NotesView(*c); },
                         {},
                         {}});
    // Like the view above, the body is made without a parent, so whoever calls the factory has to
    // take ownership.
    home.provideNotesPanel([c]() -> QWidget * { return new NotesSidebarBody(*c); });
}

} // namespace quillion::features
