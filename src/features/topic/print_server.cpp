/*
 * Cleans a topic's HTML down to a list of allowed elements and attributes, wraps it in a page that
 * prints itself, and serves that page over HTTP on the loopback interface under a random path.
 * start() opens the port; from then on socket signals and timers drive everything: accept()
 * registers a connection, read() collects and checks the request head, serveDocument() sends the
 * page or queues the socket until it is composed, answer() writes and closes, and drop() forgets
 * the socket. The connection map is the shared state: a socket that is not in it is finished, and
 * later signals for it are ignored.
 */
#include "features/topic/print_server.h"
#include "features/html_widget/html_document.h"
#include "utils/exception.h"
#include "utils/logger.h"

#include <QCryptographicHash>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <libxml/tree.h>

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#endif

namespace quillion::features {

namespace {

// Elements the print document keeps, with their text.
const QSet<QString> kKeptTags = {
    QStringLiteral("a"),       QStringLiteral("abbr"),    QStringLiteral("address"),  QStringLiteral("article"),
    QStringLiteral("aside"),   QStringLiteral("b"),       QStringLiteral("bdi"),      QStringLiteral("bdo"),
    QStringLiteral("big"),     QStringLiteral("blockquote"), QStringLiteral("br"),    QStringLiteral("caption"),
    QStringLiteral("center"),  QStringLiteral("cite"),    QStringLiteral("code"),     QStringLiteral("col"),
    QStringLiteral("colgroup"), QStringLiteral("dd"),     QStringLiteral("del"),      QStringLiteral("dfn"),
    QStringLiteral("div"),     QStringLiteral("dl"),      QStringLiteral("dt"),       QStringLiteral("em"),
    QStringLiteral("figcaption"), QStringLiteral("figure"), QStringLiteral("font"),   QStringLiteral("footer"),
    QStringLiteral("h1"),      QStringLiteral("h2"),      QStringLiteral("h3"),       QStringLiteral("h4"),
    QStringLiteral("h5"),      QStringLiteral("h6"),      QStringLiteral("header"),   QStringLiteral("hr"),
    QStringLiteral("i"),       QStringLiteral("img"),     QStringLiteral("ins"),      QStringLiteral("kbd"),
    QStringLiteral("li"),      QStringLiteral("main"),    QStringLiteral("mark"),     QStringLiteral("ol"),
    QStringLiteral("p"),       QStringLiteral("pre"),     QStringLiteral("q"),        QStringLiteral("s"),
    QStringLiteral("samp"),    QStringLiteral("section"), QStringLiteral("small"),    QStringLiteral("span"),
    QStringLiteral("strike"),  QStringLiteral("strong"),  QStringLiteral("sub"),      QStringLiteral("sup"),
    QStringLiteral("table"),   QStringLiteral("tbody"),   QStringLiteral("td"),       QStringLiteral("tfoot"),
    QStringLiteral("th"),      QStringLiteral("thead"),   QStringLiteral("time"),     QStringLiteral("tr"),
    QStringLiteral("tt"),      QStringLiteral("u"),       QStringLiteral("ul"),       QStringLiteral("var"),
    QStringLiteral("wbr"),
};

// Attributes kept on them; href and src only where their address is safe.
const QSet<QString> kKeptAttributes = {
    QStringLiteral("class"),   QStringLiteral("id"),      QStringLiteral("title"),    QStringLiteral("alt"),
    QStringLiteral("href"),    QStringLiteral("src"),     QStringLiteral("width"),    QStringLiteral("height"),
    QStringLiteral("colspan"), QStringLiteral("rowspan"), QStringLiteral("align"),    QStringLiteral("valign"),
    QStringLiteral("dir"),     QStringLiteral("lang"),    QStringLiteral("border"),   QStringLiteral("cellpadding"),
    QStringLiteral("cellspacing"), QStringLiteral("start"), QStringLiteral("type"),   QStringLiteral("style"),
    QStringLiteral("color"),   QStringLiteral("face"),    QStringLiteral("size"),     QStringLiteral("bgcolor"),
    QStringLiteral("span"),    QStringLiteral("scope"),   QStringLiteral("headers"),  QStringLiteral("datetime"),
};

// Elements that other tags (unknown or not kept) are unwrapped into their
// text, except these, which go with everything in them: what runs, loads,
// is read as raw text by a browser, or is foreign content (svg, math), where
// a browser and libxml2 read the same markup differently.
const QSet<QString> kDroppedTags = {
    QStringLiteral("script"),  QStringLiteral("style"),   QStringLiteral("svg"),      QStringLiteral("math"),
    QStringLiteral("template"), QStringLiteral("iframe"), QStringLiteral("frame"),    QStringLiteral("frameset"),
    QStringLiteral("object"),  QStringLiteral("embed"),   QStringLiteral("applet"),   QStringLiteral("param"),
    QStringLiteral("noscript"), QStringLiteral("noembed"), QStringLiteral("noframes"), QStringLiteral("xmp"),
    QStringLiteral("plaintext"), QStringLiteral("textarea"), QStringLiteral("title"), QStringLiteral("head"),
    QStringLiteral("base"),    QStringLiteral("link"),    QStringLiteral("meta"),     QStringLiteral("portal"),
    QStringLiteral("form"),    QStringLiteral("input"),   QStringLiteral("button"),   QStringLiteral("select"),
    QStringLiteral("option"),  QStringLiteral("video"),   QStringLiteral("audio"),    QStringLiteral("source"),
    QStringLiteral("track"),   QStringLiteral("canvas"),  QStringLiteral("picture"),  QStringLiteral("image"),
    QStringLiteral("dialog"),  QStringLiteral("slot"),
};

// What is left of an address once a browser drops white space and control
// characters, lower-cased; enough to read its scheme.
QString schemeOf(const QString &address)
{
    // " Java\tScript:x" gives "javascript", and "Images/a.png" gives an empty string because the
    // slash ends the search before a colon is found.
    QString a;
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.isSpace())
            continue;
        if (c == u':')
            return a;
        // A character that no scheme can contain, or a run too long for the schemes of interest,
        // means there is no scheme to report.
        if (!(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.') || a.size() > 16)
            return {};
        a += c.toLower();
    }
    return {};
}

bool isRelative(const QString &address)
{
    const QString a = address.trimmed();
    // "//host/a" has no scheme but still names another host, and browsers read a backslash like a
    // slash, so these beginnings do not count as relative.
    return schemeOf(a).isEmpty() && !a.startsWith(u"//") && !a.startsWith(u"\\") && !a.startsWith(u"/\\");
}

bool safeLink(const QString &address)
{
    static const QSet<QString> schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                       QStringLiteral("reference")};
    const QString scheme = schemeOf(address);
    // "mailto:a" is looked up in the list and passes, "ftp:a" is looked up and fails, and
    // "page#part" passes because it has no colon.
    return scheme.isEmpty() ? !address.contains(u':') || isRelative(address) : schemes.contains(scheme);
}

bool safePicture(const QString &address)
{
    static const QRegularExpression inline_(QStringLiteral("^\\s*data:image/(png|jpeg|gif|webp|bmp);base64,"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Inline pictures are limited to bitmap types, so an inline SVG is refused. Other addresses
    // must be relative and free of colons.
    return inline_.match(address).hasMatch() || (isRelative(address) && !address.contains(u':'));
}

bool safeStyle(const QString &style)
{
    // The backslash is on the list because a CSS escape could spell one of the other words without
    // matching it. A single hit costs the element its whole style attribute.
    static const QRegularExpression unsafe(QStringLiteral("url\\s*\\(|expression|@import|behavior|binding|javascript:|\\\\|<"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !unsafe.match(style).hasMatch();
}

// Keeps the allowed attributes with safe values; false when the element
// itself must go (a picture from elsewhere).
bool cleanAttributes(xmlNode *node, const QString &tag)
{
    for (xmlAttr *attr = node->properties, *next = nullptr; attr; attr = next) {
        // Taken first, because xmlRemoveProp() frees the attribute.
        next = attr->next;
        const QString name = HtmlNodes::text(attr->name).toLower();
        // libxml2 allocates this string for the caller, so it is freed as soon as the value has
        // been copied.
        xmlChar *raw = xmlNodeListGetString(node->doc, attr->children, 1);
        const QString value = HtmlNodes::text(raw);
        xmlFree(raw);
        if (tag == u"img" && name == u"src" && !safePicture(value))
            return false;
        // Being listed is not enough for three names: href counts only on a link, src only on a
        // picture, and style only when safeStyle() accepts it. Attributes with a namespace are
        // removed whatever their name.
        const bool keep = attr->ns == nullptr && kKeptAttributes.contains(name)
                          && (name != u"href" || (tag == u"a" && safeLink(value)))
                          && (name != u"src" || tag == u"img") && (name != u"style" || safeStyle(value));
        if (!keep)
            xmlRemoveProp(attr);
    }
    return true;
}

// The node after n in document order once n and its subtree are left out.
xmlNode *followingOutside(xmlNode *n, xmlNode *root)
{
    // Climbs until an ancestor has a next sibling. Reaching the root means the walk is over, which
    // null reports to cleanTree().
    while (n && n != root && !n->next)
        n = n->parent;
    return (n && n != root) ? n->next : nullptr;
}

void cleanTree(xmlNode *root)
{
    // Iterative: a deep body must not exhaust the stack.
    for (xmlNode *n = root->children; n;) {
        // Text is kept as it is; the walk goes on to the sibling or climbs out of the parent.
        if (n->type == XML_TEXT_NODE) {
            n = n->next ? n->next : followingOutside(n, root);
            continue;
        }
        if (n->type != XML_ELEMENT_NODE) { // comments, processing instructions, CDATA
            // The successor is chosen while n is still linked into the tree; after the removal its
            // links must not be followed.
            xmlNode *following = followingOutside(n, root);
            if (n->next)
                following = n->next;
            HtmlNodes::remove(n);
            n = following;
            continue;
        }
        const QString tag = HtmlNodes::name(n);
        // Only an element that stays is entered, so its children are cleaned after its own
        // attributes.
        if (kKeptTags.contains(tag) && cleanAttributes(n, tag)) {
            n = n->children ? n->children : followingOutside(n, root);
            continue;
        }
        // A kept tag gets here only when cleanAttributes() refused it, as with a picture from
        // elsewhere. Elements with a namespace also go with all their content.
        if (kKeptTags.contains(tag) || kDroppedTags.contains(tag) || n->ns) {
            xmlNode *following = n->next ? n->next : followingOutside(n, root);
            HtmlNodes::remove(n);
            n = following;
            continue;
        }
        // Not kept: its children take its place and are looked at in turn.
        xmlNode *first = n->children;
        // Each child is moved to just before n, which keeps their order; next is read before
        // unlinking clears it.
        for (xmlNode *child = n->children; child;) {
            xmlNode *next = child->next;
            xmlUnlinkNode(child);
            HtmlNodes::linkBefore(n, child);
            child = next;
        }
        // Going on with the first moved child means that nothing escapes the check: in
        // <foo><script>x</script>y</foo>, foo is unwrapped, then the script is dropped and only y
        // remains.
        xmlNode *following = first ? first : (n->next ? n->next : followingOutside(n, root));
        HtmlNodes::remove(n);
        n = following;
    }
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 413: return QByteArrayLiteral("Payload Too Large");
    case 404: return QByteArrayLiteral("Not Found");
    case 421: return QByteArrayLiteral("Misdirected Request");
    case 431: return QByteArrayLiteral("Request Header Fields Too Large");
    // Also serves 400, which has no case of its own.
    default: return QByteArrayLiteral("Bad Request");
    }
}

} // namespace

// Parses the body, cleans the tree in place and returns only what is inside the body element, so
// the result can be set into another page. Empty when the parser finds no root element.
QString printableBody(const QString &body)
{
    HtmlDocument document = HtmlDocument::parse(body);
    xmlNode *root = xmlDocGetRootElement(document.get());
    if (!root)
        return {};
    // A head the parser made holds only what is left out anyway.
    QString html;
    for (xmlNode *n = root->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && HtmlNodes::name(n) == u"body") {
            cleanTree(n);
            html += document.childrenHtml(n);
        }
    }
    return html;
}

namespace {

// Closing is put off by ten seconds. printPolicy() hashes this exact text, so page and policy must
// both take it from here.
const QString kPrintScript = QStringLiteral("window.print();setTimeout(window.close, 10000);");

} // namespace

QByteArray printPolicy()
{
    // The browser hashes the bytes between the script tags. One extra space or line break there
    // would give another hash, and the page would no longer print.
    const QByteArray hash = QCryptographicHash::hash(kPrintScript.toUtf8(), QCryptographicHash::Sha256).toBase64();
    // Everything is forbidden first and then opened piece by piece. Inline styles are needed for
    // the page's style element and for the style attributes that cleaning keeps.
    return "default-src 'none'; script-src 'sha256-" + hash
           + "'; style-src 'unsafe-inline'; img-src 'self' data:; base-uri 'none'; form-action 'none'; "
             "frame-ancestors 'none'";
}

QString composePrintHtml(const QString &title, const QString &body, const QString &css, const QString &websiteName)
{
    // The title is plain text and is used twice, in the title element and in the heading, so it is
    // escaped once here.
    const QString safeTitle = title.toHtmlEscaped();
    const QString safeBody = printableBody(body);
    QString html;
    html.reserve(safeBody.size() + css.size() + 1024);
    html += QStringLiteral("<html><title>") + safeTitle + QStringLiteral("</title><style>");
    html += QStringLiteral(".ref-container{display: none;}* {font-family: 'Trebuchet MS', Arial, sans-serif;}"
                           "body{font-size: 12px;}");
    // Added after the built-in rules, so the given style sheet can override them.
    html += css;
    html += QStringLiteral("</style><body><h1 class=\"main-title\">") + safeTitle + QStringLiteral("</h1>");
    html += QStringLiteral("<div class=\"watermark\">") + safeBody;
    html += QStringLiteral("<div style=\"text-align:center\">&copy; ") + websiteName.toHtmlEscaped();
    html += QStringLiteral("<br /><b>Legal Disclaimer</b><br />These statements have not been evaluated by the FDA "
                           "and are not intended to diagnose, treat, cure, or prevent any disease or health "
                           "condition. Consulting with a licensed healthcare professional is recommended.</div>");
    // Closes the watermark block, which therefore encloses both the topic and the disclaimer.
    html += QStringLiteral("</div>");
    // Last in the body, so the content before it has been parsed when printing starts; no white
    // space may be added around the script.
    html += QStringLiteral("<script>") + kPrintScript + QStringLiteral("</script>");
    html += QStringLiteral("</body></html>");
    return html;
}

// One accepted socket's progress: the head is collected, then the socket may wait for the
// document, and finally it is answered. The sequence grows with each accepted connection and gives
// makeRoom() its age. The timers are children of the socket and are deleted with it.
struct PrintServer::Connection {
    quint64 sequence = 0;
    QByteArray head;
    bool answered = false;
    bool waiting = false; // for the document to be made
    QTimer *headerTimer = nullptr;
    QTimer *idleTimer = nullptr;
};

namespace {

// The request path for the log: control characters and anything not plain
// ASCII percent-encoded, so a request cannot write escape sequences there.
QString loggedPath(const QByteArray &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path.left(200), "/?&=:;,+@!$'()*~"));
}

// Whether the peer has sent bytes that are not read yet: an idle connection
// makes room before one whose request is already waiting.
bool hasSentAnything(QTcpSocket *socket)
{
    // Bytes may already be in Qt's buffer or still in the kernel, so both are looked at.
    if (socket->bytesAvailable() > 0)
        return true;
#if defined(Q_OS_UNIX)
    char byte;
    // Peeking leaves the byte in place for the real read, and MSG_DONTWAIT keeps a silent peer
    // from blocking the thread.
    return ::recv(int(socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
#else
    return false;
#endif
}

QByteArray randomToken()
{
    // 24 bytes make exactly 32 Base64 characters, drawn from the system's generator and from an
    // alphabet that needs no escaping in a path.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

PrintServer::PrintServer(std::function<QFuture<QString>()> compose, PrintServerLimits limits)
    : m_compose(std::move(compose)), m_limits(limits), m_path(QLatin1Char('/') + QString::fromLatin1(randomToken()))
{
}

// The flag is shared with the callback that waits for the document. It is lowered first, so that a
// late callback returns before it touches any member.
PrintServer::~PrintServer()
{
    *m_alive = false;
    close();
}

namespace {
// Kept inside a function so that it is built at first use. While it is empty, start() picks the
// port at random.
std::function<quint16()> &portChoiceForTests()
{
    static std::function<quint16()> choose;
    return choose;
}
} // namespace

void PrintServer::setPortChoiceForTests(std::function<quint16()> choose) { portChoiceForTests() = std::move(choose); }

std::unique_ptr<PrintServer> PrintServer::start(QString html, PrintServerLimits limits)
{
    // Fixed text is wrapped in a future that is already finished, so both kinds of document take
    // the same path through serveDocument().
    return start(std::function<QFuture<QString>()>([html] { return QtFuture::makeReadyFuture(html); }), limits);
}

// Returns a server that is already listening, or throws AppException when the port cannot be
// opened; there is no second try with another port.
std::unique_ptr<PrintServer> PrintServer::start(std::function<QFuture<QString>()> compose, PrintServerLimits limits)
{
    std::unique_ptr<PrintServer> server(new PrintServer(std::move(compose), limits));
    server->m_server = std::make_unique<QTcpServer>();
    // Connections past the limit wait in the kernel, not as open files here.
    server->m_server->setMaxPendingConnections(std::max(1, limits.maxConnections));
    QObject::connect(server->m_server.get(), &QTcpServer::newConnection, server.get(), &PrintServer::accept);
    // The random port lies between firstPort and firstPort + portCount - 1, as bounded() excludes
    // its limit.
    const quint16 wanted = portChoiceForTests() ? portChoiceForTests()()
                                                : quint16(firstPort + QRandomGenerator::global()->bounded(portCount));
    // Loopback only: the document must not be reachable from other machines.
    if (!server->m_server->listen(QHostAddress(QHostAddress::LocalHost), wanted))
        throw AppException(QStringLiteral("Cannot listen on 127.0.0.1:%1").arg(wanted));
    // Read back from the socket, because asking for port 0 lets the system choose; address() and
    // hostAllowed() need the real number.
    server->m_port = server->m_server->serverPort();
    logWarning(QStringLiteral("Server started at 127.0.0.1:%1").arg(server->m_port));
    return server;
}

QString PrintServer::address() const
{
    return QStringLiteral("http://") + QHostAddress(QHostAddress::LocalHost).toString() + QLatin1Char(':')
         + QString::number(m_port) + m_path;
}

bool PrintServer::isListening() const { return m_server && m_server->isListening(); }

// Can be called repeatedly: once the server object is gone, it returns at once. Listening stops
// before the sockets are dropped, so none is added meanwhile.
void PrintServer::close()
{
    if (!m_server)
        return;
    m_server->close();
    // A copy of the keys, since drop() removes entries from the map while the loop runs.
    const QList<QTcpSocket *> sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets)
        drop(socket);
    m_server.reset();
}

void PrintServer::makeRoom()
{
    // The oldest that has sent nothing goes first; then the oldest waiting
    // for its answer; a request being answered stays.
    while (!m_connections.isEmpty() && m_connections.size() >= std::max(1, m_limits.maxConnections)) {
        QTcpSocket *idle = nullptr;
        QTcpSocket *busy = nullptr;
        quint64 idleSequence = 0;
        quint64 busySequence = 0;
        // The map is keyed by socket, so its order says nothing about age and the lowest sequence
        // has to be searched for.
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
            const Connection &c = *it.value();
            if (c.answered)
                continue;
            // The head holds what read() has already taken; the second test finds bytes that have
            // arrived but not been read.
            const bool sent = !c.head.isEmpty() || hasSentAnything(it.key());
            QTcpSocket *&pick = sent ? busy : idle;
            quint64 &sequence = sent ? busySequence : idleSequence;
            if (!pick || c.sequence < sequence) {
                pick = it.key();
                sequence = c.sequence;
            }
        }
        QTcpSocket *victim = idle ? idle : busy;
        // Reached only when every connection is already being answered; then the oldest of those
        // has to go after all.
        if (!victim) {
            auto oldest = m_connections.cbegin();
            for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
                if (it.value()->sequence < oldest.value()->sequence)
                    oldest = it;
            }
            victim = oldest.key();
        }
        drop(victim);
    }
}

void PrintServer::accept()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        // Full: one connection makes room, so idle sockets cannot lock the document away.
        makeRoom();
        // Shared, so that read() and answer() can keep the state alive even if the socket is
        // dropped from the map while they run.
        auto connection = std::make_shared<Connection>();
        connection->sequence = ++m_accepted;
        // Qt would otherwise buffer whatever the peer sends, without limit.
        socket->setReadBufferSize(m_limits.maxHeaderBytes);
        connection->headerTimer = new QTimer(socket);
        connection->headerTimer->setSingleShot(true);
        connection->idleTimer = new QTimer(socket);
        connection->idleTimer->setSingleShot(true);
        // A signal or timer may fire when the socket is already gone; the guard is null by then
        // and the handlers do nothing.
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
            // Progress in sending restarts the idle time, so a slow reader is kept as long as it
            // goes on taking data.
            if (guard && m_connections.contains(guard))
                m_connections.value(guard)->idleTimer->start();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, guard] {
            if (guard)
                drop(guard);
        });
        m_connections.insert(socket, connection);
        // Never restarted by incoming data, unlike the idle timer: a head sent one byte at a time
        // still has to be complete by this deadline.
        connection->headerTimer->start(m_limits.headerTimeout);
        connection->idleTimer->start(m_limits.idleTimeout);
        // Data that came before the signal was connected may not be announced again, so it is read
        // here.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

bool PrintServer::hostAllowed(const QByteArray &host) const
{
    const QByteArray port = QByteArray::number(m_port);
    const QByteArray h = host.trimmed().toLower();
    // The port is part of the comparison. A browser that reached this machine through another host
    // name sends that name and is refused, as is a request without a Host line.
    return h == "127.0.0.1:" + port || h == "localhost:" + port;
}

void PrintServer::read(QTcpSocket *socket)
{
    const std::shared_ptr<Connection> connection = m_connections.value(socket);
    if (!connection)
        return;
    if (!connection->waiting)
        connection->idleTimer->start();
    if (connection->answered || connection->waiting) {
        // Nothing more is read; what the peer sends is discarded, not kept.
        socket->skip(socket->bytesAvailable());
        return;
    }
    // Reads at most one byte past the limit in total: with a limit of 100 and 60 bytes held, up to
    // 41 more. That extra byte is what shows below that the head is too long.
    connection->head += socket->read(m_limits.maxHeaderBytes + 1 - connection->head.size());
    qsizetype end = connection->head.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    if (end < 0) {
        // Bare line feeds are accepted as line ends too, with a shorter blank line to skip.
        end = connection->head.indexOf("\n\n");
        separator = 2;
    }
    if (end < 0) {
        // Without a blank line yet, the head is either too long or simply unfinished; in the
        // second case the next readyRead continues it.
        if (connection->head.size() > m_limits.maxHeaderBytes)
            answer(socket, "431", {}, {});
        return;
    }
    // Splitting at the line feed leaves a carriage return at the end of a line, which the trimming
    // below takes off.
    const QList<QByteArray> lines = connection->head.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QByteArray host;
    // Anything after the blank line is the start of a body, even when no header announces one.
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
    const QByteArray target = requestLine.at(1);
    // The query is cut off, so "/token?x=1" matches the same path as "/token".
    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    if (path != m_path.toLatin1()) {
        logWarning(QStringLiteral("request for an unknown path ") + loggedPath(target));
        answer(socket, "404", {}, {});
        return;
    }
    logWarning(QStringLiteral("request for the print document"));
    serveDocument(socket);
}

void PrintServer::serveDocument(QTcpSocket *socket)
{
    if (m_document) {
        // Already composed: later requests are answered from the stored bytes without composing
        // again.
        answer(socket, "200", *m_document, QByteArrayLiteral("text/html; charset=utf-8"));
        return;
    }
    // The request is whole: only the making of the document may take time now.
    const std::shared_ptr<Connection> connection = m_connections.value(socket);
    // Both timers stop, because the delay is now on this side. The idle timer starts again when
    // the first bytes of the answer are written.
    connection->waiting = true;
    connection->headerTimer->stop();
    connection->idleTimer->stop();
    m_waiting << QPointer<QTcpSocket>(socket);
    // Set by the first request, so those that follow only join the queue.
    if (m_composing)
        return;
    // Made once, off this thread; everyone who asked meanwhile gets it then.
    m_composing = m_compose();
    auto *watcher = new QFutureWatcher<QString>(this);
    const std::shared_ptr<bool> alive = m_alive;
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, alive] {
        watcher->deleteLater();
        if (!*alive)
            return;
        m_document = m_composing->isValid() && m_composing->resultCount() > 0 ? m_composing->result().toUtf8() : QByteArray();
        // The member is emptied before any answer goes out, so a change to the queue during the
        // loop cannot disturb it.
        const QList<QPointer<QTcpSocket>> waiting = std::exchange(m_waiting, {});
        for (const QPointer<QTcpSocket> &s : waiting) {
            // A socket may have closed or been pushed out by makeRoom() while the document was
            // being made; answer() needs one that is still in the map.
            if (s && m_connections.contains(s))
                answer(s, "200", *m_document, QByteArrayLiteral("text/html; charset=utf-8"));
        }
    });
    // Set after connecting, so that a future which has already finished still reaches the
    // callback.
    watcher->setFuture(*m_composing);
}

// Writes the whole response and starts closing. The socket must still be in the connection map, as
// its entry is used without a check.
void PrintServer::answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body,
                         const QByteArray &type)
{
    const std::shared_ptr<Connection> connection = m_connections.value(socket);
    // Marked before anything is written, so that read() discards further input and makeRoom()
    // prefers other sockets.
    connection->answered = true;
    connection->head.clear();
    connection->headerTimer->stop();
    QByteArray response = "HTTP/1.1 " + status + ' ' + reasonOf(status.toInt()) + "\r\n";
    if (!type.isEmpty())
        response += "Content-Type: " + type + "\r\n";
    if (status == "200") {
        response += "Content-Security-Policy: " + printPolicy() + "\r\n";
        response += "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\nCache-Control: no-store\r\n";
    }
    // The length counts UTF-8 bytes, not characters. Each connection carries a single answer,
    // which the header announces.
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(response);
    socket->write(body);
    // Closes once written; the idle timer ends a peer that never reads it.
    socket->disconnectFromHost();
}

void PrintServer::drop(QTcpSocket *socket)
{
    // Leaving the map first makes a second call harmless; timeouts, disconnects and makeRoom() can
    // all end up here for the same socket.
    if (!m_connections.remove(socket))
        return;
    // Cut before abort(), which would otherwise signal the disconnect back into this object.
    socket->disconnect(this);
    socket->abort();
    // Deleted later, since this may be running inside one of the socket's own signals.
    socket->deleteLater();
}

} // namespace quillion::features
