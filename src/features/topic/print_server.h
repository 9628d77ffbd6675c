#pragma once

#include <QString>
#include <memory>

class QHttpServer;

namespace quillion::features {

// The self-printing document: title, style sheet, the stored body, the footer
// and a script that prints and closes the window after 10 s. The title is
// HTML-escaped (a title holding "<" or "&" would break the page); the body
// goes in as stored.
QString composePrintHtml(const QString &title, const QString &body, const QString &css, const QString &websiteName);

// A loopback HTTP server answering every request, whatever its path or
// method, with one HTML document.
class PrintServer {
public:
    static constexpr int firstPort = 8000;
    static constexpr int portCount = 1000;

    ~PrintServer();
    PrintServer(const PrintServer &) = delete;
    PrintServer &operator=(const PrintServer &) = delete;

    // Binds 127.0.0.1 on a random port in 8000..8999; AppException when it cannot.
    static std::unique_ptr<PrintServer> start(QString html);

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString address() const;
    bool isListening() const;
    void close();

private:
    PrintServer() = default;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
