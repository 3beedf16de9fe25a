#pragma once

#include <QString>
#include <memory>

class SingleInstanceLock;
class ProcessWatch;
class HardwareInfo;
class SystemPrinters;
class SystemShutdown;

// The one place that picks the implementation of each platform layer.
namespace PlatformFactory {
std::unique_ptr<SingleInstanceLock> createSingleInstanceLock(const QString& mutexName);
std::unique_ptr<ProcessWatch> createProcessWatch();
std::unique_ptr<HardwareInfo> createHardwareInfo();
std::unique_ptr<SystemPrinters> createSystemPrinters();
std::unique_ptr<SystemShutdown> createSystemShutdown();
}
