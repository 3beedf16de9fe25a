/*
 * Runs a helper program that reads a wave file through the real speech library and drops the
 * result, once for each of two LeakSanitizer suppression lists. With the general list the dropped
 * blocks must be reported, with the list for tests of the real library they must not. A child
 * process is needed because the sanitizer takes its options from the environment at start and
 * reports when the process ends.
 */
#include "RealSherpaLibrary.h"
#include "voiceworker/SherpaOnnxFileNames.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// The shipped speech library's blocks are left out of the leak check only for the tests that load it:
// a result of that library its caller drops is reported everywhere else.
class tst_SherpaLeakReport : public QObject {
    Q_OBJECT

private:
    // One second of 16 kHz mono silence: the library hands back 16,000 floats.
    static QByteArray silentWave()
    {
        // 16000 samples of 2 bytes make 32000 bytes of data, which with the 44-byte header gives a
        // file of 32044 bytes.
        const quint32 samples = 16000;
        QByteArray bytes;
        // Both helpers append the value's bytes as they lie in memory, so callers convert to
        // little-endian first, the byte order of a RIFF file.
        const auto put32 = [&bytes](quint32 value) { bytes.append(reinterpret_cast<const char*>(&value), 4); };
        const auto put16 = [&bytes](quint16 value) { bytes.append(reinterpret_cast<const char*>(&value), 2); };
        bytes.append("RIFF");
        // The RIFF length leaves out the first 8 bytes of the file: 36 + 32000 = 32036.
        put32(qToLittleEndian<quint32>(36 + samples * 2));
        bytes.append("WAVEfmt ");
        put32(qToLittleEndian<quint32>(16));
        put16(qToLittleEndian<quint16>(1));
        put16(qToLittleEndian<quint16>(1));
        put32(qToLittleEndian<quint32>(16000));
        put32(qToLittleEndian<quint32>(16000 * 2));
        put16(qToLittleEndian<quint16>(2));
        put16(qToLittleEndian<quint16>(16));
        bytes.append("data");
        put32(qToLittleEndian<quint32>(samples * 2));
        // In signed 16-bit samples zero is silence, so zero bytes are enough.
        bytes.append(QByteArray(int(samples * 2), '\0'));
        return bytes;
    }

private slots:
    void droppedWave_data()
    {
        QTest::addColumn<QString>("suppressions");
        QTest::addColumn<bool>("reported");
        QTest::newRow("every test") << QStringLiteral(LSAN_SUPPRESSIONS) << true;
        QTest::newRow("tests of the real library") << QStringLiteral(LSAN_REAL_SHERPA_SUPPRESSIONS) << false;
    }

    void droppedWave()
    {
        QFETCH(QString, suppressions);
        QFETCH(bool, reported);
        REQUIRE_REAL_SHERPA_LIBRARY();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile wave(dir.filePath(QStringLiteral("silence.wav")));
        QVERIFY(wave.open(QIODevice::WriteOnly));
        QVERIFY(wave.write(silentWave()) > 0);
        // Closing writes out what QFile still buffers; the child would otherwise read a file that
        // is cut short.
        wave.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LSAN_OPTIONS is replaced whole, so the only suppressions in force are the row's.
        // ASAN_OPTIONS is extended instead: other inherited settings stay, and the appended
        // detect_leaks=1 prevails over an earlier value.
        environment.insert(
            QStringLiteral("LSAN_OPTIONS"), QStringLiteral("print_suppressions=0:suppressions=") + suppressions);
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=1"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(
            QStringLiteral(WAVE_LEAK_PROGRAM), { realSherpaFile(SherpaOnnxFileNames::cApiLibrary), wave.fileName() });
        QVERIFY(program.waitForFinished(120000));
        const QByteArray out = program.readAllStandardOutput();
        const QByteArray report = program.readAllStandardError();
        // Checked in both rows before any leak, since a program that failed to read the wave would
        // have nothing to leak and the silent row would pass for the wrong reason.
        QCOMPARE(out, QByteArray("16000 samples at 16000 Hz\n"));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        if (reported) {
            QVERIFY2(program.exitCode() != 0, report.constData());
            QVERIFY2(report.contains("ERROR: LeakSanitizer: detected memory leaks"), report.constData());
            // The wave and its samples, each allocated in the library's reading function.
            QVERIFY2(report.contains("Direct leak of 16 byte(s) in 1 object(s)"), report.constData());
            // 16000 floats of 4 bytes are 64000 bytes. The text omits the kind of leak, so a
            // direct and an indirect one both match.
            QVERIFY2(report.contains("leak of 64000 byte(s) in 1 object(s)"), report.constData());
            QVERIFY2(report.contains(" in SherpaOnnxReadWave "), report.constData());
        } else {
            // The sanitizer makes a leaking process end with a failure code, so zero and a report
            // without its name together show that the list covered the drop.
            QVERIFY2(program.exitCode() == 0, report.constData());
            QVERIFY2(!report.contains("LeakSanitizer"), report.constData());
        }
    }
};

QTEST_GUILESS_MAIN(tst_SherpaLeakReport)
#include "tst_SherpaLeakReport.moc"
