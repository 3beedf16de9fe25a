/*
 * Checks the helpers around SAPI speech: mapping settings to engine ranges, wrapping text in pitch
 * markup, comparing voice names, listing voices and sound outputs as JSON, and building a
 * PowerShell command line. The listing tests run against a fake synthesizer whose entries and
 * results are set beforehand, so neither an engine nor COM is needed. Each listing goes through
 * initialize, list and uninitialize, and a failure at either of the first two steps must still
 * give valid JSON. The tests share no state and can run in any order.
 */
#include "FakeSpeechSynthesizer.h"
#include "SpeechLogCapture.h"
#include "speech/SapiSpeech.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The mapping and name tests are driven by rows from their _data slots; the others hold their
// cases in the body.
class tst_SapiSpeech : public QObject {
    Q_OBJECT

private slots:
    void scaleMapping_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("sapi");
        // 10 is the neutral point. Below it each step counts fully, so 9 gives -1, down to -9 at 1
        // and below. Above it four steps make one, rounded down: 13 gives 0, 14 gives 1, 49 gives
        // 9. From 50 on the result stays at 10.
        const QList<QPair<int, int>> rows { { 10, 0 }, { 9, -1 }, { 1, -9 }, { 0, -9 }, { -20, -9 }, { 11, 0 },
            { 13, 0 }, { 14, 1 }, { 17, 1 }, { 18, 2 }, { 49, 9 }, { 50, 10 }, { 100, 10 }, { 250, 10 } };
        // The value doubles as the row's name, so a failure tells which input it was.
        for (const auto& [value, sapi] : rows)
            QTest::addRow("%d", value) << value << sapi;
    }

    void scaleMapping()
    {
        QFETCH(int, value);
        QFETCH(int, sapi);
        QCOMPARE(sapiScaleValue(value), sapi);
    }

    void volumeMapping()
    {
        // Values within 0 to 100 pass unchanged; those outside are pulled to the nearer end.
        QCOMPARE(sapiVolumeValue(-5), 0);
        QCOMPARE(sapiVolumeValue(0), 0);
        QCOMPARE(sapiVolumeValue(55), 55);
        QCOMPARE(sapiVolumeValue(150), 100);
    }

    void markup()
    {
        // All five characters special to XML are replaced, quotes included, so the text cannot
        // close the element or add one of its own.
        QCOMPARE(sapiPitchMarkup(QStringLiteral("a<b & \"c\" 'd'>"), -3),
            QStringLiteral("<pitch absmiddle=\"-3\">a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;</pitch>"));
        QCOMPARE(sapiPitchMarkup(QStringLiteral("收款"), 10), QStringLiteral("<pitch absmiddle=\"10\">收款</pitch>"));
    }

    void namesMatch_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("match");
        QTest::newRow("equal ignoring case")
            << QStringLiteral("Microsoft Huihui") << QStringLiteral("microsoft HUIHUI") << true;
        // A language tag in brackets at the end is dropped before comparing, with ASCII or
        // full-width brackets alike.
        QTest::newRow("ascii tag") << QStringLiteral("Microsoft Huihui (zh-CN)") << QStringLiteral("Microsoft Huihui")
                                   << true;
        QTest::newRow("full-width tag") << QStringLiteral("Microsoft Huihui（zh-CN）")
                                        << QStringLiteral("microsoft huihui") << true;
        QTest::newRow("two-letter tag") << QStringLiteral("Zira (EN)") << QStringLiteral("zira") << true;
        QTest::newRow("spacing") << QStringLiteral("  Microsoft   Huihui  ")
                                 << QStringLiteral("Microsoft Huihui (zh-cn)") << true;
        // Only two-letter codes, with or without a region, count as a tag; "(cmn)" stays part of
        // the name and makes the two differ.
        QTest::newRow("three-letter tag stays") << QStringLiteral("Voice (cmn)") << QStringLiteral("Voice") << false;
        QTest::newRow("other words") << QStringLiteral("Microsoft Huihui Mobile") << QStringLiteral("Microsoft Huihui")
                                     << false;
        QTest::newRow("tag in the middle")
            << QStringLiteral("Huihui (zh-CN) Desktop") << QStringLiteral("Huihui Desktop") << false;
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("one empty") << QStringLiteral("x") << QString() << false;
        // Nothing is left of either name once its tag is dropped, and two empty names do not
        // match, or a blank setting would pick some voice.
        QTest::newRow("only a tag") << QStringLiteral("(zh-CN)") << QStringLiteral("（zh-cn）") << false;
        QTest::newRow("tag against empty after normalising")
            << QStringLiteral("(zh)") << QStringLiteral("(en)") << false;
    }

    void namesMatch()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, match);
        QCOMPARE(sapiNamesMatch(a, b), match);
    }

    void voiceList()
    {
        FakeSpeechSynthesizer synthesizer;
        // Five voices, three results: the second repeats the first id in other case and the last
        // has nothing to show. Each remaining one lacks different fields, to exercise the choice
        // of name and label.
        synthesizer.setVoices({
            { QStringLiteral("TTS_HUIHUI"), QStringLiteral("Microsoft Huihui"),
                QStringLiteral("  Microsoft  Huihui Desktop（zh-CN） ") },
            { QStringLiteral("tts_huihui"), QStringLiteral("Duplicate"), QStringLiteral("Duplicate") },
            { QString(), QStringLiteral("NameOnly"), QString() },
            { QString(), QString(), QStringLiteral("Description Only (en-US)") },
            { QString(), QString(), QString() },
        });
        const QJsonArray voices = QJsonDocument::fromJson(listSapiVoicesJson(synthesizer).toUtf8()).array();
        QCOMPARE(voices.size(), 3);
        // The name is the id where there is one. The label is the description with its blanks
        // tidied and its language tag removed.
        QCOMPARE(voices[0].toObject(),
            (QJsonObject { { "name", "TTS_HUIHUI" }, { "label", "Microsoft Huihui Desktop" }, { "id", "TTS_HUIHUI" },
                { "rawName", "Microsoft Huihui" } }));
        QCOMPARE(voices[1].toObject(),
            (QJsonObject { { "name", "NameOnly" }, { "label", "NameOnly" }, { "rawName", "NameOnly" } }));
        // With neither id nor name the description serves as both, but the tag is cut from the
        // label only, so the name keeps the full wording.
        QCOMPARE(voices[2].toObject(),
            (QJsonObject { { "name", "Description Only (en-US)" }, { "label", "Description Only" } }));
        // Counted before the next listing, which would raise both numbers; a successful initialize
        // is matched by one uninitialize.
        QCOMPARE(synthesizer.initializeCalls(), 1);
        QCOMPARE(synthesizer.uninitializeCalls(), 1);
        QVERIFY(!listSapiVoicesJson(synthesizer).contains(QLatin1Char('\n')));
    }

    // The voice that speaks when none is chosen is marked, so the settings can offer it first.
    void voiceListMarksTheDefaultVoice()
    {
        FakeSpeechSynthesizer synthesizer;
        synthesizer.setVoices({ { QStringLiteral("gmw/af"), QStringLiteral("Afrikaans"), QStringLiteral("Afrikaans") },
            { QStringLiteral("sit/cmn"), QStringLiteral("Chinese_(Mandarin)"), QStringLiteral("Chinese (Mandarin)") },
            { QStringLiteral("sit/yue"), QStringLiteral("Chinese_(Cantonese)"),
                QStringLiteral("Chinese (Cantonese)") } });
        QJsonArray voices = QJsonDocument::fromJson(listSapiVoicesJson(synthesizer).toUtf8()).array();
        // No default has been set on the fake yet, so the key must be missing altogether rather
        // than false.
        for (const QJsonValue& voice : std::as_const(voices))
            QVERIFY(!voice.toObject().contains(QStringLiteral("default")));

        synthesizer.setDefaultVoiceId(QStringLiteral("sit/cmn"));
        voices = QJsonDocument::fromJson(listSapiVoicesJson(synthesizer).toUtf8()).array();
        QCOMPARE(voices.size(), 3);
        QVERIFY(!voices[0].toObject().contains(QStringLiteral("default")));
        // Only the voice whose id equals the default is marked; its neighbours still carry no such
        // key.
        QCOMPARE(voices[1].toObject().value(QStringLiteral("default")), QJsonValue(true));
        QVERIFY(!voices[2].toObject().contains(QStringLiteral("default")));
    }

    void voiceListFailures()
    {
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        // An engine without voices gives an empty array, the same text as the failures below; the
        // log tells them apart.
        QCOMPARE(listSapiVoicesJson(synthesizer), QStringLiteral("[]"));

        synthesizer.scriptInitialize({ SpeechResult::Failed });
        QCOMPARE(listSapiVoicesJson(synthesizer), QStringLiteral("[]"));
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 voice list COM")),
            QStringList { QStringLiteral("SAPI5 voice list COM initialize failed: 0x80004005") });

        // A voice is present this time, so the empty array can only come from the failed listing.
        synthesizer.setVoices({ { QStringLiteral("A"), QString(), QString() } });
        synthesizer.setListResults(SpeechResult::Failed, SpeechResult::Ok);
        // ChangedMode does not stop the listing, as the logged list failure shows. COM was already
        // set up in another mode, so this initialize took no reference and must not be paired with
        // an uninitialize.
        synthesizer.scriptInitialize({ SpeechResult::ChangedMode });
        const int uninitializeBefore = synthesizer.uninitializeCalls();
        QCOMPARE(listSapiVoicesJson(synthesizer), QStringLiteral("[]"));
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 voice list failed:")),
            QStringList { QStringLiteral("SAPI5 voice list failed: 0x80004005") });
        QCOMPARE(synthesizer.uninitializeCalls(), uninitializeBefore);
    }

    void audioOutputList()
    {
        SpeechLogCapture logs;
        FakeSpeechSynthesizer synthesizer;
        // The entry for the system's default output, with an empty name. It heads every result, so
        // the list offers a choice even when nothing could be read.
        const QString defaultOnly = QStringLiteral("[{\"label\":\"系统默认声卡\",\"name\":\"\"}]");
        QCOMPARE(listSapiAudioOutputsJson(synthesizer), defaultOnly);

        // Of these four outputs two remain. The second has another id but the same name as the
        // first when case is ignored, the third is shown by its id, and the last is empty.
        synthesizer.setAudioOutputs(
            { { QStringLiteral("{id-1}"), QStringLiteral("Speakers"), QStringLiteral(" Speakers ") },
                { QStringLiteral("{id-2}"), QString(), QStringLiteral("speakers") },
                { QStringLiteral("{id-3}"), QString(), QString() }, { QString(), QString(), QString() } });
        const QJsonArray outputs = QJsonDocument::fromJson(listSapiAudioOutputsJson(synthesizer).toUtf8()).array();
        QCOMPARE(outputs.size(), 3);
        QCOMPARE(outputs[1].toObject(),
            (QJsonObject { { "name", "Speakers" }, { "label", "Speakers" }, { "id", "{id-1}" } }));
        QCOMPARE(
            outputs[2].toObject(), (QJsonObject { { "name", "{id-3}" }, { "label", "{id-3}" }, { "id", "{id-3}" } }));

        // The outputs set above are still there, so falling back to the default entry is due to
        // the failure alone, first of initialize and then of the listing.
        synthesizer.scriptInitialize({ SpeechResult::Failed });
        QCOMPARE(listSapiAudioOutputsJson(synthesizer), defaultOnly);
        synthesizer.setListResults(SpeechResult::Ok, SpeechResult::Failed);
        QCOMPARE(listSapiAudioOutputsJson(synthesizer), defaultOnly);
        QCOMPARE(logs.starting(QStringLiteral("SAPI5 audio output")),
            (QStringList { QStringLiteral("SAPI5 audio output COM initialize failed: 0x80004005"),
                QStringLiteral("SAPI5 audio output list failed: 0x80004005") }));
    }

    void powerShellArguments()
    {
        // The text holds a quote, a command and a curly quote, which PowerShell also takes as a
        // string delimiter. Volume 150 and speed 0 lie outside their ranges.
        const QStringList arguments = buildSapiPowerShellArguments(
            QStringLiteral(" 团购券'; Remove-Item x ‘ "), QStringLiteral(" Huihui "), 150, 0, 14, QString());
        QCOMPARE(arguments.mid(0, 6),
            (QStringList { "-NoProfile", "-NonInteractive", "-Sta", "-ExecutionPolicy", "Bypass", "-EncodedCommand" }));
        QCOMPARE(arguments.size(), 7);
        // PowerShell expects this argument as Base64 of UTF-16 text. Decoding returns nothing on
        // malformed input, which the next check would catch, and two bytes make one character,
        // hence the even size.
        const QByteArray utf16
            = QByteArray::fromBase64(arguments[6].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(!utf16.isEmpty());
        QCOMPARE(utf16.size() % 2, 0);
        const QString script
            = QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2);
        // Encodes the expected value the same way, so the script can be searched for it; the
        // helper is for Latin-1 text, and the Chinese text below goes through UTF-8.
        const auto b64 = [](const char* text) { return QString::fromLatin1(QByteArray(text).toBase64()); };
        // Texts travel as Base64 only, so nothing in them can become script.
        QVERIFY(script.contains(QStringLiteral("FromBase64String('%1')").arg(b64("Huihui"))));
        QVERIFY(script.contains(
            QStringLiteral("FromBase64String('%1')")
                .arg(QString::fromLatin1(QStringLiteral("团购券'; Remove-Item x ‘").toUtf8().toBase64()))));
        QVERIFY(!script.contains(QStringLiteral("Remove-Item")));
        QVERIFY(script.contains(QStringLiteral("FromBase64String('')")));
        // Volume is limited to 100 and speed raised to 1, while the pitch of 14 is handed over
        // unscaled.
        QVERIFY(script.contains(QStringLiteral("$speaker.Volume = 100;")));
        QVERIFY(script.contains(QStringLiteral("$speed = 1;")));
        QVERIFY(script.contains(QStringLiteral("$pitchValue = 14;")));
        QVERIFY(script.contains(QStringLiteral("if ($voiceName) {")));
        QVERIFY(script.contains(QStringLiteral("if ($outputName) {")));
        QVERIFY(script.contains(QStringLiteral("throw 'Configured speech token is unavailable'")));
        QVERIFY(script.contains(QStringLiteral("Speak(\"<pitch absmiddle='$pitch'>\" + $escaped + '</pitch>', 8)")));
        // A percent sign left over would mean a placeholder that was not filled in.
        QVERIFY(!script.contains(QLatin1Char('%')));
        QVERIFY(!script.contains(QLatin1Char('\n')));
    }
};

QTEST_GUILESS_MAIN(tst_SapiSpeech)
#include "tst_SapiSpeech.moc"
