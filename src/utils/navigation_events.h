/*
 * Defines what can be said over the event bus about navigation: show or hide the loading overlay,
 * or show a snack bar. kind() tells which concrete event it is, and so which payload member it
 * carries. The state in ShowLoadingEvent is shared, so a running action can go on changing it
 * after the event was sent, and changed() announces each change.
 */
#pragma once

#include "utils/event_bus.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quillion::utils {

enum class AppSnackbarType { success, error };

struct AppSnackbar {
    QString text;
    AppSnackbarType type = AppSnackbarType::success;
    // A way on, offered as a button at the bar's end; empty: none.
    QString actionLabel;
    // Set together with actionLabel by withAction; textBar leaves both empty.
    std::function<void()> action;
    static AppSnackbar textBar(QString message, AppSnackbarType type = AppSnackbarType::success)
    {
        return {std::move(message), type, {}, {}};
    }
    static AppSnackbar withAction(QString message, AppSnackbarType type, QString label, std::function<void()> action)
    {
        return {std::move(message), type, std::move(label), std::move(action)};
    }
};

// The two observable values of a running action: progress fraction and message.
class LoadingProgressState : public QObject {
    Q_OBJECT
public:
    std::optional<double> progress() const { return m_progress; }
    std::optional<QString> message() const { return m_message; }
    // An empty optional takes the fraction away again. The value is stored before the signal, so a
    // directly connected slot reads the new one; the signal is sent even if nothing differs.
    void setProgress(std::optional<double> value)
    {
        m_progress = value;
        Q_EMIT changed();
    }
    void setMessage(std::optional<QString> value)
    {
        m_message = std::move(value);
        Q_EMIT changed();
    }
Q_SIGNALS:
    void changed();

private:
    std::optional<double> m_progress;
    std::optional<QString> m_message;
};

class NavigationEvent : public Event {
public:
    enum class Kind { showLoading, hideLoading, snackBar };
    // A new event class needs its own enumerator in Kind to be told apart.
    virtual Kind kind() const = 0;
};

class ShowLoadingEvent : public NavigationEvent {
public:
    explicit ShowLoadingEvent(std::shared_ptr<LoadingProgressState> state) : state(std::move(state)) {}
    Kind kind() const override { return Kind::showLoading; }
    QString toString() const override { return QStringLiteral("NavigationEvent.showLoading"); }
    std::shared_ptr<LoadingProgressState> state; // null: a plain spinner with "Please wait"
};

class HideLoadingEvent : public NavigationEvent {
public:
    Kind kind() const override { return Kind::hideLoading; }
    QString toString() const override { return QStringLiteral("NavigationEvent.hideLoading"); }
};

class SnackBarEvent : public NavigationEvent {
public:
    explicit SnackBarEvent(AppSnackbar bar) : snackbar(std::move(bar)) {}
    Kind kind() const override { return Kind::snackBar; }
    // A bar with the text Saved gives NavigationEvent.snackBar(Saved).
    QString toString() const override { return QStringLiteral("NavigationEvent.snackBar(") + snackbar.text + QLatin1Char(')'); }
    AppSnackbar snackbar;
};

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
