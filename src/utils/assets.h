#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace quillion::utils {

// Reads the application's assets ("assets/…") from the folder beside the
// executable and caches what it has read as text.
class AssetLoader {
public:
    explicit AssetLoader(QString root = defaultRoot());
    static QString defaultRoot();

    const QString &root() const { return m_root; }
    // The file of an asset; empty when the name leads outside the assets folder.
    QString pathOf(const QString &assetName) const;
    // Throws AppException when the asset cannot be read.
    QByteArray loadBytes(const QString &assetName) const;
    QString loadString(const QString &assetName);
    bool isCached(const QString &assetName) const { return m_cache.contains(assetName); }

private:
    QString m_root;
    QHash<QString, QString> m_cache;
};

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
