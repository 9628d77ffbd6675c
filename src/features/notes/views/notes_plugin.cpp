#include "features/notes/views/notes_plugin.h"
#include "features/notes/views/notes_sidebar.h"
#include "features/notes/views/notes_view.h"

namespace quillion::features {

void registerNotes(NotesContext &context, HomePlugins &home)
{
    NotesContext *c = &context;
    home.provideDestination(SideMenuDestination::notesDestination, [c]() -> QWidget * { return new NotesView(*c); });
    home.provideNotesPanel([c]() -> QWidget * { return new NotesSidebarBody(*c); });
}

} // namespace quillion::features
