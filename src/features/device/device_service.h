#pragma once

#include "features/device/device.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace quillion::device {

class DeviceService {
public:
    virtual ~DeviceService() = default;
    // Fails with AppException when the identity cannot be had.
    virtual QCoro::Task<Device> getDevice() = 0;
};

// The machine id as an id that can leave the machine: HMAC-SHA256 of the id
// under the application key, its first 16 bytes formatted as a UUID.
QString hashedMachineId(const QByteArray &machineId, const QByteArray &applicationKey);

// The product UUID from what "wmic csproduct get uuid" printed, chunk by chunk:
// the last chunk that holds anything once line breaks, white space and the
// heading are gone.
QString uuidFromWmicOutput(const QStringList &chunks);

class DeviceServiceWindowsImpl : public DeviceService {
public:
    struct Options {
        QString program = QStringLiteral("wmic");
        QStringList arguments{QStringLiteral("csproduct"), QStringLiteral("get"), QStringLiteral("uuid")};
        std::chrono::milliseconds timeout{10000};
        QByteArray machineId;      // empty: QSysInfo::machineUniqueId()
        QByteArray applicationKey; // empty: the build setting
    };
    DeviceServiceWindowsImpl() : DeviceServiceWindowsImpl(Options{}) {}
    explicit DeviceServiceWindowsImpl(Options options) : m_options(std::move(options)) {}
    QCoro::Task<Device> getDevice() override;

private:
    Options m_options;
};

#ifdef Q_OS_MACOS
class DeviceServiceMacosImpl : public DeviceService {
public:
    QCoro::Task<Device> getDevice() override;
};
#endif

// Linux and other desktops: the hashed machine id and the host name.
class DeviceServiceLinuxImpl : public DeviceService {
public:
    struct Options {
        QByteArray machineId;      // empty: QSysInfo::machineUniqueId()
        QByteArray applicationKey; // empty: the build setting
        QString hostName;          // empty: QSysInfo::machineHostName()
    };
    DeviceServiceLinuxImpl() : DeviceServiceLinuxImpl(Options{}) {}
    explicit DeviceServiceLinuxImpl(Options options) : m_options(std::move(options)) {}
    QCoro::Task<Device> getDevice() override;

private:
    Options m_options;
};

// The implementation for an operating system name; AppException
// "Unsupported platform: <name>" for one without.
std::unique_ptr<DeviceService> createDeviceService(const QString &osName);
// The running system's name: "windows", "macos", "linux", ...
QString currentOsName();

// currentDeviceInfo: the Device of this machine, computed once on first use;
// callers that come while it is computed wait for that one computation, and
// a failure is kept too, so later requests fail at once.
class CurrentDeviceInfo {
public:
    explicit CurrentDeviceInfo(DeviceService &service) : m_service(service) {}
    QCoro::Task<Device> get();

private:
    struct Shared;
    DeviceService &m_service;
    std::shared_ptr<Shared> m_shared;
};

} // namespace quillion::device
