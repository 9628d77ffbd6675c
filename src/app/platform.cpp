#include "app/platform.h"
#include "utils/exception.h"

#include <QCoreApplication>
#include <sqlite3.h>

namespace quillion::app {

OS currentOS()
{
#if defined(Q_OS_WIN)
    return OS::windows;
#elif defined(Q_OS_MACOS)
    return OS::macos;
#elif defined(Q_OS_ANDROID)
    return OS::android;
#elif defined(Q_OS_IOS)
    return OS::ios;
#else
    return OS::linux_;
#endif
}

QCoro::Task<void> DesktopPlatformUtils::init()
{
    // The system SQLite on macOS initialises itself; elsewhere the linked
    // library is set up once for the whole process.
    if (currentOS() != OS::macos) {
        const int rc = sqlite3_initialize();
        if (rc != SQLITE_OK)
            throw AppException(QCoreApplication::translate("Platform", "SQLite could not start: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    }
    co_return;
}

} // namespace quillion::app
