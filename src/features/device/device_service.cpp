/*
 * Works out an id, a name and a platform for this machine and shares the result among callers.
 * createDeviceService picks the implementation for a system name. On Windows a command is asked
 * first, and the hashed machine id serves as fallback; Linux uses the hash directly.
 * CurrentDeviceInfo runs the chosen service once and gives each caller the same future, which
 * carries either the device or the failure.
 */
#include "features/device/device_service.h"
#include "build_settings.h"
#include "utils/exception.h"
#include "utils/logger.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>
#include <QFuture>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

namespace quillion::device {

namespace {

QByteArray keyOrSetting(const QByteArray &key)
{
    return key.isEmpty() ? QByteArray(BuildSettings::deviceIdKey) : key;
}

// The raw machine id stays on the machine; only its keyed hash is sent.
QString machineIdentity(const QByteArray &machineId, const QByteArray &key)
{
    const QByteArray id = machineId.isEmpty() ? QSysInfo::machineUniqueId() : machineId;
    // Hashing an empty id would give every such machine the same identity, so this fails instead.
    if (id.isEmpty())
        throw AppException(QStringLiteral("Could not identify this device"));
    return hashedMachineId(id, keyOrSetting(key));
}

} // namespace

// The same id and key give the same result on every run, which keeps the identity stable. A
// different key changes the id of each machine.
QString hashedMachineId(const QByteArray &machineId, const QByteArray &applicationKey)
{
    QByteArray digest = QMessageAuthenticationCode::hash(machineId, applicationKey, QCryptographicHash::Sha256).left(16);
    // Shaped as a version 4, variant 1 UUID so it reads like the ids other platforms send.
    digest[6] = char((digest[6] & 0x0f) | 0x40);
    // The top two bits become 10 and the lower six stay, so 0xFF turns into 0xBF. Together with
    // the four version bits, 6 of the 128 bits are fixed and 122 come from the hash.
    digest[8] = char((digest[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces);
}

// Chunks "UUID \r\n", "12-AB \r\n" and "\r\n" give "12-AB": the first and last are empty after
// cleaning and do not replace the result. With nothing usable the result is empty, which the
// caller takes as a failure.
QString uuidFromWmicOutput(const QStringList &chunks)
{
    static const QRegularExpression noise(QStringLiteral("\r|\n|\\s|UUID|uuid"));
    QString result;
    for (QString chunk : chunks) {
        chunk.remove(noise);
        if (!chunk.isEmpty())
            result = chunk;
    }
    return result.trimmed();
}

QCoro::Task<Device> DeviceServiceWindowsImpl::getDevice()
{
    const Options options = m_options;
    const QString name = QSysInfo::machineHostName();
    QProcess process;
    QStringList chunks;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&] { chunks << QString::fromUtf8(process.readAllStandardOutput()); });
    process.start(options.program, options.arguments, QIODevice::ReadOnly);
    // The timeout applies to starting and to finishing separately, so with the default 10 seconds
    // the two waits can add up to 20.
    const bool started = co_await qCoro(process).waitForStarted(options.timeout);
    QString id;
    if (started) {
        const bool finished = co_await qCoro(process).waitForFinished(options.timeout);
        if (!finished) {
            // The process object is local, so the program is stopped and given up to a second to
            // end before the object is destroyed.
            process.kill();
            process.waitForFinished(1000);
        }
        const QByteArray rest = process.readAllStandardOutput();
        if (!rest.isEmpty())
            chunks << QString::fromUtf8(rest);
        // Output from a run that timed out, crashed or returned an error code is ignored, even if
        // it looks complete.
        if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            id = uuidFromWmicOutput(chunks);
    }
    if (id.isEmpty()) {
        // Current Windows releases no longer ship wmic: fall back to the
        // machine id Qt reads from the registry, hashed like on Linux.
        logWarning(QStringLiteral("wmic gave no product UUID; using the hashed machine id"));
        id = machineIdentity(options.machineId, options.applicationKey);
    }
    co_return Device{id, name, QStringLiteral("windows")};
}

QCoro::Task<Device> DeviceServiceLinuxImpl::getDevice()
{
    const QString name = m_options.hostName.isEmpty() ? QSysInfo::machineHostName() : m_options.hostName;
    const QString id = machineIdentity(m_options.machineId, m_options.applicationKey);
    co_return Device{id, name, currentOsName()};
}

#ifdef Q_OS_MACOS
QCoro::Task<Device> DeviceServiceMacosImpl::getDevice()
{
    // The platform's device identifier (IOPlatformUUID), as Qt reads it.
    const QString id = QString::fromUtf8(QSysInfo::machineUniqueId()).trimmed();
    if (id.isEmpty())
        throw AppException(QStringLiteral("Could not identify this device"));
    co_return Device{id, QSysInfo::prettyProductName(), QStringLiteral("macos")};
}
#endif

// Systems not listed here, such as the BSDs, report "linux" and so get the Linux service.
// "android" and "ios" have no service, so createDeviceService throws for them.
QString currentOsName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#else
    return QStringLiteral("linux");
#endif
}

std::unique_ptr<DeviceService> createDeviceService(const QString &osName)
{
    if (osName == QLatin1String("windows"))
        return std::make_unique<DeviceServiceWindowsImpl>();
#ifdef Q_OS_MACOS
    if (osName == QLatin1String("macos"))
        return std::make_unique<DeviceServiceMacosImpl>();
#endif
    if (osName == QLatin1String("linux"))
        return std::make_unique<DeviceServiceLinuxImpl>();
    throw AppException(QStringLiteral("Unsupported platform: ") + osName);
}

struct CurrentDeviceInfo::Shared {
    QFuture<Device> future;
};

namespace {
// Nobody awaits this task, so any exception is caught and moved into the promise, where the
// waiting callers receive it. The shared pointer keeps the promise alive until finish, which has
// to be reached on both paths to release them.
QCoro::Task<void> computeDevice(DeviceService *service, std::shared_ptr<QPromise<Device>> promise)
{
    try {
        const Device device = co_await service->getDevice();
        promise->addResult(device);
    } catch (...) {
        logError(QStringLiteral("Could not read the device identity"), std::current_exception());
        promise->setException(std::current_exception());
    }
    promise->finish();
}
} // namespace

QCoro::Task<Device> CurrentDeviceInfo::get()
{
    // m_shared is set before the computation starts, so a call that comes during it finds the
    // future and does not start a second one. It is never reset, which is why a failure stays. No
    // lock protects it, so calls belong on one thread.
    if (!m_shared) {
        m_shared = std::make_shared<Shared>();
        auto promise = std::make_shared<QPromise<Device>>();
        m_shared->future = promise->future();
        promise->start();
        computeDevice(&m_service, promise);
    }
    const QFuture<Device> future = m_shared->future;
    co_return co_await future;
}

} // namespace quillion::device
