#pragma once

#include <QUrl>
#include <functional>

namespace quillion::utils {

// Opens an address in the system's default web browser; false when no browser
// could be started. Tests put a stand-in in its place.
bool launchUrl(const QUrl &url);
using UrlLauncher = std::function<bool(const QUrl &)>;
// An empty launcher restores the system's.
void setUrlLauncher(UrlLauncher launcher);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
