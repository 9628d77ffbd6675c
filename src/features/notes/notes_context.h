#pragma once

#include "features/home/home_context.h"
#include "features/home/home_controller.h"
#include "features/notes/notes_providers.h"

namespace quillion::shared {
class LocalDb;
}
namespace quillion { using namespace shared; }

namespace quillion::features {

// What the note views need from the application; its registry implements it.
class NotesContext : public virtual HomeContext {
public:
    virtual LocalDb &localDb() = 0; // the export reads the reader's rows through it
    virtual NotesProviders &notes() = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
