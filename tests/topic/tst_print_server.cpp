#include "features/topic/print_server.h"
#include "utils/exception.h"
#include "topic_tests.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <vector>

using namespace quillion;

namespace {

using namespace std::chrono_literals;

constexpr int kWait = 15000;

// A raw client: sends `request` and collects what comes back until the server closes.
struct RawClient {
    explicit RawClient(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
    }
    bool waitConnected() { return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, kWait); }
    bool waitClosed() { return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, kWait); }
    QTcpSocket socket;
    QByteArray received;
};

QByteArray get(const PrintServer &server, const QByteArray &host, const QByteArray &extra = {})
{
    RawClient client(server.port());
    if (!client.waitConnected())
        return "not connected";
    QByteArray request = "GET " + server.path().toLatin1() + " HTTP/1.1\r\n";
    if (!host.isNull())
        request += "Host: " + host + "\r\n";
    client.socket.write(request + extra + "\r\n");
    client.waitClosed();
    return client.received;
}

// The server takes one random port and, by design, no other when that one is
// held. Suites running side by side may hold it, so the test asks again.
std::unique_ptr<PrintServer> startServer(const QString &html, PrintServerLimits limits = {})
{
    for (int attempt = 1;; ++attempt) {
        try {
            return PrintServer::start(html, limits);
        } catch (const AppException &) {
            if (attempt == 20)
                throw;
        }
    }
}

QByteArray statusLine(const QByteArray &response) { return response.left(response.indexOf("\r\n")); }

QByteArray self(quint16 port) { return "127.0.0.1:" + QByteArray::number(port); }

const QString kDocument = QStringLiteral("<html><body><p>The document.</p></body></html>");

} // namespace

void PrintServerTest::floodOfIdleConnectionsLeavesRoomForTheBrowser()
{
    // Time-outs out of reach: only the connection bound may free the server.
    auto server = startServer(kDocument, {4, 600s, 600s, 16 * 1024});
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 300; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(QHostAddress::LocalHost, server->port());
    }
    const auto closedCount = [&flood] {
        return std::count_if(flood.begin(), flood.end(), [](const std::unique_ptr<QTcpSocket> &s) {
            return s->state() == QAbstractSocket::UnconnectedState;
        });
    };
    // The oldest are pushed out by the server (how many by now depends on how
    // fast the machine accepts); it holds no more than its bound.
    QTRY_VERIFY_WITH_TIMEOUT(closedCount() > 0, kWait);
    QVERIFY(server->openConnections() <= 4);

    const QByteArray response = get(*server, self(server->port()));
    QCOMPARE(statusLine(response), QByteArrayLiteral("HTTP/1.1 200 OK"));
    QVERIFY(response.endsWith(kDocument.toUtf8()));
    QVERIFY(server->openConnections() <= 4);
}

void PrintServerTest::silentAndSlowClientsTimeOut()
{
    // Silent: nothing sent, the idle time-out closes it (the header time-out is far away).
    auto idle = startServer(kDocument, {4, 600s, 100ms, 16 * 1024});
    RawClient silent(idle->port());
    QVERIFY(silent.waitConnected());
    QVERIFY(silent.waitClosed());
    QCOMPARE(silent.received, QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(idle->openConnections(), 0, kWait);

    // A head that never ends: the header time-out closes it while bytes keep coming.
    auto slow = startServer(kDocument, {4, 300ms, 600s, 16 * 1024});
    RawClient trickle(slow->port());
    QVERIFY(trickle.waitConnected());
    trickle.socket.write("GET / HTTP/1.1\r\n");
    // A byte every 20 ms, far inside the idle time-out.
    QTimer dripping;
    int dripped = 0;
    QObject::connect(&dripping, &QTimer::timeout, [&] {
        if (trickle.socket.state() == QAbstractSocket::ConnectedState && dripped++ < 1000)
            trickle.socket.write("X");
    });
    dripping.start(20);
    QVERIFY(trickle.waitClosed());
    QVERIFY(dripped > 0);
    QTRY_COMPARE_WITH_TIMEOUT(slow->openConnections(), 0, kWait);

    // An endless head is cut at the size bound.
    auto server = startServer(kDocument);
    RawClient big(server->port());
    QVERIFY(big.waitConnected());
    big.socket.write("GET / HTTP/1.1\r\nX-Filler: " + QByteArray(64 * 1024, 'a'));
    QVERIFY(big.waitClosed());
    QCOMPARE(statusLine(big.received), QByteArrayLiteral("HTTP/1.1 431 Request Header Fields Too Large"));
}

void PrintServerTest::requestBodiesAreRefused()
{
    auto server = startServer(kDocument);
    const QByteArray host = "Host: " + self(server->port()) + "\r\n";
    for (const QByteArray &framing : {QByteArrayLiteral("Content-Length: 300000000\r\n"),
                                      QByteArrayLiteral("Transfer-Encoding: chunked\r\n")}) {
        RawClient client(server->port());
        QVERIFY(client.waitConnected());
        client.socket.write("POST / HTTP/1.1\r\n" + host + framing + "\r\n");
        QVERIFY(client.waitClosed());
        QCOMPARE(statusLine(client.received), QByteArrayLiteral("HTTP/1.1 413 Payload Too Large"));
    }

    // A 300 MB upload streamed at the server ends long before it is all sent.
    RawClient upload(server->port());
    QVERIFY(upload.waitConnected());
    upload.socket.write("POST / HTTP/1.1\r\n" + host + "Content-Length: 300000000\r\n\r\n");
    const QByteArray chunk(1024 * 1024, 'b');
    qint64 sent = 0;
    const qint64 cap = 64 * 1024 * 1024;
    // More as soon as the last chunk is nearly out, until the server closes.
    const auto feed = [&] {
        if (sent < cap && upload.socket.state() == QAbstractSocket::ConnectedState
            && upload.socket.bytesToWrite() < chunk.size()) {
            upload.socket.write(chunk);
            sent += chunk.size();
        }
    };
    QObject::connect(&upload.socket, &QTcpSocket::bytesWritten, feed);
    feed();
    QVERIFY(upload.waitClosed());
    QVERIFY2(sent < cap, "the server kept taking the body");
    QTRY_COMPARE_WITH_TIMEOUT(server->openConnections(), 0, kWait);

    // An empty body is no body: the document comes back.
    QCOMPARE(statusLine(get(*server, self(server->port()), "Content-Length: 0\r\n")),
             QByteArrayLiteral("HTTP/1.1 200 OK"));
}

void PrintServerTest::onlyItsOwnHostIsAnswered()
{
    auto server = startServer(kDocument);
    const QByteArray port = QByteArray::number(server->port());
    struct Case {
        QByteArray host;
        bool answered;
    };
    const Case cases[] = {
        {"127.0.0.1:" + port, true},
        {"localhost:" + port, true},
        {"LocalHost:" + port, true},
        {"attacker.example:" + port, false}, // a rebound name
        {"attacker.example", false},
        {"127.0.0.1", false},
        {"127.0.0.1:1" + port, false},
        {"localhost.attacker.example:" + port, false},
        {QByteArray(), false}, // no Host at all
    };
    for (const Case &c : cases) {
        const QByteArray response = get(*server, c.host);
        QVERIFY2(!response.isEmpty(), c.host.constData());
        QCOMPARE(statusLine(response), c.answered ? QByteArrayLiteral("HTTP/1.1 200 OK")
                                                  : QByteArrayLiteral("HTTP/1.1 421 Misdirected Request"));
        QCOMPARE(response.contains("The document."), c.answered);
    }
}

void PrintServerTest::servedDocumentRunsNothingFromTheBody()
{
    const QString body = QStringLiteral(
        "<p onclick=\"steal()\" ONMOUSEOVER=\"steal()\" class=\"keep\">Kept text</p>"
        "<script>steal()</script>"
        "<iframe src=\"https://attacker.example/\"></iframe>"
        "<object data=\"x.swf\"></object>"
        "<embed src=\"x.swf\">after the embed"
        "<img src=\"https://attacker.example/a.png\"><img src=\"//attacker.example/b.png\">"
        "<img src=\"http://attacker.example/c.png\">"
        "<img src=\"data:image/png;base64,iVBORw0KGgo=\" alt=\"inline\">"
        "<img src=\"Leaf.png\" alt=\"local\">"
        "<a href=\"javascript:steal()\">a link</a><a href=\"12\">topic link</a>"
        "<svg><script>steal()</script></svg>"
        "<div style=\"background:url(https://attacker.example/d.png)\">boxed</div>"
        "<p>Last words.</p>");
    const QString html = composePrintHtml(QStringLiteral("T"), body, {}, QStringLiteral("site"));
    for (const char *absent : {"steal", "attacker.example", "iframe", "<object", "<embed", "javascript:"})
        QVERIFY2(!html.contains(QLatin1String(absent), Qt::CaseInsensitive), absent);
    // Only the template's own script is left.
    QCOMPARE(html.count(QStringLiteral("<script")), 1);
    QVERIFY(html.contains(QStringLiteral("<script>window.print();setTimeout(window.close, 10000);</script>")));
    for (const char *kept : {"Kept text", "class=\"keep\"", "after the embed", "alt=\"inline\"", "alt=\"local\"",
                             "a link", "href=\"12\"", "boxed", "Last words."})
        QVERIFY2(html.contains(QLatin1String(kept)), kept);

    // What the browser receives is that document.
    auto server = startServer(html);
    const QByteArray response = get(*server, self(server->port()));
    QVERIFY(response.endsWith(html.toUtf8()));

    // A deep body loses nothing on the way.
    const QString deep = QStringLiteral("<div>").repeated(3000) + QStringLiteral("bottom") + QStringLiteral("</div>").repeated(3000);
    QVERIFY(composePrintHtml(QStringLiteral("T"), deep + QStringLiteral("<p>after</p>"), {}, {}).contains(QStringLiteral("after")));
}
