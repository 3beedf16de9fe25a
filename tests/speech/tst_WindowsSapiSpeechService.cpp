/*
 * Drives texts from a speech service through its worker into a synthesizer and checks what comes
 * out as synthesizer calls, log lines and handler calls. A service trims and clamps its settings
 * and, on speak(), hands a request with those settings to the worker, reporting active on the
 * calling thread. The worker takes requests in order on another thread, chooses voice and output,
 * speaks, and reports inactive. Several services can share one worker, and several workers can
 * share the state that keeps a missing sound device from being logged repeatedly. Where results
 * are read after worker.shutdown(), that call matters: it returns once the queue is spoken.
 */
#include "FakeSpeechSynthesizer.h"
#include "PersistentLogFile.h"
#include "SpeechLogCapture.h"
#include "platform/EspeakSpeechSynthesizer.h"
#include "speech/SapiSpeechWorker.h"
#include "speech/WindowsSapiSpeechService.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>
#include <thread>

namespace {

// Handler calls of several services, in the order they happened, with their threads.
struct HandlerLog {
    // The returned closure keeps a pointer to this log, not a copy, so the log must still exist
    // when the last request that carries the handler is reported.
    PlaybackActiveHandler handler(const QString& tag)
    {
        // Runs on whichever thread reports the change: the caller of speak() for "+" and the
        // worker for "-", hence the lock. Event and thread id are appended under one lock, so the
        // same index in both lists belongs to the same call.
        return [this, tag](bool active) {
            std::lock_guard lock(mutex);
            events << (active ? QStringLiteral("+") : QStringLiteral("-")) + tag;
            threads << std::this_thread::get_id();
        };
    }
    // Returns a copy made under the lock, so a test can compare it while the worker is still
    // adding events.
    QStringList snapshot() const
    {
        std::lock_guard lock(mutex);
        return events;
    }
    // An index past the end gives a default-constructed id, which matches no running thread,
    // instead of an out-of-range access.
    std::thread::id thread(int index) const
    {
        std::lock_guard lock(mutex);
        return threads.value(index);
    }
    mutable std::mutex mutex;
    QStringList events;
    QList<std::thread::id> threads;
};

// The three strings of a token are all different here, so a row that matches by id, by short name
// or by description shows which one was used. Kangkang's short name is only a part of its
// description, for example.
const QList<SpeechToken> kVoices {
    { QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\TTS_MS_ZH-CN_HUIHUI_11.0"),
        QStringLiteral("Microsoft Huihui"), QStringLiteral("Microsoft Huihui Desktop") },
    { QStringLiteral("TTS_KANGKANG"), QStringLiteral("Kangkang"),
        QStringLiteral("Microsoft Kangkang Desktop Chinese") },
    { QStringLiteral("TTS_ZIRA"), QStringLiteral("Zira"), QStringLiteral("Microsoft Zira Desktop") },
};

// "USB" and "USB Speaker" differ on purpose, and the ids contain lower-case letters so that a
// lookup with an upper-cased id tests case-insensitive matching.
const QList<SpeechToken> kOutputs {
    { QStringLiteral("{0.0.0.00000000}.{aaaa}"), QStringLiteral("Speakers"),
        QStringLiteral("Speakers (Realtek Audio)") },
    { QStringLiteral("{0.0.0.00000000}.{bbbb}"), QStringLiteral("USB"), QStringLiteral("USB Speaker") },
};

} // namespace

// The tests create the synthesizer first, then the worker on it, then the service on the worker.
// Destruction runs the other way round, so a service does not outlive its worker, nor a worker its
// synthesizer.
class tst_WindowsSapiSpeechService : public QObject {
    Q_OBJECT

private slots:
    // Setters correct their input instead of rejecting it: names lose surrounding blanks, and
    // numbers go to the nearest limit. Volume -5 becomes 0 and 150 becomes 100, but speed 0
    // becomes 1, because its lower limit is not zero.
    void defaultsAndClamping()
    {
        WindowsSapiSpeechService service;
        QCOMPARE(service.ttsVoiceName(), QString());
        QCOMPARE(service.audioOutputName(), QString());
        QCOMPARE(service.volume(), 100);
        QCOMPARE(service.speed(), 10);
        QCOMPARE(service.pitch(), 10);
        service.setTtsVoiceName(QStringLiteral("  Huihui "));
        service.setAudioOutputName(QStringLiteral(" USB Speaker\t"));
        service.setVolume(-5);
        service.setSpeed(0);
        service.setPitch(150);
        QCOMPARE(service.ttsVoiceName(), QStringLiteral("Huihui"));
        QCOMPARE(service.audioOutputName(), QStringLiteral("USB Speaker"));
        QCOMPARE(service.volume(), 0);
        QCOMPARE(service.speed(), 1);
        QCOMPARE(service.pitch(), 100);
        service.setVolume(150);
        QCOMPARE(service.volume(), 100);

        // The factory has to give the same starting values as direct construction.
        const auto made = makeWindowsSapiSpeechService();
        QCOMPARE(made->volume(), 100);
        QCOMPARE(made->speed(), 10);
        QCOMPARE(made->pitch(), 10);
    }

    // Text that is empty after trimming is refused before it reaches the queue, so speak() returns
    // false and the handler hears nothing, not even an inactive report.
    void blankTextIsRefused()
    {
        FakeSpeechSynthesizer synthesizer;
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        HandlerLog log;
        service.setPlaybackActiveHandler(log.handler(QStringLiteral("a")));
        QVERIFY(!service.speak(QStringLiteral("  \n ")));
        QVERIFY(!service.speak(QString()));
        worker.shutdown();
        QVERIFY(log.snapshot().isEmpty());
        // Zero shows that the worker does not set up its speech thread merely because it exists;
        // without a request there is nothing to initialize.
        QCOMPARE(synthesizer.initializeCalls(), 0);
    }

    void speaksMarkupWithMappedValues()
    {
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        HandlerLog log;
        service.setPlaybackActiveHandler(log.handler(QStringLiteral("a")));
        // Values away from the defaults make the mapping visible: volume 80 passes through
        // unchanged, speed 14 becomes rate 1, and pitch 9 becomes -1 in the markup, since pitch 10
        // is the neutral middle.
        service.setVolume(80);
        service.setSpeed(14);
        service.setPitch(9);
        QVERIFY(service.speak(QStringLiteral("  成功收款 12 元 ")));
        // Accepted and reported on the calling thread before the call returns.
        QCOMPARE(log.snapshot().value(0), QStringLiteral("+a"));
        QCOMPARE(log.thread(0), std::this_thread::get_id());
        // The request line logs the values as set on the service, before mapping, and the trimmed
        // text. An unset voice is logged as blank while an unset output reads "default".
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 speech requested:")),
            QStringList { QStringLiteral("SAPI5 speech requested: accepted=true voice= audioOutput=default "
                                         "volume=80 speed=14 pitch=9 message=成功收款 12 元") });

        // The inactive report comes from the worker at some later moment, so the comparison is
        // repeated until it holds or times out. Waiting for it also ensures that the speak call
        // has been recorded before it is read below.
        QTRY_COMPARE(log.snapshot(), (QStringList { QStringLiteral("+a"), QStringLiteral("-a") }));
        QVERIFY(log.thread(1) != std::this_thread::get_id());
        const auto calls = synthesizer.speakCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].text, QStringLiteral("<pitch absmiddle=\"-1\">成功收款 12 元</pitch>"));
        QCOMPARE(calls[0].flags, 10u);
        QCOMPARE(calls[0].volume, 80);
        QCOMPARE(calls[0].rate, 1);
        // Empty ids mean that no voice or output was picked, leaving the synthesizer on its
        // defaults.
        QCOMPARE(calls[0].voiceId, QString());
        QCOMPARE(calls[0].outputId, QString());
        QCOMPARE(calls[0].thread == std::this_thread::get_id(), false);
    }

    // Because the text is wrapped in a pitch element, its own special characters must be escaped,
    // or "<b" would be read as a tag. All five are covered: <, >, &, and both kinds of quote.
    void markupCharactersAreSpokenLiterally()
    {
        FakeSpeechSynthesizer synthesizer;
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        QVERIFY(service.speak(QStringLiteral("a<b & \"c\" 'd'>")));
        worker.shutdown();
        QCOMPARE(synthesizer.spokenTexts(),
            QStringList {
                QStringLiteral("<pitch absmiddle=\"0\">a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;</pitch>") });
    }

    void refusedMarkupFallsBackToPlainText()
    {
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        // With markup refused, the first call fails and the worker repeats the request as plain
        // text on its own.
        synthesizer.setRefuseMarkup(true);
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        QVERIFY(service.speak(QStringLiteral("价格<5元>")));
        worker.shutdown();
        const auto calls = synthesizer.speakCalls();
        QCOMPARE(calls.size(), 2);
        // The plain attempt must carry the original characters. Sending the escaped form without
        // markup would have "&lt;" read out. The flags drop from 10 to 2, so the markup bit of 8
        // is gone.
        QCOMPARE(calls[1].text, QStringLiteral("价格<5元>"));
        QCOMPARE(calls[1].flags, 2u);
        // A refused markup attempt followed by a good plain one counts as success, so no failure
        // is logged.
        QVERIFY(logs.starting(QStringLiteral("SAPI5 speak failed")).isEmpty());
    }

    // Requests of all services are spoken one at a time in acceptance order.
    void twoServicesShareOneQueue()
    {
        FakeSpeechSynthesizer synthesizer;
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService first(worker);
        WindowsSapiSpeechService second(worker);
        HandlerLog log;
        first.setPlaybackActiveHandler(log.handler(QStringLiteral("1")));
        second.setPlaybackActiveHandler(log.handler(QStringLiteral("2")));

        // Holding the first speech keeps the second request queued, which fixes the order of
        // events. Without it the first could finish before the second is accepted, giving "+1",
        // "-1", "+2", "-2".
        synthesizer.holdSpeaking();
        QVERIFY(first.speak(QStringLiteral("第一")));
        QVERIFY(second.speak(QStringLiteral("第二")));
        QTRY_COMPARE(synthesizer.speakingStarted(), 1);
        // The pause gives a worker that wrongly spoke in parallel time to start the second text.
        // Checking at once could pass just because that had not happened yet.
        QTest::qWait(20);
        QCOMPARE(synthesizer.speakingStarted(), 1); // the second waits for the first
        QCOMPARE(log.snapshot(), (QStringList { QStringLiteral("+1"), QStringLiteral("+2") }));
        synthesizer.releaseSpeaking();
        QTRY_COMPARE(log.snapshot().size(), 4);
        // Active is reported on acceptance and inactive after speaking, so both "+" entries come
        // before the first "-", and each service hears only about its own request.
        QCOMPARE(log.snapshot(),
            (QStringList { QStringLiteral("+1"), QStringLiteral("+2"), QStringLiteral("-1"), QStringLiteral("-2") }));
        QCOMPARE(synthesizer.spokenTexts(),
            (QStringList { QStringLiteral("<pitch absmiddle=\"0\">第一</pitch>"),
                QStringLiteral("<pitch absmiddle=\"0\">第二</pitch>") }));
    }

    void laterSettingsOnlyAffectLaterRequests()
    {
        FakeSpeechSynthesizer synthesizer;
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        // The first request cannot finish before the volume changes to 90, so its 30 must come
        // from a copy taken in speak() and not from the service's current value.
        synthesizer.holdSpeaking();
        service.setVolume(30);
        QVERIFY(service.speak(QStringLiteral("一")));
        service.setVolume(90);
        QVERIFY(service.speak(QStringLiteral("二")));
        synthesizer.releaseSpeaking();
        worker.shutdown();
        const auto calls = synthesizer.speakCalls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].volume, 30);
        QCOMPARE(calls[1].volume, 90);
    }

    // Columns are the two names as set, the ids expected in the speak call, and the expected
    // warnings. An empty expected id means the default was used, whether nothing was asked for or
    // nothing matched.
    void voiceAndOutputSelection_data()
    {
        QTest::addColumn<QString>("voiceName");
        QTest::addColumn<QString>("outputName");
        QTest::addColumn<QString>("voiceId");
        QTest::addColumn<QString>("outputId");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("defaults") << QString() << QString() << QString() << QString() << QStringList();
        QTest::newRow("description with ascii language tag")
            << QStringLiteral("Microsoft Huihui Desktop (zh-CN)") << QString() << kVoices[0].id << QString()
            << QStringList();
        // Matching ignores case, repeated blanks and a trailing language tag, also in full-width
        // brackets, so this reduces to the description "Microsoft Huihui Desktop".
        QTest::newRow("full-width tag, case and spacing") << QStringLiteral("  microsoft   HUIHUI desktop（ZH-cn） ")
                                                          << QString() << kVoices[0].id << QString() << QStringList();
        QTest::newRow("token id") << QStringLiteral("tts_zira") << QString() << kVoices[2].id << QString()
                                  << QStringList();
        QTest::newRow("name value") << QStringLiteral("Kangkang") << QString() << kVoices[1].id << QString()
                                    << QStringList();
        // A shared beginning is not enough: "Mobile" differs from "Desktop", so the default voice
        // is used and the warning quotes the requested name, tag included.
        QTest::newRow("other words are not the voice")
            << QStringLiteral("Microsoft Huihui Mobile (zh-CN)") << QString() << QString() << QString()
            << QStringList { QStringLiteral(
                   "SAPI5 voice select failed, using default voice: Microsoft Huihui Mobile (zh-CN)") };
        QTest::newRow("output differing in case")
            << QString() << QStringLiteral("usb speaker") << QString() << kOutputs[1].id << QStringList();
        QTest::newRow("output by id") << QString() << kOutputs[0].id.toUpper() << QString() << kOutputs[0].id
                                      << QStringList();
        // "USB Speaker 2" contains a known description in full, yet must not select it; speech
        // would otherwise come from a device nobody chose.
        QTest::newRow("output with other words")
            << QString() << QStringLiteral("USB Speaker 2") << QString() << QString()
            << QStringList { QStringLiteral("SAPI5 audio output select failed, using default device: USB Speaker 2") };
    }

    void voiceAndOutputSelection()
    {
        QFETCH(QString, voiceName);
        QFETCH(QString, outputName);
        QFETCH(QString, voiceId);
        QFETCH(QString, outputId);
        QFETCH(QStringList, warnings);
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        synthesizer.setVoices(kVoices);
        synthesizer.setAudioOutputs(kOutputs);
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        service.setTtsVoiceName(voiceName);
        service.setAudioOutputName(outputName);
        QVERIFY(service.speak(QStringLiteral("测试")));
        worker.shutdown();
        const auto calls = synthesizer.speakCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].voiceId, voiceId);
        QCOMPARE(calls[0].outputId, outputId);
        // Voice warnings are put before output warnings here whatever their order in the log, so a
        // row lists them in that order too.
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 voice select failed"))
                + logs.starting(QStringLiteral("SAPI5 audio output select failed")),
            warnings);
        // The voice is ready once even when a name was not found, since a failed selection falls
        // back and does not stop the request.
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 worker voice ready:")).size(), 1);
    }

    void voiceObjectReusedUntilNamesChange()
    {
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        synthesizer.setVoices(kVoices);
        synthesizer.setAudioOutputs(kOutputs);
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        service.setTtsVoiceName(QStringLiteral("Zira"));
        service.setAudioOutputName(QStringLiteral("Nowhere"));
        // All four requests carry the same pair of names, so they share the first voice object
        // even though "Nowhere" matches no output.
        for (int i = 0; i < 4; ++i)
            QVERIFY(service.speak(QStringLiteral("第%1").arg(i)));
        service.setAudioOutputName(QStringLiteral("USB Speaker"));
        QVERIFY(service.speak(QStringLiteral("换声卡")));
        worker.shutdown();
        // One object serves requests 0 to 3 and a second is made when the output name changes.
        // Zira has to be selected again on the new object, which the last check of this test
        // confirms.
        QCOMPARE(synthesizer.voicesCreated(), 2);
        // A name that matched nothing is not searched again for the same names.
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 audio output select failed")).size(), 1);
        const auto calls = synthesizer.speakCalls();
        QCOMPARE(calls.size(), 5);
        QCOMPARE(calls[3].voiceSerial, 1);
        QCOMPARE(calls[4].voiceSerial, 2);
        QCOMPARE(calls[4].outputId, kOutputs[1].id);
        QCOMPARE(calls[4].voiceId, kVoices[2].id);
    }

    void failedSpeakIsRetriedOnceWithFreshVoice()
    {
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        // Markup and plain text both fail on the first voice object, then it works.
        synthesizer.scriptSpeak({ SpeechResult::Failed, SpeechResult::Failed });
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        HandlerLog log;
        service.setPlaybackActiveHandler(log.handler(QStringLiteral("a")));
        QVERIFY(service.speak(QStringLiteral("重试")));
        worker.shutdown();
        // Call 1 is markup and call 2 plain text, both failing on the first voice. The worker then
        // discards that voice, creates another, and call 3 succeeds as markup: two voices, three
        // calls, and one pair of handler reports.
        QCOMPARE(synthesizer.voicesCreated(), 2);
        QCOMPARE(synthesizer.speakCalls().size(), 3);
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 speak failed")),
            QStringList {
                QStringLiteral("SAPI5 speak failed, resetting voice and retrying: attempt=1 error=0x80004005") });
        QCOMPARE(log.snapshot(), (QStringList { QStringLiteral("+a"), QStringLiteral("-a") }));
    }

    void bothAttemptsFail()
    {
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        // The first attempt already ends at voice creation. The retry gets a voice, but markup and
        // plain text both find no output, so this request uses up the scripted results and the
        // next one succeeds.
        synthesizer.scriptCreateVoice({ SpeechResult::Failed });
        synthesizer.scriptSpeak({ SpeechResult::NoAudioOutput, SpeechResult::NoAudioOutput });
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        HandlerLog log;
        service.setPlaybackActiveHandler(log.handler(QStringLiteral("a")));
        QVERIFY(service.speak(QStringLiteral("没有声卡")));
        QVERIFY(service.speak(QStringLiteral("下一条")));
        worker.shutdown();
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 voice create failed:")),
            QStringList { QStringLiteral("SAPI5 voice create failed: 0x80004005") });
        // A missing output device has its own message and must not also appear as a speak failure.
        QVERIFY(logs.starting(QStringLiteral("SAPI5 speak failed")).isEmpty());
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 speech not heard")),
            QStringList { QStringLiteral("SAPI5 speech not heard, no audio output device: 没有声卡") });
        QCOMPARE(log.snapshot(),
            (QStringList { QStringLiteral("+a"), QStringLiteral("+a"), QStringLiteral("-a"), QStringLiteral("-a") }));
        // The next request is tried afresh.
        QCOMPARE(synthesizer.spokenTexts().last(), QStringLiteral("<pitch absmiddle=\"0\">下一条</pitch>"));
    }

    // A station without a sound device fails every speech alike: no second voice is tried, and it
    // is a warning once, then nothing more until a speech is heard again, which is said too.
    void missingSoundDeviceIsWarnedOncePerSpell()
    {
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        // Each text is tried as markup, then plain; the third is heard.
        const qint32 none = SpeechResult::NoAudioOutput;
        // One result is used per speak call: two for the first text, two for the second, one for
        // the third and two for the fourth, which makes the seven calls checked below.
        synthesizer.scriptSpeak({ none, none, none, none, SpeechResult::Ok, none, none });
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        const QStringList texts { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
            QStringLiteral("四") };
        for (const QString& text : texts)
            QVERIFY(service.speak(text));
        worker.shutdown();
        QCOMPARE(synthesizer.speakCalls().size(), 7);
        // A new voice object cannot bring back a sound device, so unlike an ordinary failure this
        // one keeps the voice it has.
        QCOMPARE(synthesizer.voicesCreated(), 1);
        QStringList levels;
        // Going through the lines in order, with their types, checks severity and sequence
        // together, which separate searches by prefix would not.
        for (const MessageCapture::Line& line : logs.lines()) {
            if (line.text.startsWith(QStringLiteral("SAPI5 speech not heard"))
                || line.text.startsWith(QStringLiteral("SAPI5 speech heard"))
                || line.text.startsWith(QStringLiteral("SAPI5 speak failed")))
                levels << (line.type == QtWarningMsg ? QStringLiteral("warning ") : QStringLiteral("info "))
                        + line.text;
        }
        // The second text is missing from the list because the first warning covers it. The third
        // ends the silence with an info line, and so the fourth is warned about anew.
        QCOMPARE(levels,
            (QStringList { QStringLiteral("warning SAPI5 speech not heard, no audio output device: 一"),
                QStringLiteral("info SAPI5 speech heard again, audio output device back"),
                QStringLiteral("warning SAPI5 speech not heard, no audio output device: 四") }));
    }

    // The process's two workers (announcements, status notices) meet the same machine without a
    // sound device: the station's log file says so once, whichever worker spoke, and once more when a
    // speech is heard again.
    void missingSoundDeviceIsSaidOnceInTheLogFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        PersistentLogFile file(folder.path());
        // Both workers get this same object. With one each, the second worker would warn again
        // about a device already reported missing.
        const auto spell = std::make_shared<NoAudioOutputSpell>();
        const qint32 none = SpeechResult::NoAudioOutput;
        // Each text is tried as markup, then plain.
        FakeSpeechSynthesizer notices;
        notices.scriptSpeak({ none, none, none, none });
        FakeSpeechSynthesizer announcements;
        announcements.scriptSpeak({ none, none, none, none, none, none, SpeechResult::Ok });
        {
            SapiSpeechWorker worker(notices, spell);
            WindowsSapiSpeechService service(worker);
            QVERIFY(service.speak(QStringLiteral("网络已断开")));
            QVERIFY(service.speak(QStringLiteral("网络已恢复")));
            worker.shutdown();
        }
        {
            // The spell is still open from the first worker, so the first three texts here fail
            // without a word, taking six calls. The seventh succeeds and closes the spell.
            SapiSpeechWorker worker(announcements, spell);
            WindowsSapiSpeechService service(worker);
            for (const QString& text : { QStringLiteral("收款 1 元"), QStringLiteral("收款 2 元"),
                     QStringLiteral("收款 3 元"), QStringLiteral("收款 4 元") })
                QVERIFY(service.speak(text));
            worker.shutdown();
        }
        QCOMPARE(announcements.speakCalls().size(), 7);
        QStringList said;
        for (const QString& line : file.lines()) {
            if (line.contains(QStringLiteral("SAPI5 speech not heard"))
                || line.contains(QStringLiteral("SAPI5 speech heard")))
                said.append(line);
        }
        QCOMPARE(said,
            (QStringList { QStringLiteral("WARN SAPI5 speech not heard, no audio output device: 网络已断开"),
                QStringLiteral("INFO SAPI5 speech heard again, audio output device back") }));
    }

    void threadSetupFailureSkipsRequestAndRetriesLater()
    {
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        // Only the first initialization fails. Its request is dropped, not kept for later, and the
        // next request tries the setup again.
        synthesizer.scriptInitialize({ SpeechResult::Failed });
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        HandlerLog log;
        service.setPlaybackActiveHandler(log.handler(QStringLiteral("a")));
        QVERIFY(service.speak(QStringLiteral("跳过")));
        QVERIFY(service.speak(QStringLiteral("说出")));
        worker.shutdown();
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 COM")),
            (QStringList { QStringLiteral("SAPI5 COM initialize failed: 0x80004005"),
                QStringLiteral("SAPI5 COM unavailable, speech skipped: 跳过") }));
        QCOMPARE(synthesizer.spokenTexts(), QStringList { QStringLiteral("<pitch absmiddle=\"0\">说出</pitch>") });
        QCOMPARE(synthesizer.initializeCalls(), 2);
        // Two initializations but one teardown: only the successful one may be balanced, as COM
        // requires.
        QCOMPARE(synthesizer.uninitializeCalls(), 1);
        // The skipped request is reported inactive as well; otherwise its owner would believe that
        // playback is still going on. Only the count is checked, as nothing here holds the worker
        // to a fixed order.
        QCOMPARE(log.snapshot().count(QStringLiteral("-a")), 2);
    }

    void threadSetUpElsewhereIsNotTornDown()
    {
        FakeSpeechSynthesizer synthesizer;
        // ChangedMode means COM was already set up on this thread in another mode. It can be used,
        // but it is not this worker's to undo, so speech works, setup is not repeated for the
        // second request, and no teardown follows.
        synthesizer.scriptInitialize({ SpeechResult::ChangedMode });
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        QVERIFY(service.speak(QStringLiteral("一")));
        QVERIFY(service.speak(QStringLiteral("二")));
        worker.shutdown();
        QCOMPARE(synthesizer.spokenTexts().size(), 2);
        QCOMPARE(synthesizer.initializeCalls(), 1);
        QCOMPARE(synthesizer.uninitializeCalls(), 0);
    }

    // Stopping speaks everything still queued, then refuses new requests.
    void shutdownDrainsQueue()
    {
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        HandlerLog log;
        service.setPlaybackActiveHandler(log.handler(QStringLiteral("a")));
        synthesizer.holdSpeaking();
        for (const char* text : { "一", "二", "三" })
            QVERIFY(service.speak(QString::fromUtf8(text)));
        QTRY_COMPARE(synthesizer.speakingStarted(), 1);
        // shutdown() blocks this thread until the queue is spoken, and the first text is being
        // held. The release therefore has to come from another thread, or the test would wait
        // forever.
        std::thread releaser([&synthesizer] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            synthesizer.releaseSpeaking();
        });
        worker.shutdown();
        releaser.join();
        QCOMPARE(synthesizer.spokenTexts().size(), 3);
        QCOMPARE(synthesizer.uninitializeCalls(), 1);

        QVERIFY(!service.speak(QStringLiteral("太晚了")));
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 speech worker enqueue failed")).size(), 1);
        // The refused fourth request adds no reports, and the three accepted ones each have their
        // pair.
        QCOMPARE(log.snapshot().count(QStringLiteral("+a")), 3);
        QCOMPARE(log.snapshot().count(QStringLiteral("-a")), 3);
    }

    void handlerIsCopiedIntoRequests()
    {
        FakeSpeechSynthesizer synthesizer;
        SapiSpeechWorker worker(synthesizer);
        HandlerLog log;
        // Keeps both requests unfinished while the handler is replaced and the service destroyed.
        // "-old" can then come only from the handler stored in the first request.
        synthesizer.holdSpeaking();
        {
            WindowsSapiSpeechService service(worker);
            service.setPlaybackActiveHandler(log.handler(QStringLiteral("old")));
            QVERIFY(service.speak(QStringLiteral("一")));
            service.setPlaybackActiveHandler(log.handler(QStringLiteral("new")));
            QVERIFY(service.speak(QStringLiteral("二")));
        } // the service goes; its requests are still spoken and reported
        synthesizer.releaseSpeaking();
        worker.shutdown();
        QCOMPARE(log.snapshot(),
            (QStringList {
                QStringLiteral("+old"), QStringLiteral("+new"), QStringLiteral("-old"), QStringLiteral("-new") }));
    }

    // Through the real synthesiser of this system, its output recorded instead of played.
    void espeakSpeaksSelectedVoice()
    {
        SpeechLogCapture logs;
        // The list and its mutex are declared before the synthesizer, whose callback refers to
        // them, so they are destroyed after it.
        QList<QByteArray> played;
        std::mutex playedMutex;
        EspeakSpeechSynthesizer synthesizer(QStringLiteral("cmn"), [&](const QByteArray& pcm, int, const QByteArray&) {
            std::lock_guard lock(playedMutex);
            played << pcm;
            return SpeechResult::Ok;
        });
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        // The brackets here belong to the voice's own name and are not a language tag, so they
        // must count in the match. Only case differs, and the log shows the voice's spelling, not
        // the requested one.
        service.setTtsVoiceName(QStringLiteral("chinese (mandarin, LATIN as english)"));
        QVERIFY(service.speak(QStringLiteral("微信收款 12.5 元 <测试> & \"引号\"")));
        worker.shutdown();
        QCOMPARE(played.size(), 1);
        QVERIFY(played[0].size() > 22050);
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 voice selected:")),
            QStringList { QStringLiteral("SAPI5 voice selected: Chinese (Mandarin, latin as English)") });
        QVERIFY(logs.starting(QStringLiteral("SAPI5 speak failed")).isEmpty());
    }

    void withoutAudioDeviceSpeechFails()
    {
        // Only a machine without an audio output can show this result; elsewhere the text would
        // really be played.
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("this machine has an audio output");
        SpeechLogCapture logs;
        EspeakSpeechSynthesizer synthesizer;
        SapiSpeechWorker worker(synthesizer);
        WindowsSapiSpeechService service(worker);
        HandlerLog log;
        service.setPlaybackActiveHandler(log.handler(QStringLiteral("a")));
        QVERIFY(service.speak(QStringLiteral("成功收款 1 元")));
        worker.shutdown();
        QVERIFY(logs.starting(QStringLiteral("SAPI5 speak failed")).isEmpty());
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 speech not heard")),
            QStringList { QStringLiteral("SAPI5 speech not heard, no audio output device: 成功收款 1 元") });
        // Acceptance does not depend on a device, so speak() returns true and the handler still
        // gets its full pair.
        QCOMPARE(log.snapshot(), (QStringList { QStringLiteral("+a"), QStringLiteral("-a") }));
    }
};

// No window system is needed, only a core application whose event loop serves the waiting macros.
// The moc include is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_WindowsSapiSpeechService)
#include "tst_WindowsSapiSpeechService.moc"
