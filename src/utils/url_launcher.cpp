/*
 * Sends a URL to the launcher held in one function-local static, or to QDesktopServices for as
 * long as that launcher is empty.
 */
#include "utils/url_launcher.h"

#include <QDesktopServices>

namespace quillion::utils {

namespace {
UrlLauncher &launcher()
{
    static UrlLauncher current;
    return current;
}
} // namespace

bool launchUrl(const QUrl &url)
{
    if (const UrlLauncher &l = launcher())
        return l(url);
    return QDesktopServices::openUrl(url);
}

void setUrlLauncher(UrlLauncher l) { launcher() = std::move(l); }

} // namespace quillion::utils
