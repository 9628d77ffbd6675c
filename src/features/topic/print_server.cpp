#include "features/topic/print_server.h"
#include "utils/exception.h"
#include "utils/logger.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include <QTcpServer>

namespace quillion::features {

QString composePrintHtml(const QString &title, const QString &body, const QString &css, const QString &websiteName)
{
    const QString safeTitle = title.toHtmlEscaped();
    QString html;
    html.reserve(body.size() + css.size() + 1024);
    html += QStringLiteral("<html><title>") + safeTitle + QStringLiteral("</title><style>");
    html += QStringLiteral(".ref-container{display: none;}* {font-family: 'Trebuchet MS', Arial, sans-serif;}"
                           "body{font-size: 12px;}");
    html += css;
    html += QStringLiteral("</style><body><h1 class=\"main-title\">") + safeTitle + QStringLiteral("</h1>");
    html += QStringLiteral("<div class=\"watermark\">") + body;
    html += QStringLiteral("<div style=\"text-align:center\">&copy; ") + websiteName.toHtmlEscaped();
    html += QStringLiteral("<br /><b>Legal Disclaimer</b><br />These statements have not been evaluated by the FDA "
                           "and are not intended to diagnose, treat, cure, or prevent any disease or health "
                           "condition. Consulting with a licensed healthcare professional is recommended.</div>");
    html += QStringLiteral("</div>");
    html += QStringLiteral("<script>window.print();setTimeout(window.close, 10000);</script>");
    html += QStringLiteral("</body></html>");
    return html;
}

PrintServer::~PrintServer() { close(); }

std::unique_ptr<PrintServer> PrintServer::start(QString html)
{
    std::unique_ptr<PrintServer> server(new PrintServer());
    server->m_server = std::make_unique<QHttpServer>();
    const QByteArray bytes = html.toUtf8();
    server->m_server->setMissingHandler([bytes](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        logWarning(QStringLiteral("request ") + request.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
        responder.write(bytes, QByteArrayLiteral("text/html; charset=utf-8"));
    });
    const quint16 wanted = quint16(firstPort + QRandomGenerator::global()->bounded(portCount));
    // Loopback only: the document must not be reachable from other machines.
    const quint16 bound = server->m_server->listen(QHostAddress(QHostAddress::LocalHost), wanted);
    if (bound == 0)
        throw AppException(QStringLiteral("Cannot listen on 127.0.0.1:%1").arg(wanted));
    server->m_port = bound;
    logWarning(QStringLiteral("Server started at ") + server->address());
    return server;
}

QString PrintServer::address() const
{
    return QStringLiteral("http://") + QHostAddress(QHostAddress::LocalHost).toString() + QLatin1Char(':')
         + QString::number(m_port);
}

bool PrintServer::isListening() const
{
    if (!m_server)
        return false;
    for (QTcpServer *tcp : m_server->servers()) {
        if (tcp->isListening())
            return true;
    }
    return false;
}

void PrintServer::close()
{
    if (!m_server)
        return;
    for (QTcpServer *tcp : m_server->servers())
        tcp->close();
    m_server.reset();
}

} // namespace quillion::features
