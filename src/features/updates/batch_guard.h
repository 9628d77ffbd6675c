#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

namespace quillion::features {

// How much one batch may hold. A body of many megabytes is real content, so
// a statement may be long; the count bounds the time a batch can take.
struct BatchLimits {
    int maxStatementBytes = 64 << 20;
    int maxStatements = 1'000'000;
};

// The message of every refused batch.
QString batchRefusedMessage();

// Runs a content batch's texts in order on db (inside the caller's
// transaction) under an allow-list: reads, changes and schema statements on
// the content tables, a short list of functions, nothing on the reader's own
// tables, no pragma, virtual table, attachment, temporary object or
// transaction control. Each text is split where SQLite ends a statement, in
// one pass. A refusal throws AppException(batchRefusedMessage()); other
// failures come as SqliteException. The connection's settings are as before
// afterwards, whatever happened. ran(i) follows each text i.
void runContentBatch(sqlite3 *db, const QStringList &texts, const BatchLimits &limits, const std::function<void(int)> &ran);

// The functions a batch may call.
const QStringList &batchFunctions();

} // namespace quillion::features
