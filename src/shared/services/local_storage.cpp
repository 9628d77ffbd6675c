/*
 * Keeps a small set of settings in QSettings, each under a fixed text key and as one tagged
 * string. init opens the backing store and must run first, since get, set and remove all reach it
 * through store(). set encodes a value as tag plus text, and get strips the tag to choose between
 * a boolean, plain text and a parsed object.
 */
#include "shared/services/local_storage.h"
#include "utils/exception.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSettings>

namespace quillion::shared {

// These texts are the names on disk, so changing one leaves the value saved under the old name
// unread.
QString storedKey(LocalStorageKeys key)
{
    switch (key) {
    case LocalStorageKeys::sawTutorial: return QStringLiteral("saw_tutorial");
    case LocalStorageKeys::feedbackSender: return QStringLiteral("feedback_sender");
    case LocalStorageKeys::pageZoom: return QStringLiteral("page_zoom");
    case LocalStorageKeys::openedTabs: return QStringLiteral("opened_tabs");
    case LocalStorageKeys::appearance: return QStringLiteral("appearance");
    }
    return {};
}

namespace {
const QString kJsonPrefix = QStringLiteral("json:");
const QString kBoolPrefix = QStringLiteral("bool:");
}

LocalStorageSharedPrefImpl::LocalStorageSharedPrefImpl(QString iniPath) : m_iniPath(std::move(iniPath)) {}
LocalStorageSharedPrefImpl::~LocalStorageSharedPrefImpl() = default;

QCoro::Task<void> LocalStorageSharedPrefImpl::init()
{
    // An empty path selects the platform's per-user store; any other path is opened as an INI
    // file.
    if (m_iniPath.isEmpty())
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 QStringLiteral("Quillion"), QStringLiteral("Quillion"));
    else
        m_settings = std::make_unique<QSettings>(m_iniPath, QSettings::IniFormat);
    co_return;
}

QSettings &LocalStorageSharedPrefImpl::store()
{
    if (!m_settings)
        throw std::logic_error("LocalStorage used before init");
    return *m_settings;
}

// Values carry a kind tag: INI files keep no types, and "true" the text must
// not come back as a boolean.
QCoro::Task<QVariant> LocalStorageSharedPrefImpl::get(LocalStorageKeys key, std::optional<QVariant> defaultValue,
                                                      FromJson fromJson)
{
    QSettings &s = store();
    const QString k = storedKey(key);
    if (!s.contains(k)) {
        if (defaultValue)
            co_return *defaultValue;
        co_return QVariant();
    }
    // For example, "bool:true" gives true and "bool:" with any other text gives false, without
    // consulting fromJson. Text with neither tag is taken whole, as if it followed "json:".
    const QString raw = s.value(k).toString();
    if (raw.startsWith(kBoolPrefix))
        co_return QVariant(raw.mid(kBoolPrefix.size()) == QLatin1String("true"));
    const QString text = raw.startsWith(kJsonPrefix) ? raw.mid(kJsonPrefix.size()) : raw;
    if (!fromJson)
        co_return QVariant(text);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A valid JSON array also throws here, because fromJson takes an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error(("FormatException: " + (error.error != QJsonParseError::NoError
                                                             ? error.errorString()
                                                             : QStringLiteral("not a JSON object"))).toStdString());
    co_return fromJson(doc.object());
}

QCoro::Task<void> LocalStorageSharedPrefImpl::set(LocalStorageKeys key, QVariant value)
{
    QSettings &s = store();
    QString encoded;
    // Only booleans and QJsonObject are accepted; a plain string throws before anything is stored.
    if (value.typeId() == QMetaType::Bool)
        encoded = kBoolPrefix + (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    else if (value.typeId() == QMetaType::QJsonObject)
        encoded = kJsonPrefix + QString::fromUtf8(QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact));
    else
        throw AppException(QStringLiteral("Unsupported type"));
    s.setValue(storedKey(key), encoded);
    // Writes the change out now instead of leaving it to QSettings' own later sync.
    s.sync();
    co_return;
}

QCoro::Task<void> LocalStorageSharedPrefImpl::remove(LocalStorageKeys key)
{
    QSettings &s = store();
    // Removing an absent key does nothing; afterwards get falls back to its default.
    s.remove(storedKey(key));
    s.sync();
    co_return;
}

} // namespace quillion::shared
