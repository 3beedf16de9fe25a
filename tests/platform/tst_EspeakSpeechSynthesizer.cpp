/*
 * Exercises the eSpeak synthesizer at two levels: synthesize() calls that fill a PCM buffer, and
 * voices from createVoice() that push their PCM to an output. The tests supply that output as a
 * whole-buffer callback or as a PcmStream opener, so what a voice plays can be inspected without a
 * sound device. Buffers are judged by length and by silence, not sample by sample. Result codes
 * matter as much as sound: bad markup, unknown voices and refused writes must come back as
 * distinct failures.
 */
#include "platform/EspeakSpeechSynthesizer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>

namespace {

// Reads the buffer as 16-bit samples; the division leaves out an odd last byte. An empty buffer
// counts as silent, so !allSilent() also proves that something was rendered.
bool allSilent(const QByteArray& pcm)
{
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
        if (samples[i] != 0)
            return false;
    }
    return true;
}

// Goes through synthesize() and drops the sample rate. Without a result pointer the result code is
// lost, so such callers have to judge by the returned buffer.
QByteArray render(EspeakSpeechSynthesizer& synthesizer, const QString& text, quint32 flags,
    const EspeakSpeechSynthesizer::Prosody& prosody = {}, qint32* result = nullptr)
{
    QByteArray pcm;
    int rate = 0;
    const qint32 r = synthesizer.synthesize(text, flags, prosody, &pcm, &rate);
    if (result)
        *result = r;
    return pcm;
}

// Records what reaches the output, chunk by chunk; refuses chunks after the first refuseAfter.
struct RecordedStream {
    QList<QByteArray> chunks;
    QByteArray deviceId;
    int sampleRate = 0;
    bool finished = false;
    // -1 refuses nothing. With 1, the first write is kept and the second returns false, because
    // one chunk is already recorded.
    int refuseAfter = -1;
};

// Keeps its findings in a record owned by the test, since the stream itself is handed over as a
// unique_ptr. The record must outlive the stream.
class RecordingStream final : public PcmStream {
public:
    explicit RecordingStream(RecordedStream& record)
        : m_record(record)
    {
    }
    bool write(const QByteArray& chunk) override
    {
        // Tested before the append, so a refused chunk is not recorded and the count stays at
        // refuseAfter.
        if (m_record.refuseAfter >= 0 && m_record.chunks.size() >= m_record.refuseAfter)
            return false;
        m_record.chunks << chunk;
        return true;
    }
    qint32 finish() override
    {
        m_record.finished = true;
        return SpeechResult::Ok;
    }

private:
    RecordedStream& m_record;
};

// The opener holds a reference to the record, so the tests declare the record before the
// synthesizer that receives the opener. Another opening would overwrite rate and device but add to
// the same chunks.
EspeakSpeechSynthesizer::PcmStreamOpener recordInto(RecordedStream& record)
{
    return [&record](int sampleRate, const QByteArray& deviceId, qint32* result) {
        record.sampleRate = sampleRate;
        record.deviceId = deviceId;
        *result = SpeechResult::Ok;
        return std::make_unique<RecordingStream>(record);
    };
}

} // namespace

class tst_EspeakSpeechSynthesizer : public QObject {
    Q_OBJECT

private slots:
    // The first setup answers Ok and a nested one False. Ok comes back only after both have been
    // undone, which shows that the calls are counted; the last call balances the third setup.
    void threadSetupIsCounted()
    {
        EspeakSpeechSynthesizer synthesizer;
        QCOMPARE(synthesizer.initializeThread(), SpeechResult::Ok);
        QCOMPARE(synthesizer.initializeThread(), SpeechResult::False);
        synthesizer.uninitializeThread();
        synthesizer.uninitializeThread();
        QCOMPARE(synthesizer.initializeThread(), SpeechResult::Ok);
        synthesizer.uninitializeThread();
    }

    void voicesIncludeMandarin()
    {
        EspeakSpeechSynthesizer synthesizer;
        QList<SpeechToken> tokens;
        QCOMPARE(synthesizer.voiceTokens(&tokens), SpeechResult::Ok);
        const auto it = std::find_if(
            tokens.cbegin(), tokens.cend(), [](const SpeechToken& t) { return t.id == QLatin1String("sit/cmn"); });
        QVERIFY(it != tokens.cend());
        QVERIFY(it->description.startsWith(QStringLiteral("Chinese (Mandarin")));
    }

    void rendersChineseSpeech()
    {
        EspeakSpeechSynthesizer synthesizer;
        QByteArray pcm;
        int rate = 0;
        QCOMPARE(synthesizer.synthesize(QStringLiteral("成功收款 12 元"), 0, {}, &pcm, &rate), SpeechResult::Ok);
        QCOMPARE(rate, 22050);
        // Well over half a second of sound.
        QVERIFY2(pcm.size() / 2 > rate / 2, qPrintable(QString::number(pcm.size())));
        QVERIFY(!allSilent(pcm));
    }

    void volumeAndRateShapeTheSound()
    {
        EspeakSpeechSynthesizer synthesizer;
        EspeakSpeechSynthesizer::Prosody silent;
        silent.volume = 0;
        QVERIFY(allSilent(render(synthesizer, QStringLiteral("微信收款"), 0, silent)));

        EspeakSpeechSynthesizer::Prosody slow;
        slow.rate = -9;
        EspeakSpeechSynthesizer::Prosody fast;
        fast.rate = 10;
        const qsizetype slowSize = render(synthesizer, QStringLiteral("支付宝收款一百元"), 0, slow).size();
        const qsizetype fastSize = render(synthesizer, QStringLiteral("支付宝收款一百元"), 0, fast).size();
        // Both buffers hold the same sentence, so the length differs through the rate alone: -9
        // must take more than twice as long as 10.
        QVERIFY2(slowSize > fastSize * 2, qPrintable(QStringLiteral("%1 %2").arg(slowSize).arg(fastSize)));
    }

    void markup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<qint32>("result");
        // The rows with this value are parsed as markup. "a < b" appears with and without IsXml: a
        // bare < is an error in XML but ordinary text otherwise.
        const quint32 xml = SpeechVoice::IsXml | SpeechVoice::PurgeBeforeSpeak;
        QTest::newRow("pitch element") << QStringLiteral("<pitch absmiddle=\"-3\">收款</pitch>") << xml
                                       << SpeechResult::Ok;
        QTest::newRow("escaped characters")
            << QStringLiteral("<pitch absmiddle=\"0\">a &lt; b &amp; c</pitch>") << xml << SpeechResult::Ok;
        QTest::newRow("bad pitch value") << QStringLiteral("<pitch absmiddle=\"high\">收款</pitch>") << xml
                                         << SpeechResult::InvalidMarkup;
        QTest::newRow("unescaped markup character") << QStringLiteral("a < b") << xml << SpeechResult::InvalidMarkup;
        QTest::newRow("same text as plain")
            << QStringLiteral("a < b") << quint32(SpeechVoice::PurgeBeforeSpeak) << SpeechResult::Ok;
    }

    void markup()
    {
        QFETCH(QString, text);
        QFETCH(quint32, flags);
        QFETCH(qint32, result);
        EspeakSpeechSynthesizer synthesizer;
        qint32 actual = 0;
        const QByteArray pcm = render(synthesizer, text, flags, {}, &actual);
        QCOMPARE(actual, result);
        // Rejected markup is judged by its result code alone; accepted markup must also be
        // audible.
        if (result == SpeechResult::Ok)
            QVERIFY(!allSilent(pcm));
    }

    void voiceObjectPlaysOnItsOutput()
    {
        QList<QPair<int, QByteArray>> played;
        // This form of output takes a buffer and a device id in one call. The list it fills is
        // declared before the synthesizer, so the captured reference stays valid for as long as
        // the callback can run.
        EspeakSpeechSynthesizer synthesizer(
            QStringLiteral("cmn"), [&played](const QByteArray& pcm, int, const QByteArray& device) {
                played.append({ int(pcm.size()), device });
                return SpeechResult::Ok;
            });
        std::unique_ptr<SpeechVoice> voice;
        QCOMPARE(synthesizer.createVoice(&voice), SpeechResult::Ok);
        QVERIFY(voice);
        // The failed choice comes first, to show that the same voice object still accepts a valid
        // one afterwards.
        QCOMPARE(voice->setVoice({ QStringLiteral("no/such-voice"), {}, {} }), SpeechResult::NoSuchToken);
        QCOMPARE(voice->setVoice({ QStringLiteral("sit/cmn"), {}, {} }), SpeechResult::Ok);
        QCOMPARE(voice->setOutput({ QStringLiteral("usb-device"), {}, {} }), SpeechResult::Ok);
        QCOMPARE(
            voice->speak(QStringLiteral("<pitch absmiddle=\"0\">收款</pitch>"), SpeechVoice::IsXml), SpeechResult::Ok);
        // One speak() call must arrive as one buffer, carrying the id given to setOutput() as its
        // device.
        QCOMPARE(played.size(), 1);
        QVERIFY(played[0].first > 0);
        QCOMPARE(played[0].second, QByteArray("usb-device"));
    }

    // The output gets the speech in pieces as it is rendered, not once the sentence is done.
    void speechStreamsToTheOutput()
    {
        RecordedStream record;
        EspeakSpeechSynthesizer synthesizer(QStringLiteral("cmn"), recordInto(record));
        std::unique_ptr<SpeechVoice> voice;
        QCOMPARE(synthesizer.createVoice(&voice), SpeechResult::Ok);
        QCOMPARE(voice->prepare(), SpeechResult::Ok);
        QCOMPARE(voice->setOutput({ QStringLiteral("usb-device"), {}, {} }), SpeechResult::Ok);

        QCOMPARE(voice->speak(QStringLiteral("微信收款 12.34 元"), 0), SpeechResult::Ok);

        // More than three writes show that the sentence was split up; a single one would mean that
        // it was held back until complete.
        QVERIFY2(record.chunks.size() > 3, qPrintable(QString::number(record.chunks.size())));
        QVERIFY(record.finished);
        QCOMPARE(record.sampleRate, 22050);
        QCOMPARE(record.deviceId, QByteArray("usb-device"));
        // As long as the sentence rendered whole, and not silence.
        const QByteArray streamed = record.chunks.join();
        const qsizetype whole = render(synthesizer, QStringLiteral("微信收款 12.34 元"), 0).size();
        // The difference must stay under 5 percent: a whole of 40000 bytes allows less than 2000.
        // An empty whole fails as well, because 0 < 0 is false.
        QVERIFY2(qAbs(streamed.size() - whole) < whole / 20,
            qPrintable(QStringLiteral("%1 %2").arg(streamed.size()).arg(whole)));
        QVERIFY(!allSilent(streamed));
    }

    // A device that fails mid-way stops the rendering.
    void failingOutputStopsRendering()
    {
        RecordedStream record;
        // The first chunk is taken and the second refused, so the text below has to be long enough
        // to need more than one write.
        record.refuseAfter = 1;
        EspeakSpeechSynthesizer synthesizer(QStringLiteral("cmn"), recordInto(record));
        std::unique_ptr<SpeechVoice> voice;
        QCOMPARE(synthesizer.createVoice(&voice), SpeechResult::Ok);
        QCOMPARE(voice->speak(QStringLiteral("微信收款 12.34 元，支付宝收款 56.78 元"), 0), SpeechResult::Failed);
        QCOMPARE(record.chunks.size(), 1);
        // The stream is finished even though a write was refused.
        QVERIFY(record.finished);
    }

    // The default names Mandarin by its file, as the voice tokens do, so choosing it reads no other
    // voice file; it is the voice the language name finds.
    void defaultVoiceIsMandarinByItsFile()
    {
        // Built without a voice name, so the built-in default applies; byLanguage below asks for
        // "cmn" by name.
        EspeakSpeechSynthesizer byDefault;
        QCOMPARE(byDefault.defaultVoiceId(), QStringLiteral("sit/cmn"));
        QList<SpeechToken> tokens;
        QCOMPARE(byDefault.voiceTokens(&tokens), SpeechResult::Ok);
        QVERIFY(std::any_of(
            tokens.cbegin(), tokens.cend(), [&](const SpeechToken& t) { return t.id == byDefault.defaultVoiceId(); }));

        // The library carries state from one sentence to the next, so the samples are compared by length.
        EspeakSpeechSynthesizer byLanguage(QStringLiteral("cmn"));
        const QByteArray expected = render(byLanguage, QStringLiteral("微信收款 12.34 元"), 0);
        const QByteArray spoken = render(byDefault, QStringLiteral("微信收款 12.34 元"), 0);
        QVERIFY(!allSilent(spoken));
        // Allows less than 2 percent difference in length.
        QVERIFY2(qAbs(spoken.size() - expected.size()) < expected.size() / 50,
            qPrintable(QStringLiteral("%1 %2").arg(spoken.size()).arg(expected.size())));
    }

    void unknownVoiceCannotBePrepared()
    {
        // Constructing with an unknown voice reports nothing; the error appears when the voice is
        // needed. An empty id makes prepare() use the constructor's voice, while a valid id works
        // on the same object.
        EspeakSpeechSynthesizer synthesizer(QStringLiteral("no/such-voice"));
        QCOMPARE(synthesizer.prepare({}), SpeechResult::NoSuchToken);
        QCOMPARE(synthesizer.prepare(QStringLiteral("sit/cmn")), SpeechResult::Ok);
        // A failed choice leaves no stale voice behind: the default is asked for again.
        qint32 result = SpeechResult::Ok;
        // synthesize() takes no voice id, so it needs the constructor's voice again and must fail,
        // although "sit/cmn" was prepared just before.
        QVERIFY(render(synthesizer, QStringLiteral("收款"), 0, {}, &result).isEmpty());
        QCOMPARE(result, SpeechResult::NoSuchToken);
    }

    void noAudioDeviceIsAFailedOutput()
    {
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("this machine has an audio output");
        // 4410 zero bytes are 2205 samples, a tenth of a second at 22050 Hz.
        QCOMPARE(
            EspeakSpeechSynthesizer::playOnAudioOutput(QByteArray(4410, '\0'), 22050, {}), SpeechResult::NoAudioOutput);
        EspeakSpeechSynthesizer synthesizer;
        std::unique_ptr<SpeechVoice> voice;
        QCOMPARE(synthesizer.createVoice(&voice), SpeechResult::Ok);
        // The same code must come out of speak(), through the output that a default-constructed
        // synthesizer gives its voices.
        QCOMPARE(voice->speak(QStringLiteral("收款"), 0), SpeechResult::NoAudioOutput);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_EspeakSpeechSynthesizer)
#include "tst_EspeakSpeechSynthesizer.moc"
