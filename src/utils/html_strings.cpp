#include "utils/html_strings.h"

#include <QUrl>

namespace quillion::utils {

QString toHex(const QColor &color)
{
    return color.name(QColor::HexRgb).toLower();
}

std::optional<double> toDouble(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QByteArray> maybeDecodeImage(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Unpadded text is accepted by Qt's decoder; real Base64 PNGs always come padded.
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    // toLatin1 turns anything outside Latin-1 into '?', which the decoder rejects.
    return std::move(result.decoded);
}

bool isRelativeSource(const QString &source)
{
    const QUrl url(source);
    return url.scheme().isEmpty() && url.host().isEmpty();
}

} // namespace quillion::utils
