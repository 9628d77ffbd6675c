#include "app/single_instance.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace quillion::app {

namespace {
const QByteArray activateMessage = QByteArrayLiteral("activate\n");
}

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_folder(QDir(dataFolder).absolutePath())
{
    // Socket names are short paths on Unix: a digest of the folder keeps them
    // unique per user and per data folder.
    const QByteArray digest = QCryptographicHash::hash(m_folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    m_serverName = QStringLiteral("quillion-") + QString::fromLatin1(digest);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    const auto fail = [this](const QString &why) {
        m_failure = QCoreApplication::translate("SingleInstance", "The reader cannot keep its data in %1: %2")
                        .arg(QDir::toNativeSeparators(m_folder), why);
        m_lock.reset();
        return false;
    };
    const QFileInfo folder(m_folder);
    if (folder.exists() && !folder.isDir())
        return fail(QCoreApplication::translate("SingleInstance", "a file of that name is in the way."));
    if (!QDir().mkpath(m_folder))
        return fail(QCoreApplication::translate("SingleInstance", "the folder cannot be created."));
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/.quillion.lock"));
    // A lock left by a reader that crashed names a dead process; QLockFile
    // takes it over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        // Only a lock held by a running reader means another start; any other
        // failure is the folder's.
        if (m_lock->error() != QLockFile::LockFailedError)
            return fail(QCoreApplication::translate("SingleInstance", "the folder cannot be written to."));
        m_lock.reset();
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock holder gets here, so a socket of the same name is stale.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        logWarning(QStringLiteral("Cannot listen for later starts: ") + m_server->errorString());
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Anything else on the socket is ignored; one line is all a start says.
                if (socket->bytesAvailable() > 64 || socket->canReadLine()) {
                    const QByteArray line = socket->readLine(64);
                    socket->disconnectFromServer();
                    if (line == activateMessage)
                        Q_EMIT activationRequested();
                }
            });
        }
    });
    return true;
}

bool SingleInstance::activateRunning(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(250)) {
            socket.write(activateMessage);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace quillion::app
