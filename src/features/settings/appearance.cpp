/*
 * Holds the choice of light, dark or system appearance in one shared instance and stores it by
 * name. setMode() saves a new choice, switches AppTheme and then emits changed(), so listeners
 * already find the new theme. attach() loads the stored choice and keeps the storage once loading
 * is done; until then setMode() applies a mode without saving it.
 */
#include "features/settings/appearance.h"
#include "shared/services/local_storage.h"
#include "utils/logger.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QJsonObject>

namespace quillion::features {

namespace {
const QString kMode = QStringLiteral("mode");

// The JSON is taken by value, because the coroutine runs detached and may outlive the caller's
// temporary.
QCoro::Task<void> saveMode(LocalStorage *storage, QVariant json)
{
    co_await storage->set(LocalStorageKeys::appearance, std::move(json));
}
}

Appearance &Appearance::instance()
{
    static Appearance appearance;
    return appearance;
}

QString Appearance::name(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::light: return QStringLiteral("light");
    case AppearanceMode::dark: return QStringLiteral("dark");
    case AppearanceMode::system: return QStringLiteral("system");
    }
    return {};
}

std::optional<AppearanceMode> Appearance::fromName(const QString &name)
{
    for (AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark, AppearanceMode::system}) {
        if (Appearance::name(mode) == name)
            return mode;
    }
    return std::nullopt;
}

bool Appearance::isDark(AppearanceMode mode, bool desktopDark)
{
    // A fixed mode ignores the desktop: light stays light when the desktop is dark, while system
    // follows it.
    return mode == AppearanceMode::dark || (mode == AppearanceMode::system && desktopDark);
}

void Appearance::apply() { AppTheme::setDark(isDark(m_mode, AppTheme::platformPrefersDark())); }

void Appearance::setMode(AppearanceMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (m_storage)
        runDetached(saveMode(m_storage, QJsonObject{{kMode, name(mode)}}));
    apply();
    Q_EMIT changed(mode);
}

QCoro::Task<void> Appearance::attach(LocalStorage &storage)
{
    m_storage = nullptr;
    AppearanceMode saved = AppearanceMode::system;
    try {
        const QVariant value = co_await storage.get(LocalStorageKeys::appearance, QVariant(),
                                                    [](const QJsonObject &json) { return json.value(kMode).toVariant(); });
        // A missing or unknown name ends as system, as does a failed read, which is logged below.
        if (value.isValid())
            saved = fromName(value.toString()).value_or(AppearanceMode::system);
    } catch (...) {
        logError(QStringLiteral("Appearance.attach"), std::current_exception());
    }
    const bool same = saved == m_mode;
    m_mode = saved;
    apply();
    if (!same)
        Q_EMIT changed(saved);
    m_storage = &storage;
}

} // namespace quillion::features
