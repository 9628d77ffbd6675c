#include "utils/memory_release.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillion::utils {

void releaseFreedMemorySoon()
{
#if defined(__GLIBC__)
    static bool pending = false;
    if (pending || !QCoreApplication::instance())
        return;
    pending = true;
    // After the closing turn: deferred deletions of the page's widgets first.
    QTimer::singleShot(300, QCoreApplication::instance(), [] {
        pending = false;
        malloc_trim(0);
    });
#endif
}

} // namespace quillion::utils
