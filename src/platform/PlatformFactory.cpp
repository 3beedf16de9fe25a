#include "PlatformFactory.h"

#include "EspeakSpeechSynthesizer.h"
#include "LinuxAutoStartEntry.h"
#include "LinuxDataProtection.h"
#include "LinuxHardwareInfo.h"
#include "LinuxHiddenProcessLauncher.h"
#include "LinuxMachineIdentity.h"
#include "LinuxProcessWatch.h"
#include "LinuxSerialPortDevice.h"
#include "LinuxSingleInstanceLock.h"
#include "LinuxSleepInhibitor.h"
#include "LinuxSystemPrinters.h"
#include "LinuxSystemShutdown.h"
#include "LinuxTonePlayer.h"
#include "UnavailableInstallerLauncher.h"
#include "UnavailableSpeechEngineLibrary.h"
#include "UnavailableUserVerifier.h"

#include <QDir>
#include <QStandardPaths>

namespace PlatformFactory {

// One line per layer keeps additions from different changes apart.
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
std::unique_ptr<SerialPortDevice> createSerialPortDevice()
{
    return std::make_unique<LinuxSerialPortDevice>();
}
std::unique_ptr<DataProtection> createDataProtection()
{
    return std::make_unique<LinuxDataProtection>(
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
            .filePath(QStringLiteral("data-protection.key")));
}
std::unique_ptr<MachineIdentity> createMachineIdentity()
{
    return std::make_unique<LinuxMachineIdentity>();
}
std::unique_ptr<SpeechSynthesizer> createSpeechSynthesizer()
{
    return std::make_unique<EspeakSpeechSynthesizer>();
}
std::unique_ptr<SpeechEngineLibrary> createSpeechEngineLibrary()
{
    return std::make_unique<UnavailableSpeechEngineLibrary>();
}
std::unique_ptr<SystemPrinters> createSystemPrinters()
{
    return std::make_unique<LinuxSystemPrinters>();
}
std::unique_ptr<SystemShutdown> createSystemShutdown()
{
    return std::make_unique<LinuxSystemShutdown>();
}
std::unique_ptr<UserVerifier> createUserVerifier()
{
    return std::make_unique<UnavailableUserVerifier>();
}
std::unique_ptr<TonePlayer> createTonePlayer()
{
    return std::make_unique<LinuxTonePlayer>();
}
std::unique_ptr<HiddenProcessLauncher> createHiddenProcessLauncher()
{
    return std::make_unique<LinuxHiddenProcessLauncher>();
}
std::unique_ptr<InstallerLauncher> createInstallerLauncher()
{
    return std::make_unique<UnavailableInstallerLauncher>();
}
std::unique_ptr<AutoStartEntry> createAutoStartEntry()
{
    return std::make_unique<LinuxAutoStartEntry>(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("autostart")),
        QStringLiteral("NorvalyCashierPro.desktop"), QStringLiteral("NorvalyTillmoroPro"));
}
std::unique_ptr<SleepInhibitor> createSleepInhibitor()
{
    return std::make_unique<LinuxSleepInhibitor>();
}
QString receiptPdfFolder()
{
    const QString folder = QString::fromLocal8Bit(qgetenv("CASHIER_PRINT_PDF_DIR")).trimmed();
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace PlatformFactory
