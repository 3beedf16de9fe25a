/*
 * Checks how raw voice settings and environment variables become the cleaned values of a
 * VoiceSettingsSnapshot, and how the path of the offline worker is chosen. The snapshot tests fill
 * a VoiceSettingValues or leave it at its defaults, call makeVoiceSettingsSnapshot and compare
 * fields. The gateway and worker tests set their variables through a ScopedEnvironment first,
 * because the call under test depends on them. The two preset word lists are the only data the
 * tests share.
 */
#include "ScopedEnvironment.h"
#include "voice/OfflineVoiceReadiness.h"
#include "voice/VoiceSettingsSnapshot.h"

#include <BuildConfig.h>

#include <QTest>

namespace {

// Order matters in both lists: the first entry is the wake word used when the setting holds no
// usable word, and the whole list is compared in sequence.
const QStringList presetPayment { QStringLiteral("你好小铃"), QStringLiteral("掌柜收款"), QStringLiteral("掌柜收银"),
    QStringLiteral("小铃收款") };
const QStringList presetCoupon { QStringLiteral("小铃团购核销"), QStringLiteral("团购核销"), QStringLiteral("团购买单"),
    QStringLiteral("团购券核销"), QStringLiteral("小铃核销") };

} // namespace

class tst_VoiceSettingsSnapshot : public QObject {
    Q_OBJECT

private slots:
    void wakeWords_data();
    void wakeWords();
    void cleanedValues();
    void gateway_data();
    void gateway();
    void workerFilePath_data();
    void workerFilePath();
};

// The last two columns are the complete expected lists: the wake word in use first, then the
// remaining presets, then the custom words.
void tst_VoiceSettingsSnapshot::wakeWords_data()
{
    QTest::addColumn<QString>("paymentWord");
    QTest::addColumn<QString>("couponWord");
    QTest::addColumn<bool>("customEnabled");
    QTest::addColumn<QString>("customPayment");
    QTest::addColumn<QString>("customCoupon");
    QTest::addColumn<QStringList>("payment");
    QTest::addColumn<QStringList>("coupon");

    // Once spaces and punctuation are removed nothing is left of these words, so they count as not
    // set.
    QTest::newRow("punctuation-only words give the defaults")
        << QStringLiteral(" ，。！ ") << QStringLiteral("、“”") << false << QString() << QString() << presetPayment
        << presetCoupon;
    // Both the full-width and the ASCII comma separate words, and spaces inside a word are
    // dropped. The text therefore yields 老板收款 three times and one empty piece, of which a single
    // word is added.
    QTest::newRow("custom word written three ways added once, after the presets")
        << QString() << QString() << true << QStringLiteral("老板收款，老 板 收款,,老板收款") << QString()
        << (QStringList(presetPayment) << QStringLiteral("老板收款")) << presetCoupon;
    // 掌柜 收款 equals a preset once its space is gone, and the piece between the two commas is blank,
    // so only 店长收款 is added.
    QTest::newRow("custom words that repeat a preset or are blank are not added")
        << QString() << QString() << true << QStringLiteral("掌柜 收款， ，店长收款")
        << QStringLiteral("团购核销，店长核销") << (QStringList(presetPayment) << QStringLiteral("店长收款"))
        << (QStringList(presetCoupon) << QStringLiteral("店长核销"));
    QTest::newRow("custom words switched off") << QString() << QString() << false << QStringLiteral("老板收款")
                                               << QStringLiteral("店长核销") << presetPayment << presetCoupon;
    // An own word that is also a preset moves to the front and is not repeated. With a coupon word
    // of its own, the default 小铃团购核销 comes last among the presets, though it leads the list when
    // no word is set.
    QTest::newRow("own words first") << QStringLiteral("掌柜收银") << QStringLiteral("招财猫团购核销") << false
                                     << QString() << QString()
                                     << QStringList { QStringLiteral("掌柜收银"), QStringLiteral("你好小铃"),
                                            QStringLiteral("掌柜收款"), QStringLiteral("小铃收款") }
                                     << QStringList { QStringLiteral("招财猫团购核销"), QStringLiteral("团购核销"),
                                            QStringLiteral("团购买单"), QStringLiteral("团购券核销"),
                                            QStringLiteral("小铃核销"), QStringLiteral("小铃团购核销") };
}

void tst_VoiceSettingsSnapshot::wakeWords()
{
    QFETCH(QString, paymentWord);
    QFETCH(QString, couponWord);
    QFETCH(bool, customEnabled);
    QFETCH(QString, customPayment);
    QFETCH(QString, customCoupon);
    QFETCH(QStringList, payment);
    QFETCH(QStringList, coupon);
    VoiceSettingValues values;
    values.paymentWakeWord = paymentWord;
    values.couponWakeWord = couponWord;
    values.customWakeWordsEnabled = customEnabled;
    values.customPaymentWakeWords = customPayment;
    values.customCouponWakeWords = customCoupon;
    const VoiceSettingsSnapshot snapshot = makeVoiceSettingsSnapshot(values);
    QCOMPARE(snapshot.paymentWakeWords, payment);
    QCOMPARE(snapshot.couponWakeWords, coupon);
    // The single word has to agree with the head of its list, whichever way the list was built.
    QCOMPARE(snapshot.paymentWakeWord, payment.first());
    QCOMPARE(snapshot.couponWakeWord, coupon.first());
    // The stored custom texts stay as typed.
    QCOMPARE(snapshot.customPaymentWakeWords, customPayment);
}

// The channel and the profile are trimmed and put in lower case. The microphone name is only
// trimmed, so its capitals and inner space survive.
void tst_VoiceSettingsSnapshot::cleanedValues()
{
    VoiceSettingValues values;
    values.recognitionChannel = QStringLiteral("  SHERPA ");
    values.wakeupProfile = QStringLiteral(" PROFILE2 ");
    values.microphoneName = QStringLiteral("  USB Microphone  ");
    values.sensitivity = QStringLiteral("high");
    values.farFieldEnabled = true;
    values.paymentEnabled = true;
    VoiceSettingsSnapshot snapshot = makeVoiceSettingsSnapshot(values);
    QCOMPARE(snapshot.recognitionChannel, QStringLiteral("sherpa"));
    QCOMPARE(snapshot.wakeupProfile, QStringLiteral("profile2"));
    QCOMPARE(snapshot.microphoneName, QStringLiteral("USB Microphone"));
    QCOMPARE(snapshot.sensitivity, QStringLiteral("high"));
    QVERIFY(snapshot.farFieldEnabled);
    QVERIFY(snapshot.enabled);

    // Anything that is not a known profile falls back to profile1. Unlike in wake words, inner
    // spaces are not removed here, so "profile 2" is not taken for profile2.
    for (const QString& other : { QString(), QStringLiteral("profile3"), QStringLiteral("profile 2") }) {
        values.wakeupProfile = other;
        QCOMPARE(makeVoiceSettingsSnapshot(values).wakeupProfile, QStringLiteral("profile1"));
    }
}

// The address and the token are looked up separately, each in its first variable, then its second,
// then the build's value.
void tst_VoiceSettingsSnapshot::gateway_data()
{
    QTest::addColumn<QByteArray>("norvalyUrl");
    QTest::addColumn<QByteArray>("zrvtUrl");
    QTest::addColumn<QByteArray>("norvalyToken");
    QTest::addColumn<QByteArray>("zrvtToken");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("token");

    const QString builtInUrl = QString::fromUtf8(BuildConfig::asrGatewayUrl);
    const QString builtInToken = QString::fromUtf8(BuildConfig::asrGatewayToken);
    QTest::newRow("nothing set: the build's values")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray() << builtInUrl << builtInToken;
    QTest::newRow("first variables win") << QByteArray(" https://gw.test///") << QByteArray("https://other.test")
                                         << QByteArray(" tok-1 ") << QByteArray("tok-2")
                                         << QStringLiteral("https://gw.test") << QStringLiteral("tok-1");
    // A variable holding only spaces counts as unset. Just the trailing slash is cut from the
    // second address; the path /asr stays.
    QTest::newRow("blank first variables give the second")
        << QByteArray("  ") << QByteArray("https://other.test/asr/") << QByteArray("") << QByteArray("tok-2")
        << QStringLiteral("https://other.test/asr") << QStringLiteral("tok-2");
    // A lone slash does count as set. It is empty after the slashes are cut and does not fall back
    // to the build's address, which makes it a way to switch the gateway off, while the token
    // still comes from the build.
    QTest::newRow("only a slash: no gateway")
        << QByteArray("/") << QByteArray() << QByteArray() << QByteArray() << QString() << builtInToken;
}

void tst_VoiceSettingsSnapshot::gateway()
{
    QFETCH(QByteArray, norvalyUrl);
    QFETCH(QByteArray, zrvtUrl);
    QFETCH(QByteArray, norvalyToken);
    QFETCH(QByteArray, zrvtToken);
    QFETCH(QString, url);
    QFETCH(QString, token);
    ScopedEnvironment environment;
    // All four variables are written for each row, so values already present in the caller's
    // environment cannot decide the result.
    environment.set("NORVALY_ASR_GATEWAY_URL", norvalyUrl);
    environment.set("ZRVT_ASR_GATEWAY_URL", zrvtUrl);
    environment.set("NORVALY_ASR_GATEWAY_TOKEN", norvalyToken);
    environment.set("ZRVT_ASR_GATEWAY_TOKEN", zrvtToken);
    const VoiceSettingsSnapshot snapshot = makeVoiceSettingsSnapshot({});
    QCOMPARE(snapshot.asrGatewayUrl, url);
    QCOMPARE(snapshot.asrGatewayToken, token);
}

void tst_VoiceSettingsSnapshot::workerFilePath_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("path");

    QTest::newRow("beside the program") << QByteArray() << QStringLiteral("/opt/norvaly/rorod_sherpa_voice_worker");
    QTest::newRow("blank variable: beside the program")
        << QByteArray("   ") << QStringLiteral("/opt/norvaly/rorod_sherpa_voice_worker");
    // After trimming, the doubled slash and the "." are dropped and "bin/.." cancels out, which
    // leaves /srv/voice/worker.
    QTest::newRow("variable trimmed and cleaned")
        << QByteArray("  /srv//voice/./bin/../worker ") << QStringLiteral("/srv/voice/worker");
}

void tst_VoiceSettingsSnapshot::workerFilePath()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, path);
    ScopedEnvironment environment;
    environment.set("NORVALY_SHERPA_ONNX_WORKER", variable);
    // The program directory is passed with a doubled and a trailing slash on purpose, so the rows
    // beside the program check that this path is cleaned as well.
    QCOMPARE(OfflineVoiceReadiness::workerFilePath(QStringLiteral("/opt//norvaly/")), path);
}

// The guiless main creates only a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(tst_VoiceSettingsSnapshot)
#include "tst_VoiceSettingsSnapshot.moc"
