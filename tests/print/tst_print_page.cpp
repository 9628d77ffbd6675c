/*
 * Checks the print document from composition to delivery: first what composePrintHtml drops and
 * keeps, then how a PrintServer hands the result out over real TCP sockets. startServer gives a
 * test its running server, get sends one request and returns the raw reply, and statusLine and
 * header pick that reply apart. The server is started on the test's own thread, so that thread
 * must keep its event loop turning while a reply is awaited. Clients that block are therefore put
 * on a thread of their own.
 */
#include "test_runner.h"

#include "features/topic/print_server.h"
#include "utils/exception.h"
#include "utils/logger.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <thread>
#include <vector>

using namespace quillion;
using namespace std::chrono_literals;

namespace {

// In milliseconds, and for one wait only: get can spend it twice, once to connect and once until
// the close.
constexpr int kWait = 20000;

// The server takes one random port; suites side by side may hold it.
std::unique_ptr<PrintServer> startServer(std::function<QFuture<QString>()> compose, PrintServerLimits limits = {})
{
    for (int attempt = 1;; ++attempt) {
        try {
            // compose is handed over as it stands, not moved, because a later attempt needs it
            // intact.
            return PrintServer::start(compose, limits);
        } catch (const AppException &) {
            // Failures 1 to 19 go round again; the 20th is rethrown, so a lasting failure surfaces
            // instead of looping for ever. An exception of another type leaves at once.
            if (attempt == 20)
                throw;
        }
    }
}

std::unique_ptr<PrintServer> startServer(const QString &html, PrintServerLimits limits = {})
{
    // The lambda holds its own copy of html, since the server may call it after this function has
    // returned. The future is already finished, so no other thread takes part.
    return startServer([html] { return QtFuture::makeReadyFuture(html); }, limits);
}

// One request from this thread's event loop; what came back once the server closed.
QByteArray get(const PrintServer &server, const QByteArray &target)
{
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    // The words returned on a time-out are no HTTP reply, so a caller's check of the status line
    // fails.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, kWait))
        return "not connected";
    // The target goes out byte for byte, with no client library to encode it. That lets a test put
    // a raw escape byte in the path.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n\r\n");
    // The close marks the end of the reply; no length is read. A blocking wait here would stall
    // the server, which needs this thread's events to answer.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, kWait))
        return "not closed";
    return received;
}

QByteArray statusLine(const QByteArray &response) { return response.left(response.indexOf("\r\n")); }

QByteArray header(const QByteArray &response, const QByteArray &name)
{
    // Cut at the blank line, so that a line of the body with a colon in it cannot pass for a
    // header.
    const QByteArray head = response.left(response.indexOf("\r\n\r\n"));
    for (const QByteArray &line : head.split('\n')) {
        // The first colon divides name from value, as a value may hold more of them ("img-src
        // 'self' data:"). The status line has none, gives -1 and is skipped.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    // A missing header and an empty one look the same to the caller.
    return {};
}

// Payloads that ran or loaded in a real browser, or would: each must leave
// no trace of what it carries.
const QString kHostileBody = QStringLiteral(
    "<p class=\"keep\">Kept text</p>"
    "<svg><style><img src=x onerror=steal()></style></svg>"
    "<style>@import url(https://attacker.example/x.css); p { color: red }</style>"
    "<math><mtext><table><mglyph><style><img src=x onerror=steal()></style></mglyph></table></mtext></math>"
    "<noscript><p title=\"</noscript><img src=x onerror=steal()>\"></p></noscript>"
    "<template><img src=x onerror=steal()></template>"
    "<!--<img src=x onerror=steal()>-->"
    "<a href=\" java\tscript:steal()\">spaced scheme</a>"
    "<a href=\"data:text/html,<script>steal()</script>\">data link</a>"
    "<img src=\"Leaf.png\" onerror=\"steal()\" alt=\"local\">"
    "<img src=\"data:image/svg+xml;base64,PHN2Zz4=\" alt=\"svg picture\">"
    "<form action=\"https://attacker.example/\"><input name=\"q\"><button formaction=\"x\">go</button></form>"
    "<custom-tag data-x=\"steal()\">kept custom</custom-tag>"
    "<p style=\"color: red\">red words</p><p style=\"background: u\\72l(https://attacker.example/)\">escaped url</p>"
    "<a href=\"12\">topic link</a><a href=\"https://example.org/page\">outside link</a>");

} // namespace

// Each slot builds its own servers and data, so the slots share no fields and do not depend on
// their order.
class PrintPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostilePayloadsAreStrippedFromTheDocument();
    void documentIsServedUnderItsPolicyOnItsPathOnly();
    void requestsAreKeptWhenFloodedWithConnections();
    void documentIsComposedOnceOffTheServingThread();
};

void PrintPageTest::hostilePayloadsAreStrippedFromTheDocument()
{
    const QString html = composePrintHtml(QStringLiteral("T"), kHostileBody, QStringLiteral("p { margin: 0 }"),
                                          QStringLiteral("site"));
    // Nearly every payload carries "steal", so a remnant shows even if it survives only as text.
    // The whole document is searched, so the template itself must be free of these words too.
    for (const char *absent : {"steal", "attacker.example", "onerror", "@import", "<svg", "<math", "<template",
                               "<noscript", "<form", "<input", "<button", "<!--", "data-x", "custom-tag", "svg+xml",
                               "data:text", "script:"})
        QVERIFY2(!html.contains(QLatin1String(absent), Qt::CaseInsensitive), absent);
    // The template's own style sheet and script, and nothing else of their kind.
    QCOMPARE(html.count(QStringLiteral("<style")), 1);
    QCOMPARE(html.count(QStringLiteral("<script")), 1);
    QVERIFY(html.contains(QStringLiteral("p { margin: 0 }")));
    // Stripping must not eat content: "kept custom" and "data link" outlive the tag and the
    // address around them. Case counts here, unlike above, so kept attributes must come out
    // spelled as given.
    for (const char *kept : {"Kept text", "class=\"keep\"", "spaced scheme", "data link", "alt=\"local\"",
                             "src=\"Leaf.png\"", "kept custom", "style=\"color: red\"", "red words", "escaped url",
                             "href=\"12\"", "href=\"https://example.org/page\""})
        QVERIFY2(html.contains(QLatin1String(kept)), kept);
}

void PrintPageTest::documentIsServedUnderItsPolicyOnItsPathOnly()
{
    const QString html = composePrintHtml(QStringLiteral("T"), kHostileBody, {}, QStringLiteral("site"));
    auto server = startServer(html);
    // A second server with the same document: its path is valid there, yet must give 404 on the
    // first.
    auto other = startServer(html);
    // The path is the secret: long, random, and what the browser is sent to.
    QVERIFY(server->path().size() >= 30);
    QVERIFY(server->path() != other->path());
    QVERIFY(server->address().endsWith(server->path()));
    QVERIFY(server->address().startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(server->port())));

    QStringList logged;
    AppLogger::root().setSink([&](const LogRecord &record, const QString &) { logged << record.message; });
    // The sink writes to logged by reference. Declared after it, this guard runs before logged is
    // destroyed, also when a failed check returns early.
    const auto restore = qScopeGuard([] { AppLogger::root().setSink(nullptr); });
    for (const QByteArray &target : {QByteArray("/"), QByteArray("/x"), other->path().toLatin1(),
                                     server->path().toLatin1() + "x", QByteArray("/\x1b[31mred\x1b[0m")}) {
        const QByteArray response = get(*server, target);
        QCOMPARE(statusLine(response), QByteArrayLiteral("HTTP/1.1 404 Not Found"));
        QVERIFY(!response.contains("Kept text"));
    }
    // Escape sequences in a path reach the log encoded.
    QVERIFY(!logged.join(QLatin1Char('\n')).contains(QChar(0x1b)));
    // This also proves that the request was logged at all; the check before it would pass on an
    // empty log.
    QVERIFY(logged.join(QLatin1Char('\n')).contains(QStringLiteral("%1B")));

    logged.clear();
    const QByteArray response = get(*server, server->path().toLatin1());
    QCOMPARE(statusLine(response), QByteArrayLiteral("HTTP/1.1 200 OK"));
    QVERIFY(response.endsWith(html.toUtf8()));
    // A query after the path must not change the document. The offset found in the first reply
    // cuts both, so the two heads must be equally long as well.
    QCOMPARE(get(*server, server->path().toLatin1() + "?print=1").mid(response.indexOf("\r\n\r\n")),
             response.mid(response.indexOf("\r\n\r\n")));
    // The right path is not written down.
    QVERIFY(!logged.isEmpty());
    QVERIFY(!logged.join(QLatin1Char('\n')).contains(server->path()));

    // The policy lets only the document's own script run: its hash is the
    // hash of the one script in the document.
    const QByteArray policy = header(response, "Content-Security-Policy");
    QCOMPARE(policy, printPolicy());
    // The dot does not match a line break and the tag is matched without attributes, so the
    // document's script has to be a bare <script> on one line.
    const QRegularExpressionMatch script =
        QRegularExpression(QStringLiteral("<script>(.*?)</script>")).match(html);
    QVERIFY(script.hasMatch());
    // A browser hashes the exact UTF-8 bytes between the tags, so the captured text must not be
    // trimmed.
    const QByteArray hash = QCryptographicHash::hash(script.captured(1).toUtf8(), QCryptographicHash::Sha256).toBase64();
    QMap<QByteArray, QByteArray> directives;
    // Each directive is cut at its first space: "img-src 'self' data:" is stored as img-src with
    // the value "'self' data:".
    for (const QByteArray &d : policy.split(';')) {
        const QByteArray t = d.trimmed();
        directives.insert(t.left(t.indexOf(' ')), t.mid(t.indexOf(' ') + 1));
    }
    QCOMPARE(directives.value("default-src"), QByteArrayLiteral("'none'"));
    QCOMPARE(directives.value("script-src"), "'sha256-" + hash + "'");
    QCOMPARE(directives.value("style-src"), QByteArrayLiteral("'unsafe-inline'"));
    QCOMPARE(directives.value("img-src"), QByteArrayLiteral("'self' data:"));
    // base-uri does not fall back to default-src, so it has to be named in the policy itself.
    QCOMPARE(directives.value("base-uri"), QByteArrayLiteral("'none'"));
    QCOMPARE(header(response, "X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
}

void PrintPageTest::requestsAreKeptWhenFloodedWithConnections()
{
    // Time-outs out of reach: only the connection bound decides who stays.
    const QString html = QStringLiteral("<html><body><p>The document.</p></body></html>");
    auto server = startServer(html, {PrintServerLimits{}.maxConnections, 600s, 600s, 16 * 1024});
    const quint16 port = server->port();
    const QByteArray request = "GET " + server->path().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";

    // Another process's way: blocking sockets on a thread of their own, each
    // real request sent as soon as it connects, among idle connections.
    std::atomic<bool> done = false;
    std::atomic<int> answered = 0;
    // Counted apart from answered, so a failure tells a request that was not sent from one that
    // was dropped.
    std::atomic<int> asked = 0;
    std::thread clients([&] {
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        std::vector<std::unique_ptr<QTcpSocket>> real;
        // 20 rounds of 15 idle connections and 1 real request make 320 connections. The first
        // request has 285 idle ones arriving after it.
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 15; ++i) {
                flood.push_back(std::make_unique<QTcpSocket>());
                flood.back()->connectToHost(QHostAddress::LocalHost, port);
                flood.back()->waitForConnected(kWait);
            }
            real.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket &socket = *real.back();
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(kWait)) {
                socket.write(request);
                socket.waitForBytesWritten(kWait);
                ++asked;
            }
        }
        // Replies are read only after the last round, so the early requests have to outlast the
        // whole flood.
        for (const std::unique_ptr<QTcpSocket> &socket : real) {
            QByteArray received;
            while (socket->state() == QAbstractSocket::ConnectedState && socket->waitForReadyRead(kWait))
                received += socket->readAll();
            // Takes what was still buffered when the loop ended on the state or on the wait.
            received += socket->readAll();
            if (received.startsWith("HTTP/1.1 200 OK") && received.endsWith(html.toUtf8()))
                ++answered;
        }
        // The idle connections stay open until the last reply is read, and are closed on the
        // thread that made them.
        flood.clear();
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 120000);
    // Joined before any check: a failed QVERIFY returns from the function, and destroying a thread
    // that is still joinable ends the program.
    clients.join();
    QVERIFY(finished);
    QCOMPARE(asked.load(), 20);
    QCOMPARE(answered.load(), 20);
    QVERIFY(server->openConnections() <= PrintServerLimits{}.maxConnections);
}

void PrintPageTest::documentIsComposedOnceOffTheServingThread()
{
    std::atomic<int> made = 0;
    std::atomic<bool> elsewhere = false;
    QThread *serving = QThread::currentThread();
    auto server = startServer([&] {
        return QtConcurrent::run([&] {
            ++made;
            elsewhere = QThread::currentThread() != serving;
            return QStringLiteral("<p>Made once.</p>");
        });
    });
    // Three browsers ask together; all get it, and it was made once.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    // Sized before the handlers are connected, as they write into these elements by index.
    std::vector<QByteArray> received(3);
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *socket = sockets.back().get();
        QObject::connect(socket, &QTcpSocket::readyRead, [socket, &received, i] { received[size_t(i)] += socket->readAll(); });
        socket->connectToHost(QHostAddress::LocalHost, server->port());
        socket->write("GET " + server->path().toLatin1() + " HTTP/1.1\r\nHost: localhost:" + QByteArray::number(server->port())
                      + "\r\n\r\n");
    }
    for (const std::unique_ptr<QTcpSocket> &socket : sockets)
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, kWait);
    for (const QByteArray &r : received) {
        QCOMPARE(statusLine(r), QByteArrayLiteral("HTTP/1.1 200 OK"));
        QVERIFY(r.endsWith("<p>Made once.</p>"));
    }
    // A late request, after composing has finished, must get the kept document; made stays at 1.
    QCOMPARE(get(*server, server->path().toLatin1()).endsWith("<p>Made once.</p>"), true);
    QCOMPARE(made.load(), 1);
    QVERIFY(elsewhere);
}

QUILLION_TEST_MAIN(core, PrintPageTest)

#include "tst_print_page.moc"
