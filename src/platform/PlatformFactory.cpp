#include "PlatformFactory.h"

#include "LinuxHardwareInfo.h"
#include "LinuxDataProtection.h"
#include "LinuxMachineIdentity.h"
#include "LinuxProcessWatch.h"
#include "LinuxSerialPortDevice.h"
#include "LinuxSingleInstanceLock.h"

#include <QDir>
#include <QStandardPaths>

namespace PlatformFactory {

std::unique_ptr<SingleInstanceLock> createSingleInstanceLock(const QString &mutexName)
{
    return std::make_unique<LinuxSingleInstanceLock>(mutexName);
}

std::unique_ptr<ProcessWatch> createProcessWatch()
{
    return std::make_unique<LinuxProcessWatch>();
}

std::unique_ptr<HardwareInfo> createHardwareInfo()
{
    return std::make_unique<LinuxHardwareInfo>();
}

std::unique_ptr<SerialPortDevice> createSerialPortDevice()
{
    return std::make_unique<LinuxSerialPortDevice>();
}

std::unique_ptr<DataProtection> createDataProtection()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return std::make_unique<LinuxDataProtection>(QDir(folder).filePath(QStringLiteral("data-protection.key")));
}

std::unique_ptr<MachineIdentity> createMachineIdentity()
{
    return std::make_unique<LinuxMachineIdentity>();
}

} // namespace PlatformFactory
