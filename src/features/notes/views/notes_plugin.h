#pragma once

#include "features/home/home_plugins.h"
#include "features/notes/notes_context.h"

namespace quillion::features {

// Everything notes add to the application: the "Notes" destination and the
// content of the home screen's notes panel. The context must outlive what
// is registered.
void registerNotes(NotesContext &context, HomePlugins &home);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
