#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace quillion::features {

// The self-printing document: title, style sheet, the stored body, the footer
// and a script that prints and closes the window after 10 s. The title is
// HTML-escaped (a title holding "<" or "&" would break the page); the body
// keeps only an allow-list of elements and attributes (no script, no style
// element, no foreign content such as svg or math, no remote pictures), since
// the browser would run it with this server's origin.
QString composePrintHtml(const QString &title, const QString &body, const QString &css, const QString &websiteName);

// The stored body with only what may show in the browser.
QString printableBody(const QString &body);

// The Content-Security-Policy the document is served with: its own print
// script (by hash), inline styles, and its own or data: pictures.
QByteArray printPolicy();

// Bounds of the print server. Any local process can connect, so nothing it sends
// may hold the server (or the window's event loop) for long.
struct PrintServerLimits {
    int maxConnections = 16;
    // Whole request head must arrive within this time...
    std::chrono::milliseconds headerTimeout{5000};
    // ...and no gap between bytes may be longer than this.
    std::chrono::milliseconds idleTimeout{3000};
    qsizetype maxHeaderBytes = 16 * 1024;
};

// A loopback HTTP server answering GET of one unguessable path with one HTML
// document, under printPolicy(); every other path gets 404, since any local
// user could otherwise read the open topic. Requests with a body are refused
// (413), a Host other than this server's loopback address or localhost with
// its port is refused (421). At most `maxConnections` are held: a new one
// pushes out the oldest that has sent nothing yet, so a flood of idle
// connections does not push out the browser's request.
class PrintServer : public QObject {
    Q_OBJECT
public:
    static constexpr int firstPort = 8000;
    static constexpr int portCount = 1000;

    ~PrintServer() override;
    PrintServer(const PrintServer &) = delete;
    PrintServer &operator=(const PrintServer &) = delete;

    // Binds 127.0.0.1 on a random port in 8000..8999; AppException when it cannot.
    static std::unique_ptr<PrintServer> start(QString html, PrintServerLimits limits = {});
    // The same with the document made when it is first asked for: compose is
    // called once, on the first request, and answers a future, so the work
    // can run off this thread; requests wait for it.
    static std::unique_ptr<PrintServer> start(std::function<QFuture<QString>()> compose, PrintServerLimits limits = {});

    // Tests running beside other suites pick a port no one holds right now
    // (empty restores the random one); the server still tries only that one.
    static void setPortChoiceForTests(std::function<quint16()> choose);

    quint16 port() const { return m_port; }
    // "/<token>": the one path answered.
    const QString &path() const { return m_path; }
    // "http://127.0.0.1:<port>/<token>"
    QString address() const;
    bool isListening() const;
    int openConnections() const { return int(m_connections.size()); }
    void close();

private:
    struct Connection;
    PrintServer(std::function<QFuture<QString>()> compose, PrintServerLimits limits);
    void accept();
    void makeRoom();
    void read(QTcpSocket *socket);
    void serveDocument(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body, const QByteArray &type);
    void drop(QTcpSocket *socket);
    bool hostAllowed(const QByteArray &host) const;

    std::function<QFuture<QString>()> m_compose;
    std::optional<QFuture<QString>> m_composing;
    std::optional<QByteArray> m_document;
    QList<QPointer<QTcpSocket>> m_waiting; // asked while the document was being made
    PrintServerLimits m_limits;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_connections;
    quint64 m_accepted = 0;
    quint16 m_port = 0;
    QString m_path;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
