/*
 * Builds the application's record from two fixed names and the version and build number held in
 * BuildSettings.
 */
#include "features/app_info/package_info.h"
#include "build_settings.h"

namespace quillion::features {

PackageInfo PackageInfo::current()
{
    return {QStringLiteral("Quillion"), QStringLiteral("quillion"), QString::fromUtf8(BuildSettings::version),
            QString::fromUtf8(BuildSettings::buildNumber), {}, {}};
}

} // namespace quillion::features
