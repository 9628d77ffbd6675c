#pragma once

#include "shared/services/local_db.h"
#include "utils/event_bus.h"
#include "utils/navigation.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace quillion::features {

// Everything the reader wrote into the content database. Rows whose topic
// an update removed are kept: the title is then absent.
struct PersonalData {
    struct Item {
        int topicId = 0;
        std::optional<QString> topicTitle;
        QString text;       // note text or annotated passage; empty for bookmarks
        QString kind;       // annotation kind as stored; empty otherwise
        QString dateText;   // bookmarks: the stored YYYY-MM-DD date
        QDateTime created;  // notes and annotations
    };
    QList<Item> bookmarks;   // newest first
    QList<Item> notes;       // by topic title, oldest first within a topic
    QList<Item> annotations; // by topic title, oldest first within a topic
};

QCoro::Task<PersonalData> readPersonalData(LocalDb &db);

// One Markdown document: bookmarks, then notes and annotations grouped by topic.
QString personalDataMarkdown(const PersonalData &data, const QDateTime &exportedAt);

// Replaces path only once the whole text is on disk, so a failed export
// never leaves a half-written file in place of a good one. AppException on failure.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

// Runs an export as user work: the loading overlay, then a snack bar saying
// where the file went, or the failure's message in red.
class PersonalDataExporter : public QObject, public NavigationController {
    Q_OBJECT
public:
    PersonalDataExporter(LocalDb &db, EventBus &bus, QObject *parent = nullptr);
    QCoro::Task<void> exportTo(QString path);

protected:
    QString controllerName() const override { return QStringLiteral("PersonalDataExporter"); }

private:
    LocalDb &m_db;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
