/*
 * Checks the exact bytes of the WAV files and JSON lines that the voice worker's message code
 * produces. The WAV tests read header fields and samples at fixed offsets, and the message tests
 * compare whole JSON objects. The last test captures real standard output through a pipe and
 * parses it line by line. Slots ending in _data supply rows, and Qt Test runs the slot of the same
 * name once for each row.
 */
#include "voiceworker/VoiceWorkerMessage.h"

#include <QJsonDocument>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// The worker's JSON lines and the WAV bytes it sends for cloud recognition.
class tst_VoiceWorkerMessage : public QObject {
    Q_OBJECT

private:
    // Runs the writes with standard output on a real pipe and gives back what the reader side got.
    static QByteArray throughPipe(const std::function<void()>& writes)
    {
        // ends[0] is the reading side and ends[1] the writing side.
        int ends[2];
        // This text has no final newline, so the caller's endsWith check fails on it.
        if (::pipe(ends) != 0)
            return "pipe failed";
        // Text still buffered from the test log would otherwise be flushed into the pipe and
        // counted as worker output.
        std::fflush(stdout);
        // The duplicate keeps the real standard output reachable for the restore. Closing ends[1]
        // after dup2 leaves descriptor 1 as the single writing end, which the end-of-file
        // detection below depends on.
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
        // Nothing reads the pipe until this returns, so the output has to fit in the pipe's
        // buffer; a larger amount would block here for good.
        writes();
        // Buffered text must leave while descriptor 1 is still the pipe. The dup2 that follows
        // then closes the last writing end as it restores standard output.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);

        QByteArray received;
        char buffer[4096];
        // One read may return only part of the data, so the loop runs until 0, meaning that no
        // writer is left, or a negative error result.
        for (;;) {
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            received.append(buffer, qsizetype(n));
        }
        ::close(ends[0]);
        return received;
    }

    // Skips the 44-byte header, then two bytes per mono sample: index 0 is at byte 44, index 1 at
    // byte 46. There is no bounds check, so callers verify the file size first.
    static qint16 sampleAt(const QByteArray& wav, int index)
    {
        return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * index);
    }

private slots:
    void wavHeaderAt48kHzIsByteExact()
    {
        // Three samples make 6 data bytes. Full scale is 32767 both ways: 1.0 becomes 7fff, stored
        // low byte first as ff7f, and -1.0 becomes -32767, which is 8001, stored as 0180.
        const std::vector<float> samples { 0.0f, 1.0f, -1.0f };
        const QByteArray wav = VoiceWorkerMessage::buildWavFile(samples, 48000);
        const QByteArray expected = QByteArray::fromHex("52494646" // RIFF
                                                        "2a000000" // 36 + 6
                                                        "57415645" // WAVE
                                                        "666d7420" // "fmt "
                                                        "10000000" // 16
                                                        "0100" // PCM
                                                        "0100" // mono
                                                        "80bb0000" // 48000
                                                        "00770100" // 96000
                                                        "0200" // block align
                                                        "1000" // 16 bits
                                                        "64617461" // data
                                                        "06000000" // 6 bytes
                                                        "0000"
                                                        "ff7f"
                                                        "0180");
        QCOMPARE(wav.toHex(), expected.toHex());
    }

    void emptyAndRatelessFiles()
    {
        const QByteArray empty = VoiceWorkerMessage::buildWavFile({}, 16000);
        QCOMPARE(empty.size(), 44);
        // The RIFF size at offset 4 leaves out the first 8 bytes, so a bare 44-byte header gives
        // 36. The data size is at offset 40.
        QCOMPARE(qFromLittleEndian<quint32>(empty.constData() + 4), 36u);
        QCOMPARE(qFromLittleEndian<quint32>(empty.constData() + 40), 0u);

        // A rate of 0 is raised to 1 in the header, so offset 24 holds 1 and the byte rate at
        // offset 28 holds 1 * 2 = 2.
        const QByteArray rateless = VoiceWorkerMessage::buildWavFile({}, 0);
        QCOMPARE(qFromLittleEndian<quint32>(rateless.constData() + 24), 1u);
        QCOMPARE(qFromLittleEndian<quint32>(rateless.constData() + 28), 2u);
    }

    void sampleConversion_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("pcm");
        // 0.5 * 32767 is 16383.5, which rounds to 16384; the negative half mirrors it.
        QTest::newRow("half rounds away from zero") << 0.5f << 16384;
        QTest::newRow("minus half") << -0.5f << -16384;
        // Unclamped, 1.5 * 32767 is about 49150 and does not fit in 16 bits.
        QTest::newRow("above one clamps") << 1.5f << 32767;
        QTest::newRow("below minus one clamps") << -1.5f << -32767;
        QTest::newRow("infinity clamps") << std::numeric_limits<float>::infinity() << 32767;
        QTest::newRow("zero") << 0.0f << 0;
        QTest::newRow("just under a half step") << float(0.4999 / 32767.0) << 0;
        // NaN needs its own row because it compares false with both limits, and converting it to
        // an integer is undefined in C++.
        QTest::newRow("not a number is silence") << std::numeric_limits<float>::quiet_NaN() << 0;
    }

    void sampleConversion()
    {
        QFETCH(float, value);
        QFETCH(int, pcm);
        const std::vector<float> samples { value };
        const QByteArray wav = VoiceWorkerMessage::buildWavFile(samples, 16000);
        // 44 header bytes plus one 2-byte sample; this also makes the read in sampleAt valid.
        QCOMPARE(wav.size(), 46);
        QCOMPARE(int(sampleAt(wav, 0)), pcm);
    }

    void commandAudioCarriesTheWav_data()
    {
        QTest::addColumn<int>("sampleCount");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("durationMs");
        QTest::newRow("48 kHz, 30 ms") << 1440 << 48000 << 30;
        // 1000 samples at 3000 Hz last 333.33 ms, and the fraction is dropped.
        QTest::newRow("truncated duration") << 1000 << 3000 << 333;
        // The duration is 0 here, not the 10000 ms that the WAV header's substitute rate of 1
        // would give. The message also reports the rate as passed, 0.
        QTest::newRow("rate below one") << 10 << 0 << 0;
    }

    void commandAudioCarriesTheWav()
    {
        QFETCH(int, sampleCount);
        QFETCH(int, sampleRate);
        QFETCH(int, durationMs);
        std::vector<float> samples(static_cast<size_t>(sampleCount));
        for (int i = 0; i < sampleCount; ++i)
            samples[size_t(i)] = float(std::sin(i * 0.05) * 0.3);

        const QJsonObject message
            = VoiceWorkerMessage::commandAudio(QStringLiteral("你好小铃"), samples, sampleRate, true, 630, 600);
        // The nine keys are those checked below, so an added key fails here.
        QCOMPARE(message.keys().size(), 9);
        QCOMPARE(message.value(QLatin1String("type")).toString(), QStringLiteral("commandAudio"));
        QCOMPARE(message.value(QLatin1String("wakeWord")).toString(), QStringLiteral("你好小铃"));
        QCOMPARE(message.value(QLatin1String("audioFormat")).toString(), QStringLiteral("wav"));
        // Comparing QJsonValue also checks the type; a number or string in place of the boolean
        // fails.
        QCOMPARE(message.value(QLatin1String("endpointed")), QJsonValue(true));
        QCOMPARE(message.value(QLatin1String("speechMs")).toInt(), 630);
        QCOMPARE(message.value(QLatin1String("silenceMs")).toInt(), 600);
        QCOMPARE(message.value(QLatin1String("sampleRate")).toInt(), sampleRate);
        QCOMPARE(message.value(QLatin1String("audioDurationMs")).toInt(), durationMs);
        const QString base64 = message.value(QLatin1String("audioBase64")).toString();
        // Minus and underscore belong to the URL-safe alphabet; the audio must use the standard
        // one.
        QVERIFY(!base64.contains(QLatin1Char('-')) && !base64.contains(QLatin1Char('_')));
        // The abort option gives an empty result on a bad character instead of skipping it, so
        // corrupt text cannot match the WAV.
        QCOMPARE(QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors),
            VoiceWorkerMessage::buildWavFile(samples, sampleRate));
    }

    void readyText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<QString>("text");
        // With a version the text is the same in both modes; the mode matters only when the
        // version is empty.
        QTest::newRow("version, continuous") << "1.13.8" << true << "sherpa-onnx 1.13.8 已就绪";
        QTest::newRow("version, manual") << "1.13.8" << false << "sherpa-onnx 1.13.8 已就绪";
        QTest::newRow("no version, continuous") << "" << true << "AI语音收款正在等待唤醒";
        QTest::newRow("no version, manual") << "" << false << "请说收款指令";
    }

    void readyText()
    {
        QFETCH(QString, version);
        QFETCH(bool, continuous);
        QFETCH(QString, text);
        const QJsonObject message = VoiceWorkerMessage::ready(version, continuous);
        QCOMPARE(message, (QJsonObject { { "type", "ready" }, { "message", text } }));
    }

    void linesThroughAPipe()
    {
        const std::vector<float> samples { 0.25f, -0.25f };
        // The quotes in the transcript exercise escaping, and the empty wake word is checked at
        // the end.
        const QList<QJsonObject> messages {
            VoiceWorkerMessage::status(QStringLiteral("已唤醒，请说收款金额")),
            VoiceWorkerMessage::ready(QString(), true),
            VoiceWorkerMessage::transcript(QStringLiteral("收款 12.5 元 \"现金\"")),
            VoiceWorkerMessage::commandAudio(QString(), samples, 16000, false, 0, 0),
            VoiceWorkerMessage::ignored(QStringLiteral("没有识别到语音指令")),
            VoiceWorkerMessage::fatal(QStringLiteral("麦克风录音异常，等待主程序恢复")),
        };
        const QByteArray received = throughPipe([&messages] {
            for (const QJsonObject& message : messages)
                VoiceWorkerMessage::writeJsonLine(message);
            // These two build and write their line in one call, and must match the objects
            // appended to the expected list below.
            VoiceWorkerMessage::sendStatus(QStringLiteral("麦克风已打开：USB 麦克风"));
            VoiceWorkerMessage::sendFatal(QStringLiteral("未检测到可用麦克风"));
        });

        QVERIFY(received.endsWith('\n'));
        // Dropping the final newline first keeps split from returning an empty ninth entry.
        const QList<QByteArray> lines = received.chopped(1).split('\n');
        // Six listed messages plus two direct sends. A raw newline inside a message would raise
        // the count, and a match keeps expected.at(i) in range.
        QCOMPARE(lines.size(), 8);
        QList<QJsonObject> expected = messages;
        expected << QJsonObject { { "type", "status" }, { "message", "麦克风已打开：USB 麦克风" } }
                 << QJsonObject { { "type", "fatal" }, { "message", "未检测到可用麦克风" } };
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray& line = lines.at(i);
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(document.object(), expected.at(i));
            // Compact: nothing between tokens, and Chinese as UTF-8, not escapes.
            QCOMPARE(line, QJsonDocument(expected.at(i)).toJson(QJsonDocument::Compact));
            QVERIFY2(!line.contains("\": ") && !line.contains(", \"") && !line.contains("\\u"), line.constData());
        }
        QVERIFY(lines.at(0).contains(QStringLiteral("已唤醒，请说收款金额").toUtf8()));
        // QJsonObject keeps its keys sorted, so message comes before type whatever the order of
        // insertion.
        QCOMPARE(lines.at(0),
            QByteArray("{\"message\":\"") + QStringLiteral("已唤醒，请说收款金额").toUtf8()
                + "\",\"type\":\"status\"}");
        QVERIFY(lines.at(3).contains("\"wakeWord\":\"\""));
    }
};

// Runs with QCoreApplication, so no display is needed. The moc include must stay because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_VoiceWorkerMessage)
#include "tst_VoiceWorkerMessage.moc"
