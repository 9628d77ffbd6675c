#include "features/topic/print_server.h"
#include "features/html_widget/html_document.h"
#include "utils/exception.h"
#include "utils/logger.h"

#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <libxml/tree.h>

namespace quillion::features {

namespace {

// Elements whose content runs code or loads other documents in the browser.
const QSet<QString> kUnprintedTags = {
    QStringLiteral("script"), QStringLiteral("noscript"), QStringLiteral("iframe"), QStringLiteral("frame"),
    QStringLiteral("frameset"), QStringLiteral("object"), QStringLiteral("embed"), QStringLiteral("applet"),
    QStringLiteral("param"), QStringLiteral("base"), QStringLiteral("link"), QStringLiteral("meta"),
    QStringLiteral("portal"),
};

// Elements that fetch what their source names.
const QSet<QString> kFetchingTags = {
    QStringLiteral("img"), QStringLiteral("image"), QStringLiteral("source"), QStringLiteral("video"),
    QStringLiteral("audio"), QStringLiteral("track"), QStringLiteral("input"),
};

bool isRemote(const QString &address)
{
    const QString a = address.trimmed().toLower();
    return a.startsWith(u"http:") || a.startsWith(u"https:") || a.startsWith(u"//") || a.startsWith(u"\\\\")
        || a.startsWith(u"ftp:");
}

bool isScriptAddress(const QString &address)
{
    // Browsers skip white space and control characters inside the scheme.
    QString a;
    a.reserve(std::min<qsizetype>(address.size(), 16));
    for (const QChar c : address) {
        if (c.unicode() <= 0x1f || c.isSpace())
            continue;
        a += c.toLower();
        if (a.size() >= 14)
            break;
    }
    return a.startsWith(u"javascript:") || a.startsWith(u"vbscript:") || a.startsWith(u"data:text/html");
}

// Strips one element's attributes; true when the element itself must go.
bool cleanAttributes(xmlNode *node, const QString &tag)
{
    for (xmlAttr *attr = node->properties, *next = nullptr; attr; attr = next) {
        next = attr->next;
        const QString name = HtmlNodes::text(attr->name).toLower();
        xmlChar *raw = xmlNodeListGetString(node->doc, attr->children, 1);
        const QString value = HtmlNodes::text(raw);
        xmlFree(raw);
        const bool source = name == u"src" || name == u"poster" || name == u"data";
        if (source && kFetchingTags.contains(tag) && isRemote(value))
            return true;
        const bool drop = name.startsWith(u"on") || name == u"srcset" || name == u"formaction"
                          || ((source || name == u"background") && isRemote(value)) || isScriptAddress(value)
                          || (name == u"style" && value.contains(u"url(", Qt::CaseInsensitive));
        if (drop)
            xmlRemoveProp(attr);
    }
    return false;
}

void cleanTree(xmlNode *root)
{
    // Iterative: a deep body must not exhaust the stack.
    for (xmlNode *n = root->children; n;) {
        xmlNode *following = nullptr;
        bool removed = false;
        if (n->type == XML_ELEMENT_NODE) {
            const QString tag = HtmlNodes::name(n);
            if (kUnprintedTags.contains(tag) || cleanAttributes(n, tag)) {
                following = n;
                while (following && !following->next && following != root)
                    following = following->parent;
                following = (following && following != root) ? following->next : nullptr;
                if (n->next)
                    following = n->next;
                HtmlNodes::remove(n);
                removed = true;
            }
        }
        if (removed) {
            n = following;
            continue;
        }
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
        while (n && !n->next && n != root)
            n = n->parent;
        n = (n && n != root) ? n->next : nullptr;
    }
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 413: return QByteArrayLiteral("Payload Too Large");
    case 421: return QByteArrayLiteral("Misdirected Request");
    case 431: return QByteArrayLiteral("Request Header Fields Too Large");
    default: return QByteArrayLiteral("Bad Request");
    }
}

} // namespace

QString printableBody(const QString &body)
{
    HtmlDocument document = HtmlDocument::parse(body);
    xmlNode *root = xmlDocGetRootElement(document.get());
    cleanTree(root);
    // The parser moves leading style rules into a head; they stay in the document.
    QString html;
    for (xmlNode *n = root->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && (HtmlNodes::name(n) == u"head" || HtmlNodes::name(n) == u"body"))
            html += document.childrenHtml(n);
    }
    return html;
}

QString composePrintHtml(const QString &title, const QString &body, const QString &css, const QString &websiteName)
{
    const QString safeTitle = title.toHtmlEscaped();
    const QString safeBody = printableBody(body);
    QString html;
    html.reserve(safeBody.size() + css.size() + 1024);
    html += QStringLiteral("<html><title>") + safeTitle + QStringLiteral("</title><style>");
    html += QStringLiteral(".ref-container{display: none;}* {font-family: 'Trebuchet MS', Arial, sans-serif;}"
                           "body{font-size: 12px;}");
    html += css;
    html += QStringLiteral("</style><body><h1 class=\"main-title\">") + safeTitle + QStringLiteral("</h1>");
    html += QStringLiteral("<div class=\"watermark\">") + safeBody;
    html += QStringLiteral("<div style=\"text-align:center\">&copy; ") + websiteName.toHtmlEscaped();
    html += QStringLiteral("<br /><b>Legal Disclaimer</b><br />These statements have not been evaluated by the FDA "
                           "and are not intended to diagnose, treat, cure, or prevent any disease or health "
                           "condition. Consulting with a licensed healthcare professional is recommended.</div>");
    html += QStringLiteral("</div>");
    html += QStringLiteral("<script>window.print();setTimeout(window.close, 10000);</script>");
    html += QStringLiteral("</body></html>");
    return html;
}

struct PrintServer::Connection {
    quint64 sequence = 0;
    QByteArray head;
    bool answered = false;
    QTimer *headerTimer = nullptr;
    QTimer *idleTimer = nullptr;
};

PrintServer::PrintServer(std::function<QString()> document, PrintServerLimits limits)
    : m_makeDocument(std::move(document)), m_limits(limits)
{
}

const QByteArray &PrintServer::document()
{
    if (!m_document)
        m_document = m_makeDocument().toUtf8();
    return *m_document;
}

PrintServer::~PrintServer() { close(); }

std::unique_ptr<PrintServer> PrintServer::start(QString html, PrintServerLimits limits)
{
    return start(std::function<QString()>([html] { return html; }), limits);
}

std::unique_ptr<PrintServer> PrintServer::start(std::function<QString()> document, PrintServerLimits limits)
{
    std::unique_ptr<PrintServer> server(new PrintServer(std::move(document), limits));
    server->m_server = std::make_unique<QTcpServer>();
    // Connections past the limit wait in the kernel, not as open files here.
    server->m_server->setMaxPendingConnections(std::max(1, limits.maxConnections));
    QObject::connect(server->m_server.get(), &QTcpServer::newConnection, server.get(), &PrintServer::accept);
    const quint16 wanted = quint16(firstPort + QRandomGenerator::global()->bounded(portCount));
    // Loopback only: the document must not be reachable from other machines.
    if (!server->m_server->listen(QHostAddress(QHostAddress::LocalHost), wanted))
        throw AppException(QStringLiteral("Cannot listen on 127.0.0.1:%1").arg(wanted));
    server->m_port = server->m_server->serverPort();
    logWarning(QStringLiteral("Server started at ") + server->address());
    return server;
}

QString PrintServer::address() const
{
    return QStringLiteral("http://") + QHostAddress(QHostAddress::LocalHost).toString() + QLatin1Char(':')
         + QString::number(m_port);
}

bool PrintServer::isListening() const { return m_server && m_server->isListening(); }

void PrintServer::close()
{
    if (!m_server)
        return;
    m_server->close();
    const QList<QTcpSocket *> sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets)
        drop(socket);
    m_server.reset();
}

void PrintServer::accept()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        // Full: the oldest connection makes room, so idle sockets cannot lock the document away.
        while (!m_connections.isEmpty() && m_connections.size() >= std::max(1, m_limits.maxConnections)) {
            auto oldest = m_connections.cbegin();
            for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
                if (it.value()->sequence < oldest.value()->sequence)
                    oldest = it;
            }
            drop(oldest.key());
        }
        auto connection = std::make_shared<Connection>();
        connection->sequence = ++m_accepted;
        // Qt would otherwise buffer whatever the peer sends, without limit.
        socket->setReadBufferSize(m_limits.maxHeaderBytes);
        connection->headerTimer = new QTimer(socket);
        connection->headerTimer->setSingleShot(true);
        connection->idleTimer = new QTimer(socket);
        connection->idleTimer->setSingleShot(true);
        QPointer<QTcpSocket> guard(socket);
        auto expire = [this, guard] {
            if (guard)
                drop(guard);
        };
        connect(connection->headerTimer, &QTimer::timeout, this, expire);
        connect(connection->idleTimer, &QTimer::timeout, this, expire);
        connect(socket, &QTcpSocket::readyRead, this, [this, guard] {
            if (guard)
                read(guard);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, guard] {
            if (guard && m_connections.contains(guard))
                m_connections.value(guard)->idleTimer->start();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, guard] {
            if (guard)
                drop(guard);
        });
        m_connections.insert(socket, connection);
        connection->headerTimer->start(m_limits.headerTimeout);
        connection->idleTimer->start(m_limits.idleTimeout);
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

bool PrintServer::hostAllowed(const QByteArray &host) const
{
    const QByteArray port = QByteArray::number(m_port);
    const QByteArray h = host.trimmed().toLower();
    return h == "127.0.0.1:" + port || h == "localhost:" + port;
}

void PrintServer::read(QTcpSocket *socket)
{
    const std::shared_ptr<Connection> connection = m_connections.value(socket);
    if (!connection)
        return;
    connection->idleTimer->start();
    if (connection->answered) {
        // Nothing more is read; what the peer sends is discarded, not kept.
        socket->skip(socket->bytesAvailable());
        return;
    }
    connection->head += socket->read(m_limits.maxHeaderBytes + 1 - connection->head.size());
    qsizetype end = connection->head.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    if (end < 0) {
        end = connection->head.indexOf("\n\n");
        separator = 2;
    }
    if (end < 0) {
        if (connection->head.size() > m_limits.maxHeaderBytes)
            answer(socket, "431", {}, {});
        return;
    }
    const QList<QByteArray> lines = connection->head.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QByteArray host;
    bool hasBody = connection->head.size() > end + separator;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "host")
            host = value;
        else if (name == "transfer-encoding")
            hasBody = true;
        else if (name == "content-length" && value != "0")
            hasBody = true;
    }
    if (requestLine.size() < 2) {
        answer(socket, "400", {}, {});
        return;
    }
    if (!hostAllowed(host)) {
        answer(socket, "421", {}, {});
        return;
    }
    if (hasBody) {
        // Only ever answers with the document: a body is never wanted, so never read.
        answer(socket, "413", {}, {});
        return;
    }
    logWarning(QStringLiteral("request ") + QString::fromUtf8(requestLine.at(1)));
    answer(socket, "200", document(), QByteArrayLiteral("text/html; charset=utf-8"));
}

void PrintServer::answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body,
                         const QByteArray &type)
{
    const std::shared_ptr<Connection> connection = m_connections.value(socket);
    connection->answered = true;
    connection->head.clear();
    connection->headerTimer->stop();
    QByteArray response = "HTTP/1.1 " + status + ' ' + reasonOf(status.toInt()) + "\r\n";
    if (!type.isEmpty())
        response += "Content-Type: " + type + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(response);
    socket->write(body);
    // Closes once written; the idle timer ends a peer that never reads it.
    socket->disconnectFromHost();
}

void PrintServer::drop(QTcpSocket *socket)
{
    if (!m_connections.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace quillion::features
