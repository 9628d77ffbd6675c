/*
 * A plain value with the application's names, version and build details, compared field by field,
 * and a factory for the current build.
 */
#pragma once

#include <QString>

namespace quillion::features {

struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
    QString buildSignature;
    QString installerStore;
    bool operator==(const PackageInfo &) const = default;

    // This build's own record.
    static PackageInfo current();
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
