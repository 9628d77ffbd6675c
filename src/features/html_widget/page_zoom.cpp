/*
 * Holds the zoom percentage that pages share and steps it through a fixed list. The zoom steps and
 * the restored value both go through setPercent, which clamps, saves if a store is attached, then
 * signals the change.
 */
#include "features/html_widget/page_zoom.h"
#include "shared/services/local_storage.h"
#include "utils/logger.h"
#include "utils/run_async.h"

#include <QJsonObject>

namespace quillion::features {

namespace {
const QString kPercent = QStringLiteral("percent");

// Takes the value by copy, so the detached coroutine still owns it after the caller returns.
QCoro::Task<void> savePercent(LocalStorage *storage, QVariant json)
{
    co_await storage->set(LocalStorageKeys::pageZoom, std::move(json));
}
}

const QList<int> &PageZoom::steps()
{
    // Must stay ascending: the ends are the clamp limits, and stepping takes the first match.
    static const QList<int> values = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
    return values;
}

PageZoom &PageZoom::instance()
{
    static PageZoom zoom;
    return zoom;
}

void PageZoom::setPercent(int percent)
{
    // Clamped before comparing, so asking for 400 at 300 neither saves nor signals.
    percent = std::clamp(percent, steps().first(), steps().last());
    if (percent == m_percent)
        return;
    m_percent = percent;
    if (m_storage)
        runDetached(savePercent(m_storage, QJsonObject{{kPercent, percent}}));
    Q_EMIT changed(percent);
}

void PageZoom::zoomIn()
{
    for (int step : steps()) {
        // Strictly greater: 100 and 105 both go to 110, and 300 stays.
        if (step > m_percent) {
            setPercent(step);
            return;
        }
    }
}

void PageZoom::zoomOut()
{
    for (auto it = steps().crbegin(); it != steps().crend(); ++it) {
        if (*it < m_percent) {
            setPercent(*it);
            return;
        }
    }
}

QCoro::Task<void> PageZoom::attach(LocalStorage &storage)
{
    // Unset until the saved value is applied, so setPercent doesn't write it straight back.
    m_storage = nullptr;
    int saved = normal;
    try {
        const QVariant value = co_await storage.get(LocalStorageKeys::pageZoom, QVariant(),
                                                    [](const QJsonObject &json) { return json.value(kPercent).toVariant(); });
        if (value.isValid())
            saved = value.toInt();
    } catch (...) {
        logError(QStringLiteral("PageZoom.attach"), std::current_exception());
    }
    setPercent(saved);
    m_storage = &storage;
}

} // namespace quillion::features
