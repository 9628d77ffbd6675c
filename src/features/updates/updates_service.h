#pragma once

#include "features/updates/batch_guard.h"
#include "features/updates/update_changes.h"
#include "shared/services/local_db.h"
#include "utils/event_bus.h"
#include "utils/http_client.h"

#include <QHash>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

namespace quillion::features {

// What the publisher sends for one step: the key it leads to and the SQL
// statements that get there, in order.
struct UpdateBatch {
    QString key;
    QStringList statements;
    QString fromKey; // the stored key the batch was asked for
    // The publisher had nothing after the stored key: same key, no statements.
    bool isNothing() const { return statements.isEmpty() && key == fromKey; }
};

struct UpdateOutcome {
    int unplacedAnnotations = 0; // marks whose passage is gone from the new text
    TopicChanges changes;
};

// (position of the first statement equal to the one just run, statement count)
using UpdateProgress = std::function<void(int index, int count)>;

class UpdatesService {
public:
    virtual ~UpdatesService() = default;
    // Pending updates after the stored key, or none when the publisher does
    // not confirm the number.
    virtual QCoro::Task<std::optional<int>> getUpdatesCount() = 0;
    // The batch after the stored key. Nothing is stored yet: the key moves
    // only together with the batch's statements (applyUpdates).
    virtual QCoro::Task<UpdateBatch> downloadUpdates() = 0;
    // Runs the statements and stores the new key in one transaction, puts the
    // reader's marks back into rewritten bodies, then emits UpdateEvent. On
    // any failure nothing of the batch stays and the old key is kept.
    virtual QCoro::Task<UpdateOutcome> applyUpdates(UpdateBatch batch, UpdateProgress onProgress) = 0;
};

class UpdatesServiceImpl : public UpdatesService {
public:
    UpdatesServiceImpl(utils::DioClient &dio, LocalDb &db, EventBus &bus) : m_dio(dio), m_db(db), m_bus(bus) {}
    ~UpdatesServiceImpl() override { *m_alive = false; }

    QCoro::Task<std::optional<int>> getUpdatesCount() override;
    QCoro::Task<UpdateBatch> downloadUpdates() override;
    QCoro::Task<UpdateOutcome> applyUpdates(UpdateBatch batch, UpdateProgress onProgress) override;
    void setLimits(BatchLimits limits) { m_limits = limits; }

private:
    QCoro::Task<QString> updateKey();

    utils::DioClient &m_dio;
    LocalDb &m_db;
    EventBus &m_bus;
    BatchLimits m_limits;
    // A read still pending when the application closes comes back after the
    // client and bus are gone: the coroutines check this before using them.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Inside the batch's transaction: writes the new bodies' marks back for the
// annotations of the topics in bodiesBefore (topic id → body before the batch)
// whose body changed; answers how many could not be placed.
int reapplyAnnotations(::sqlite3 *db, const QHash<int, QString> &bodiesBefore);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
