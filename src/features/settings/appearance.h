#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace quillion::shared {
class LocalStorage;
}
namespace quillion { using namespace shared; }

namespace quillion::features {

enum class AppearanceMode { light, dark, system };

// The reader's choice of light or dark, kept in the preference store once a
// store is attached; "system" follows the desktop's palette.
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance &instance();

    AppearanceMode mode() const { return m_mode; }
    // Switches the theme at once; saved when a store is attached.
    void setMode(AppearanceMode mode);
    // Whether a mode comes out dark on a desktop that is dark or not.
    static bool isDark(AppearanceMode mode, bool desktopDark);

    // The stored names: "light", "dark", "system".
    static QString name(AppearanceMode mode);
    static std::optional<AppearanceMode> fromName(const QString &name);

    // Reads the saved choice (system when none) and saves every later change.
    QCoro::Task<void> attach(LocalStorage &storage);
    // Stops saving (the store is going away).
    void detach() { m_storage = nullptr; }

Q_SIGNALS:
    void changed(AppearanceMode mode);

private:
    void apply();
    AppearanceMode m_mode = AppearanceMode::system;
    LocalStorage *m_storage = nullptr;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
