/*
 * Examines the samples that renderTones() returns without playing them, and checks that
 * playTones() refuses input with nothing to play. The last test covers the process launcher by
 * letting a shell create a marker file.
 */
#include "platform/LinuxHiddenProcessLauncher.h"
#include "platform/LinuxTonePlayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

qint16 sampleAt(const QByteArray& pcm, int index)
{
    // Joins two bytes, low byte first. The quint8 casts stop a byte of 0x80 or more from being
    // sign-extended; bytes 0x00 0x80 give -32768.
    return qint16(quint16(quint8(pcm.at(index * 2))) | (quint16(quint8(pcm.at(index * 2 + 1))) << 8));
}

} // namespace

class tst_LinuxTonePlayer : public QObject {
    Q_OBJECT

private slots:
    void rendersTonesWithASilentPause()
    {
        const QByteArray pcm = LinuxTonePlayer::renderTones({ { 784, 90 }, { 1046, 130 } }, 35);
        const int rate = LinuxTonePlayer::kSampleRate;
        // Each stretch is cut to whole samples separately, since rounding the total duration once
        // could give a different length.
        const int first = rate * 90 / 1000;
        const int pause = rate * 35 / 1000;
        const int second = rate * 130 / 1000;
        QCOMPARE(pcm.size(), (first + pause + second) * 2);

        // Faded in from silence, audible in the middle, silent in the pause.
        QCOMPARE(sampleAt(pcm, 0), qint16(0));
        int peak = 0;
        for (int i = 0; i < first; ++i)
            peak = qMax(peak, std::abs(int(sampleAt(pcm, i))));
        QVERIFY(peak > 10000);
        for (int i = first; i < first + pause; ++i)
            QCOMPARE(sampleAt(pcm, i), qint16(0));

        // The first tone crosses zero about twice per cycle.
        int crossings = 0;
        for (int i = 1; i < first; ++i) {
            if ((sampleAt(pcm, i - 1) < 0) != (sampleAt(pcm, i) < 0))
                ++crossings;
        }
        // 784 Hz for 90 ms is about 70.6 cycles, which gives 141 crossings after integer division;
        // 137 to 145 pass.
        const int expected = 2 * 784 * 90 / 1000;
        QVERIFY2(std::abs(crossings - expected) <= 4, qPrintable(QString::number(crossings)));
    }

    void nothingToPlayIsFalse()
    {
        LinuxTonePlayer player;
        QVERIFY(LinuxTonePlayer::renderTones({}, 35).isEmpty());
        QVERIFY(!player.playTones({}, 35));
        // A tone of 0 ms counts as nothing to play, just like an empty list.
        QVERIFY(!player.playTones({ { 784, 0 } }, 0));
    }

    void launcherStartsAProgramDetached()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("started"));
        LinuxHiddenProcessLauncher launcher;
        // The path goes in as $1 instead of being pasted into the command, so the shell does not
        // interpret its characters. The extra "sh" fills $0.
        QVERIFY(launcher.startDetached(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("echo ok > \"$1\""), QStringLiteral("sh"), marker }));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        QVERIFY(!launcher.startDetached(dir.filePath(QStringLiteral("no-such-program.exe")), {}));
    }
};

QTEST_MAIN(tst_LinuxTonePlayer)
#include "tst_LinuxTonePlayer.moc"
