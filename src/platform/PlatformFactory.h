#pragma once

#include <QString>
#include <memory>

class SingleInstanceLock;
class ProcessWatch;
class DataProtection;
class MachineIdentity;

// The one place that picks the implementation of each platform layer.
namespace PlatformFactory {
std::unique_ptr<SingleInstanceLock> createSingleInstanceLock(const QString &mutexName);
std::unique_ptr<ProcessWatch> createProcessWatch();
// Keyed per user; the key lives in the application's config folder as it is when called.
std::unique_ptr<DataProtection> createDataProtection();
std::unique_ptr<MachineIdentity> createMachineIdentity();
}
