/*
 * Pins down how the voice worker's settings survive the trip from writer to reader. One test
 * checks the JSON the writer produces, a table of inputs checks how the reader repairs or replaces
 * bad values, and a round trip passes the JSON through the command-line encoding and back.
 * Expected records start from one shared set of defaults, which is also what unusable input must
 * yield. The rows therefore state just the fields that differ.
 */
#include "voiceworker/VoiceWorkerSettings.h"
#include "voiceworker/WorkerArguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Lets the record be stored in a test data column and fetched again with QFETCH. It has to come
// before those uses and stay at global scope.
Q_DECLARE_METATYPE(VoiceWorkerSettings)

// The settings record from the GUI program's writer, across the command line, to the worker's reader.
class tst_VoiceWorkerSettings : public QObject {
    Q_OBJECT

private:
    // The record the reader must return for an empty object. The payment list has a default word
    // while the single payment word stays unset; the coupon word is set both alone and in its
    // list.
    static VoiceWorkerSettings defaults()
    {
        VoiceWorkerSettings settings;
        settings.paymentWakeWords = QStringList { QStringLiteral("你好小铃") };
        settings.couponWakeWord = QStringLiteral("小铃团购核销");
        settings.couponWakeWords = QStringList { QStringLiteral("小铃团购核销") };
        settings.commandRecognition = QStringLiteral("cloud");
        settings.sensitivity = QStringLiteral("normal");
        return settings;
    }

    static QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

private slots:
    // The writer trims list entries and drops blank ones, but passes single strings on with their
    // blanks. Trimming those is left to the reader, as the end of this test shows.
    void writerDropsBlankListEntriesOnly()
    {
        VoiceWorkerSettings settings;
        settings.microphoneName = QStringLiteral(" USB Mic ");
        settings.paymentWakeWord = QStringLiteral(" 掌柜收款 ");
        // Of three entries only the middle one survives, without its outer blanks.
        settings.paymentWakeWords = QStringList { QStringLiteral("  "), QStringLiteral(" 掌柜收款 "), QString() };
        settings.couponWakeWords = QStringList { QStringLiteral("团购核销"), QStringLiteral("\t") };
        settings.commandRecognition = QStringLiteral("local");
        settings.farFieldEnabled = true;
        settings.sensitivity = QStringLiteral("high");

        const QJsonObject written = settings.toJson();
        // Reading a missing key also gives an empty string, so this count is what proves that the
        // unset couponWakeWord is written at all.
        QCOMPARE(written.keys().size(), 8);
        QCOMPARE(written.value(QLatin1String("microphoneName")).toString(), QStringLiteral(" USB Mic "));
        QCOMPARE(written.value(QLatin1String("paymentWakeWord")).toString(), QStringLiteral(" 掌柜收款 "));
        QCOMPARE(written.value(QLatin1String("paymentWakeWords")).toArray(), QJsonArray { QStringLiteral("掌柜收款") });
        QCOMPARE(written.value(QLatin1String("couponWakeWord")).toString(), QString());
        QCOMPARE(written.value(QLatin1String("couponWakeWords")).toArray(), QJsonArray { QStringLiteral("团购核销") });
        QCOMPARE(written.value(QLatin1String("commandRecognition")).toString(), QStringLiteral("local"));
        QCOMPARE(written.value(QLatin1String("farFieldEnabled")), QJsonValue(true));
        QCOMPARE(written.value(QLatin1String("sensitivity")).toString(), QStringLiteral("high"));

        // The reader trims the single word the writer kept as it was.
        const VoiceWorkerSettings read = readWorkerSettings(written);
        QCOMPARE(read.paymentWakeWord, QStringLiteral("掌柜收款"));
        QCOMPARE(read.microphoneName, QStringLiteral("USB Mic"));
        // The chosen word equals the list entry once both are trimmed, so the reader does not add
        // it a second time.
        QCOMPARE(read.paymentWakeWords, QStringList { QStringLiteral("掌柜收款") });
    }

    void reader_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<VoiceWorkerSettings>("expected");

        // Each row stores its own copy of s, so s can be changed or reset for later rows without
        // affecting earlier ones.
        VoiceWorkerSettings s = defaults();
        QTest::newRow("empty object") << QByteArray("{}") << s;
        // A value of the wrong type counts as missing and is not converted: a plain string does
        // not become a one-word list, and the number 1 does not switch farFieldEnabled on.
        QTest::newRow("garbage values of every key")
            << QByteArray("{\"microphoneName\":1,\"paymentWakeWord\":[],\"paymentWakeWords\":\"你好小铃\","
                          "\"couponWakeWord\":null,\"couponWakeWords\":{},\"commandRecognition\":1,"
                          "\"farFieldEnabled\":1,\"sensitivity\":2}")
            << s;

        s = defaults();
        s.commandRecognition = QStringLiteral("local");
        // Several spellings lead to local, compared without regard to case or outer blanks. The
        // value is stored as plain "local", not as it was typed.
        QTest::newRow("Sherpa-ONNX is local") << QByteArray("{\"commandRecognition\":\"Sherpa-ONNX\"}") << s;
        QTest::newRow("offline in capitals is local") << QByteArray("{\"commandRecognition\":\" OFFLINE \"}") << s;
        s = defaults();
        // Whatever is not recognised falls back to cloud, whether it has the wrong type or is an
        // unknown word.
        QTest::newRow("a number is cloud") << QByteArray("{\"commandRecognition\":5}") << s;
        QTest::newRow("another word is cloud") << QByteArray("{\"commandRecognition\":\"windows\"}") << s;

        s = defaults();
        s.sensitivity = QStringLiteral("high");
        QTest::newRow("HIGH with blanks is high") << QByteArray("{\"sensitivity\":\" HIGH \"}") << s;
        s = defaults();
        // Even a plausible word such as low is not kept; the reader returns normal for it.
        QTest::newRow("other sensitivity word is normal") << QByteArray("{\"sensitivity\":\"low\"}") << s;
        QTest::newRow("empty sensitivity is normal") << QByteArray("{\"sensitivity\":\"\"}") << s;

        // Only a JSON boolean counts, so the text "true" leaves the setting off.
        QTest::newRow("farFieldEnabled as the string true is false")
            << QByteArray("{\"farFieldEnabled\":\"true\"}") << defaults();
        s = defaults();
        s.farFieldEnabled = true;
        QTest::newRow("farFieldEnabled true") << QByteArray("{\"farFieldEnabled\":true}") << s;

        s = defaults();
        // Six entries shrink to two: 7 and true are not strings, the blank is dropped and the
        // repeat is skipped. Order of first appearance is kept, and the single payment word stays
        // empty, not filled from the list.
        s.paymentWakeWords = QStringList { QStringLiteral("掌柜收款"), QStringLiteral("你好小铃") };
        QTest::newRow("duplicates, numbers and blanks skipped")
            << QByteArray("{\"paymentWakeWords\":[\"掌柜收款\",7,\" \",\"掌柜收款\",\" 你好小铃 \",true]}") << s;

        s = defaults();
        s.paymentWakeWord = QStringLiteral("掌柜收银");
        // The chosen word is trimmed first, then put at the front because the list lacks it.
        s.paymentWakeWords = QStringList { QStringLiteral("掌柜收银"), QStringLiteral("掌柜收款") };
        QTest::newRow("unlisted chosen word goes in front")
            << QByteArray("{\"paymentWakeWord\":\" 掌柜收银 \",\"paymentWakeWords\":[\"掌柜收款\"]}") << s;
        // s is not reset here, so it still carries the chosen word from the row above. Being
        // listed second, that word stays second.
        s.paymentWakeWords = QStringList { QStringLiteral("掌柜收款"), QStringLiteral("掌柜收银") };
        QTest::newRow("listed chosen word keeps its place")
            << QByteArray("{\"paymentWakeWord\":\"掌柜收银\",\"paymentWakeWords\":[\"掌柜收款\",\"掌柜收银\"]}") << s;
        s = defaults();
        s.paymentWakeWords = QStringList { QStringLiteral("Ni Hao") };
        s.paymentWakeWord = QStringLiteral("ni hao");
        // The two spellings differ only in case, so they count as different words and the chosen
        // one is added in front.
        s.paymentWakeWords.prepend(QStringLiteral("ni hao"));
        QTest::newRow("list comparison is case-sensitive")
            << QByteArray("{\"paymentWakeWord\":\"ni hao\",\"paymentWakeWords\":[\"Ni Hao\"]}") << s;

        s = defaults();
        s.couponWakeWord = QStringLiteral("小铃核销");
        // The repeated entry collapses to one, and the unlisted coupon word goes before it, which
        // leaves two words.
        s.couponWakeWords = QStringList { QStringLiteral("小铃核销"), QStringLiteral("团购核销") };
        QTest::newRow("coupon word joins its list in front")
            << QByteArray("{\"couponWakeWord\":\"小铃核销\",\"couponWakeWords\":[\"团购核销\",\"团购核销\"]}") << s;
        s = defaults();
        // The blank word is replaced by the default, which is already second in the list. It is
        // neither moved nor added again, the same rule as for payment words.
        s.couponWakeWords = QStringList { QStringLiteral("团购核销"), QStringLiteral("小铃团购核销") };
        QTest::newRow("blank coupon word is the default, kept in place when listed")
            << QByteArray("{\"couponWakeWord\":\"  \",\"couponWakeWords\":[\"团购核销\",\"小铃团购核销\"]}") << s;
    }

    void reader()
    {
        QFETCH(QByteArray, input);
        QFETCH(VoiceWorkerSettings, expected);
        const QJsonDocument document = QJsonDocument::fromJson(input);
        // Without this check, a typing mistake in a row's JSON would turn into an empty object,
        // and a row expecting defaults would pass for the wrong reason.
        QVERIFY(document.isObject());
        const VoiceWorkerSettings read = readWorkerSettings(document.object());
        // Comparing field by field makes a failure name the field and print both values.
        QCOMPARE(read.microphoneName, expected.microphoneName);
        QCOMPARE(read.paymentWakeWord, expected.paymentWakeWord);
        QCOMPARE(read.paymentWakeWords, expected.paymentWakeWords);
        QCOMPARE(read.couponWakeWord, expected.couponWakeWord);
        QCOMPARE(read.couponWakeWords, expected.couponWakeWords);
        QCOMPARE(read.commandRecognition, expected.commandRecognition);
        QCOMPARE(read.farFieldEnabled, expected.farFieldEnabled);
        QCOMPARE(read.sensitivity, expected.sensitivity);
    }

    void commandLineRoundTrip_data()
    {
        QTest::addColumn<QString>("argument");
        // Tells the test which record to expect: the reader's defaults, or the settings built
        // below.
        QTest::addColumn<bool>("defaults");

        VoiceWorkerSettings settings;
        // Non-ASCII text, a space and brackets in the name check that the encoding carries them
        // across the command line.
        settings.microphoneName = QStringLiteral("麦克风 (USB Audio)");
        settings.paymentWakeWord = QStringLiteral("掌柜收款");
        settings.paymentWakeWords = QStringList { QStringLiteral("掌柜收款"), QStringLiteral("你好小铃") };
        settings.couponWakeWord = QStringLiteral("团购核销");
        settings.couponWakeWords = QStringList { QStringLiteral("团购核销") };
        settings.commandRecognition = QStringLiteral("local");
        settings.farFieldEnabled = true;
        settings.sensitivity = QStringLiteral("high");
        QString bare = encodeWorkerSettingsArgument(settings.toJson());
        // A microphone name of another length until the standard encoding needs padding.
        while (bare.size() % 4 == 0) {
            // Unpadded Base64 has a length divisible by 4 only when the byte count is divisible by
            // 3, and then the padded row would equal the bare one. One more byte is enough: 300
            // bytes give 400 characters, 301 give 402, which needs two padding signs.
            settings.microphoneName += QLatin1Char('x');
            bare = encodeWorkerSettingsArgument(settings.toJson());
        }
        // The argument must use the URL-safe alphabet without padding, so none of these three
        // characters may occur.
        QVERIFY(!bare.contains(QLatin1Char('=')) && !bare.contains(QLatin1Char('+')) && !bare.contains('/'));
        // Brings the length back to a multiple of 4; the decoder has to accept both forms.
        QString padded = bare;
        while (padded.size() % 4 != 0)
            padded += QLatin1Char('=');

        QTest::newRow("as the engine writes it") << bare << false;
        QTest::newRow("with the padding restored") << padded << false;
        // This row and the two after it cover failures at different stages: no text, characters
        // outside Base64, and text that decodes but holds no settings. In each case the worker
        // must end up with defaults.
        QTest::newRow("empty argument") << QString() << true;
        QTest::newRow("not Base64") << QStringLiteral("%%%") << true;
        QTest::newRow("Base64 of garbage") << QStringLiteral("Z2FyYmFnZQ") << true;
    }

    void commandLineRoundTrip()
    {
        QFETCH(QString, argument);
        QFETCH(bool, defaults);

        // The fetched bool named defaults hides the static function here, so the call needs the
        // class name.
        VoiceWorkerSettings expected = tst_VoiceWorkerSettings::defaults();
        if (!defaults) {
            // These values repeat the ones in the data function and must be changed together with
            // them.
            expected.microphoneName = QStringLiteral("麦克风 (USB Audio)");
            expected.paymentWakeWord = QStringLiteral("掌柜收款");
            expected.paymentWakeWords = QStringList { QStringLiteral("掌柜收款"), QStringLiteral("你好小铃") };
            expected.couponWakeWord = QStringLiteral("团购核销");
            expected.couponWakeWords = QStringList { QStringLiteral("团购核销") };
            expected.commandRecognition = QStringLiteral("local");
            expected.farFieldEnabled = true;
            expected.sensitivity = QStringLiteral("high");
        }
        VoiceWorkerSettings read = readWorkerSettings(decodeWorkerSettingsArgument(argument));
        if (!defaults) {
            // The data function may have lengthened the name with an x, which this function cannot
            // tell. It checks the beginning, then sets the name to the expected one so that the
            // comparison of whole records can succeed.
            QVERIFY(read.microphoneName.startsWith(expected.microphoneName));
            read.microphoneName = expected.microphoneName;
        }
        // Uses the record's own equality operator, unlike the reader test, which compares single
        // fields.
        QVERIFY(read == expected);
    }
};

// Defines a main function, as the other test source does, so the two have to be built as separate
// programs.
QTEST_GUILESS_MAIN(tst_VoiceWorkerSettings)
#include "tst_VoiceWorkerSettings.moc"
