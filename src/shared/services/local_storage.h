#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace quillion::shared {

enum class LocalStorageKeys {
    sawTutorial,
    feedbackSender, // name and e-mail address of the feedback form (a JSON record)
    pageZoom,       // text size of topic pages, in percent (a JSON record)
    openedTabs,     // the open tabs, their histories and places (a JSON record)
    appearance,     // light, dark or system (a JSON record)
};
QString storedKey(LocalStorageKeys key);

using FromJson = std::function<QVariant(const QJsonObject &)>;

// Small per-user settings that are not content.
class LocalStorage {
public:
    virtual ~LocalStorage() = default;
    virtual QCoro::Task<void> init() = 0;
    // Booleans come back as bool; records stored as JSON pass through fromJson.
    virtual QCoro::Task<QVariant> get(LocalStorageKeys key, std::optional<QVariant> defaultValue = std::nullopt,
                                      FromJson fromJson = {}) = 0;
    // Accepts a bool or a record's JSON form (QJsonObject); anything else fails.
    virtual QCoro::Task<void> set(LocalStorageKeys key, QVariant value) = 0;
    virtual QCoro::Task<void> remove(LocalStorageKeys key) = 0;
};

// Over QSettings: the platform's standard per-user store.
class LocalStorageSharedPrefImpl : public LocalStorage {
public:
    // An empty path uses the platform store; tests give an INI file.
    explicit LocalStorageSharedPrefImpl(QString iniPath = {});
    ~LocalStorageSharedPrefImpl() override;

    QCoro::Task<void> init() override;
    QCoro::Task<QVariant> get(LocalStorageKeys key, std::optional<QVariant> defaultValue = std::nullopt,
                              FromJson fromJson = {}) override;
    QCoro::Task<void> set(LocalStorageKeys key, QVariant value) override;
    QCoro::Task<void> remove(LocalStorageKeys key) override;

private:
    QSettings &store();
    QString m_iniPath;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
