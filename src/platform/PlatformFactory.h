#pragma once

#include <QObject>
#include <QString>
#include <memory>

class SingleInstanceLock;
class ProcessWatch;
class HardwareInfo;
class SerialPortDevice;
class DataProtection;
class MachineIdentity;
class SpeechSynthesizer;
class SpeechEngineLibrary;
class SystemPrinters;
class SystemShutdown;
class UserVerifier;
class TonePlayer;
class SoundFilePlayer;
class HiddenProcessLauncher;
class InstallerLauncher;
class AutoStartEntry;
class SleepInhibitor;
class GlobalHotkeys;
class TextTyping;
class KillOnCloseJob;
class SystemSettingsPages;
class SystemSpeechRecognizer;
class DataFiles;
class Clock;

// The one place that picks the implementation of each platform layer.
namespace PlatformFactory {
std::unique_ptr<SingleInstanceLock> createSingleInstanceLock(const QString& mutexName);
std::unique_ptr<ProcessWatch> createProcessWatch();
std::unique_ptr<HardwareInfo> createHardwareInfo();
std::unique_ptr<SerialPortDevice> createSerialPortDevice();
// Keyed per user; the key lives in the application's config folder as it is when called.
std::unique_ptr<DataProtection> createDataProtection();
std::unique_ptr<MachineIdentity> createMachineIdentity();
// The station's data files; the clock, which names a damaged copy, must outlive them.
std::unique_ptr<DataFiles> createDataFiles(const Clock& clock);
// One set of data files on the computer's clock, for code that is not handed its own.
DataFiles& systemDataFiles();
std::unique_ptr<SpeechSynthesizer> createSpeechSynthesizer();
std::unique_ptr<SpeechEngineLibrary> createSpeechEngineLibrary();
std::unique_ptr<SystemPrinters> createSystemPrinters();
std::unique_ptr<SystemShutdown> createSystemShutdown();
std::unique_ptr<UserVerifier> createUserVerifier();
std::unique_ptr<TonePlayer> createTonePlayer();
std::unique_ptr<SoundFilePlayer> createSoundFilePlayer();
std::unique_ptr<HiddenProcessLauncher> createHiddenProcessLauncher();
std::unique_ptr<InstallerLauncher> createInstallerLauncher();
// The entry that starts the station at logon, named after the program.
std::unique_ptr<AutoStartEntry> createAutoStartEntry();
std::unique_ptr<SleepInhibitor> createSleepInhibitor();
// Null when this system has no way to tie a child to the program's life.
std::unique_ptr<KillOnCloseJob> createKillOnCloseJob();
// The microphone and speech-recognition settings pages.
std::unique_ptr<SystemSettingsPages> createSystemSettingsPages();
// The dictation recogniser of one listening run; called on the recogniser thread.
std::unique_ptr<SystemSpeechRecognizer> createSystemSpeechRecognizer();
// X11 key grabs and xdotool on an X11 desktop; elsewhere (Wayland, offscreen) layers that
// report themselves unavailable. Called once the GUI application exists.
std::unique_ptr<GlobalHotkeys> createGlobalHotkeys();
std::unique_ptr<TextTyping> createTextTyping();
// On an X11 desktop, the rule that gives the program's windows the screen's own colormap, so that
// screen grabs show them as the screen does (X11WindowColormap says why); null elsewhere. It
// applies for as long as it lives. Called once the GUI application exists.
std::unique_ptr<QObject> createWindowColormapRule();
// A folder that takes the place of the receipt printer (receipts become PDF files in it), or empty
// for the real printer. This Linux build reads CASHIER_PRINT_PDF_DIR; the Windows build has none.
QString receiptPdfFolder();
}
