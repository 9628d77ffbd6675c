#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace quillion::app {

// One running reader per data folder (so per user). The first start holds a
// lock file in the folder and listens on a local socket; a later start finds
// the lock taken, asks the running one to come to the front and leaves before
// it touches the content file.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one running reader; listens from then on.
    // False when another reader runs, or when the data folder cannot be used
    // (failure() then says why).
    bool claim();
    const QString &failure() const { return m_failure; }
    // For a second start: tells the running reader to show itself. Waits up to
    // timeoutMs for it to listen (it may have started a moment ago).
    bool activateRunning(int timeoutMs = 5000);

    QString serverName() const { return m_serverName; }

Q_SIGNALS:
    // A later start asked this reader to come to the front.
    void activationRequested();

private:
    QString m_folder;
    QString m_serverName;
    QString m_failure;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace quillion::app

namespace quillion {
using namespace app;
}
