/*
 * Plays the translation service over plain sockets, one request per connection. Bytes gather in
 * onReadyRead until a whole request is there, handle parses and records it, and answer writes the
 * reply and closes the connection. While the server is held, handle parks the request in m_waiting
 * instead, and the release methods pass it to answer later. Call listen before baseUrl, which
 * needs the port that listen stores.
 */
#include "translation_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {
const QString kPath = QStringLiteral("/language/translate/v2");

// The first header of that name wins, in any letter case. Trimming also drops the '\r' that
// splitting at '\n' leaves. A missing header gives an empty value, which reads as 0 for a length.
QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

void writeJson(QTcpSocket *socket, int status, const QByteArray &reason, const QJsonObject &body)
{
    // Content-Length has to count bytes, so the body is serialized before the head is written.
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    response += "Content-Type: application/json; charset=utf-8\r\n";
    response += "Content-Length: " + QByteArray::number(payload.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += payload;
    socket->write(response);
    // Closes only after the pending bytes are written, so the reply is not cut short.
    socket->disconnectFromHost();
}

QJsonObject errorBody(int code, const QString &message)
{
    return {{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
}
}

TranslationServer::TranslationServer(QString apiKey, QObject *parent)
    : QObject(parent), m_key(std::move(apiKey)), m_tcp(new QTcpServer(this))
{
    connect(m_tcp, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several connections, so the queue is drained until it returns
        // null.
        while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

TranslationServer::~TranslationServer() = default;

quint16 TranslationServer::listen(quint16 port)
{
    if (!m_tcp->listen(QHostAddress(QHostAddress::LocalHost), port))
        return 0;
    // With port 0 the system chooses, so the real port is read back. It outlives close(), which
    // lets a test listen on the same port again.
    m_port = m_tcp->serverPort();
    return m_port;
}

void TranslationServer::close() { m_tcp->close(); }

QString TranslationServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

void TranslationServer::onReadyRead(QTcpSocket *socket)
{
    // A request may arrive in pieces. What came earlier is kept as a property of the socket, so
    // connections never mix and the buffer goes with its socket.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    const QByteArray head = buffer.left(end);
    const QList<QByteArray> lines = head.split('\n');
    const qsizetype length = headerValue(lines, "Content-Length").toLongLong();
    const QByteArray body = buffer.mid(end + 4);
    // With a Content-Length of 50 and 20 body bytes so far, everything is stored and parsed again
    // on the next read.
    if (body.size() < length) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", QByteArray());
    handle(socket, head, body.left(length));
}

void TranslationServer::handle(QTcpSocket *socket, const QByteArray &head, const QByteArray &body)
{
    const QList<QByteArray> lines = head.split('\n');
    // "POST /language/translate/v2?key=K HTTP/1.1" splits into method, target and version. value()
    // gives an empty string for a missing part, so a malformed line ends as a 404 in answer.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QUrl target(QString::fromUtf8(requestLine.value(1)));
    Received request{requestLine.value(0),
                     target.path(),
                     QUrlQuery(target),
                     headerValue(lines, "Auth"),
                     headerValue(lines, "Source"),
                     headerValue(lines, "Content-Type"),
                     QJsonDocument::fromJson(body).object()};
    // Recorded before the signal, so a slot already finds the request in received(), including one
    // that is later held or refused. m_held is read after the signal, so a slot can still change
    // it.
    m_received << request;
    Q_EMIT requestReceived();
    if (m_held) {
        m_waiting.append({socket, request});
        return;
    }
    answer(socket, request);
}

void TranslationServer::releaseOldest()
{
    if (m_waiting.isEmpty())
        return;
    // The entry is used up even when its client has gone: the QPointer is null once the socket is
    // deleted, and nothing is sent. Calling setHeld(false) does not empty the queue; only the
    // release methods do.
    const auto [socket, request] = m_waiting.takeFirst();
    if (socket) // the client may have given up meanwhile
        answer(socket, request);
}

void TranslationServer::releaseNewest()
{
    if (m_waiting.isEmpty())
        return;
    // With requests 1, 2 and 3 waiting this answers 3 and leaves 1 and 2, so replies can overtake
    // each other.
    const auto [socket, request] = m_waiting.takeLast();
    if (socket)
        answer(socket, request);
}

void TranslationServer::releaseAll()
{
    while (!m_waiting.isEmpty())
        releaseOldest();
}

void TranslationServer::answer(QTcpSocket *socket, const Received &request)
{
    // Refusals come before m_answer is looked at, so a bad path, key or target gives an error in
    // every mode. The mode is read now, not on arrival, so a held request follows the one set at
    // its release.
    if (request.method != "POST" || request.path != kPath) {
        writeJson(socket, 404, "Not Found", errorBody(404, QStringLiteral("Not found")));
        return;
    }
    if (request.query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded) != m_key) {
        writeJson(socket, 400, "Bad Request", errorBody(400, QStringLiteral("API key not valid. Please pass a valid API key.")));
        return;
    }
    const QString q = request.body.value(QStringLiteral("q")).toString();
    const QString targetCode = request.body.value(QStringLiteral("target")).toString();
    if (targetCode.isEmpty()) {
        writeJson(socket, 400, "Bad Request", errorBody(400, QStringLiteral("Missing target language")));
        return;
    }
    QJsonObject translation{{QStringLiteral("translatedText"), mark(q, targetCode)}};
    QJsonArray translations{translation};
    switch (m_answer) {
    case Answer::translate: break;
    case Answer::withoutData:
        writeJson(socket, 200, "OK", QJsonObject{{QStringLiteral("kind"), QStringLiteral("translate#nothing")}});
        return;
    case Answer::emptyTranslations: translations = QJsonArray(); break;
    case Answer::withoutTranslatedText:
        translations = QJsonArray{QJsonObject{{QStringLiteral("detectedSourceLanguage"), QStringLiteral("en")}}};
        break;
    }
    writeJson(socket, 200, "OK",
              QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("translations"), translations}}}});
}

QString TranslationServer::mark(const QString &html, const QString &target)
{
    const QString marker = QLatin1Char('[') + target + QStringLiteral("] ");
    QString out;
    QString text;
    bool inTag = false;
    const auto flush = [&] {
        if (!text.trimmed().isEmpty()) {
            // The marker goes after leading blanks: for " Hi" the sizes are 3 and 2, so lead is 1
            // and the result for "de" is " [de] Hi". The copy is needed because remove() changes
            // the string in place.
            const qsizetype lead = text.size() - QString(text).remove(QRegularExpression(QStringLiteral("^\\s+"))).size();
            out += text.left(lead) + marker + text.mid(lead);
        } else {
            out += text;
        }
        text.clear();
    };
    for (const QChar c : html) {
        if (!inTag && c == QLatin1Char('<')) {
            // A tag ends the text before it, so "a<b>c</b>" becomes "[de] a<b>[de] c</b>" with the
            // tags untouched.
            flush();
            inTag = true;
            out += c;
        } else if (inTag) {
            out += c;
            if (c == QLatin1Char('>'))
                inTag = false;
        } else {
            text += c;
        }
    }
    // Text after the last tag has no '<' to flush it.
    flush();
    return out;
}

QString TranslationServer::unmark(const QString &html)
{
    QString out = html;
    out.remove(QRegularExpression(QStringLiteral("\\[[A-Za-z-]+\\] ")));
    return out;
}
