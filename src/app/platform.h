/*
 * Reports which operating system the program was built for and puts start-up work and the
 * desktop-or-mobile choice behind one interface, with a desktop implementation.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace quillion::app {

enum class OS { android, ios, macos, windows, linux_ };
OS currentOS();

class PlatformUtils {
public:
    virtual ~PlatformUtils() = default;
    virtual QCoro::Task<void> init() = 0;
    virtual bool isDesktop() const = 0;

    // Runs the desktop action on desktop builds, the mobile one elsewhere.
    template <class R>
    R doIfPlatform(std::function<R(PlatformUtils &)> desktop, std::function<R(PlatformUtils &)> isMobile = {})
    {
        // Without a mobile action the desktop one runs everywhere, so it must hold a callable:
        // calling an empty std::function throws.
        if (isDesktop() || !isMobile)
            return desktop(*this);
        return isMobile(*this);
    }
};

class DesktopPlatformUtils : public PlatformUtils {
public:
    QCoro::Task<void> init() override;
    bool isDesktop() const override { return true; }
};

} // namespace quillion::app

namespace quillion {
using namespace app;
}
