/*
 * Reads one value, the updatekey row of xenon_config, and wraps that read in a provider that
 * repeats it on the bus's UpdateEvent.
 */
#include "features/settings/content_update_key.h"
#include "shared/services/local_db.h"
#include "utils/event_bus.h"
#include "shared/models/content_events.h"

namespace quillion::features {

QCoro::Task<QString> readContentUpdateKey(LocalDb &db)
{
    QCoro::Task<DbRows> reading = db.rawQuery(QStringLiteral("SELECT val FROM xenon_config WHERE key = ?"),
                                              {QStringLiteral("updatekey")});
    const DbRows rows = co_await std::move(reading);
    // No row and a row with a NULL or empty val both give an empty string.
    co_return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("val")).toString();
}

std::shared_ptr<AsyncProvider<QString>> makeContentUpdateKeyProvider(LocalDb &db, EventBus &bus)
{
    // The provider's loader holds this bare pointer, so the database must outlive it.
    LocalDb *d = &db;
    auto provider = makeQObjectShared<AsyncProvider<QString>>(QStringLiteral("contentUpdateKeyProvider"),
                                                              [d] { return readContentUpdateKey(*d); });
    provider->listenAndRefresh(bus, eventTypes<UpdateEvent>());
    return provider;
}

} // namespace quillion::features
