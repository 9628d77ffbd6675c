#pragma once

#include <QHash>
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
// HTML-escaped (a title holding "<" or "&" would break the page); the body's own
// scripts, event handlers, frames, plug-ins and remote pictures are left out, since
// the browser would run them with this server's origin.
QString composePrintHtml(const QString &title, const QString &body, const QString &css, const QString &websiteName);

// The stored body without what must not run or load in the browser.
QString printableBody(const QString &body);

// Bounds of the print server. Any local process can connect, so nothing it sends
// may hold the server (or the window's event loop) for long.
struct PrintServerLimits {
    int maxConnections = 4;
    // Whole request head must arrive within this time...
    std::chrono::milliseconds headerTimeout{5000};
    // ...and no gap between bytes may be longer than this.
    std::chrono::milliseconds idleTimeout{3000};
    qsizetype maxHeaderBytes = 16 * 1024;
};

// A loopback HTTP server answering every GET, whatever its path, with one HTML
// document. Requests with a body are refused (413), a Host other than this
// server's loopback address or localhost with its port is refused (421), and at
// most `maxConnections` are held: a new one pushes out the oldest.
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
    // The same with the document made when it is first asked for.
    static std::unique_ptr<PrintServer> start(std::function<QString()> document, PrintServerLimits limits = {});

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString address() const;
    bool isListening() const;
    int openConnections() const { return int(m_connections.size()); }
    void close();

private:
    struct Connection;
    PrintServer(std::function<QString()> document, PrintServerLimits limits);
    const QByteArray &document();
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body, const QByteArray &type);
    void drop(QTcpSocket *socket);
    bool hostAllowed(const QByteArray &host) const;

    std::function<QString()> m_makeDocument;
    std::optional<QByteArray> m_document;
    PrintServerLimits m_limits;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_connections;
    quint64 m_accepted = 0;
    quint16 m_port = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
