#include "PlatformFactory.h"

#include "LinuxHardwareInfo.h"
#include "LinuxProcessWatch.h"
#include "LinuxSingleInstanceLock.h"
#include "LinuxSystemPrinters.h"
#include "LinuxSystemShutdown.h"

namespace PlatformFactory {

std::unique_ptr<SingleInstanceLock> createSingleInstanceLock(const QString& mutexName)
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

std::unique_ptr<SystemPrinters> createSystemPrinters()
{
    return std::make_unique<LinuxSystemPrinters>();
}

std::unique_ptr<SystemShutdown> createSystemShutdown()
{
    return std::make_unique<LinuxSystemShutdown>();
}

} // namespace PlatformFactory
