#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>

// Small text helpers shared by the HTML preparation and the render adapter.

namespace quillion::utils {

// "#" and six lower-case hex digits; alpha is dropped.
QString toHex(const QColor &color);

// None for the empty text, else the text read as a decimal number (none when it is not one).
std::optional<double> toDouble(const QString &text);

// The bytes of standard Base64 text; none when the text is not valid Base64.
std::optional<QByteArray> maybeDecodeImage(const QString &text);

// True when an img source carries neither a scheme nor a host ("Images/a.png", raw Base64).
bool isRelativeSource(const QString &source);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
