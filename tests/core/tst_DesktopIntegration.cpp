/*
 * Runs the desktop side of the program against real files and processes in temporary folders: the
 * autostart entry, the sleep lock and the startup prompt. A stub systemd-inhibit put on PATH logs
 * how it was started, and a scripted fake covers the orders of events that a process cannot time
 * exactly. Most tests create the folders first, then the message capture, then the object under
 * test, and compare the exact log lines together with the effect on disk or on processes. Much of
 * the work ends in the event loop, so results are awaited with a time limit.
 */
#include "FakeSleepInhibitor.h"
#include "FileFixtures.h"
#include "MessageCapture.h"
#include "TestFolders.h"
#include "core/DesktopIntegration.h"
#include "platform/AutoStartEntry.h"
#include "platform/PlatformFactory.h"
#include "platform/SleepInhibitor.h"
#include "platform/SoundFilePlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <csignal>
#include <mutex>

namespace {

// The UI's root object as far as the prompt is concerned.
class PromptRoot : public QObject {
    Q_OBJECT
public:
    // A count and not a flag, so that a test can tell one notice from two.
    int finishedCalls = 0;
    // This class is known only to the test, so the program can reach the method only by its name
    // through the meta-object. Renaming it breaks the call without a compiler error.
    Q_INVOKABLE void desktopStartupPromptFinished() { ++finishedCalls; }
};

// A player whose audio output does not answer until it is released, as with a sound server whose
// lock a killed process left taken.
class HungSoundFilePlayer final : public SoundFilePlayer {
public:
    // Has to run on a thread other than the test's, which itself blocks in waitUntilEntered()
    // until this is reached. The wait gives up the mutex while it sleeps, which lets release() in.
    // Because it checks the flag first, a release that came early is not lost.
    bool playToEnd(const QString&, QString* failure) override
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        *failure = QStringLiteral("released by the test");
        return false;
    }
    // Bounded, so a player that is never called fails the test after 10 seconds and does not hang
    // the run.
    bool waitUntilEntered()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    // May be called more than once: the flag stays set, and later calls only wake whoever is
    // waiting.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_released = false;
};

// Alive and not merely waiting to be reaped.
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or ')', so only the last
    // ')' marks its end. The state letter is two places on: in "4711 (cat) Z 1" the ')' is at
    // index 9 and the state at 11. The length check keeps that read inside the text.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text.at(close + 2) != 'Z';
}

// A stand-in systemd-inhibit in its own folder, put first on PATH while the object lives. Every
// start appends "<pid> <arguments>" to a log.
class InhibitStub {
public:
    // How the stub answers: Holds runs the given command until it ends, HoldsIgnoringInput
    // confirms and then stays whatever its input does, Refuses exits with an error, and Missing
    // installs no program at all.
    enum class Kind { Holds, HoldsIgnoringInput, Refuses, Missing };

    // The old PATH is saved in the initialiser list, before the body changes it. The object must
    // exist before the inhibitor is started and must outlive it, as the lookup goes through PATH.
    InhibitStub(const TestFolders& folders, Kind kind)
        : m_bin(folders.root() + QStringLiteral("/bin"))
        , m_log(folders.root() + QStringLiteral("/inhibit.log"))
        , m_oldPath(qgetenv("PATH"))
    {
        QDir().mkpath(m_bin);
        // $$ is the shell's own pid. Both holding scripts end in exec, which keeps that pid, so
        // the logged number is that of the process a test later looks for.
        const QString record = QStringLiteral("#!/bin/sh\necho \"$$ $*\" >> '%1'\n").arg(m_log);
        QString body;
        switch (kind) {
        case Kind::Holds:
            // Like the real one: drop the options and run the command while the lock is held.
            body = record
                + QStringLiteral("while [ $# -gt 0 ]; do case \"$1\" in --*) shift ;; *) break ;; esac; done\n"
                                 "exec \"$@\"\n");
            break;
        case Kind::HoldsIgnoringInput:
            // Answers the first line, then outlives its input: only the parent-death signal ends it.
            body = record + QStringLiteral("read line\necho \"$line\"\nexec sleep 600\n");
            break;
        case Kind::Refuses:
            body = record + QStringLiteral("echo 'Failed to inhibit: Access denied' >&2\nexit 1\n");
            break;
        case Kind::Missing:
            break;
        }
        if (!body.isEmpty()) {
            const QString path = m_bin + QStringLiteral("/systemd-inhibit");
            writeFile(path, body.toUtf8());
            // Without the execute bit the PATH search would pass over the stub and go on to a real
            // systemd-inhibit in the folders behind it.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Without the stub, nothing else may answer either.
        qputenv("PATH", kind == Kind::Missing ? QFile::encodeName(m_bin) : QFile::encodeName(m_bin) + ':' + m_oldPath);
    }
    ~InhibitStub() { qputenv("PATH", m_oldPath); }

    QStringList starts() const { return readFileText(m_log).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // An index with no start behind it gives 0 and not a crash. There is no /proc/0, so
    // processRuns() then answers false and the test stops at that check.
    qint64 pidOfStart(int index) const { return starts().value(index).section(QLatin1Char(' '), 0, 0).toLongLong(); }

private:
    QString m_bin;
    QString m_log;
    QByteArray m_oldPath;
};

} // namespace

class tst_DesktopIntegration : public QObject {
    Q_OBJECT

private slots:
    // Both names must be set before the tests run: Qt builds the cache location from them, and the
    // application name is what the autostart entry shows as its Name.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
        QCoreApplication::setApplicationName(QStringLiteral("NorvalyTillmoroPro"));
    }

    void processIdentityIsTheDesktopEntry()
    {
        applyProcessAppUserModelId();
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("NorvalyCashierPro"));
        // Nothing is compared here: the test only requires that both calls return, the first with
        // no window at all.
        applyWindowAppIdentity(nullptr);
        applyAppIdentityToAllWindows();
    }

    void autoStartCommandQuotesThePath_data()
    {
        // Each row follows one path through two layers: the quoted command, and the Exec line as
        // it stands in the file, where every backslash of the command is doubled once more.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("execLine");
        QTest::newRow("plain") << "/opt/norvaly/NorvalyCashierPro"
                               << "\"/opt/norvaly/NorvalyCashierPro\""
                               << "Exec=\"/opt/norvaly/NorvalyCashierPro\"";
        QTest::newRow("space") << "/opt/Norvaly Cashier/NorvalyCashierPro"
                               << "\"/opt/Norvaly Cashier/NorvalyCashierPro\""
                               << "Exec=\"/opt/Norvaly Cashier/NorvalyCashierPro\"";
        // Inside the quotes '$', '`' and '"' each get a backslash, and the file then doubles it:
        // $HOME becomes \$HOME in the command and \\$HOME in the Exec line.
        QTest::newRow("shell characters") << "/opt/$HOME/`id`/\"x\""
                                          << "\"/opt/\\$HOME/\\`id\\`/\\\"x\\\"\""
                                          << "Exec=\"/opt/\\\\$HOME/\\\\`id\\\\`/\\\\\"x\\\\\"\"";
        // A literal backslash is four in the file: the string escape doubles the quoting's two.
        QTest::newRow("backslash") << "/opt/a\\b"
                                   << "\"/opt/a\\\\b\""
                                   << "Exec=\"/opt/a\\\\\\\\b\"";
        // A single '%' would start a field code such as %f, so it is doubled. No backslash is
        // involved, so the command and the Exec line agree.
        QTest::newRow("percent is no field code") << "/opt/100%/x"
                                                  << "\"/opt/100%%/x\""
                                                  << "Exec=\"/opt/100%%/x\"";
    }
    void autoStartCommandQuotesThePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, command);
        QFETCH(QString, execLine);
        QCOMPARE(desktopAutoStartCommand(path), command);

        TestFolders folders;
        MessageCapture capture;
        std::unique_ptr<AutoStartEntry> entry = PlatformFactory::createAutoStartEntry();
        QVERIFY(syncDesktopAutoStart(*entry, true, path));
        const QString file = folders.configHome() + QStringLiteral("/autostart/NorvalyCashierPro.desktop");
        // Compares whole lines, so an Exec line with something extra before or after the command
        // does not pass.
        QVERIFY(readFileText(file).split(QLatin1Char('\n')).contains(execLine));
        // Reading back must undo the escape of the file but keep the quoting: for /opt/a\b the
        // command has two backslashes where the file has four.
        QCOMPARE(entry->command(), command);
        QCOMPARE(capture.starting(QStringLiteral("Desktop auto-start registry updated:")),
            QStringList { QStringLiteral("Desktop auto-start registry updated: enabled=true command=") + command });
    }

    void autoStartOnWritesTheEntryAndOffRemovesIt()
    {
        TestFolders folders;
        MessageCapture capture;
        std::unique_ptr<AutoStartEntry> entry = PlatformFactory::createAutoStartEntry();
        const QString file = folders.configHome() + QStringLiteral("/autostart/NorvalyCashierPro.desktop");
        const QString program = QStringLiteral("/opt/norvaly/NorvalyCashierPro");

        QVERIFY(syncDesktopAutoStart(*entry, true, program));
        const QStringList lines = readFileText(file).split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY(lines.contains(QStringLiteral("Name=NorvalyTillmoroPro")));
        QVERIFY(lines.contains(QStringLiteral("Exec=\"/opt/norvaly/NorvalyCashierPro\"")));

        // The program path is passed here too, but switching off ignores it: the log line below
        // ends in an empty command.
        QVERIFY(syncDesktopAutoStart(*entry, false, program));
        QVERIFY(!QFile::exists(file));
        // Removing a missing entry is no error.
        QVERIFY(syncDesktopAutoStart(*entry, false, program));
        QCOMPARE(capture.starting(QStringLiteral("Desktop auto-start registry updated:")),
            (QStringList {
                QStringLiteral(
                    "Desktop auto-start registry updated: enabled=true command=\"/opt/norvaly/NorvalyCashierPro\""),
                QStringLiteral("Desktop auto-start registry updated: enabled=false command="),
                QStringLiteral("Desktop auto-start registry updated: enabled=false command=") }));
    }

    void autoStartFailuresWriteNothingAndWarn()
    {
        TestFolders folders;
        MessageCapture capture;
        std::unique_ptr<AutoStartEntry> entry = PlatformFactory::createAutoStartEntry();
        QVERIFY(!syncDesktopAutoStart(*entry, true, QString()));
        QCOMPARE(capture.starting(QStringLiteral("Desktop auto-start registration failed:")),
            QStringList { QStringLiteral("Desktop auto-start registration failed: application path is empty") });
        // The empty path is refused before anything touches the disk, so not even the folder has
        // been made.
        QVERIFY(!QFile::exists(folders.configHome() + QStringLiteral("/autostart")));

        // A file where the autostart folder belongs.
        QVERIFY(writeFile(folders.configHome() + QStringLiteral("/autostart"), "not a folder"));
        QVERIFY(!syncDesktopAutoStart(*entry, true, QStringLiteral("/opt/norvaly/NorvalyCashierPro")));
        // Only the start is compared, because the status text after it depends on how the write
        // failed.
        const QStringList failures = capture.starting(QStringLiteral("Desktop auto-start registry update failed:"));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().startsWith(
                     QStringLiteral("Desktop auto-start registry update failed: enabled=true status=")),
            qPrintable(failures.first()));
        QVERIFY(capture.starting(QStringLiteral("Desktop auto-start registry updated:")).isEmpty());
    }

    void sleepPreventionChildLivesUntilDisabled()
    {
        TestFolders folders;
        InhibitStub stub(folders, InhibitStub::Kind::Holds);
        MessageCapture capture;
        DesktopSleepPrevention prevention(PlatformFactory::createSleepInhibitor());
        // wait() counts only signals that arrive while it is waiting, so held() has to come out of
        // the event loop and not from inside enable().
        QSignalSpy held(&prevention.inhibitor(), &SleepInhibitor::held);
        prevention.enable();
        QVERIFY(held.wait(10000));
        QVERIFY(prevention.inhibitor().isHeld());
        QCOMPARE(capture.starting(QStringLiteral("Desktop sleep prevention")),
            QStringList { QStringLiteral("Desktop sleep prevention enabled") });

        const QStringList starts = stub.starts();
        QCOMPARE(starts.size(), 1);
        QVERIFY2(starts.first().contains(QLatin1String(" --what=sleep ")), qPrintable(starts.first()));
        // The lock is held for as long as the command runs, and cat runs until its input is
        // closed. The inhibitor can therefore end the hold by closing the pipe.
        QVERIFY2(starts.first().endsWith(QLatin1String(" cat")), qPrintable(starts.first()));
        const qint64 child = stub.pidOfStart(0);
        QVERIFY(processRuns(child));

        prevention.disable();
        QVERIFY(!prevention.inhibitor().isHeld());
        // Checked without waiting: the child must already have ended when disable() returns. A
        // child that has ended but is not yet reaped counts as gone.
        QVERIFY(!processRuns(child));
        QCOMPARE(capture.starting(QStringLiteral("Desktop sleep prevention")),
            (QStringList { QStringLiteral("Desktop sleep prevention enabled"),
                QStringLiteral("Desktop sleep prevention disabled") }));
    }

    void sleepPreventionChildDiesWithTheStation()
    {
        TestFolders folders;
        InhibitStub stub(folders, InhibitStub::Kind::HoldsIgnoringInput);
        // The inhibitor lives in a separate helper process here, because its parent has to be
        // killed and the test cannot kill itself.
        QProcess holder;
        holder.setProgram(QStringLiteral(CASHIER_BINARY_DIR "/bin/sleep_inhibitor_holder"));
        holder.start();
        QVERIFY(holder.waitForStarted(10000));
        // The helper prints "held" once it has the lock. The stub writes its log line before it
        // answers, so the pid can be read from then on.
        QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine(), 10000);
        QCOMPARE(holder.readLine(), QByteArray("held\n"));
        const qint64 child = stub.pidOfStart(0);
        QVERIFY(processRuns(child));

        // Sends SIGKILL, so the helper gets no chance to clean up. The stub ignores its closed
        // input as well, which leaves the parent-death signal as the one thing that can end it.
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        // On failure the leftover child is killed before the check reports, or it would sleep on
        // for up to 10 minutes. The pid cannot be 0 here, which kill() would take as the whole
        // process group: the check that the child ran has already ruled that out.
        const bool ended = QTest::qWaitFor([child] { return !processRuns(child); }, 10000);
        if (!ended)
            ::kill(pid_t(child), SIGKILL);
        QVERIFY2(ended, "the inhibitor's child outlived the station");
    }

    void refusedOrMissingInhibitorSaysSoWithoutEnabledLine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("starts");
        // A refusing program is started twice, for the full request and for the weaker retry. A
        // missing one is asked for just as often but never starts, so its log stays empty.
        QTest::newRow("refused") << int(InhibitStub::Kind::Refuses) << 2;
        QTest::newRow("missing") << int(InhibitStub::Kind::Missing) << 0;
    }
    void refusedOrMissingInhibitorSaysSoWithoutEnabledLine()
    {
        QFETCH(int, kind);
        QFETCH(int, starts);
        TestFolders folders;
        InhibitStub stub(folders, InhibitStub::Kind(kind));
        MessageCapture capture;
        DesktopSleepPrevention prevention(PlatformFactory::createSleepInhibitor());
        QSignalSpy refused(&prevention.inhibitor(), &SleepInhibitor::refused);
        prevention.enable();
        // The full request, then one weaker retry; neither is held.
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 2, 10000);
        QVERIFY(!prevention.inhibitor().isHeld());
        // A machine without a sleep lock is a state of the machine: said once, and not as a warning.
        QTRY_COMPARE(capture.starting(QStringLiteral("Desktop sleep prevention")).size(), 2);
        const QStringList said = capture.starting(QStringLiteral("Desktop sleep prevention"));
        QCOMPARE(said.first(), QStringLiteral("Desktop sleep prevention failed, retrying without away mode"));
        QVERIFY2(
            said.last().startsWith(QStringLiteral("Desktop sleep prevention unavailable: reason=systemd-inhibit ")),
            qPrintable(said.last()));
        // Looks at every captured line and not just those about sleep, so a warning from a lower
        // layer, for example about a process that failed to start, is noticed too.
        for (const MessageCapture::Line& line : capture.lines())
            QVERIFY2(line.type != QtWarningMsg, qPrintable(line.text));
        const QStringList started = stub.starts();
        QCOMPARE(started.size(), starts);
        // The retry must really ask for less: the first start blocks sleep, the second only
        // idling.
        if (starts == 2) {
            QVERIFY(started.at(0).contains(QLatin1String(" --what=sleep ")));
            QVERIFY(started.at(1).contains(QLatin1String(" --what=idle ")));
        }
    }

    // Only the full request is reported: a weaker hold after a refusal stays silent.
    void sleepPreventionRetriesOnceWeaker_data()
    {
        QTest::addColumn<bool>("retryHeld");
        QTest::newRow("retry held") << true;
        QTest::newRow("retry refused") << false;
    }
    void sleepPreventionRetriesOnceWeaker()
    {
        QFETCH(bool, retryHeld);
        auto owned = std::make_unique<FakeSleepInhibitor>();
        // The prevention object takes over the fake below. This plain pointer stays usable for as
        // long as that object lives.
        FakeSleepInhibitor* fake = owned.get();
        fake->accept = false;
        MessageCapture capture;
        DesktopSleepPrevention prevention(std::move(owned));
        // The fake refuses the first request and takes on its new answer as the refusal goes out,
        // so the retry already meets it.
        QObject::connect(fake, &SleepInhibitor::refused, fake, [fake, retryHeld] { fake->accept = retryHeld; });
        prevention.enable();
        QTRY_COMPARE_WITH_TIMEOUT(fake->requests.size(), 2, 5000);
        // Delivers whatever is still queued, so that a third request or a late log line would show
        // in the comparisons below.
        QCoreApplication::processEvents();
        QCOMPARE(fake->requests,
            (QList<SleepInhibitor::Strength> { SleepInhibitor::Strength::Full, SleepInhibitor::Strength::Reduced }));
        QCOMPARE(fake->isHeld(), retryHeld);
        // The first line appears in both rows. Only a refused retry adds the second; a held one
        // adds nothing, so the log never claims that the full protection is on.
        QStringList said { QStringLiteral("Desktop sleep prevention failed, retrying without away mode") };
        if (!retryHeld)
            said.append(QStringLiteral("Desktop sleep prevention unavailable: reason=refused by script"));
        QCOMPARE(capture.starting(QStringLiteral("Desktop sleep prevention")), said);
        prevention.disable();
        // One disable() makes one release, whether or not the retry was held.
        QCOMPARE(fake->releases, 1);
    }

    void refusalAfterDisableStartsNoRetry()
    {
        auto owned = std::make_unique<FakeSleepInhibitor>();
        FakeSleepInhibitor* fake = owned.get();
        fake->accept = false;
        MessageCapture capture;
        DesktopSleepPrevention prevention(std::move(owned));
        prevention.enable();
        // The station quits before the refusal is handled.
        prevention.disable();
        // A refusal still queued is delivered only now, after disable(). It must be dropped: no
        // second request and no line about a retry.
        QCoreApplication::processEvents();
        QCOMPARE(fake->requests.size(), 1);
        QVERIFY(capture.starting(QStringLiteral("Desktop sleep prevention failed")).isEmpty());
    }

    void promptCacheIsPreparedAndTheUiAlwaysHearsTheEnd_data()
    {
        QTest::addColumn<QString>("cacheEntry"); // what stands at the cache path before
        QTest::addColumn<bool>("replaced");
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("0-byte file") << "empty" << true;
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("broken prompt kept") << "broken" << false;
    }
    void promptCacheIsPreparedAndTheUiAlwaysHearsTheEnd()
    {
        QFETCH(QString, cacheEntry);
        QFETCH(bool, replaced);
        TestFolders folders;
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // A guard before anything is written: the paths below must lie in the test's own folder
        // and not in the user's real cache.
        QVERIFY(cache.startsWith(folders.cacheHome()));
        const QString target = cache + QStringLiteral("/sound/desktop-startup-prompt.mp3");
        QVERIFY(QDir().mkpath(cache + QStringLiteral("/sound")));
        // 22 bytes times 64 are 1408 bytes of text. The file is not empty, and that is enough for
        // it to be kept: its content is not examined before playing.
        const QByteArray broken = QByteArray("this is no mp3 at all\n").repeated(64);
        if (cacheEntry == QLatin1String("empty"))
            QVERIFY(writeFile(target, QByteArray()));
        else if (cacheEntry == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        else if (cacheEntry == QLatin1String("broken"))
            QVERIFY(writeFile(target, broken));

        QFile resource(QString::fromLatin1(desktopStartupPromptResource));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        const QByteArray prompt = resource.readAll();
        // Catches a resource that is empty or cut short, with which the comparison of the cached
        // file would prove little.
        QVERIFY(prompt.size() > 1000);

        MessageCapture capture;
        QObject owner;
        PromptRoot root;
        playDesktopStartupPrompt(&owner, &root);
        // Opened straight after the call, without running the event loop: the cache file has to be
        // in place when the call returns, although playing goes on later.
        QFile cached(target);
        QVERIFY(cached.open(QIODevice::ReadOnly));
        QCOMPARE(cached.readAll(), replaced ? prompt : broken);
        QCOMPARE(capture.starting(QStringLiteral("Desktop startup prompt play:")),
            QStringList { QStringLiteral("Desktop startup prompt play: ") + target });
        // Played to the end, or failed: either way the UI is told.
        QTRY_VERIFY_WITH_TIMEOUT(root.finishedCalls >= 1, 15000);
    }

    // The prompt's audio output hangs on opening: the GUI thread still answers, the window hears
    // of the prompt's end at the bound, and once, also when the output answers long after.
    void aHungPromptLeavesTheStationAnswering()
    {
        TestFolders folders;
        MessageCapture capture;
        const auto player = std::make_shared<HungSoundFilePlayer>();
        // A failed check returns from the test early. Without this guard the player's thread would
        // then wait for its release for ever.
        const auto release = qScopeGuard([&player] { player->release(); });
        PromptRoot root;
        playDesktopStartupPrompt(&root, player, std::chrono::milliseconds(200));
        // From here on the player is known to be stuck, so the checks that follow really run
        // during the hang and not before it.
        QVERIFY(player->waitUntilEntered());
        bool answered = false;
        // A zero timer fires only when the event loop turns, so it shows that the GUI thread is
        // not waiting for the player.
        QTimer::singleShot(0, &root, [&answered] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(root.finishedCalls, 1, 5000);
        QCOMPARE(capture.starting(QStringLiteral("Desktop startup prompt not heard")),
            QStringList {
                QStringLiteral("Desktop startup prompt not heard: the audio output did not answer within 200 ms") });

        // The late answer is logged but must not reach the window again: the notice given at the
        // 200 ms bound was the final one, so the count stays at 1.
        player->release();
        QTRY_COMPARE_WITH_TIMEOUT(
            capture.starting(QStringLiteral("Desktop startup prompt ended after its bound")).size(), 1, 5000);
        QCOMPARE(root.finishedCalls, 1);
    }

    void promptWithoutCacheFolderStillFinishes()
    {
        TestFolders folders;
        // The cache home is a file, so no folder can be made under it.
        QVERIFY(writeFile(folders.root() + QStringLiteral("/blocked"), "file"));
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        // The variable is changed only around the call, which works out the cache folder while it
        // runs. It is restored before the first comparison, because a failed one returns at once
        // and would leave the later tests with a blocked cache.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folders.root() + QStringLiteral("/blocked")));
        MessageCapture capture;
        PromptRoot root;
        // No owner is given and nothing can be played, yet the window must still hear of an end,
        // or it would wait for one that never comes.
        playDesktopStartupPrompt(nullptr, &root);
        qputenv("XDG_CACHE_HOME", oldCache);
        QCOMPARE(capture.starting(QStringLiteral("Desktop startup prompt skipped")).size(), 1);
        QVERIFY(capture.starting(QStringLiteral("Desktop startup prompt play:")).isEmpty());
        QCOMPARE(root.finishedCalls, 0); // queued: not inside the call
        QTRY_COMPARE_WITH_TIMEOUT(root.finishedCalls, 1, 5000);
    }
};

// Starts a GUI application, unlike a guiless main: the test reads the desktop file name from
// QGuiApplication and calls functions that deal with windows.
QTEST_MAIN(tst_DesktopIntegration)
#include "tst_DesktopIntegration.moc"
