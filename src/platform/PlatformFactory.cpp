/*
 * Builds the Linux implementation behind each platform interface and hands it to the caller, who
 * owns it; systemDataFiles() is the exception, lending out one shared object. Most choices are
 * fixed at compile time, and layers without a Linux counterpart get an Unavailable class, so
 * callers need no special case for them. Hotkeys, text typing and the colormap rule are chosen at
 * run time instead: each asks x11Connection() and falls back when there is no X11 desktop. Those
 * three therefore need the GUI application to exist first.
 */
#include "PlatformFactory.h"

#include "EspeakSpeechSynthesizer.h"
#include "LinuxAutoStartEntry.h"
#include "LinuxDataFiles.h"
#include "LinuxDataProtection.h"
#include "LinuxHardwareInfo.h"
#include "LinuxHiddenProcessLauncher.h"
#include "LinuxKillOnCloseJob.h"
#include "LinuxMachineIdentity.h"
#include "LinuxProcessWatch.h"
#include "LinuxSerialPortDevice.h"
#include "LinuxSingleInstanceLock.h"
#include "LinuxSleepInhibitor.h"
#include "LinuxSystemPrinters.h"
#include "LinuxSystemSettingsPages.h"
#include "LinuxSystemShutdown.h"
#include "LinuxTonePlayer.h"
#include "MediaSoundFilePlayer.h"
#include "UnavailableGlobalHotkeys.h"
#include "UnavailableInstallerLauncher.h"
#include "UnavailableSpeechEngineLibrary.h"
#include "UnavailableSystemSpeechRecognizer.h"
#include "UnavailableTextTyping.h"
#include "UnavailableUserVerifier.h"
#include "X11GlobalHotkeys.h"
#include "X11WindowColormap.h"
#include "XdotoolTextTyping.h"

#include "core/Clock.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QtGui/qguiapplication_platform.h>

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
    // AppConfigLocation is built from the organisation and application names, so these must be set
    // before the call; under other names the path, and with it the key file, would be a different
    // one.
    return std::make_unique<LinuxDataProtection>(
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
            .filePath(QStringLiteral("data-protection.key")));
}
std::unique_ptr<MachineIdentity> createMachineIdentity()
{
    return std::make_unique<LinuxMachineIdentity>();
}
std::unique_ptr<DataFiles> createDataFiles(const Clock& clock)
{
    return std::make_unique<LinuxDataFiles>(clock);
}
DataFiles& systemDataFiles()
{
    // Built on the first call, which C++ makes safe even when several threads arrive at once, and
    // kept until the program exits. Every caller gets the same object.
    static LinuxDataFiles files(SystemClock::instance());
    return files;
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
std::unique_ptr<SoundFilePlayer> createSoundFilePlayer()
{
    return std::make_unique<MediaSoundFilePlayer>();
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
    // GenericConfigLocation leaves the application's name out, unlike the folder of the data
    // protection key: with the usual XDG defaults this is ~/.config/autostart, where desktops look
    // for entries to start at logon.
    return std::make_unique<LinuxAutoStartEntry>(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("autostart")),
        QStringLiteral("NorvalyCashierPro.desktop"), QStringLiteral("NorvalyTillmoroPro"));
}
std::unique_ptr<SleepInhibitor> createSleepInhibitor()
{
    return std::make_unique<LinuxSleepInhibitor>();
}
std::unique_ptr<KillOnCloseJob> createKillOnCloseJob()
{
    // This build returns an object in every case, so the null that the header allows does not
    // arise here.
    return std::make_unique<LinuxKillOnCloseJob>();
}
std::unique_ptr<SystemSettingsPages> createSystemSettingsPages()
{
    return std::make_unique<LinuxSystemSettingsPages>();
}
std::unique_ptr<SystemSpeechRecognizer> createSystemSpeechRecognizer()
{
    return std::make_unique<UnavailableSystemSpeechRecognizer>();
}

namespace {
// The application's own X connection, when it runs on an X11 desktop.
xcb_connection_t* x11Connection()
{
    // The cast gives null before any application object exists and also for a plain
    // QCoreApplication, so a process without a GUI takes the fallback rather than failing.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // The connection belongs to Qt and ends with the application: users borrow it, must not
    // disconnect it, and should be gone before the application is.
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
} // namespace
std::unique_ptr<GlobalHotkeys> createGlobalHotkeys()
{
    if (xcb_connection_t* connection = x11Connection()) {
        // The iterator starts at the first screen of the connection's setup, and that screen's
        // root window is the one passed on.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        return std::make_unique<X11GlobalHotkeys>(connection, root);
    }
    return std::make_unique<UnavailableGlobalHotkeys>();
}
std::unique_ptr<TextTyping> createTextTyping()
{
    // Decides by the desktop alone; whether the xdotool program is installed plays no part in the
    // choice.
    if (xcb_connection_t* connection = x11Connection())
        return std::make_unique<XdotoolTextTyping>(connection);
    return std::make_unique<UnavailableTextTyping>();
}
std::unique_ptr<QObject> createWindowColormapRule()
{
    if (xcb_connection_t* connection = x11Connection())
        return std::make_unique<X11WindowColormap>(connection);
    // Null is a normal answer here, unlike for the two layers above: without X11 there is no rule
    // to apply, so callers must accept it.
    return nullptr;
}
QString receiptPdfFolder()
{
    const QString folder = QString::fromLocal8Bit(qgetenv("CASHIER_PRINT_PDF_DIR")).trimmed();
    // The empty case is handled first because QDir takes an empty path as the current directory,
    // which would turn an unset variable into a real folder. Blanks alone count as unset after
    // trimming. A relative value is resolved against the working directory at the time of the
    // call: "out/../pdf" under /srv/till becomes /srv/till/pdf.
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace PlatformFactory
