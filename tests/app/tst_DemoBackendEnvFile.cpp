#include "FileFixtures.h"
#include "StopProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList addressNames { u"NORVALY_API_BASE_URL"_s, u"NORVALY_WEBSOCKET_URL"_s, u"NORVALY_STORE_PLATFORM_URL"_s,
    u"NORVALY_REMINDERS_URL"_s };

// What the folder's watch saw happen to one name.
struct NameEvents {
    int arrived = 0; // made or renamed under the name (a file linked in whole shows as made)
    int writtenInPlace = 0; // written or truncated under the name

    // Takes the events waiting on the watch; false when it failed.
    bool take(int watch, const QString& name)
    {
        alignas(inotify_event) std::array<char, 4096> buffer {};
        for (;;) {
            const ssize_t got = ::read(watch, buffer.data(), buffer.size());
            if (got < 0)
                return errno == EAGAIN;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len == 0 || QFile::decodeName(event->name) != name)
                    continue;
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    ++arrived;
                if (event->mask & IN_MODIFY)
                    ++writtenInPlace;
            }
        }
    }
};

// The names and lines a reader that takes the file as complete once it is not empty gets.
QStringList namesIn(const QString& text)
{
    QStringList names;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        names.append(line.section(u'=', 0, 0));
    return names;
}

} // namespace

// The demo backend's env file, which scripts and tests read as soon as it is not empty: whoever
// looks at it finds every address or no file at all, never a part of it.
class tst_DemoBackendEnvFile : public QObject {
    Q_OBJECT

private slots:
    void appearsWhole_data()
    {
        QTest::addColumn<bool>("fileBefore");
        QTest::newRow("no file before") << false;
        // A reader may have made the file first, empty.
        QTest::newRow("an empty file before") << true;
    }
    void appearsWhole()
    {
        QFETCH(bool, fileBefore);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString name = u"backend.env"_s;
        const QString path = folder.filePath(name);
        if (fileBefore)
            QVERIFY(writeFile(path, {}));

        // The folder's watch tells a file written in place from one renamed into place, which a
        // reader's timing alone cannot do every time.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        QVERIFY(::inotify_add_watch(
                    watch, QFile::encodeName(folder.path()).constData(), IN_CREATE | IN_MODIFY | IN_MOVED_TO)
            >= 0);

        QProcess backend;
        const ProgramGuard guard { backend };
        backend.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/demo_backend"),
            { u"--env-file"_s, path, u"--store-platform-port"_s, u"0"_s, u"--reminders-port"_s, u"0"_s });
        QVERIFY(backend.waitForStarted(10000));

        // A reader polling as the scripts do: what it finds once the file is not empty is the whole file.
        NameEvents events;
        QStringList partialReads;
        const QDeadlineTimer deadline(15000);
        bool whole = false;
        while (!whole && !deadline.hasExpired() && backend.state() == QProcess::Running) {
            QVERIFY(events.take(watch, name));
            const QString text = readFileText(path);
            whole = namesIn(text) == addressNames;
            if (!text.isEmpty() && !whole)
                partialReads.append(text);
            if (!whole)
                QTest::qWait(1);
        }
        QVERIFY2(whole, "the env file was never written whole");
        QVERIFY(events.take(watch, name));

        QVERIFY2(partialReads.isEmpty(), qPrintable(partialReads.join(u" | "_s)));
        QCOMPARE(events.writtenInPlace, 0);
        QCOMPARE(events.arrived, 1);
        const QString text = readFileText(path);
        QCOMPARE(namesIn(text), addressNames);
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(line.section(u'=', 1).startsWith(u"http://127.0.0.1:"_s)
                    || line.section(u'=', 1).startsWith(u"ws://127.0.0.1:"_s),
                qPrintable(line));
        // Nothing of the writing is left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { name });
    }
};

QTEST_GUILESS_MAIN(tst_DemoBackendEnvFile)
#include "tst_DemoBackendEnvFile.moc"
