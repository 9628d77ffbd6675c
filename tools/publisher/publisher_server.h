#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QHttpServer;

namespace quillion::tools {

// One step of content: the statements that lead from one update key to the next.
struct UpdateBatchFile {
    QString from;
    QString to;
    QStringList statements;
};

// A batch file is a JSON object {"from": ..., "to": ..., "statements": [...]}.
UpdateBatchFile readBatchFile(const QString &path); // throws std::runtime_error
void writeBatchFile(const QString &path, const UpdateBatchFile &batch);
// Every *.json batch of a folder, by file name.
QList<UpdateBatchFile> readBatchFolder(const QString &folder);

// The statements that turn the content of oldPath into that of newPath: rows
// inserted, changed and deleted by rowid, tables and indexes created and
// dropped. The reader's own tables and the update key are left alone.
QStringList diffContentDatabases(const QString &oldPath, const QString &newPath); // throws std::runtime_error

// A publisher API over HTTP: the update count and download answers from a
// folder of batch files, and feedback messages stored as files.
class PublisherServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString batchesFolder;
        QString messagesFolder;
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        quint16 port = 0; // 0: any free port
    };

    struct Received {
        QByteArray method;
        QString path;
        QString query;
        QByteArray auth;
        QByteArray source;
        int status = 0;
    };

    explicit PublisherServer(Options options, QObject *parent = nullptr);
    ~PublisherServer() override;

    // Starts listening; answers the port. Throws std::runtime_error.
    quint16 listen();
    quint16 port() const { return m_port; }
    // What a build's API base URL should be to talk to this server.
    QString baseUrl() const;
    // Every request answered so far, oldest first.
    const QList<Received> &received() const { return m_received; }

private:
    void setUpRoutes();

    Options m_options;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QList<Received> m_received;
    int m_messageCount = 0;
};

} // namespace quillion::tools
