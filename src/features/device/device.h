#pragma once

#include <QString>

namespace quillion::device {

// The machine the requests come from. platform is the operating system's
// name as the device services are chosen by ("windows", "macos", "linux").
struct Device {
    QString id;
    QString name;
    QString platform;

    bool operator==(const Device &) const = default;
    QString toString() const
    {
        return QStringLiteral("Device(id: ") + id + QStringLiteral(", name: ") + name + QStringLiteral(", platform: ")
               + platform + QLatin1Char(')');
    }
};

} // namespace quillion::device
