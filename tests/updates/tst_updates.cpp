#include "test_runner.h"
#include "test_support.h"

#include "features/annotations/annotation_html.h"
#include "features/device/device_service.h"
#include "features/updates/updates_context.h"
#include "features/updates/updates_controller.h"
#include "features/updates/updates_service.h"
#include "features/updates/views/updates_plugin.h"
#include "features/updates/views/updates_view.h"
#include "app/ui/features.h"
#include "features/home/home_controller.h"
#include "features/home/views/home_view.h"
#include "publisher_server.h"
#include "online_fixture.h"
#include "features/home/views/home_view_navigator_body.h"
#include "features/home/views/home_view_tab.h"
#include "features/home/views/home_view_tab_bar.h"
#include "features/home/views/home_view_tab_strip.h"
#include "features/html_widget/views/desktop_html_widget_view.h"
#include "features/topic/views/topic_view.h"
#include "features/topic/topic_controller.h"
#include "features/topic/topic_providers.h"
#include <QLabel>
#include <QScrollBar>
#include "shared/services/local_storage.h"
#include "shared/widgets/app_snackbar_view.h"
#include "shared/widgets/navigation_event_listener.h"
#include "shared/services/local_db_sqflite_impl.h"
#include "utils/http_client.h"
#include "utils/run_async.h"
#include "shared/models/content_events.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QJsonDocument>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <QVBoxLayout>
#include <sqlite3.h>

using namespace quillion;
using namespace quillion::device;
using namespace quillion::features;
using namespace quillion::tools;
using namespace quillion::utils;
using namespace std::chrono_literals;

namespace {

const QByteArray kMachineId = "test-machine-id";
const QByteArray kAppKey = "test-application-key";

QString expectedDeviceId() { return hashedMachineId(kMachineId, kAppKey); }

// What the feedback listener would show: overlays, progress, snack bars.
struct Feedback {
    EventSubscription navigation;
    EventSubscription updates;
    int shown = 0;
    int hidden = 0;
    int updateEvents = 0;
    QList<double> progress;
    QStringList overlayMessages;
    QStringList snackbars;
    QList<AppSnackbarType> snackbarTypes;
    std::shared_ptr<LoadingProgressState> state;

    void listen(EventBus &bus)
    {
        navigation = bus.on<NavigationEvent>([this](const NavigationEvent &e) {
            if (auto *show = dynamic_cast<const ShowLoadingEvent *>(&e)) {
                ++shown;
                state = show->state;
                if (state) {
                    // The action may have set its first message before this turn.
                    if (state->message())
                        overlayMessages << *state->message();
                    QObject::connect(state.get(), &LoadingProgressState::changed, state.get(), [this, s = state.get()] {
                        if (s->progress() && (progress.isEmpty() || progress.last() != *s->progress()))
                            progress << *s->progress();
                        if (s->message() && (overlayMessages.isEmpty() || overlayMessages.last() != *s->message()))
                            overlayMessages << *s->message();
                    });
                }
            } else if (dynamic_cast<const HideLoadingEvent *>(&e)) {
                ++hidden;
            } else if (auto *bar = dynamic_cast<const SnackBarEvent *>(&e)) {
                snackbars << bar->snackbar.text;
                snackbarTypes << bar->snackbar.type;
            }
        });
        updates = bus.on<UpdateEvent>([this](const UpdateEvent &) { ++updateEvents; });
    }
};

// A server that answers whatever the test sets, for the answers the
// publisher itself never gives.
struct CannedServer {
    QHttpServer http;
    int status = 200;
    QByteArray body;
    QByteArray mime = "application/json";
    quint16 port = 0;
    CannedServer()
    {
        http.setMissingHandler([this](const QHttpServerRequest &, QHttpServerResponder &&responder) {
            responder.write(body, mime.constData(), QHttpServerResponder::StatusCode(status));
        });
        port = http.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/").arg(port); }
};

// Accepts connections and never answers.
struct SilentServer {
    QTcpServer tcp;
    QList<QTcpSocket *> sockets;
    SilentServer()
    {
        QObject::connect(&tcp, &QTcpServer::newConnection, &tcp, [this] {
            while (QTcpSocket *s = tcp.nextPendingConnection())
                sockets << s;
        });
        tcp.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api/").arg(tcp.serverPort()); }
};

QString annotatedContentSql()
{
    // Topic 13 carries a highlight on "elements", topic 14 one on "Leafy".
    QString minerals = *addAnnotationToBody(QStringLiteral("<p>Minerals are elements.</p>"), QStringLiteral("elements"),
                                            QStringLiteral("highlight"));
    QString spinach = *addAnnotationToBody(
        QStringLiteral("<p class=\"hdkbullet1\"><span class=\"bullet_green\">&nbsp;</span>Leafy and green.</p>"),
        QStringLiteral("Leafy"), QStringLiteral("bold"));
    minerals.replace(QLatin1Char('\''), QLatin1String("''"));
    spinach.replace(QLatin1Char('\''), QLatin1String("''"));
    return sampleContentSql() + QStringLiteral(
               "UPDATE xenon_data SET body = '%1' WHERE id = 13;\n"
               "UPDATE xenon_data SET body = '%2' WHERE id = 14;\n"
               "INSERT INTO xenon_annotation2 (id, text, type, data_id, created) VALUES "
               "(1, 'elements', 'highlight', 13, 0), (2, 'Leafy', 'bold', 14, 0);\n"
               "INSERT INTO xenon_bookmark (data_id, created) VALUES (12, 'x');\n")
                                    .arg(minerals, spinach);
}

QCoro::Task<QString> deviceIdOf(CurrentDeviceInfo *info)
{
    const Device device = co_await info->get();
    co_return device.id;
}

// A reader over a scratch database, talking to a publisher on loopback.
struct Env {
    explicit Env(const QString &contentSql = sampleContentSql(), std::optional<QString> baseUrl = {},
                 std::chrono::milliseconds timeout = 30s)
        : app(contentSql),
          server({serverDir.path() + QStringLiteral("/batches"), serverDir.path() + QStringLiteral("/messages")}),
          device(DeviceServiceLinuxImpl::Options{kMachineId, kAppKey, QStringLiteral("testhost")}), info(device)
    {
        QDir().mkpath(serverDir.path() + QStringLiteral("/batches"));
        server.listen();
        const QString seed = app.seedPath();
        db = std::make_unique<LocalDbSqfliteImpl>(LocalDbSqfliteImpl::Options{
            app.databasePath(),
            [seed] {
                QFile f(seed);
                f.open(QIODevice::ReadOnly);
                return f.readAll();
            },
            QStringLiteral("12")});
        waitTask(db->init());
        CurrentDeviceInfo *i = &info;
        dio = std::make_unique<DioClient>(baseUrl.value_or(server.baseUrl()), [i] { return deviceIdOf(i); },
                                          DioClient::Options{timeout});
        service = std::make_unique<UpdatesServiceImpl>(*dio, *db, bus);
        controller = std::make_unique<UpdatesController>(&bus, *service);
        feedback.listen(bus);
    }

    void addBatch(const QString &name, const QString &from, const QString &to, const QStringList &statements)
    {
        writeBatchFile(serverDir.path() + QStringLiteral("/batches/") + name + QStringLiteral(".json"), {from, to, statements});
    }

    QString key()
    {
        const DbRows rows = waitTask(db->rawQuery(QStringLiteral("SELECT val FROM xenon_config WHERE key = 'updatekey'")));
        return rows.value(0).value(QStringLiteral("val")).toString();
    }

    QString body(int id)
    {
        const DbRows rows = waitTask(db->rawQuery(QStringLiteral("SELECT body FROM xenon_data WHERE id = ?"), {id}));
        return rows.value(0).value(QStringLiteral("body")).toString();
    }

    // Every row of every table, in order: what "the content" is.
    QString dump() { return dumpDatabase(*db); }

    static QString dumpDatabase(LocalDb &db)
    {
        QStringList lines;
        const DbRows tables = waitTask(db.rawQuery(
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name")));
        for (const DbRow &t : tables) {
            const QString name = t.value(QStringLiteral("name")).toString();
            lines << t.value(QStringLiteral("sql")).toString();
            for (const DbRow &row : waitTask(db.rawQuery(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name)))) {
                QStringList cells;
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    cells << it.key() + QLatin1Char('=') + it.value().toString();
                lines << cells.join(QLatin1Char('|'));
            }
        }
        return lines.join(QLatin1Char('\n'));
    }

    // Presses "Download Updates" in effect and waits for the overlay to go.
    void download()
    {
        const int hiddenBefore = feedback.hidden;
        runDetached(controller->downloadUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(feedback.hidden > hiddenBefore, 20000);
    }

    // The AppException message of a call, empty when it succeeded.
    template <class T>
    static QString failureOf(QCoro::Task<T> task)
    {
        try {
            waitTask(std::move(task));
        } catch (const AppException &e) {
            return e.message();
        }
        return {};
    }

    TestApp app;
    QTemporaryDir serverDir;
    PublisherServer server;
    DeviceServiceLinuxImpl device;
    CurrentDeviceInfo info;
    EventBus bus;
    std::unique_ptr<LocalDbSqfliteImpl> db;
    std::unique_ptr<DioClient> dio;
    std::unique_ptr<UpdatesServiceImpl> service;
    std::unique_ptr<UpdatesController> controller;
    Feedback feedback;
};

// The application's registry over scratch files, its features registered,
// talking to a publisher on loopback with a known device.
struct Wired {
    Wired() : server({serverDir.path() + QStringLiteral("/batches"), serverDir.path() + QStringLiteral("/messages")})
    {
        QDir().mkpath(serverDir.path() + QStringLiteral("/batches"));
        server.listen();
        Registry::Options options = app.options();
        options.apiBaseUrl = server.baseUrl();
        options.deviceService = std::make_shared<DeviceServiceLinuxImpl>(
            DeviceServiceLinuxImpl::Options{kMachineId, kAppKey, QStringLiteral("testhost")});
        registry = std::make_unique<Registry>(options);
        waitTask(registry->localStorage().init());
        waitTask(registry->localDb().init());
        registerFeatures(*registry);
        feedback.listen(registry->eventBus());
    }

    void addBatch(const QString &name, const QString &from, const QString &to, const QStringList &statements)
    {
        writeBatchFile(serverDir.path() + QStringLiteral("/batches/") + name + QStringLiteral(".json"), {from, to, statements});
    }

    TestApp app;
    QTemporaryDir serverDir;
    PublisherServer server;
    std::unique_ptr<Registry> registry;
    Feedback feedback;
};

const QStringList kFourStatements{
    QStringLiteral("UPDATE xenon_data SET title = 'Iron (Fe)' WHERE id = 12"),
    QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (40, 830, 'Zinc', '<p>Zinc.</p>')"),
    QStringLiteral("INSERT INTO xenon_index (data_id, title) VALUES (40, 'Zinc')"),
    QStringLiteral("DELETE FROM xenon_reference WHERE id = 8"),
};

} // namespace

class UpdatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wmic_output_gives_the_uuid_data();
    void wmic_output_gives_the_uuid();
    void device_identity();
    void device_identity_failure_fails_requests();
    void every_request_carries_the_two_headers();
    void failed_answers_give_their_messages_data();
    void failed_answers_give_their_messages();
    void publisher_errors_reach_the_user();
    void a_server_that_never_answers_times_out();
    void only_https_or_loopback();
    void count_needs_msg_true();
    void empty_batch_moves_the_key();
    void progress_per_statement_data();
    void progress_per_statement();
    void failing_statement_leaves_everything_as_it_was();
    void killed_mid_batch_leaves_the_database_intact();
    void refused_statements_data();
    void refused_statements();
    void batch_limits_refuse_long_statements_and_long_batches();
    void a_long_statement_full_of_semicolons_applies();
    void badge_follows_the_new_key();
    void annotations_are_put_back_into_rewritten_bodies();
    void make_batch_turns_one_database_into_the_other();
    void contact_messages_are_stored();
    void one_press_applies_every_pending_batch();
    void a_failing_batch_keeps_the_ones_before_it();
    void nothing_waiting_is_said();
    void the_destination_lists_the_changes();
    void the_publisher_stopped();
    void open_pages_follow_an_update();
    void screenshots();
};

void UpdatesTest::wmic_output_gives_the_uuid_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QString>("uuid");
    const QString id = QStringLiteral("4C4C4544-0053-3010-8052-B4C04F564433");
    QTest::newRow("one chunk") << QStringList{QStringLiteral("UUID                                  \r\r\n") + id
                                              + QStringLiteral("  \r\r\n\r\r\n")}
                               << id;
    QTest::newRow("two chunks") << QStringList{QStringLiteral("UUID  \r\r\n"), id + QStringLiteral("  \r\r\n\r\r\n")} << id;
    QTest::newRow("trailing empty chunk") << QStringList{QStringLiteral("UUID\r\n") + id, QStringLiteral("\r\n  ")} << id;
    QTest::newRow("heading only") << QStringList{QStringLiteral("UUID \r\n")} << QString();
    QTest::newRow("nothing") << QStringList{} << QString();
}

void UpdatesTest::wmic_output_gives_the_uuid()
{
    QFETCH(QStringList, chunks);
    QFETCH(QString, uuid);
    QCOMPARE(uuidFromWmicOutput(chunks), uuid);
}

void UpdatesTest::device_identity()
{
    // The keyed hash: a UUID, stable, different per key, never the raw id.
    const QString id = hashedMachineId(kMachineId, kAppKey);
    QVERIFY(!QUuid::fromString(id).isNull());
    QCOMPARE(hashedMachineId(kMachineId, kAppKey), id);
    QVERIFY(hashedMachineId(kMachineId, "other key") != id);
    QVERIFY(!id.contains(QString::fromLatin1(kMachineId)));

    DeviceServiceLinuxImpl onLinux({kMachineId, kAppKey, QStringLiteral("testhost")});
    QCOMPARE(waitTask(onLinux.getDevice()), (Device{id, QStringLiteral("testhost"), QStringLiteral("linux")}));

    // The Windows way, with a stand-in command printing what wmic prints.
    DeviceServiceWindowsImpl::Options printing;
    printing.program = QStringLiteral("/bin/sh");
    printing.arguments = {QStringLiteral("-c"),
                          QStringLiteral("printf 'UUID  \\r\\r\\n'; sleep 0.2; printf '4C4C4544-0053-3010  \\r\\r\\n\\r\\r\\n'")};
    DeviceServiceWindowsImpl windows(printing);
    const Device fromWmic = waitTask(windows.getDevice());
    QCOMPARE(fromWmic.id, QStringLiteral("4C4C4544-0053-3010"));
    QCOMPARE(fromWmic.platform, QStringLiteral("windows"));

    // No wmic (current Windows releases): the hashed machine id instead.
    DeviceServiceWindowsImpl::Options missing;
    missing.program = QStringLiteral("/nonexistent/wmic");
    missing.machineId = kMachineId;
    missing.applicationKey = kAppKey;
    DeviceServiceWindowsImpl noWmic(missing);
    QCOMPARE(waitTask(noWmic.getDevice()).id, id);

    try {
        createDeviceService(QStringLiteral("beos"));
        QFAIL("no failure");
    } catch (const AppException &e) {
        QCOMPARE(e.message(), QStringLiteral("Unsupported platform: beos"));
    }
}

namespace {
class FailingDevice : public DeviceService {
public:
    int calls = 0;
    QCoro::Task<Device> getDevice() override
    {
        ++calls;
        throw AppException(QStringLiteral("Could not identify this device"));
        co_return Device{};
    }
};
} // namespace

void UpdatesTest::device_identity_failure_fails_requests()
{
    // Both requests fail with the reason, neither waits, and the identity is
    // looked for once.
    FailingDevice failing;
    CurrentDeviceInfo info(failing);
    CannedServer canned;
    canned.body = R"({"msg": true, "count": 1})";
    CurrentDeviceInfo *i = &info;
    DioClient dio(canned.baseUrl(), [i] { return deviceIdOf(i); });
    QCOMPARE(Env::failureOf(dio.get(QStringLiteral("/updates/count/"))), QStringLiteral("Could not identify this device"));
    QCOMPARE(Env::failureOf(dio.get(QStringLiteral("/updates/count/"))), QStringLiteral("Could not identify this device"));
    QCOMPARE(failing.calls, 1);
}

void UpdatesTest::every_request_carries_the_two_headers()
{
    Env env;
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), {});
    QCOMPARE(waitTask(env.service->getUpdatesCount()), std::optional<int>(1));
    waitTask(env.dio->post(QStringLiteral("/contact/"),
                           QVariantMap{{QStringLiteral("r_name"), QStringLiteral("A B")},
                                       {QStringLiteral("r_from"), QStringLiteral("a@b.example")},
                                       {QStringLiteral("r_subject"), QStringLiteral("Feedback from A B")},
                                       {QStringLiteral("r_body"), QStringLiteral("Hello")}}));
    env.download();
    QCOMPARE(env.feedback.snackbars, QStringList{QStringLiteral("Updates have been downloaded successfully")});

    const auto &received = env.server.received();
    QCOMPARE(received.size(), 5);
    QStringList paths;
    for (const auto &r : received) {
        paths << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path + QLatin1Char('?') + r.query;
        QCOMPARE(r.auth, expectedDeviceId().toUtf8());
        QCOMPARE(r.source, QByteArray("Websi te"));
        QCOMPARE(r.status, 200);
    }
    // The doubled slash between the base URL's "/api/" and the path is one.
    // A press asks how many wait, downloads, and asks again with the new key.
    QCOMPARE(paths, (QStringList{QStringLiteral("GET /api/updates/count/?r_key=0"), QStringLiteral("POST /api/contact/?"),
                                 QStringLiteral("GET /api/updates/count/?r_key=0"),
                                 QStringLiteral("GET /api/updates/download/?r_key=0"),
                                 QStringLiteral("GET /api/updates/count/?r_key=k1")}));
}

void UpdatesTest::failed_answers_give_their_messages_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("404 with detail") << 404 << QByteArray(R"({"error": {"detail": "No such key"}})") << QStringLiteral("No such key");
    QTest::newRow("404 plain") << 404 << QByteArray("gone") << QStringLiteral("Not found");
    QTest::newRow("404 detail not text") << 404 << QByteArray(R"({"error": {"detail": 3}})") << QStringLiteral("Not found");
    QTest::newRow("400") << 400 << QByteArray("{}") << QStringLiteral("Bad request");
    QTest::newRow("500") << 500 << QByteArray() << QStringLiteral("Internal server error");
    QTest::newRow("301") << 301 << QByteArray() << QStringLiteral("Moved Permanently");
    QTest::newRow("418") << 418 << QByteArray() << QStringLiteral("Something went wrong");
    QTest::newRow("200 error envelope") << 200 << QByteArray(R"({"status": "error", "message": "Key expired"})")
                                        << QStringLiteral("Something went wrong");
    QTest::newRow("200 other status passes") << 200 << QByteArray(R"({"status": "fine", "msg": true, "count": 2})")
                                             << QString();
}

void UpdatesTest::failed_answers_give_their_messages()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    CannedServer canned;
    canned.status = status;
    canned.body = body;
    Env env(sampleContentSql(), canned.baseUrl());
    LogCapture log;
    QCOMPARE(Env::failureOf(env.dio->get(QStringLiteral("/updates/count/"), {{QStringLiteral("r_key"), QStringLiteral("0")}})),
             message);
    if (!message.isEmpty())
        QVERIFY(log.contains(QStringLiteral("Error occured when making an http request")));
}

void UpdatesTest::publisher_errors_reach_the_user()
{
    Env env;
    // An unknown key: 404 with a detail; the overlay goes and nothing moves.
    env.addBatch(QStringLiteral("001"), QStringLiteral("a"), QStringLiteral("b"), {QStringLiteral("DELETE FROM xenon_data")});
    const QString before = env.dump();
    env.download();
    QCOMPARE(env.feedback.snackbars, QStringList{QStringLiteral("Unknown update key")});
    QCOMPARE(env.feedback.snackbarTypes, QList<AppSnackbarType>{AppSnackbarType::error});
    QCOMPARE(env.feedback.shown, 1);
    QCOMPARE(env.feedback.hidden, 1);
    QCOMPARE(env.dump(), before);
    // A path it does not serve: a bare 404.
    QCOMPARE(Env::failureOf(env.dio->get(QStringLiteral("/updates/nothing/"))), QStringLiteral("Not found"));
    // A request without r_key: 400 with its detail.
    QCOMPARE(Env::failureOf(env.dio->get(QStringLiteral("/updates/count/"))), QStringLiteral("r_key is required"));
}

void UpdatesTest::a_server_that_never_answers_times_out()
{
    SilentServer silent;
    Env env(sampleContentSql(), silent.baseUrl(), 300ms);
    env.download();
    QCOMPARE(env.feedback.snackbars, QStringList{QStringLiteral("Receive timeout in connection with API server")});
    QCOMPARE(env.feedback.hidden, env.feedback.shown);
    QVERIFY(!silent.sockets.isEmpty());
    QCOMPARE(env.key(), QStringLiteral("0"));
}

void UpdatesTest::only_https_or_loopback()
{
    QVERIFY(DioClient::isAllowedBaseUrl(QUrl(QStringLiteral("https://api.example.com/api/"))));
    QVERIFY(DioClient::isAllowedBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:8080/api/"))));
    QVERIFY(DioClient::isAllowedBaseUrl(QUrl(QStringLiteral("http://[::1]:8080/api/"))));
    QVERIFY(DioClient::isAllowedBaseUrl(QUrl(QStringLiteral("http://localhost/api/"))));
    QVERIFY(!DioClient::isAllowedBaseUrl(QUrl(QStringLiteral("http://api.example.com/api/"))));
    QVERIFY(!DioClient::isAllowedBaseUrl(QUrl(QStringLiteral("http://10.0.0.1/api/"))));
    QVERIFY(!DioClient::isAllowedBaseUrl(QUrl(QStringLiteral("ftp://127.0.0.1/api/"))));

    Env env(sampleContentSql(), QStringLiteral("http://api.example.com/api/"));
    LogCapture log;
    QCOMPARE(Env::failureOf(env.service->getUpdatesCount()),
             QStringLiteral("Connection to API server failed due to internet connection or server down"));
    QVERIFY(log.contains(QStringLiteral("not HTTPS")));
    QVERIFY(!log.contains(QStringLiteral("Request ║")));
}

void UpdatesTest::count_needs_msg_true()
{
    CannedServer canned;
    Env env(sampleContentSql(), canned.baseUrl());
    for (const QByteArray &body : {QByteArray(R"({"msg": false, "count": 4})"), QByteArray(R"({"count": 4})"),
                                  QByteArray(R"({"msg": "true", "count": 4})")}) {
        canned.body = body;
        QCOMPARE(waitTask(env.service->getUpdatesCount()), std::optional<int>());
    }
    canned.body = R"({"msg": true, "count": 0})";
    QCOMPARE(waitTask(env.service->getUpdatesCount()), std::optional<int>(0));

    // The publisher does not confirm a key it does not know.
    Env real;
    real.addBatch(QStringLiteral("001"), QStringLiteral("x"), QStringLiteral("y"), {});
    QCOMPARE(waitTask(real.service->getUpdatesCount()), std::optional<int>());
}

void UpdatesTest::empty_batch_moves_the_key()
{
    Env env;
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), {});
    const QString before = env.dump();
    env.download();
    QCOMPARE(env.key(), QStringLiteral("k1"));
    QCOMPARE(env.feedback.snackbars, QStringList{QStringLiteral("Updates have been downloaded successfully")});
    QCOMPARE(env.feedback.snackbarTypes, QList<AppSnackbarType>{AppSnackbarType::success});
    QTRY_COMPARE(env.feedback.updateEvents, 1);
    QCOMPARE(env.feedback.overlayMessages,
             (QStringList{QStringLiteral("Downloading updates..."), QStringLiteral("Applying updates...")}));
    QVERIFY(env.feedback.progress.isEmpty());
    QString after = env.dump();
    QCOMPARE(after.replace(QStringLiteral("val=k1"), QStringLiteral("val=0")), before);
}

void UpdatesTest::progress_per_statement_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QList<double>>("progress");
    QTest::newRow("four distinct") << kFourStatements << QList<double>{0, 0.25, 0.5, 0.75};
    QStringList repeated = kFourStatements;
    repeated[0] = QStringLiteral("INSERT INTO xenon_index (data_id, title) VALUES (12, 'Ferrum')");
    repeated[2] = repeated[0];
    QTest::newRow("third repeats the first") << repeated << QList<double>{0, 0.25, 0, 0.75};
}

void UpdatesTest::progress_per_statement()
{
    QFETCH(QStringList, statements);
    QFETCH(QList<double>, progress);
    Env env;
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), statements);
    env.download();
    QCOMPARE(env.feedback.snackbars, QStringList{QStringLiteral("Updates have been downloaded successfully")});
    // Every value is a change from the one before, so the recorder sees them all.
    QCOMPARE(env.feedback.progress, progress);
    QCOMPARE(env.key(), QStringLiteral("k1"));
}

void UpdatesTest::failing_statement_leaves_everything_as_it_was()
{
    Env env;
    QStringList statements = kFourStatements;
    statements[2] = QStringLiteral("INSERT INTO xenon_nothing (x) VALUES (1)");
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), statements);
    const QString before = env.dump();
    env.download();
    QCOMPARE(env.feedback.snackbars, QStringList{QStringLiteral("No such table")});
    QCOMPARE(env.feedback.snackbarTypes, QList<AppSnackbarType>{AppSnackbarType::error});
    QCOMPARE(env.feedback.progress, (QList<double>{0, 0.25})); // the first two ran, then went back
    QCOMPARE(env.dump(), before);
    QCOMPARE(env.key(), QStringLiteral("0"));
    QVERIFY(deliverPendingEvents(env.bus));
    QCOMPARE(env.feedback.updateEvents, 0);

    // The old key asks for the same batch again; mended, it goes through.
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), kFourStatements);
    env.download();
    QCOMPARE(env.feedback.snackbars.last(), QStringLiteral("Updates have been downloaded successfully"));
    QCOMPARE(env.key(), QStringLiteral("k1"));
    QVERIFY(env.dump().contains(QStringLiteral("title=Iron (Fe)")));
    QTRY_COMPARE(env.feedback.updateEvents, 1);
}

void UpdatesTest::killed_mid_batch_leaves_the_database_intact()
{
    TestApp app;
    const QString dbPath = app.dir.path() + QStringLiteral("/content.db");
    QVERIFY(QFile::copy(app.seedPath(), dbPath));
    // The third statement runs for ever: the helper is killed inside it,
    // after the first two have run in its transaction.
    const QStringList statements{
        kFourStatements.at(0), kFourStatements.at(1),
        QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                       "INSERT INTO xenon_index (data_id, title) SELECT 1, 'never' FROM c WHERE x < 0"),
        kFourStatements.at(3)};
    const QString batchPath = app.dir.path() + QStringLiteral("/batch.json");
    writeBatchFile(batchPath, {QStringLiteral("0"), QStringLiteral("k1"), statements});

    QString before;
    {
        LocalDbSqfliteImpl db({dbPath, [] { return QByteArray(); }, QStringLiteral("12")});
        waitTask(db.init());
        before = Env::dumpDatabase(db);
    }

    QProcess helper;
    QByteArray output;
    connect(&helper, &QProcess::readyReadStandardOutput, &helper, [&] { output += helper.readAllStandardOutput(); });
    helper.start(QStringLiteral(APPLY_BATCH_HELPER), {dbPath, batchPath});
    QVERIFY(helper.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("progress 1 4"), 20000);
    QVERIFY(QFile::exists(dbPath + QStringLiteral("-journal"))); // mid-transaction
    helper.kill();
    QVERIFY(helper.waitForFinished());
    QVERIFY(!output.contains("done"));

    LocalDbSqfliteImpl db({dbPath, [] { return QByteArray(); }, QStringLiteral("12")});
    waitTask(db.init());
    QCOMPARE(Env::dumpDatabase(db), before);
    QVERIFY(before.contains(QStringLiteral("key=updatekey|val=0")));
}

void UpdatesTest::refused_statements_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("leftBehind"); // a file that must not appear
    const QString other = QDir::tempPath() + QStringLiteral("/quillion-attached-%1.db").arg(QCoreApplication::applicationPid());
    QTest::newRow("attach") << QStringLiteral("ATTACH DATABASE '%1' AS other").arg(other) << other;
    QTest::newRow("attach then write") << QStringLiteral("ATTACH '%1' AS o; CREATE TABLE o.t (x)").arg(other) << other;
    QTest::newRow("detach") << QStringLiteral("DETACH DATABASE temp") << QString();
    QTest::newRow("load extension") << QStringLiteral("SELECT load_extension('/tmp/evil.so')") << QString();
    QTest::newRow("delete bookmarks") << QStringLiteral("DELETE FROM xenon_bookmark") << QString();
    QTest::newRow("write notes") << QStringLiteral("INSERT INTO xenon_note (text, date, data_id) VALUES ('x', 0, 12)") << QString();
    QTest::newRow("rewrite annotations") << QStringLiteral("UPDATE xenon_annotation2 SET text = ''") << QString();
    QTest::newRow("drop annotations") << QStringLiteral("DROP TABLE xenon_annotation2") << QString();
    QTest::newRow("trigger writing notes")
        << QStringLiteral("CREATE TRIGGER t AFTER UPDATE ON xenon_data BEGIN DELETE FROM xenon_note; END") << QString();
    QTest::newRow("commit inside") << QStringLiteral("UPDATE xenon_data SET title = 'x'; COMMIT") << QString();
    QTest::newRow("own transaction") << QStringLiteral("BEGIN; DELETE FROM xenon_data; END") << QString();
    QTest::newRow("savepoint") << QStringLiteral("SAVEPOINT s") << QString();
    // Replacing a tokenizer's pointer and then using it crashed the reader.
    QTest::newRow("fts3 tokenizer pointer")
        << QStringLiteral("SELECT fts3_tokenizer('simple', x'4141414141414141'); "
                          "CREATE VIRTUAL TABLE e USING fts3(a, tokenize=simple)")
        << QString();
    QTest::newRow("tokenizer address") << QStringLiteral("SELECT fts3_tokenizer('simple')") << QString();
    QTest::newRow("virtual table") << QStringLiteral("CREATE VIRTUAL TABLE e USING fts5(a)") << QString();
    QTest::newRow("function off the list") << QStringLiteral("SELECT sqlite_compileoption_get(0)") << QString();
    // An index whose expression fails for new rows would stop every note.
    QTest::newRow("index on notes") << QStringLiteral("CREATE INDEX n ON xenon_note(json_extract(text, '$'))") << QString();
    QTest::newRow("index on bookmarks") << QStringLiteral("CREATE UNIQUE INDEX b ON xenon_bookmark(0)") << QString();
    QTest::newRow("notes read into content")
        << QStringLiteral("UPDATE xenon_data SET body = (SELECT group_concat(text) FROM xenon_note) WHERE id = 12") << QString();
    QTest::newRow("view on notes") << QStringLiteral("CREATE VIEW v AS SELECT text FROM xenon_note") << QString();
    QTest::newRow("query only") << QStringLiteral("PRAGMA query_only = 1") << QString();
    QTest::newRow("max page count") << QStringLiteral("PRAGMA max_page_count = 2") << QString();
    QTest::newRow("schema version") << QStringLiteral("PRAGMA schema_version = 7") << QString();
    QTest::newRow("reading pragma") << QStringLiteral("PRAGMA table_info(xenon_note)") << QString();
    QTest::newRow("temp table") << QStringLiteral("CREATE TEMP TABLE t (x)") << QString();
    QTest::newRow("analyze") << QStringLiteral("ANALYZE") << QString();
    // A NUL ended the text SQLite reads while the loop waited for more.
    QTest::newRow("nul character") << QStringLiteral("UPDATE xenon_data SET title = 'x' WHERE id = 12;") + QChar(0)
                                          + QStringLiteral("DELETE FROM xenon_data")
                                   << QString();
}

void UpdatesTest::refused_statements()
{
    QFETCH(QString, statement);
    QFETCH(QString, leftBehind);
    Env env(annotatedContentSql());
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"),
                 {kFourStatements.at(0), statement, kFourStatements.at(1)});
    const QString before = env.dump();
    env.download();
    QCOMPARE(env.feedback.snackbars, QStringList{QStringLiteral("The update contains a statement that is not allowed")});
    QCOMPARE(env.dump(), before);
    QCOMPARE(env.key(), QStringLiteral("0"));
    if (!leftBehind.isEmpty())
        QVERIFY(!QFile::exists(leftBehind));
    // The refusal is for the batch only: the reader still writes its tables.
    waitTask(env.db->rawQuery(QStringLiteral("INSERT INTO xenon_bookmark (data_id, created) VALUES (13, 'y')")));
    waitTask(env.db->rawQuery(QStringLiteral("INSERT INTO xenon_note (text, date, data_id) VALUES ('n', 0, 13)")));
    // And a good batch after it goes through on the same connection.
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), kFourStatements);
    env.download();
    QCOMPARE(env.feedback.snackbars.last(), QStringLiteral("Updates have been downloaded successfully"));
    QCOMPARE(env.key(), QStringLiteral("k1"));
}

void UpdatesTest::batch_limits_refuse_long_statements_and_long_batches()
{
    Env env;
    env.service->setLimits({200, 3});
    const QString before = env.dump();
    const QString longTitle = QStringLiteral("UPDATE xenon_data SET title = '%1' WHERE id = 12").arg(QString(200, QLatin1Char('x')));
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), {longTitle});
    env.download();
    // Three texts, but four statements in them.
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"),
                 {kFourStatements.at(0), kFourStatements.at(1) + QLatin1Char(';') + kFourStatements.at(2), kFourStatements.at(3)});
    env.download();
    QCOMPARE(env.feedback.snackbars, QStringList(2, QStringLiteral("The update contains a statement that is not allowed")));
    QCOMPARE(env.dump(), before);
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), kFourStatements.mid(0, 3));
    env.download();
    QCOMPARE(env.feedback.snackbars.last(), QStringLiteral("Updates have been downloaded successfully"));
}

void UpdatesTest::a_long_statement_full_of_semicolons_applies()
{
    // A body of 600 KB with a hundred thousand entities: each ";" once made
    // the whole text before it be scanned again, on the window's thread.
    QString body = QStringLiteral("<p>");
    for (int i = 0; i < 100000; ++i)
        body += QStringLiteral("a&amp; ");
    body += QStringLiteral("</p>");
    const QString update = QStringLiteral("UPDATE xenon_data SET body = '%1' WHERE id = 12").arg(body);
    {
        Env env;
        env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), {update});
        env.download();
        QCOMPARE(env.feedback.snackbars, QStringList{QStringLiteral("Updates have been downloaded successfully")});
        QCOMPARE(env.body(12), body);
    }

    // Every check runs on the database's worker: while the worker is held,
    // the window's thread reaches no verdict on the batch.
    Env env;
    std::atomic<bool> release = false;
    std::atomic<bool> holding = false;
    const auto freeWorker = qScopeGuard([&] { release = true; });
    runDetached(env.db->runOnWorker(
        [&](sqlite3 *) {
            holding = true;
            while (!release)
                QThread::yieldCurrentThread();
        },
        QStringLiteral("hold")));
    QTRY_VERIFY(holding);
    std::optional<QString> verdict;
    const UpdateBatch batch{QStringLiteral("k1"), QStringList{update, QStringLiteral("COMMIT")}, QStringLiteral("0")};
    runDetached([&]() -> QCoro::Task<void> {
        try {
            co_await env.service->applyUpdates(batch, {});
            verdict = QString();
        } catch (const AppException &e) {
            verdict = e.message();
        }
    });
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    QTRY_VERIFY(turned);
    QVERIFY(!verdict);
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(verdict, 20000);
    QCOMPARE(*verdict, QStringLiteral("The update contains a statement that is not allowed"));
    QCOMPARE(env.key(), QStringLiteral("0"));
}

void UpdatesTest::badge_follows_the_new_key()
{
    Wired wired;
    wired.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), {kFourStatements.at(0)});
    wired.addBatch(QStringLiteral("002"), QStringLiteral("k1"), QStringLiteral("k2"), {kFourStatements.at(1)});
    HomePlugins &home = wired.registry->homePlugins();
    const int updates = home.destinationIndex(QStringLiteral("updates"));
    QVERIFY(home.destination(updates));
    QVERIFY(!home.isPending(updates));
    auto count = home.badge(updates);
    QVERIFY(count);
    QCOMPARE(home.badge(updates), count); // watchers share one
    QTRY_COMPARE(count->value().valueOrNull(), std::optional<std::optional<int>>(2));
    QCOMPARE(wired.server.received().last().auth, expectedDeviceId().toUtf8());

    // The view's button starts the download.
    std::unique_ptr<QWidget> view(home.destination(updates)());
    auto *button = view->findChild<QPushButton *>(QStringLiteral("downloadUpdates"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Download Updates"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(wired.feedback.hidden, 1, 20000);
    QCOMPARE(wired.feedback.snackbars, QStringList{QStringLiteral("Updates have been downloaded successfully")});
    // One press brings both batches in.
    QTRY_COMPARE_WITH_TIMEOUT(count->value().valueOrNull(), std::optional<std::optional<int>>(0), 20000);
    QCOMPARE(wired.server.received().last().query, QStringLiteral("r_key=k2"));
    QCOMPARE(wired.server.received().last().path, QStringLiteral("/api/updates/count/"));
}

void UpdatesTest::annotations_are_put_back_into_rewritten_bodies()
{
    Env env(annotatedContentSql());
    const QString untouched = env.body(14);
    // Topic 13's text is rewritten with "elements" still in it; topic 14's is
    // rewritten without "Leafy"; topic 12 (not annotated) changes too.
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"),
                 {QStringLiteral("UPDATE xenon_data SET body = '<p>Minerals are chemical elements in food.</p>' WHERE id = 13"),
                  QStringLiteral("UPDATE xenon_data SET body = '<p>Dark green leaves.</p>' WHERE id = 14"),
                  QStringLiteral("UPDATE xenon_data SET body = '<p>Iron.</p>' WHERE id = 12")});
    env.download();
    QCOMPARE(env.feedback.snackbars,
             QStringList{QStringLiteral("Updates have been downloaded successfully\n"
                                        "1 annotation could not be placed in the new text; it is kept.")});
    QCOMPARE(env.body(13), *addAnnotationToBody(QStringLiteral("<p>Minerals are chemical elements in food.</p>"),
                                                QStringLiteral("elements"), QStringLiteral("highlight")));
    QVERIFY(env.body(13).contains(QStringLiteral("<span class=\"highlight\">elements</span>")));
    QCOMPARE(env.body(14), QStringLiteral("<p>Dark green leaves.</p>"));
    QCOMPARE(env.body(12), QStringLiteral("<p>Iron.</p>"));
    QCOMPARE(waitTask(env.db->rawQuery(QStringLiteral("SELECT count(*) AS n FROM xenon_annotation2"))).first().value(QStringLiteral("n")).toInt(), 2);
    Q_UNUSED(untouched);

    // A batch that leaves annotated bodies alone leaves their marks alone.
    Env second(annotatedContentSql());
    const QString marked = second.body(13);
    second.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), {kFourStatements.at(0)});
    second.download();
    QCOMPARE(second.feedback.snackbars, QStringList{QStringLiteral("Updates have been downloaded successfully")});
    QCOMPARE(second.body(13), marked);
}

void UpdatesTest::make_batch_turns_one_database_into_the_other()
{
    QTemporaryDir dir;
    const QString oldPath = createFixtureDatabase(dir.filePath(QStringLiteral("old.db")), annotatedContentSql());
    const QString newPath = createFixtureDatabase(
        dir.filePath(QStringLiteral("new.db")),
        annotatedContentSql() + QStringLiteral(R"SQL(
UPDATE xenon_data SET title = 'Iron (Fe)', body = 'it''s <b>new</b>' WHERE id = 12;
DELETE FROM xenon_data WHERE id = 14;
INSERT INTO xenon_data (id, parent, title, body) VALUES (50, 6, 'Kale', NULL);
DELETE FROM xenon_reference WHERE id = 8;
UPDATE xenon_config SET val = 'k9' WHERE key = 'updatekey';
INSERT INTO xenon_config (key, val) VALUES ('edition', '2');
CREATE TABLE xenon_glossary (id INTEGER PRIMARY KEY, term TEXT, picture BLOB);
INSERT INTO xenon_glossary VALUES (1, 'Chelate', X'00ff10');
CREATE INDEX xenon_glossary_term ON xenon_glossary(term);
DROP INDEX xenon_index_title;
CREATE VIEW xenon_titles AS SELECT id, upper(substr(title, 1, 3)) AS short FROM xenon_data;
CREATE TRIGGER xenon_data_retitled AFTER UPDATE OF title ON xenon_data BEGIN
  UPDATE xenon_index SET title = NEW.title WHERE data_id = NEW.id AND title = OLD.title;
END;
INSERT INTO xenon_note (text, date, data_id) VALUES ('publisher note', 0, 12);
)SQL"));
    const QStringList statements = diffContentDatabases(oldPath, newPath);
    QVERIFY(!statements.isEmpty());
    for (const QString &s : statements) {
        QVERIFY2(!s.contains(QStringLiteral("xenon_note")) && !s.contains(QStringLiteral("xenon_bookmark"))
                     && !s.contains(QStringLiteral("updatekey")),
                 qPrintable(s));
    }

    // Applied the reader's way, the old database then holds the new content,
    // the reader's own rows and its key aside.
    Env env(annotatedContentSql());
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k9"), statements);
    env.download();
    QVERIFY2(env.feedback.snackbars.value(0).startsWith(QStringLiteral("Updates have been downloaded successfully")),
             qPrintable(env.feedback.snackbars.join(QLatin1Char('|'))));
    LocalDbSqfliteImpl wanted({newPath, [] { return QByteArray(); }, QStringLiteral("12")});
    waitTask(wanted.init());
    auto contentOnly = [](QString dump) {
        QStringList kept;
        bool reader = false;
        for (const QString &line : dump.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("CREATE TABLE")))
                reader = line.contains(QLatin1String("xenon_bookmark")) || line.contains(QLatin1String("xenon_note"))
                         || line.contains(QLatin1String("xenon_annotation2"));
            if (!reader)
                kept << line;
        }
        return kept.join(QLatin1Char('\n'));
    };
    const QStringList got = contentOnly(env.dump()).split(QLatin1Char('\n'));
    const QStringList want = contentOnly(Env::dumpDatabase(wanted)).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        QCOMPARE(got.at(i), want.at(i));
    QCOMPARE(got.size(), want.size());
    const DbRows indexes = waitTask(env.db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name")));
    QStringList names;
    for (const DbRow &r : indexes)
        names << r.value(QStringLiteral("name")).toString();
    QCOMPARE(names, (QStringList{QStringLiteral("xenon_data_parent"), QStringLiteral("xenon_glossary_term")}));
}

void UpdatesTest::contact_messages_are_stored()
{
    Env env;
    const QVariantMap message{{QStringLiteral("r_name"), QStringLiteral("Ada Lovelace")},
                              {QStringLiteral("r_from"), QStringLiteral("ada@example.org")},
                              {QStringLiteral("r_subject"), QStringLiteral("Feedback from Ada Lovelace")},
                              {QStringLiteral("r_body"), QStringLiteral("  Thanks  ")}};
    waitTask(env.dio->post(QStringLiteral("/contact/"), message));
    const QDir messages(env.serverDir.path() + QStringLiteral("/messages"));
    const QStringList files = messages.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile stored(messages.filePath(files.first()));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QVariantMap saved = QJsonDocument::fromJson(stored.readAll()).toVariant().toMap();
    for (auto it = message.cbegin(); it != message.cend(); ++it)
        QCOMPARE(saved.value(it.key()), it.value());

    QVariantMap incomplete = message;
    incomplete.remove(QStringLiteral("r_body"));
    QCOMPARE(Env::failureOf(env.dio->post(QStringLiteral("/contact/"), incomplete)), QStringLiteral("r_body is required"));
    QCOMPARE(messages.entryList(QDir::Files).size(), 1);
}

namespace {
// The changes' titles, or the buttons' texts, in order.
template <class List>
QStringList titles(const List &items)
{
    QStringList list;
    for (const auto &item : items) {
        if constexpr (std::is_pointer_v<std::decay_t<decltype(item)>>)
            list << item->text();
        else
            list << item.title;
    }
    return list;
}

// A loopback address nothing listens on: the publisher stopped.
QString stoppedPublisherUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api/").arg(port);
}

// A body long enough to scroll, its paragraphs numbered after a word.
QString longBody(const QString &word)
{
    QString body;
    for (int i = 1; i <= 120; ++i)
        body += QStringLiteral("<p>%1 paragraph %2: iron carries oxygen in the blood and is stored in the liver.</p>")
                    .arg(word)
                    .arg(i);
    return body;
}
} // namespace

void UpdatesTest::one_press_applies_every_pending_batch()
{
    Env env;
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), {kFourStatements.at(0)});
    env.addBatch(QStringLiteral("002"), QStringLiteral("k1"), QStringLiteral("k2"), {kFourStatements.at(1), kFourStatements.at(2)});
    env.addBatch(QStringLiteral("003"), QStringLiteral("k2"), QStringLiteral("k3"), {kFourStatements.at(3)});
    QCOMPARE(waitTask(env.service->getUpdatesCount()), std::optional<int>(3));
    env.download();
    QCOMPARE(env.feedback.shown, 1);
    QCOMPARE(env.feedback.hidden, 1);
    QCOMPARE(env.feedback.snackbars, QStringList{QStringLiteral("Updates have been downloaded successfully")});
    QCOMPARE(env.key(), QStringLiteral("k3"));
    QCOMPARE(waitTask(env.service->getUpdatesCount()), std::optional<int>(0));
    QTRY_COMPARE(env.feedback.updateEvents, 3);
    // One bar across the three: each batch fills its third.
    QCOMPARE(env.feedback.progress, (QList<double>{0, 1.0 / 3, 0.5, 2.0 / 3}));
    QCOMPARE(env.feedback.overlayMessages,
             (QStringList{QStringLiteral("Downloading updates..."), QStringLiteral("Downloading updates... (1 of 3)"),
                          QStringLiteral("Applying updates... (1 of 3)"), QStringLiteral("Downloading updates... (2 of 3)"),
                          QStringLiteral("Applying updates... (2 of 3)"), QStringLiteral("Downloading updates... (3 of 3)"),
                          QStringLiteral("Applying updates... (3 of 3)")}));
    const DownloadReport report = *env.controller->lastReport();
    QCOMPARE(report.applied, 3);
    QCOMPARE(report.failedUpdate, 0);
    QCOMPARE(titles(report.changes.added), QStringList{QStringLiteral("Zinc")});
    QCOMPARE(titles(report.changes.changed), QStringList{QStringLiteral("Iron (Fe)")});
    QVERIFY(report.changes.removed.isEmpty());
    QCOMPARE(env.controller->lastCheck()->count, std::optional<int>(0));
}

void UpdatesTest::a_failing_batch_keeps_the_ones_before_it()
{
    Env env;
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), {kFourStatements.at(0)});
    env.addBatch(QStringLiteral("002"), QStringLiteral("k1"), QStringLiteral("k2"),
                 {kFourStatements.at(1), QStringLiteral("INSERT INTO xenon_nothing (x) VALUES (1)")});
    env.addBatch(QStringLiteral("003"), QStringLiteral("k2"), QStringLiteral("k3"), {kFourStatements.at(3)});
    env.download();
    QCOMPARE(env.feedback.shown, 1);
    QCOMPARE(env.feedback.hidden, 1);
    QCOMPARE(env.feedback.snackbars,
             QStringList{QStringLiteral("Update 2 of 3 failed: No such table\nThe update before it was applied and is kept.")});
    QCOMPARE(env.feedback.snackbarTypes, QList<AppSnackbarType>{AppSnackbarType::error});
    // The first stays, the second left nothing, the third was not fetched.
    QCOMPARE(env.key(), QStringLiteral("k1"));
    QVERIFY(env.dump().contains(QStringLiteral("title=Iron (Fe)")));
    QVERIFY(!env.dump().contains(QStringLiteral("title=Zinc")));
    for (const auto &r : env.server.received())
        QVERIFY(r.query != QStringLiteral("r_key=k2"));
    const DownloadReport report = *env.controller->lastReport();
    QCOMPARE(report.applied, 1);
    QCOMPARE(report.failedUpdate, 2);
    QCOMPARE(report.failure, QStringLiteral("No such table"));
    QCOMPARE(titles(report.changes.changed), QStringList{QStringLiteral("Iron (Fe)")});
    QTRY_COMPARE(env.feedback.updateEvents, 1);

    // Mended, the next press goes on from there.
    env.addBatch(QStringLiteral("002"), QStringLiteral("k1"), QStringLiteral("k2"), {kFourStatements.at(1)});
    env.download();
    QCOMPARE(env.feedback.snackbars.last(), QStringLiteral("Updates have been downloaded successfully"));
    QCOMPARE(env.key(), QStringLiteral("k3"));
    QCOMPARE(env.controller->lastReport()->applied, 2);
}

void UpdatesTest::nothing_waiting_is_said()
{
    Env env;
    env.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"), {kFourStatements.at(0)});
    env.download();
    const qsizetype requests = env.server.received().size();
    QTRY_COMPARE(env.feedback.updateEvents, 1);
    env.download();
    QCOMPARE(env.feedback.snackbars.last(), QStringLiteral("No updates were waiting: the content is already up to date."));
    QCOMPARE(env.feedback.snackbarTypes.last(), AppSnackbarType::success);
    QVERIFY(env.controller->lastReport()->nothingWaiting);
    QCOMPARE(env.controller->lastReport()->applied, 0);
    // The count said none: nothing was downloaded, nothing announced.
    QCOMPARE(env.server.received().size(), requests + 1);
    QCOMPARE(env.server.received().last().path, QStringLiteral("/api/updates/count/"));
    QCOMPARE(env.feedback.updateEvents, 1);

    // A publisher that does not confirm the count, answering the same key
    // with nothing to run, is said the same way.
    CannedServer canned;
    Env unconfirmed(sampleContentSql(), canned.baseUrl());
    canned.body = R"({"msg": false, "count": 0, "key": "0", "data": []})";
    unconfirmed.download();
    QCOMPARE(unconfirmed.feedback.snackbars,
             QStringList{QStringLiteral("No updates were waiting: the content is already up to date.")});
}

void UpdatesTest::the_destination_lists_the_changes()
{
    Wired wired;
    wired.addBatch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"),
                   {QStringLiteral("UPDATE xenon_data SET title = 'Iron (Fe)', body = '<p>New iron.</p>' WHERE id = 12"),
                    QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (40, 830, 'Zinc', '<p>Zinc.</p>')")});
    wired.addBatch(QStringLiteral("002"), QStringLiteral("k1"), QStringLiteral("k2"),
                   {QStringLiteral("DELETE FROM xenon_data WHERE id = 14"),
                    QStringLiteral("UPDATE xenon_data SET body = '<p>Zinc, again.</p>' WHERE id = 40"),
                    QStringLiteral("UPDATE xenon_data SET body = '<p>Still minerals.</p>' WHERE id = 13")});
    const HomePlugins &plugins = wired.registry->homePlugins();
    const int updates = plugins.destinationIndex(QStringLiteral("updates"));
    auto count = plugins.badge(updates);
    std::unique_ptr<QWidget> widget(plugins.destination(updates)());
    auto *view = qobject_cast<UpdatesView *>(widget.get());
    QVERIFY(view);
    QTRY_COMPARE(view->countLabel()->text(), QStringLiteral("2 updates are waiting."));
    QVERIFY(view->checkedLabel()->text().startsWith(QStringLiteral("Last checked: ")));
    QVERIFY(!view->reportLabel()->isVisibleTo(view));

    QTest::mouseClick(view->downloadButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(wired.feedback.hidden, 1, 20000);
    QTRY_COMPARE(view->countLabel()->text(), QStringLiteral("No updates are waiting: the content is up to date."));
    QCOMPARE(view->reportLabel()->text(), QStringLiteral("2 updates were applied."));
    // Added then changed is added; a topic gone is named and not offered to open.
    QCOMPARE(titles(view->topicButtons(QStringLiteral("added"))), QStringList{QStringLiteral("Zinc")});
    QCOMPARE(titles(view->topicButtons(QStringLiteral("changed"))),
             (QStringList{QStringLiteral("Iron (Fe)"), QStringLiteral("Minerals")}));
    QVERIFY(view->topicButtons(QStringLiteral("removed")).isEmpty());
    QStringList removed;
    for (QLabel *label : view->findChildren<QLabel *>(QStringLiteral("removedTopic")))
        removed << label->text();
    QCOMPARE(removed, QStringList{QStringLiteral("Spinach")});

    // Each title opens its topic.
    std::shared_ptr<HomeController> home = wired.registry->homeController();
    QTest::mouseClick(view->topicButtons(QStringLiteral("added")).first(), Qt::LeftButton);
    QCOMPARE(home->state().openedTabs.size(), 1);
    QCOMPARE(home->state().openedTabs.first().openedTopic(), 40);
    QTest::mouseClick(view->topicButtons(QStringLiteral("changed")).first(), Qt::LeftButton);
    QCOMPARE(home->state().openedTabs.first().openedTopic(), 12);
}

void UpdatesTest::the_publisher_stopped()
{
    Env env(sampleContentSql(), stoppedPublisherUrl());
    UpdatesView view(*env.controller);
    view.resize(600, 400);
    env.download();
    // The client's own message, as its table gives it.
    QCOMPARE(env.feedback.snackbars, QStringList{QStringLiteral("Unknown error")});
    QCOMPARE(env.feedback.hidden, env.feedback.shown);
    QCOMPARE(env.key(), QStringLiteral("0"));
    QVERIFY(env.controller->lastCheck()->unreachable);
    QVERIFY(env.controller->lastReport()->unreachable);
    QCOMPARE(env.controller->lastReport()->applied, 0);
    // Beside it, in plain words.
    QVERIFY(view.offlineLabel()->isVisibleTo(&view));
    QCOMPARE(view.offlineLabel()->text(),
             QStringLiteral("Unknown error \u2014 the publisher cannot be reached. Check the internet connection, then "
                            "press \"Download Updates\" to try again."));
    QCOMPARE(view.countLabel()->text(), QStringLiteral("How many updates wait is not known."));
    QCOMPARE(view.reportLabel()->text(),
             QStringLiteral("Nothing was downloaded: the publisher cannot be reached (Unknown error)."));

    // A publisher that answers, with an error of its own, is not "unreachable".
    Env answering;
    answering.addBatch(QStringLiteral("001"), QStringLiteral("a"), QStringLiteral("b"), {});
    answering.download();
    QCOMPARE(answering.feedback.snackbars, QStringList{QStringLiteral("Unknown update key")});
    QVERIFY(!answering.controller->lastReport()->unreachable);
}

void UpdatesTest::open_pages_follow_an_update()
{
    QTemporaryDir serverDir;
    QDir().mkpath(serverDir.path() + QStringLiteral("/batches"));
    PublisherServer server({serverDir.path() + QStringLiteral("/batches"), serverDir.path() + QStringLiteral("/messages")});
    server.listen();
    auto batch = [&](const QString &name, const QString &from, const QString &to, const QStringList &statements) {
        writeBatchFile(serverDir.path() + QStringLiteral("/batches/") + name + QStringLiteral(".json"), {from, to, statements});
    };
    OnlineApp online([&](Registry::Options &o) { o.apiBaseUrl = server.baseUrl(); });
    // A long first text, so the page has a place to keep.
    batch(QStringLiteral("001"), QStringLiteral("0"), QStringLiteral("k1"),
          {QStringLiteral("UPDATE xenon_data SET body = '%1' WHERE id = 12").arg(longBody(QStringLiteral("First")))});
    waitTask(online.registry->updatesController().downloadUpdates());

    HomeView &home = online.showHome(1100, 700);
    std::shared_ptr<HomeController> controller = online.registry->homeController();
    controller->openTopic(12);
    // The page of the tab at this position, when it is the one shown.
    auto pageOf = [&](int tab) -> TopicPageView * {
        if (controller->currentPosition() != tab)
            return nullptr;
        for (TopicView *v : home.findChildren<TopicView *>()) {
            if (v->isVisible())
                return v->page();
        }
        return nullptr;
    };
    QTRY_VERIFY(pageOf(1) && pageOf(1)->htmlView()->sourceHtml().contains(QStringLiteral("First paragraph 60")));
    TopicPageView *page = pageOf(1);
    HomeViewTabBar *bar = home.body()->tabBar();
    auto tabText = [&](int position) {
        auto *label = qobject_cast<HomeViewTabLabel *>(bar->strip()->tabs().at(position)->label());
        return label ? label->text() : QString();
    };
    QTRY_COMPARE(tabText(1), QStringLiteral("Iron"));
    QScrollBar *scroll = page->htmlView()->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 1000);
    scroll->setValue(800);

    // The publisher rewrites and renames the topic.
    batch(QStringLiteral("002"), QStringLiteral("k1"), QStringLiteral("k2"),
          {QStringLiteral("UPDATE xenon_data SET title = 'Iron (Fe)', body = '%1' WHERE id = 12").arg(longBody(QStringLiteral("Second")))});
    waitTask(online.registry->updatesController().downloadUpdates());
    QCOMPARE(online.snackbars.last(), QStringLiteral("Updates have been downloaded successfully"));
    QTRY_VERIFY(page->htmlView()->sourceHtml().contains(QStringLiteral("Second paragraph 60")));
    QVERIFY(page->htmlView()->sourceHtml().contains(QStringLiteral("Iron (Fe)")));
    QVERIFY(!page->htmlView()->sourceHtml().contains(QStringLiteral("First paragraph")));
    QTRY_COMPARE(tabText(1), QStringLiteral("Iron (Fe)"));
    // The same page, at the same place.
    QCOMPARE(pageOf(1), page);
    QTRY_COMPARE(scroll->value(), 800);
    // Printing gives the new text as well.
    std::shared_ptr<TopicController> topic = online.registry->topicReading().peekTopicController(12);
    QVERIFY(topic);
    QTRY_VERIFY(topic->isPrintServerRunning());
    QVERIFY(topic->printHtml().contains(QStringLiteral("Second paragraph 60")));
    QVERIFY(topic->printHtml().contains(QStringLiteral("Iron (Fe)")));
    topic.reset();

    // Opened afresh on a new tab, it shows the new text too.
    controller->openTopicOnNewTab(12);
    QTRY_COMPARE(controller->currentPosition(), 1);
    QTRY_VERIFY(pageOf(1) && pageOf(1)->htmlView()->sourceHtml().contains(QStringLiteral("Second paragraph 1:")));
    QTRY_COMPARE(tabText(1), QStringLiteral("Iron (Fe)"));
}

void UpdatesTest::screenshots()
{
    if (screenshotFolder().isEmpty())
        QSKIP("set QUILLION_SCREENSHOTS to save the Updates destination before, during and after a download, and offline");
    QCursor::setPos(-100, -100);

    Wired wired;
    waitTask(wired.registry->localStorage().set(LocalStorageKeys::sawTutorial, QVariant(true)));
    wired.addBatch(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("k1"),
                   {QStringLiteral("UPDATE xenon_data SET title = 'Iron (Fe)', body = '<p>New iron.</p>' WHERE id = 12"),
                    QStringLiteral("INSERT INTO xenon_data (id, parent, title, body) VALUES (40, 830, 'Zinc', '<p>Zinc.</p>')")});
    // The second batch takes a moment, so the overlay can be seen at work.
    wired.addBatch(QStringLiteral("2"), QStringLiteral("k1"), QStringLiteral("k2"),
                   {QStringLiteral("UPDATE xenon_data SET body = '<p>Still minerals.</p>' WHERE id = 13"),
                    QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 6000000) "
                                   "SELECT count(*) FROM c")});
    wired.addBatch(QStringLiteral("3"), QStringLiteral("k2"), QStringLiteral("k3"), {QStringLiteral("DELETE FROM xenon_data WHERE id = 14")});
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *home = new HomeView(*wired.registry, &window);
        layout->addWidget(home);
        NavigationEventListener listener(&window, wired.registry->eventBus());
        window.resize(1000, 620);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        home->controller()->selectDestination(QStringLiteral("updates"));
        const HomePlugins &plugins = wired.registry->homePlugins();
        auto count = plugins.badge(plugins.destinationIndex(QStringLiteral("updates")));
        QTRY_COMPARE_WITH_TIMEOUT(count->value().valueOrNull(), std::optional<std::optional<int>>(3), 20000);
        auto *button = window.findChild<QPushButton *>(QStringLiteral("downloadUpdates"));
        QTRY_VERIFY(button->isVisible());
        settleForScreenshot(400); // the destination's slide-in
        saveScreenshot(&window, QStringLiteral("updates_before"));

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(wired.feedback.progress.size() >= 3, 20000);
        settleForScreenshot(150);
        saveScreenshot(&window, QStringLiteral("updates_during"));
        QTRY_COMPARE_WITH_TIMEOUT(wired.feedback.hidden, 1, 30000);
        settleForScreenshot(400);
        saveScreenshot(&window, QStringLiteral("updates_after"));
        settleForScreenshot(4500); // the snack bar's time
    }
    {
        // The publisher stopped.
        TestApp app;
        Registry::Options options = app.options();
        options.apiBaseUrl = stoppedPublisherUrl();
        options.deviceService = std::make_shared<DeviceServiceLinuxImpl>(
            DeviceServiceLinuxImpl::Options{kMachineId, kAppKey, QStringLiteral("testhost")});
        Registry registry(options);
        waitTask(registry.localStorage().init());
        waitTask(registry.localStorage().set(LocalStorageKeys::sawTutorial, QVariant(true)));
        waitTask(registry.localDb().init());
        registerFeatures(registry);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *home = new HomeView(registry, &window);
        layout->addWidget(home);
        NavigationEventListener listener(&window, registry.eventBus());
        window.resize(1000, 620);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        home->controller()->selectDestination(QStringLiteral("updates"));
        auto *button = window.findChild<QPushButton *>(QStringLiteral("downloadUpdates"));
        QTRY_VERIFY(button->isVisible());
        settleForScreenshot(400);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(registry.updatesController().lastReport().has_value(), 20000);
        settleForScreenshot(400);
        saveScreenshot(&window, QStringLiteral("updates_offline"));
    }
    runDeferredDeletions();
}

QUILLION_TEST_MAIN(widgets, UpdatesTest)
#include "tst_updates.moc"
