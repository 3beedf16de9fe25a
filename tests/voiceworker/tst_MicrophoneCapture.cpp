/*
 * Tests the steps of microphone capture: judging and choosing an input by name, agreeing on a
 * format, sizing the buffer, turning raw bytes into mono floats, and running a real capture. The
 * table-driven tests at the start call free functions and open no audio device. The later tests
 * open MicrophoneCapture against a private PulseAudio daemon, which initTestCase starts and all of
 * them share through m_pulse. Qt Test runs the slots in the order they are declared, and this
 * matters because the last test kills that daemon.
 */
#include "MicrophoneCapture.h"
#include "PrivatePulseAudio.h"
#include "VoiceWorkerMessage.h"

#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

// Test tables store their cells as meta types, so this lets a whole device list be one column of
// the chooseInputDevice rows.
Q_DECLARE_METATYPE(QList<AudioInputEntry>)

namespace {

// Sets the three values without checking them, so rows can also build formats that are not valid,
// such as one with zero channels or an unknown sample type.
QAudioFormat format(QAudioFormat::SampleFormat sampleFormat, int channels, int sampleRate)
{
    QAudioFormat result;
    result.setSampleFormat(sampleFormat);
    result.setChannelCount(channels);
    result.setSampleRate(sampleRate);
    return result;
}

// Copies each value's bytes in the machine's own byte order, as captured audio arrives. Callers
// name the sample type themselves: rawSamples<quint8>({ 0, 128 }) gives two bytes, while a type
// deduced from the plain numbers would be int and give eight.
template <typename Sample> QByteArray rawSamples(std::initializer_list<Sample> values)
{
    QByteArray bytes;
    for (Sample value : values)
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(Sample));
    return bytes;
}

// The null sink's monitor delivers silence all the time, so a running capture keeps receiving bytes.
bool receivesAudio(MicrophoneCapture& capture)
{
    // One byte is enough to end the wait, and ten seconds without any make the result false.
    // qWaitFor handles events between two polls, so event-driven work of the capture goes on
    // meanwhile.
    QByteArray received;
    return QTest::qWaitFor(
        [&] {
            received += capture.takeBufferedAudio();
            return !received.isEmpty();
        },
        10000);
}

} // namespace

class tst_MicrophoneCapture : public QObject {
    Q_OBJECT

private slots:
    void inputNames_data();
    void inputNames();
    void chooseInputDevice_data();
    void chooseInputDevice();
    void agreeCaptureFormat_data();
    void agreeCaptureFormat();
    void captureBufferSize_data();
    void captureBufferSize();
    void convertToMonoFloat_data();
    void convertToMonoFloat();

    // Qt Test calls this before all other slots, wherever it is declared. If it fails, no test
    // runs at all, not even the table tests that need no daemon.
    void initTestCase();
    void capturesPlayedWavFromTestMicrophone();
    void reopeningStartsANewSourceOnTheSameSink();
    void stoppingTheSourceIsNoFailure();
    void namedLoopbackSourcesAreNotOpened_data();
    void namedLoopbackSourcesAreNotOpened();
    // Slots run in the order of this list, so a new test that needs the sound server has to be
    // declared above this one.
    void killingTheDaemonFailsTheCapture();

private:
    // Holds the wave file that is played into the test microphone; it is deleted together with
    // this object.
    QTemporaryDir m_folder;
    // One daemon serves all capture tests, so what a test changes in it, such as a loaded module,
    // stays for the next one unless the test undoes it.
    PrivatePulseAudio m_pulse;
};

// The two answers are separate: a name can be a loopback, look like a microphone, or be neither,
// as "Line In" is. No row expects both to be true. Padding, upper case and Chinese names are
// covered because the descriptions come from the system.
void tst_MicrophoneCapture::inputNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<bool>("microphoneLike");
    QTest::newRow("stereo mix") << "Stereo Mix (Realtek(R) Audio)" << true << false;
    QTest::newRow("stereo mix upper case, padded") << "  STEREO MIX  " << true << false;
    QTest::newRow("chinese stereo mix") << "立体声混音 (Realtek High Definition Audio)" << true << false;
    QTest::newRow("speakers") << "Speakers (High Definition Audio Device)" << true << false;
    QTest::newRow("monitor") << "Monitor of Built-in Audio Analog Stereo" << true << false;
    QTest::newRow("what u hear") << "What U Hear (Sound Blaster)" << true << false;
    QTest::newRow("microphone array") << "Microphone Array (USB Audio)" << false << true;
    QTest::newRow("headset") << "Headset (Bluetooth Hands-Free)" << false << true;
    QTest::newRow("chinese microphone") << "麦克风阵列 (英特尔)" << false << true;
    QTest::newRow("line in") << "Line In (USB Audio)" << false << false;
    QTest::newRow("blank") << "   " << false << false;
}

void tst_MicrophoneCapture::inputNames()
{
    QFETCH(QString, name);
    QFETCH(bool, loopback);
    QFETCH(bool, microphoneLike);
    QCOMPARE(isLoopbackInputName(name), loopback);
    QCOMPARE(isMicrophoneLikeName(name), microphoneLike);
}

// The rows pin an order of preference: the input named in the settings, then the default input,
// then the first that looks like a microphone, then the first that is left. Loopback inputs are
// passed over at each of these steps, and when nothing else exists no device is chosen.
void tst_MicrophoneCapture::chooseInputDevice_data()
{
    QTest::addColumn<QList<AudioInputEntry>>("inputs");
    QTest::addColumn<QString>("microphoneName");
    QTest::addColumn<QString>("chosen"); // empty: no device

    // Entries with true as their second value play the default input in the rows; the others leave
    // it out.
    const AudioInputEntry stereoMix { QStringLiteral("Stereo Mix (Realtek(R) Audio)") };
    const AudioInputEntry speakersDefault { QStringLiteral("Speakers (Realtek(R) Audio)"), true };
    const AudioInputEntry lineIn { QStringLiteral("Line In (USB Audio)") };
    const AudioInputEntry array { QStringLiteral("Microphone Array (USB)") };
    const AudioInputEntry headsetDefault { QStringLiteral("Headset Microphone (Bluetooth)"), true };

    QTest::newRow("named input wins over the default")
        << QList { lineIn, headsetDefault } << lineIn.description << lineIn.description;
    // The lower-cased name matches no entry exactly, so it counts as unknown and the default
    // headset is taken although "Line In" is present.
    QTest::newRow("name compared case-sensitively")
        << QList { lineIn, headsetDefault } << lineIn.description.toLower() << headsetDefault.description;
    QTest::newRow("named Stereo Mix refused, default next")
        << QList { stereoMix, lineIn, headsetDefault } << stereoMix.description << headsetDefault.description;
    // The given name equals the entry exactly, so only the loopback check can refuse it, and that
    // check must therefore ignore case. With no default and no microphone-like entry, "Line In" is
    // what remains.
    QTest::newRow("named stereo mix in other case refused") << QList { AudioInputEntry { QStringLiteral("STEREO mix") },
        lineIn } << QStringLiteral("STEREO mix") << lineIn.description;
    QTest::newRow("unknown name falls back to the default")
        << QList { lineIn, headsetDefault } << QStringLiteral("Gone USB Mic") << headsetDefault.description;
    QTest::newRow("default Speakers skipped for a microphone-like input")
        << QList { speakersDefault, lineIn, array } << QString() << array.description;
    // Being named and being the default are two reasons to pick this entry, and neither outweighs
    // its loopback name.
    QTest::newRow("named default Speakers still refused")
        << QList { speakersDefault, lineIn } << speakersDefault.description << lineIn.description;
    QTest::newRow("first non-loopback input when none looks like a microphone") << QList { stereoMix, speakersDefault,
        lineIn, AudioInputEntry { QStringLiteral("Digital In") } } << QString() << lineIn.description;
    // Recording the machine's own playback is no substitute for a microphone, so no device at all
    // is the expected answer here.
    QTest::newRow("only loopback inputs") << QList { stereoMix, speakersDefault } << stereoMix.description << QString();
    QTest::newRow("no inputs") << QList<AudioInputEntry> {} << QString() << QString();
}

void tst_MicrophoneCapture::chooseInputDevice()
{
    QFETCH(QList<AudioInputEntry>, inputs);
    QFETCH(QString, microphoneName);
    QFETCH(QString, chosen);
    // The leading :: reaches the free function, which this slot of the same name would otherwise
    // hide. A negative index means no device and is turned into an empty text, so both outcomes
    // can be compared with one column.
    const qsizetype index = ::chooseInputDevice(inputs, microphoneName);
    QCOMPARE(index < 0 ? QString() : inputs.at(index).description, chosen);
}

// The rows pin the order of the attempts: 16 kHz mono int16 if the device supports it, then the
// preferred format if it is valid, then int16 with the preferred rate and channels if the device
// supports that. Otherwise the result is an invalid format.
void tst_MicrophoneCapture::agreeCaptureFormat_data()
{
    QTest::addColumn<QAudioFormat>("preferred");
    QTest::addColumn<QList<QAudioFormat>>("supported");
    QTest::addColumn<QAudioFormat>("agreed"); // invalid: no usable format

    const QAudioFormat speech = format(QAudioFormat::Int16, 1, 16000);
    const QAudioFormat studioFloat = format(QAudioFormat::Float, 2, 48000);
    QTest::newRow("16 kHz mono int16 first") << studioFloat << QList { studioFloat, speech } << speech;
    QTest::newRow("48 kHz stereo float only") << studioFloat << QList { studioFloat } << studioFloat;
    QTest::newRow("preferred used without asking the device")
        << format(QAudioFormat::UInt8, 1, 11025) << QList<QAudioFormat> {} << format(QAudioFormat::UInt8, 1, 11025);
    QTest::newRow("8 kHz mono without sample format becomes int16") << format(QAudioFormat::Unknown, 1,
        8000) << QList { format(QAudioFormat::Int16, 1, 8000) } << format(QAudioFormat::Int16, 1, 8000);
    // Zero channels and 0 Hz are raised to 1 and 8000 before the device is asked. Asked with the
    // raw zeros, the list would hold no match and no format would come out.
    QTest::newRow("int16 fallback at least 8000 Hz and one channel") << format(QAudioFormat::Unknown, 0,
        0) << QList { format(QAudioFormat::Int16, 1, 8000) } << format(QAudioFormat::Int16, 1, 8000);
    // The device does support stereo float, but that is neither the preferred format nor one
    // derived from it. The derived candidate, int16 stereo at 44100 Hz, is not in the list.
    QTest::newRow("nothing usable") << format(QAudioFormat::Unknown, 2, 44100) << QList { studioFloat }
                                    << QAudioFormat();
    QTest::newRow("preferred without channels")
        << format(QAudioFormat::Float, 0, 48000) << QList<QAudioFormat> {} << QAudioFormat();
}

void tst_MicrophoneCapture::agreeCaptureFormat()
{
    QFETCH(QAudioFormat, preferred);
    QFETCH(QList<QAudioFormat>, supported);
    QFETCH(QAudioFormat, agreed);
    // The lambda takes the place of a device that is asked whether it supports a format, so the
    // choice can be tested without hardware.
    const QAudioFormat result = ::agreeCaptureFormat(
        preferred, [&supported](const QAudioFormat& candidate) { return supported.contains(candidate); });
    // The fields are compared one by one so that a failure shows which of them differs. For the
    // invalid rows this also demands a default-built format: unknown sample type, zero channels
    // and zero rate.
    QCOMPARE(result.isValid(), agreed.isValid());
    QCOMPARE(result.sampleFormat(), agreed.sampleFormat());
    QCOMPARE(result.channelCount(), agreed.channelCount());
    QCOMPARE(result.sampleRate(), agreed.sampleRate());
}

// The buffer holds a fifth of a second: 48000 frames of 8 bytes are 384000 bytes a second, and 200
// ms of that are 76800. For 8 kHz mono uint8 the same sum gives only 1600 bytes, which is raised
// to 4096.
void tst_MicrophoneCapture::captureBufferSize_data()
{
    QTest::addColumn<QAudioFormat>("capture");
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<int>("bufferBytes");
    QTest::newRow("48 kHz stereo float") << format(QAudioFormat::Float, 2, 48000) << 8 << 76800;
    QTest::newRow("16 kHz mono int16 at the floor") << format(QAudioFormat::Int16, 1, 16000) << 2 << 6400;
    QTest::newRow("44.1 kHz stereo int32") << format(QAudioFormat::Int32, 2, 44100) << 8 << 70560;
    QTest::newRow("8 kHz mono uint8 raised to 4096") << format(QAudioFormat::UInt8, 1, 8000) << 1 << 4096;
}

void tst_MicrophoneCapture::captureBufferSize()
{
    QFETCH(QAudioFormat, capture);
    QFETCH(int, frameBytes);
    QFETCH(int, bufferBytes);
    QCOMPARE(bytesPerFrame(capture), frameBytes);
    QCOMPARE(::captureBufferSize(capture), bufferBytes);
}

// Integers are scaled to the range from -1 to 1 and the channels of a frame are then averaged. For
// uint8 the middle is 128, so 64 becomes (64 - 128) / 128 = -0.5. For int16 the divisor is 32768,
// so 16384 becomes 0.5.
void tst_MicrophoneCapture::convertToMonoFloat_data()
{
    QTest::addColumn<QAudioFormat>("capture");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<float>>("mono");

    QTest::newRow("uint8 mono") << format(QAudioFormat::UInt8, 1, 8000) << rawSamples<quint8>({ 0, 128, 255, 64 })
                                << QList<float> { -1.0f, 0.0f, 127.0f / 128.0f, -0.5f };
    // Seven values are three stereo frames and a half. The third frame, 32767 and -32768, adds up
    // to -1, so its mean is -0.5 / 32768; the lone 1000 has no partner and gives no sample.
    QTest::newRow("int16 stereo averaged, partial frame dropped")
        << format(QAudioFormat::Int16, 2, 16000) << rawSamples<qint16>({ 16384, 16384, -32768, 0, 32767, -32768, 1000 })
        << QList<float> { 0.5f, -0.5f, -0.5f / 32768.0f };
    // The first frame is 0.5, -0.5 and 0.75 after scaling, which add up to 0.75 and average to
    // 0.25.
    QTest::newRow("int16 three channels")
        << format(QAudioFormat::Int16, 3, 48000) << rawSamples<qint16>({ 16384, -16384, 24576, -32768, -32768, -32768 })
        << QList<float> { 0.25f, -1.0f };
    QTest::newRow("int32 mono") << format(QAudioFormat::Int32, 1, 44100)
                                << rawSamples<qint32>({ std::numeric_limits<qint32>::min(), 1073741824, 0 })
                                << QList<float> { -1.0f, 0.5f, 0.0f };
    // Clamping has to come before averaging: 2.0 is cut to 1.0 and averaged with 0.5 to 0.75.
    // Averaging first would give 1.25, and clamping that would give 1.0.
    QTest::newRow("float stereo clamped per channel")
        << format(QAudioFormat::Float, 2, 48000) << rawSamples<float>({ 2.0f, 0.5f, -3.0f, -3.0f, 0.25f, -0.75f })
        << QList<float> { 0.75f, -1.0f, -0.25f };
    // One float is 4 bytes, half of an 8-byte stereo frame, so the result is empty rather than a
    // sample made from one channel.
    QTest::newRow("less than one frame") << format(QAudioFormat::Float, 2, 48000) << rawSamples<float>({ 0.5f })
                                         << QList<float> {};
    QTest::newRow("unknown sample format")
        << format(QAudioFormat::Unknown, 1, 16000) << rawSamples<qint16>({ 100, 200 }) << QList<float> {};
}

void tst_MicrophoneCapture::convertToMonoFloat()
{
    QFETCH(QAudioFormat, capture);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<float>, mono);
    const std::vector<float> samples = ::convertToMonoFloat(bytes, capture);
    QCOMPARE(QList<float>(samples.begin(), samples.end()), mono);

    // Appending onto a command keeps what it held and counts only the new samples.
    std::vector<float> command { 0.25f };
    QCOMPARE(appendMonoFloat(bytes, capture, command), mono.size());
    // In rows without samples the count is 0 and the vector still holds just its 0.25.
    QCOMPARE(QList<float>(command.begin(), command.end()), QList<float> { 0.25f } + mono);
}

void tst_MicrophoneCapture::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QString error;
    QVERIFY2(m_pulse.start(&error), qPrintable(error));
    // This has to happen before the first capture is opened, because the multimedia back end keeps
    // its first connection attempt.
    PrivatePulseAudio::applyToThisProcess(m_pulse.clientEnvironment());
}

void tst_MicrophoneCapture::capturesPlayedWavFromTestMicrophone()
{
    // 800 ms of a 1 kHz tone at half scale, framed by silence.
    constexpr int rate = 16000;
    // A fifth of 16000 is 3200 samples, 200 ms of silence before the tone. With 12800 samples of
    // tone and 3200 of silence after it, the file lasts 1.2 seconds.
    std::vector<float> tone(size_t(rate / 5), 0.0f);
    for (int i = 0; i < rate * 8 / 10; ++i)
        tone.push_back(float(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / rate)));
    tone.resize(tone.size() + size_t(rate / 5), 0.0f);
    const QString wavPath = m_folder.filePath(QStringLiteral("tone.wav"));
    QFile wav(wavPath);
    QVERIFY(wav.open(QIODevice::WriteOnly));
    wav.write(VoiceWorkerMessage::buildWavFile(tone, rate));
    wav.close();

    // An empty name stands for no choice in the settings, so the capture has to find the test
    // microphone by itself.
    MicrophoneCapture capture(QString {});
    QString error;
    QVERIFY2(capture.openMicrophone(&error), qPrintable(error));
    QCOMPARE(capture.deviceDescription(), PrivatePulseAudio::microphoneDescription());
    QCOMPARE(capture.captureFormat().sampleFormat(), QAudioFormat::Int16);
    QCOMPARE(capture.captureFormat().channelCount(), 1);
    QCOMPARE(capture.captureFormat().sampleRate(), rate);

    // Playing starts only once the capture is open, so the beginning of the tone cannot be missed.
    QProcess* player = m_pulse.startPlaying(wavPath);
    QSignalSpy played(player, &QProcess::finished);
    QVERIFY(played.wait(15000));
    QCOMPARE(player->exitCode(), 0);

    // The tone is over once 100 ms of quiet follow it in what the microphone heard.
    const auto loud = [](float sample) { return std::abs(sample) > 0.1f; };
    std::vector<float> heard;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const std::vector<float> chunk = capture.convertToMonoFloat(capture.takeBufferedAudio());
            heard.insert(heard.end(), chunk.begin(), chunk.end());
            // Searching from the end makes the distance to rbegin the number of quiet samples
            // after the last loud one; 1600 of them, 100 ms, are needed. The check against rend
            // keeps the silence before the tone from ending the wait.
            const auto lastLoud = std::find_if(heard.rbegin(), heard.rend(), loud);
            return lastLoud != heard.rend() && lastLoud - heard.rbegin() >= rate / 10;
        },
        10000));

    const auto first = std::find_if(heard.begin(), heard.end(), loud);
    // base() of a reverse iterator points one past the element found, so first to last is a
    // half-open range that includes the last loud sample.
    const auto last = std::find_if(heard.rbegin(), heard.rend(), loud).base();
    const qsizetype loudSamples = last - first;
    // A busy sound server may stretch the tone with a gap, never shorten it.
    QVERIFY2(loudSamples > rate * 3 / 4 && loudSamples < rate * 6 / 5, qPrintable(QString::number(loudSamples)));
    const float peak
        = std::abs(*std::max_element(first, last, [](float a, float b) { return std::abs(a) < std::abs(b); }));
    QVERIFY2(peak > 0.45f && peak < 0.55f, qPrintable(QString::number(peak)));
    // A 1 kHz tone of 0.8 seconds has 800 periods, each with one step from below zero to zero or
    // above. This checks the pitch, which length and peak would not show. The loop starts at the
    // second sample because each is compared with the one before.
    int risingCrossings = 0;
    for (auto it = first + 1; it != last; ++it)
        risingCrossings += (*(it - 1) < 0.0f && *it >= 0.0f) ? 1 : 0;
    QVERIFY2(std::abs(risingCrossings - 800) < 30, qPrintable(QString::number(risingCrossings)));
}

void tst_MicrophoneCapture::reopeningStartsANewSourceOnTheSameSink()
{
    MicrophoneCapture capture(PrivatePulseAudio::microphoneDescription());
    QString error;
    QVERIFY2(capture.openMicrophone(&error), qPrintable(error));
    QVERIFY(receivesAudio(capture));
    // Stopping drops the source but keeps the buffer device, and the next openMicrophone on the
    // same object has to work with that state.
    capture.stopSource();
    QVERIFY(!capture.hasSource());
    QVERIFY(capture.hasBufferDevice());

    QVERIFY2(capture.openMicrophone(&error), qPrintable(error));
    QVERIFY(capture.hasSource());
    QCOMPARE(capture.deviceDescription(), PrivatePulseAudio::microphoneDescription());
    QVERIFY(receivesAudio(capture));
}

void tst_MicrophoneCapture::stoppingTheSourceIsNoFailure()
{
    MicrophoneCapture capture(QString {});
    // The spy is connected before opening, so a failure reported while the source starts would be
    // counted as well.
    QSignalSpy failed(&capture, &MicrophoneCapture::captureFailed);
    QString error;
    QVERIFY2(capture.openMicrophone(&error), qPrintable(error));
    QVERIFY(receivesAudio(capture));
    capture.stopSource();
    // Delivers signals that stopping may have queued; without it the count could be read before
    // they arrive.
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 0);
}

// On the real device list too, an input that echoes the machine's playback is
// not opened even when the settings name it.
void tst_MicrophoneCapture::namedLoopbackSourcesAreNotOpened_data()
{
    QTest::addColumn<QString>("microphoneName");
    QTest::newRow("stereo mix") << QStringLiteral("Stereo Mix (Test Audio)");
    QTest::newRow("speakers") << QStringLiteral("Speakers (Test Audio)");
}

void tst_MicrophoneCapture::namedLoopbackSourcesAreNotOpened()
{
    QFETCH(QString, microphoneName);
    QString error;
    QByteArray moduleIndex;
    // Creates a second input that really works, fed by the same monitor as the test microphone,
    // with the row's name as its description. So only its name can be the reason for refusing it.
    // The command's output is the module's index, needed later to unload it.
    QVERIFY2(m_pulse.runPactl({ QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                  QStringLiteral("master=vmic_sink.monitor"), QStringLiteral("source_name=echo"),
                                  QStringLiteral("source_properties=\"device.description='%1'\"").arg(microphoneName) },
                 &error, &moduleIndex),
        qPrintable(error));
    // The checks below leave the function at once when they fail, so the unloading is tied to the
    // scope; otherwise the extra input would stay for the tests that follow. The capture is
    // declared later and is thus destroyed before the module goes.
    const auto unload = qScopeGuard([this, &moduleIndex] {
        QString ignored;
        m_pulse.runPactl({ QStringLiteral("unload-module"), QString::fromLatin1(moduleIndex.trimmed()) }, &ignored);
    });
    const auto listed = [&microphoneName] {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        return std::any_of(inputs.begin(), inputs.end(),
            [&microphoneName](const QAudioDevice& input) { return input.description() == microphoneName; });
    };
    // The device list is updated some time after the module is loaded. Opening earlier could pass
    // merely because the name was still unknown.
    QTRY_VERIFY_WITH_TIMEOUT(listed(), 10000);

    MicrophoneCapture capture(microphoneName);
    // Opening still succeeds: a refused name leads to the other microphone, not to an error.
    QVERIFY2(capture.openMicrophone(&error), qPrintable(error));
    QCOMPARE(capture.deviceDescription(), PrivatePulseAudio::microphoneDescription());
}

// Runs last: the daemon is gone afterwards.
void tst_MicrophoneCapture::killingTheDaemonFailsTheCapture()
{
    MicrophoneCapture capture(QString {});
    QSignalSpy failed(&capture, &MicrophoneCapture::captureFailed);
    QString error;
    QVERIFY2(capture.openMicrophone(&error), qPrintable(error));
    QVERIFY(receivesAudio(capture));
    m_pulse.kill();
    QVERIFY(failed.wait(10000));
    // Losing the server must be reported once, not once for every state change that follows from
    // it.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("麦克风录音异常，等待主程序恢复"));
}

// Runs the tests with a core application, which gives the event loop the capture tests wait in but
// needs no display.
QTEST_GUILESS_MAIN(tst_MicrophoneCapture)
#include "tst_MicrophoneCapture.moc"
