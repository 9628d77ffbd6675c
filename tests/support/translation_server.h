#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A machine-translation service on loopback that speaks the wire format of
// the real one: POST <base>/language/translate/v2?key=K with a JSON body
// {"q", "source", "target", "format"}, answered with
// {"data": {"translations": [{"translatedText": ...}]}}. It "translates" by
// marking every text node with the target language (see mark), which unmark
// reverses, so a test can tell a translated page from an untranslated one.
// Requests can be held back and released one by one, to decide the order in
// which answers arrive.
class TranslationServer : public QObject {
    Q_OBJECT
public:
    enum class Answer {
        translate,             // the marked text
        withoutData,           // a JSON object without "data"
        emptyTranslations,     // "translations": []
        withoutTranslatedText, // one translation without "translatedText"
    };

    struct Received {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QByteArray auth;
        QByteArray source;
        QByteArray contentType;
        QJsonObject body;
    };

    explicit TranslationServer(QString apiKey, QObject *parent = nullptr);
    ~TranslationServer() override;

    // Answers the port; 0 when it cannot listen. Port 0 picks a free one.
    quint16 listen(quint16 port = 0);
    // Stops taking connections, as a service that went down; listen(port) brings it back.
    void close();
    // The base address a build is configured with (no path).
    QString baseUrl() const;

    void setAnswer(Answer answer) { m_answer = answer; }
    // While held, requests wait; release answers the oldest waiting one.
    void setHeld(bool held) { m_held = held; }
    int waitingCount() const { return int(m_waiting.size()); }
    void releaseOldest();
    void releaseNewest();
    void releaseAll();

    const QList<Received> &received() const { return m_received; }

    // "[xx] " before the text of every text node that is not only blanks.
    static QString mark(const QString &html, const QString &target);
    static QString unmark(const QString &html);

Q_SIGNALS:
    void requestReceived();

private:
    struct Pending {
        QTcpSocket *socket;
        QByteArray buffer;
    };
    void onReadyRead(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const QByteArray &head, const QByteArray &body);
    void answer(QTcpSocket *socket, const Received &request);

    QString m_key;
    QTcpServer *m_tcp;
    quint16 m_port = 0;
    Answer m_answer = Answer::translate;
    bool m_held = false;
    QList<std::pair<QPointer<QTcpSocket>, Received>> m_waiting;
    QList<Received> m_received;
};
