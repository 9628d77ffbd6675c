// Applies a batch file to a content database the way the reader does, telling
// each progress step on stdout, so a test can kill it half-way.
//   apply_batch_helper DB BATCH.json
#include "features/updates/updates_service.h"
#include "shared/services/local_db_sqflite_impl.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

using namespace quillion;

namespace {
QCoro::Task<QString> noDevice() { co_return QStringLiteral("helper"); }

QCoro::Task<void> run(LocalDbSqfliteImpl &db, features::UpdatesService &service, features::UpdateBatch batch, int &rc)
{
    try {
        co_await db.init();
        co_await service.applyUpdates(batch, [](int index, int count) {
            std::printf("progress %d %d\n", index, count);
            std::fflush(stdout);
        });
        std::printf("done\n");
        rc = 0;
    } catch (const std::exception &e) {
        std::printf("failed %s\n", e.what());
        rc = 1;
    }
    std::fflush(stdout);
    QCoreApplication::exit(rc);
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    features::UpdateBatch batch;
    batch.key = o.value(QStringLiteral("to")).toString();
    for (const QJsonValue &v : o.value(QStringLiteral("statements")).toArray())
        batch.statements << v.toString();

    LocalDbSqfliteImpl db({QString::fromLocal8Bit(argv[1]), [] { return QByteArray(); }, QStringLiteral("12")});
    EventBus bus;
    utils::DioClient dio(QStringLiteral("https://unused.invalid/api/"), noDevice);
    features::UpdatesServiceImpl service(dio, db, bus);
    int rc = 1;
    QTimer::singleShot(0, [&] { run(db, service, batch, rc); });
    return app.exec();
}
