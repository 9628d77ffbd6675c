#pragma once

#include "utils/provider.h"
#include "shared/widgets/app_exception_indicator.h"
#include "shared/widgets/app_loading_indicator.h"
#include "utils/async_value.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace quillion::shared {

// Holds the one widget that shows the current state; replacing it deletes
// the previous one.
class AsyncValueView : public QWidget {
    Q_OBJECT
public:
    explicit AsyncValueView(QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }
    static QString defaultEmptyTitle() { return QCoreApplication::translate("AsyncValueBuilder", "Nothing to show"); }

protected:
    void setContent(QWidget *content);

private:
    QPointer<QWidget> m_content;
};

namespace async_value_detail {
template <class T> struct IsList : std::false_type {};
template <class U> struct IsList<QList<U>> : std::true_type {};
template <class U, class A> struct IsList<std::vector<U, A>> : std::true_type {};
} // namespace async_value_detail

// Shows an AsyncValue<T>: the loading builder's widget (or AppLoadingIndicator)
// while loading; the error builder's widget (or AppExceptionIndicator with the
// failure's text) on failure; for an empty list the empty-list builder's
// widget (or AppExceptionIndicator titled emptyStateTitle, "Nothing to show"
// by default); else the data builder's widget. A builder returning nullptr
// falls back to the default. While a value is being recomputed the previous
// data or failure stays on screen.
template <class T>
class AsyncValueBuilder : public AsyncValueView {
public:
    using DataBuilder = std::function<QWidget *(const T &value)>;
    using ErrorBuilder = std::function<QWidget *(std::exception_ptr error, const QString &errorText)>;
    using WidgetBuilder = std::function<QWidget *()>;

    explicit AsyncValueBuilder(DataBuilder data, QWidget *parent = nullptr)
        : AsyncValueView(parent), m_data(std::move(data))
    {
        display(AsyncValue<T>::loading());
    }

    void setErrorBuilder(ErrorBuilder builder) { m_error = std::move(builder); }
    void setLoadingBuilder(WidgetBuilder builder) { m_loading = std::move(builder); }
    void setEmptyListBuilder(WidgetBuilder builder) { m_empty = std::move(builder); }
    void setEmptyStateTitle(const QString &title) { m_emptyTitle = title; }

    const AsyncValue<T> &value() const { return m_value; }

    void setValue(const AsyncValue<T> &value)
    {
        // A recomputation in progress keeps what is on screen.
        if (value.isRefreshing() && m_shownResult)
            return;
        display(value);
    }

    // Shows the provider's value now and after every change; holding the
    // provider keeps it (and its family member) alive.
    void watch(std::shared_ptr<AsyncProvider<T>> provider)
    {
        if (m_provider)
            QObject::disconnect(m_providerConnection);
        m_provider = std::move(provider);
        if (!m_provider)
            return;
        m_providerConnection = QObject::connect(m_provider.get(), &ProviderBase::changed, this,
                                                [this] { setValue(m_provider->value()); });
        setValue(m_provider->value());
    }

private:
    void display(const AsyncValue<T> &value)
    {
        m_value = value;
        m_shownResult = !value.isLoading();
        QWidget *w = nullptr;
        switch (value.state()) {
        case AsyncValue<T>::State::loading:
            w = m_loading ? m_loading() : nullptr;
            if (!w)
                w = new AppLoadingIndicator();
            break;
        case AsyncValue<T>::State::error:
            w = m_error ? m_error(value.error(), value.errorText()) : nullptr;
            if (!w)
                w = new AppExceptionIndicator({}, value.errorText());
            break;
        case AsyncValue<T>::State::data:
            if constexpr (async_value_detail::IsList<T>::value) {
                if (value.value().empty()) {
                    w = m_empty ? m_empty() : nullptr;
                    if (!w) {
                        // NOLINTNEXTLINE(bugprone-throw-keyword-missing): a widget, not an exception
                        w = new AppExceptionIndicator(m_emptyTitle.isEmpty() ? defaultEmptyTitle() : m_emptyTitle);
                    }
                    break;
                }
            }
            w = m_data(value.value());
            break;
        }
        setContent(w);
    }

    DataBuilder m_data;
    ErrorBuilder m_error;
    WidgetBuilder m_loading;
    WidgetBuilder m_empty;
    QString m_emptyTitle;
    AsyncValue<T> m_value;
    bool m_shownResult = false;
    std::shared_ptr<AsyncProvider<T>> m_provider;
    QMetaObject::Connection m_providerConnection;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
