#include "DesktopIntegration.h"

#include "platform/AutoStartEntry.h"
#include "platform/PlatformFactory.h"
#include "platform/SleepInhibitor.h"
#include "platform/SoundFilePlayer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWindow>

void applyProcessAppUserModelId()
{
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopAppId));
}

void applyWindowAppIdentity(QWindow* window)
{
    Q_UNUSED(window);
}

void applyAppIdentityToAllWindows()
{
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows)
        applyWindowAppIdentity(window);
}

QString desktopAutoStartCommand(const QString& programPath)
{
    // Inside double quotes the Exec key wants ", `, $ and \ escaped by a backslash; % starts a
    // field code, so a literal one is doubled.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

bool syncDesktopAutoStart(AutoStartEntry& entry, bool enabled, const QString& programPath)
{
    const QString enabledText = enabled ? QStringLiteral("true") : QStringLiteral("false");
    bool ok = true;
    if (enabled) {
        if (programPath.isEmpty()) {
            qWarning().noquote() << "Desktop auto-start registration failed: application path is empty";
            return false;
        }
        ok = entry.write(desktopAutoStartCommand(programPath));
    } else {
        ok = entry.remove();
    }
    if (!ok) {
        qWarning().noquote() << QStringLiteral("Desktop auto-start registry update failed: enabled=%1 status=%2")
                                    .arg(enabledText, entry.errorText());
        return false;
    }
    qInfo().noquote() << QStringLiteral("Desktop auto-start registry updated: enabled=%1 command=%2")
                             .arg(enabledText, enabled ? entry.command() : QString());
    return true;
}

DesktopSleepPrevention::DesktopSleepPrevention(std::unique_ptr<SleepInhibitor> inhibitor, QObject* parent)
    : QObject(parent)
    , m_inhibitor(std::move(inhibitor))
{
    connect(m_inhibitor.get(), &SleepInhibitor::held, this, [this] {
        // Only the first, full request is reported; the weaker retry stays silent either way.
        if (!m_retried)
            qInfo().noquote() << "Desktop sleep prevention enabled";
    });
    // Queued: the retry must not start inside the failed attempt's own signal.
    connect(
        m_inhibitor.get(), &SleepInhibitor::refused, this, &DesktopSleepPrevention::onRefused, Qt::QueuedConnection);
}

DesktopSleepPrevention::~DesktopSleepPrevention()
{
    m_inhibitor->disconnect(this);
}

void DesktopSleepPrevention::enable()
{
    m_active = true;
    m_retried = false;
    m_inhibitor->hold(SleepInhibitor::Strength::Full);
}

void DesktopSleepPrevention::onRefused(const QString& reason)
{
    // A refusal that arrives after disable() starts nothing new.
    if (!m_active)
        return;
    // A system without away mode, or without any sleep lock (no login manager), is a state of the
    // machine, not a fault of the station: said at info, once each.
    if (m_retried) {
        qInfo().noquote() << "Desktop sleep prevention unavailable: reason=" + reason;
        return;
    }
    m_retried = true;
    qInfo().noquote() << "Desktop sleep prevention failed, retrying without away mode";
    m_inhibitor->hold(SleepInhibitor::Strength::Reduced);
}

void DesktopSleepPrevention::disable()
{
    m_active = false;
    m_inhibitor->release();
    qInfo().noquote() << "Desktop sleep prevention disabled";
}

namespace {

void finishPrompt(const QPointer<QObject>& rootWindow)
{
    if (rootWindow)
        QMetaObject::invokeMethod(rootWindow.data(), "desktopStartupPromptFinished", Qt::QueuedConnection);
}

// A missing, empty or odd cache entry is replaced by the built-in prompt; a good one is kept.
bool prepareCacheCopy(const QString& target)
{
    const QFileInfo info(target);
    if (info.exists() && info.isFile() && info.size() > 0)
        return true;
    if (info.isDir() && !info.isSymLink())
        QDir(target).removeRecursively();
    else
        QFile::remove(target);
    if (!QFile::copy(QString::fromLatin1(desktopStartupPromptResource), target))
        return false;
    // Copies of resources are read-only; the next replacement must be able to remove it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace

void playDesktopStartupPrompt(QObject* owner, QObject* rootWindow)
{
    // The player belongs to its thread, which nothing owns (see below).
    Q_UNUSED(owner)
    playDesktopStartupPrompt(rootWindow, PlatformFactory::createSoundFilePlayer(), desktopStartupPromptBound);
}

void playDesktopStartupPrompt(
    QObject* rootWindow, std::shared_ptr<SoundFilePlayer> player, std::chrono::milliseconds bound)
{
    const QPointer<QObject> root(rootWindow);
    QString cacheLocation = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cacheLocation.isEmpty())
        cacheLocation = QDir::tempPath();
    if (!QDir(cacheLocation).mkpath(QStringLiteral("sound"))) {
        qWarning().noquote() << "Desktop startup prompt skipped, cache directory unavailable:" << cacheLocation;
        finishPrompt(root);
        return;
    }
    const QString target = QDir(cacheLocation).filePath(QStringLiteral("sound/desktop-startup-prompt.mp3"));
    if (!prepareCacheCopy(target)) {
        qWarning().noquote() << "Desktop startup prompt skipped, embedded resource copy failed:" << target;
        finishPrompt(root);
        return;
    }

    qInfo().noquote() << "Desktop startup prompt play:" << target;
    struct Outcome {
        bool played = false;
        QString failure;
    };
    // Written by the player's thread before it finishes, read on the GUI thread after.
    const auto outcome = std::make_shared<Outcome>();
    QThread* thread = QThread::create([player, target, outcome] {
        outcome->played = player && player->playToEnd(target, &outcome->failure);
        if (!player)
            outcome->failure = QStringLiteral("no player");
    });
    thread->setObjectName(QStringLiteral("startup prompt"));
    // The window hears of the end once: from the player, or from the bound when the player hangs.
    const auto told = std::make_shared<bool>(false);
    const auto tell = [root, told] {
        if (std::exchange(*told, true))
            return false;
        finishPrompt(root);
        return true;
    };
    // Not owned by anything that could go while it runs: a thread destroyed while it runs ends the
    // program. One that never ends is left to the program's exit.
    QObject::connect(thread, &QThread::finished, thread, [thread, outcome, tell] {
        thread->deleteLater();
        const bool first = tell();
        if (!first)
            qInfo().noquote() << "Desktop startup prompt ended after its bound: played=" << outcome->played;
        else if (!outcome->played)
            qWarning().noquote() << "Desktop startup prompt failed:" << outcome->failure;
    });
    QTimer::singleShot(bound, thread, [tell, bound] {
        if (tell())
            qWarning().noquote() << "Desktop startup prompt not heard: the audio output did not answer within"
                                 << bound.count() << "ms";
    });
    thread->start();
}
