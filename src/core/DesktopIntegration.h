#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class AutoStartEntry;
class SleepInhibitor;
class SoundFilePlayer;
class QWindow;

// How the station ties into the desktop: one application identity, auto-start at logon,
// sleep prevention while it runs, and the start-up prompt sound.

// The desktop entry's base name: the identity the taskbar groups the station's windows under.
inline constexpr const char* desktopAppId = "NorvalyCashierPro";
inline constexpr const char* desktopStartupPromptResource = ":/sound/desktop-startup-prompt.mp3";

// Sets the process's desktop identity; may run before the application object exists.
void applyProcessAppUserModelId();
// Qt writes the desktop identity into every native window it creates, so on this desktop there is
// nothing left to write; the schedule that calls these stays for windows made later.
void applyWindowAppIdentity(QWindow* window);
void applyAppIdentityToAllWindows();

// The command line that starts the program at logon: the path as one quoted argument, escaped
// as a desktop entry's Exec key wants it.
QString desktopAutoStartCommand(const QString& programPath);
// Writes or removes the auto-start entry for programPath and logs the outcome.
bool syncDesktopAutoStart(AutoStartEntry& entry, bool enabled, const QString& programPath);

// Keeps the system awake from enable() to disable(); both only log what happened.
class DesktopSleepPrevention : public QObject {
    Q_OBJECT
public:
    explicit DesktopSleepPrevention(std::unique_ptr<SleepInhibitor> inhibitor, QObject* parent = nullptr);
    ~DesktopSleepPrevention() override;

    void enable();
    void disable();
    SleepInhibitor& inhibitor() { return *m_inhibitor; }

private:
    void onRefused(const QString& reason);

    std::unique_ptr<SleepInhibitor> m_inhibitor;
    bool m_active = false;
    bool m_retried = false;
};

// Plays the prompt once from its cache copy, then calls rootWindow's desktopStartupPromptFinished
// (queued), also when the prompt cannot be prepared or played. The player runs on a thread of its
// own: opening the audio output can hang on the sound server, and the station must answer meanwhile.
// A player that has not ended after `bound` is left to itself, and the window is told then. The owner
// owns nothing any more: the player belongs to its thread.
void playDesktopStartupPrompt(QObject* owner, QObject* rootWindow);
void playDesktopStartupPrompt(
    QObject* rootWindow, std::shared_ptr<SoundFilePlayer> player, std::chrono::milliseconds bound);
// How long the prompt may take, its audio output's opening included.
inline constexpr std::chrono::milliseconds desktopStartupPromptBound { 10000 };
