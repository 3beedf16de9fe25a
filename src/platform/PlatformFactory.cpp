#include "PlatformFactory.h"

#include "LinuxHardwareInfo.h"
#include "LinuxProcessWatch.h"
#include "LinuxSerialPortDevice.h"
#include "LinuxSingleInstanceLock.h"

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

} // namespace PlatformFactory
