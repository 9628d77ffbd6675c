#include "utils/assets.h"
#include "utils/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillion::utils {

AssetLoader::AssetLoader(QString root) : m_root(std::move(root)) {}

QString AssetLoader::defaultRoot()
{
    // The build tree keeps the assets beside the binary; an installed program
    // finds them under <prefix>/share/quillion.
    const QString binary = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(binary + QStringLiteral("/assets")))
        return binary;
    const QString installed = QDir::cleanPath(binary + QStringLiteral("/../share/quillion"));
    if (QFileInfo::exists(installed + QStringLiteral("/assets")))
        return installed;
    return binary;
}

QString AssetLoader::pathOf(const QString &assetName) const
{
    // Names come from topic bodies too: "../" must not reach outside the assets.
    const QString root = QDir::cleanPath(m_root);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + assetName);
    if (!path.startsWith(root + QLatin1Char('/')))
        return {};
    return path;
}

QByteArray AssetLoader::loadBytes(const QString &assetName) const
{
    QFile file(pathOf(assetName));
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Unable to load asset: \"%1\"").arg(assetName));
    return file.readAll();
}

QString AssetLoader::loadString(const QString &assetName)
{
    if (auto it = m_cache.constFind(assetName); it != m_cache.constEnd())
        return *it;
    QString text = QString::fromUtf8(loadBytes(assetName));
    m_cache.insert(assetName, text);
    return text;
}

} // namespace quillion::utils
