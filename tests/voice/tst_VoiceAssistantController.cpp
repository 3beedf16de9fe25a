/*
 * Feeds written transcripts to the voice assistant and checks its answers, the page actions it
 * asks for and what reaches the settings file. A settings command takes two calls:
 * handleTranscript() only proposes it through pageActionRequested, then applySettingsCommand()
 * with the proposed text saves it and speaks the outcome. AssistantRig supplies the assistant, and
 * its captured log lines serve as the record of spoken replies. Further tests cover the queue that
 * spaces replies by an estimated duration, the choice of voice and the handler that passes
 * commands on from AiVoiceCommandController. Expected dates rest on the rig's fixed clock.
 */
#include "FakeClock.h"
#include "FakeSpeechAudioPlayer.h"
#include "FakeSpeechSynthesizer.h"
#include "FakeTonePlayer.h"
#include "MessageCapture.h"
#include "TestFolders.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"
#include "speech/FeedbackController.h"
#include "speech/RealVoiceSpeechService.h"
#include "speech/SapiSpeechWorker.h"
#include "speech/WindowsSapiSpeechService.h"
#include "voice/AiVoiceCommandController.h"
#include "voice/VoiceAssistantController.h"

#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Compared as a whole, so a reworded refusal has to change here as well. The transcripts expect it
// for refunds, for revoking an order and for changing the default amount.
const QString kAssistantMoneyRefusal
    = QStringLiteral("涉及到钱的问题都不是小问题。为了您的资金安全，我不能给你操作。请自行操作。谢谢老板！");

// The assistant over the real settings controller on a temporary folder and the real
// feedback controller, whose system voice speaks into a scripted synthesiser.
struct AssistantRig {
    // Members are built in the order they are declared, so folders and legacy are ready when store
    // takes a path from the one and the address of the other. The six null arguments further down
    // leave the assistant with settings and feedback alone, which is why an export asked for here
    // gets no further than its announcement.
    AssistantRig()
        : store(&legacy, folders.configHome() + QStringLiteral("/Norvaly/config.json"))
        , settings(&store, store.load(defaultSettings()))
        , worker(synthesizer)
        , statusWorker(statusSynthesizer)
    {
        // The engines are filled in completely before they are moved into the feedback controller;
        // the local is not used after that.
        FeedbackEngines engines;
        engines.makeRealVoice = [] {
            return std::make_unique<RealVoiceSpeechService>([] { return std::make_unique<FakeSpeechAudioPlayer>(); });
        };
        // This lambda and the statusSpeechWorker one keep the rig's address and hand out its own
        // workers. A rig therefore has to stay where it was built: in a copied or moved one,
        // feedback would still point at the old workers.
        engines.makeSapi = [this] { return std::make_unique<WindowsSapiSpeechService>(worker); };
        engines.tonePlayer = std::make_shared<FakeTonePlayer>();
        engines.statusSpeechWorker = [this]() -> SapiSpeechWorker& { return statusWorker; };
        // Each reading returns the same tick, so a span measured between two readings is zero.
        engines.tickCount = [] { return qint64(1'000'000); };
        feedback = std::make_unique<FeedbackController>(&settings, std::move(engines));
        assistant = std::make_unique<VoiceAssistantController>(
            &settings, nullptr, nullptr, nullptr, nullptr, nullptr, feedback.get());
        assistant->setClock(&clock);
    }

    // What the feedback controller was asked to say, as "group: text" or "system: text".
    QStringList spoken() const
    {
        // The text is whatever follows the first marker in the line. A line that opens with the
        // group-buy prefix and ends in "message=好的。" becomes "group: 好的。"; lines with other
        // openings are dropped, and the rest keep the order in which they were logged.
        static const QString marker = QStringLiteral("message=");
        QStringList out;
        for (const QString& line : logs.all()) {
            const QString text = line.mid(line.indexOf(marker) + marker.size());
            if (line.startsWith(QLatin1String("Group buy speech requested:")))
                out.append(QStringLiteral("group: ") + text);
            else if (line.startsWith(QLatin1String("System fallback speech requested:")))
                out.append(QStringLiteral("system: ") + text);
        }
        return out;
    }

    // Goes to the stored configuration, not to the settings object, so a value changed in memory
    // but not yet saved does not show here.
    QJsonValue storedSetting(const QString& key) const { return readConfigFile(store).value(key); }

    // Declared first, so it is in place before the controllers are built and goes away after them.
    // spoken() depends on it.
    MessageCapture logs;
    TestFolders folders;
    QSettings legacy { folders.configHome() + QStringLiteral("/Norvaly/legacy.ini"), QSettings::IniFormat };
    SettingsStore store;
    SettingsController settings;
    FakeSpeechSynthesizer synthesizer;
    SapiSpeechWorker worker;
    FakeSpeechSynthesizer statusSynthesizer;
    SapiSpeechWorker statusWorker;
    // Half past nothing, 10:00 on 15 May 2024: "today" in an expected reply is therefore 5月15号.
    FakeClock clock { QDateTime(QDate(2024, 5, 15), QTime(10, 0)) };
    // Declared after the settings, workers and clock it and the assistant use by address.
    // Destruction runs backwards, so the assistant goes first, then feedback, then what they point
    // to.
    std::unique_ptr<FeedbackController> feedback;
    std::unique_ptr<VoiceAssistantController> assistant;
};

// The assistant switched on and everything stored, so the file shows only what a command writes.
void switchAssistantOn(AssistantRig& rig)
{
    // The save also stores whatever a test has prepared beforehand, so a snapshot for comparison
    // has to be taken after this call, not before it.
    rig.settings.setAiVoiceAssistantEnabled(true);
    QVERIFY(rig.settings.save());
}

} // namespace

class tst_VoiceAssistantController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void transcripts_data();
    void transcripts();
    void switchedOffTakesNothing();
    void likelyMisheardRangeIsCorrected_data();
    void likelyMisheardRangeIsCorrected();
    void failedSaveSpeaksTheReason_data();
    void failedSaveSpeaksTheReason();
    void repliesWaitForTheEstimate();
    void sameReplyTwiceNotifiesOnce();
    void replyDuration_data();
    void replyDuration();
    void replyFallsBackToSystemSpeech_data();
    void replyFallsBackToSystemSpeech();
    void voiceCommandsReachTheAssistant_data();
    void voiceCommandsReachTheAssistant();
    void voiceCommandsOutliveTheAssistant();
};

void tst_VoiceAssistantController::initTestCase()
{
    // The zone comes from the environment the program is started with. When this check fails, Qt
    // Test runs none of the test functions, whose local dates could otherwise be off.
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
}

void tst_VoiceAssistantController::transcripts_data()
{
    // handled is the return value of handleTranscript(), action and detail are the two arguments
    // of the signal, message is the reply given at once, and appliedMessage is the reply after
    // confirmation.
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<QString>("prepareProperty"); // a setting given another value first, so a change shows
    QTest::addColumn<QVariant>("prepareValue");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("configKey");
    QTest::addColumn<QJsonValue>("configValue"); // after the confirmed command; null: as before
    QTest::addColumn<QString>("appliedMessage");

    const QString confirm = QStringLiteral("confirmSettingsCommand");
    const QString floating = QStringLiteral("desktopFloatingWindowEnabled");
    const QString floatingKey = QStringLiteral("ui/desktopFloatingWindowEnabled");
    const QString countKey = QStringLiteral("unattendedVerify/countMode");
    const QString channelKey = QStringLiteral("aiVoicePayment/recognitionChannel");
    const QString widthKey = QStringLiteral("printing/paperWidthMm");
    // An empty string turns a part of the row off: no setting to prepare, no action or reply
    // expected, or no stored key to look up.
    const QString none;
    // The reply to a statistics question that names no period. Rows expecting it show that the
    // transcript went past the settings, refusals and page actions.
    const QString rangePrompt = QStringLiteral("没有听清时间，请只说今天、昨天、当月、上月或5月。");

    // The detail carries the cleaned text, without the greeting, the comma and the full stop, and
    // that same text is what the confirmation hands back.
    QTest::newRow("wake word and punctuation cut")
        << QStringLiteral("你好小铃，打开悬浮窗。") << floating << QVariant(false) << true << confirm
        << QStringLiteral("打开悬浮窗") << none << floatingKey << QJsonValue(true) << QStringLiteral("悬浮窗已开启。");
    // The second 小铃 stays in the detail, and the command is still recognised with it in front.
    QTest::newRow("only one wake word cut") << QStringLiteral("小铃小铃打开悬浮窗") << floating << QVariant(false)
                                            << true << confirm << QStringLiteral("小铃打开悬浮窗") << none
                                            << floatingKey << QJsonValue(true) << QStringLiteral("悬浮窗已开启。");
    QTest::newRow("wake word alone") << QStringLiteral("你好小铃") << none << QVariant() << false << none << none
                                     << none << none << QJsonValue() << none;
    // The setting is named but nothing says on or off, so the assistant declines without a reply
    // and the stored false stays.
    QTest::newRow("switch without a switch word")
        << QStringLiteral("悬浮窗设置") << floating << QVariant(false) << false << none << none << none << floatingKey
        << QJsonValue(false) << none;
    // Both 打开 and 关闭 occur; the result is on, so the closing word does not cancel the opening one.
    QTest::newRow("an opening word wins") << QStringLiteral("打开悬浮窗并关闭") << floating << QVariant(false) << true
                                          << confirm << QStringLiteral("打开悬浮窗并关闭") << none << floatingKey
                                          << QJsonValue(true) << QStringLiteral("悬浮窗已开启。");
    // Were the 启动 within the name counted, it would beat 关闭 as in the row above and the setting
    // would stay on. It starts as true here so that switching off shows.
    QTest::newRow("启动 inside 开机启动 is no opening word")
        << QStringLiteral("关闭开机启动") << QStringLiteral("desktopAutoStartEnabled") << QVariant(true) << true
        << confirm << QStringLiteral("关闭开机启动") << none << QStringLiteral("ui/desktopAutoStartEnabled")
        << QJsonValue(false) << QStringLiteral("开机自启已关闭。");
    // With no closing word the bare name is enough to switch on, unlike 悬浮窗设置 above, which is
    // declined.
    QTest::newRow("开机启动 alone switches on")
        << QStringLiteral("开机启动") << QStringLiteral("desktopAutoStartEnabled") << QVariant(false) << true << confirm
        << QStringLiteral("开机启动") << none << QStringLiteral("ui/desktopAutoStartEnabled") << QJsonValue(true)
        << QStringLiteral("开机自启已开启。");
    // 开启 stands apart from the setting's name, so it counts and wins although 关闭 comes first.
    QTest::newRow("another opening word beside a closing one")
        << QStringLiteral("关闭后再开启开机自启") << QStringLiteral("desktopAutoStartEnabled") << QVariant(false)
        << true << confirm << QStringLiteral("关闭后再开启开机自启") << none
        << QStringLiteral("ui/desktopAutoStartEnabled") << QJsonValue(true) << QStringLiteral("开机自启已开启。");
    // Handled is true because the assistant answers with the refusal. The null value makes the
    // test compare the stored amount with what it was before.
    QTest::newRow("default amount refused, nothing written")
        << QStringLiteral("把默认收款金额改成十元") << none << QVariant() << true << none << none
        << kAssistantMoneyRefusal << QStringLiteral("unattendedVerify/defaultAmountCents") << QJsonValue() << none;
    QTest::newRow("all coupons") << QStringLiteral("核销数量改成全部") << QStringLiteral("unattendedVerifyCountMode")
                                 << QVariant(QStringLiteral("manual")) << true << confirm
                                 << QStringLiteral("核销数量改成全部") << none << countKey
                                 << QJsonValue(QStringLiteral("all")) << QStringLiteral("已将核销数量改为全部核销。");
    // The phrase is recognised as a count command but 七份 is no count it accepts, so it is answered
    // at once and nothing is put up for confirmation.
    QTest::newRow("count out of range, nothing written")
        << QStringLiteral("核销数量改成七份") << QStringLiteral("unattendedVerifyCountMode")
        << QVariant(QStringLiteral("manual")) << true << none << none << QStringLiteral("没有识别到核销数量。")
        << countKey << QJsonValue(QStringLiteral("manual")) << none;
    // Not a settings command; 核销 then makes it a statistics question without a range.
    QTest::newRow("改为 is no changing word")
        << QStringLiteral("核销数量改为两份") << QStringLiteral("unattendedVerifyCountMode")
        << QVariant(QStringLiteral("manual")) << true << none << none << rangePrompt << countKey
        << QJsonValue(QStringLiteral("manual")) << none;
    // Value rows name their target outright, so 切换到 with the channel is enough; no on or off word
    // is needed.
    QTest::newRow("value row without a switch word")
        << QStringLiteral("切换到离线识别") << QStringLiteral("aiVoiceRecognitionChannel")
        << QVariant(QStringLiteral("local")) << true << confirm << QStringLiteral("切换到离线识别") << none
        << channelKey << QJsonValue(QStringLiteral("sherpa")) << QStringLiteral("已切换到本地离线识别。");
    // Stored as the number 80, not as text.
    QTest::newRow("paper width 80") << QStringLiteral("打印纸宽改成80") << QStringLiteral("printPaperWidthMm")
                                    << QVariant(58) << true << confirm << QStringLiteral("打印纸宽改成80") << none
                                    << widthKey << QJsonValue(80) << QStringLiteral("已将打印纸宽改为80毫米。");
    // 六十 matches no width on offer, so the width row lets the text pass. The printing switch then
    // finds no on or off word, and the result is an unhandled transcript with no reply.
    QTest::newRow("unknown paper width falls to a switch row without a switch word")
        << QStringLiteral("打印纸宽改成六十") << QStringLiteral("printPaperWidthMm") << QVariant(58) << false << none
        << none << none << widthKey << QJsonValue(58) << none;
    // 打开 is a switch word, so the printing switch takes this before the page actions are tried. 进入
    // and 切换到 further down are not, and with them the same words open the page.
    QTest::newRow("settings come before the print settings page")
        << QStringLiteral("打开打印设置") << QStringLiteral("systemPrintEnabled") << QVariant(false) << true << confirm
        << QStringLiteral("打开打印设置") << none << QStringLiteral("printing/systemPrintEnabled") << QJsonValue(true)
        << QStringLiteral("打印已开启。");
    // The text is lower-cased before matching, and the detail keeps that form. Confirming with
    // "ai" in lower case has to work too.
    QTest::newRow("upper-case AI") << QStringLiteral("打开AI语音收款") << QStringLiteral("aiVoicePaymentEnabled")
                                   << QVariant(false) << true << confirm << QStringLiteral("打开ai语音收款") << none
                                   << QStringLiteral("aiVoicePayment/enabled") << QJsonValue(true)
                                   << QStringLiteral("语音收款已开启。");
    // The bare word is an order to refund. The two rows after it show which words beside 退款 lead
    // elsewhere: 查询 to the statistics and 导出 to the exports.
    QTest::newRow("refund refused") << QStringLiteral("退款") << none << QVariant() << true << none << none
                                    << kAssistantMoneyRefusal << none << QJsonValue() << none;
    // A question about refunds goes on to the statistics, which first asks for the missing range.
    QTest::newRow("a refund question is not refused") << QStringLiteral("查询退款") << none << QVariant() << true
                                                      << none << none << rangePrompt << none << QJsonValue() << none;
    // An export of refunds is taken by the exports, which say first what they query.
    QTest::newRow("a refund export is not refused")
        << QStringLiteral("导出退款订单") << none << QVariant() << true << none << none
        << QStringLiteral("正在查询5月15号数据。") << none << QJsonValue() << none;
    QTest::newRow("revoking refused") << QStringLiteral("把刚才那单撤销") << none << QVariant() << true << none << none
                                      << kAssistantMoneyRefusal << none << QJsonValue() << none;
    // 查询 lets a refund question through, but it does not do the same for quitting.
    QTest::newRow("quitting needs a person even with a query word")
        << QStringLiteral("查询后退出程序") << none << QVariant() << true << none << none
        << QStringLiteral("该操作需要人工确认，不能通过语音直接执行。") << none << QJsonValue() << none;
    // Actions outside the settings are reported as done in the same call: the signal goes out with
    // an empty detail and the reply follows without a confirmation.
    QTest::newRow("update check") << QStringLiteral("检查更新") << none << QVariant() << true
                                  << QStringLiteral("checkUpdate") << none << QStringLiteral("已打开检查更新。") << none
                                  << QJsonValue() << none;
    QTest::newRow("log upload") << QStringLiteral("上传日志") << none << QVariant() << true
                                << QStringLiteral("uploadLogs") << none << QStringLiteral("已开始上传日志。") << none
                                << QJsonValue() << none;
    QTest::newRow("enter the print settings")
        << QStringLiteral("进入打印设置") << QStringLiteral("systemPrintEnabled") << QVariant(false) << true
        << QStringLiteral("settingsPrint") << none << QStringLiteral("已打开打印设置。")
        << QStringLiteral("printing/systemPrintEnabled") << QJsonValue(false) << none;
    QTest::newRow("switch to the print settings")
        << QStringLiteral("切换到打印设置") << QStringLiteral("systemPrintEnabled") << QVariant(false) << true
        << QStringLiteral("settingsPrint") << none << QStringLiteral("已打开打印设置。")
        << QStringLiteral("printing/systemPrintEnabled") << QJsonValue(false) << none;
    // 系统设置 leads to the general page, while 设置 alone in the next row leads to the settings menu.
    QTest::newRow("system settings") << QStringLiteral("打开系统设置") << none << QVariant() << true
                                     << QStringLiteral("settingsGeneral") << none << QStringLiteral("已打开通用设置。")
                                     << none << QJsonValue() << none;
    QTest::newRow("settings menu") << QStringLiteral("进入设置") << none << QVariant() << true
                                   << QStringLiteral("settings") << none << QStringLiteral("已打开设置。") << none
                                   << QJsonValue() << none;
    // The reply names order management, so 订单 decides and 我的 does not draw the command to another
    // page.
    QTest::newRow("order words before 我的")
        << QStringLiteral("打开我的订单") << none << QVariant() << true << QStringLiteral("orders") << none
        << QStringLiteral("已打开订单管理。") << none << QJsonValue() << none;
    // Opening the page moves no money, so 收款 here does not set off the money refusal.
    QTest::newRow("payment tab") << QStringLiteral("打开收款") << none << QVariant() << true
                                 << QStringLiteral("payment") << none << QStringLiteral("已打开收款。") << none
                                 << QJsonValue() << none;
    // Without an opening word it is no page action; the statistics take it and ask for the range.
    QTest::newRow("coupon verification needs an opening word")
        << QStringLiteral("团购核销") << none << QVariant() << true << none << none << rangePrompt << none
        << QJsonValue() << none;
    QTest::newRow("coupon verification") << QStringLiteral("切到团购核销") << none << QVariant() << true
                                         << QStringLiteral("groupBuyVerify") << none
                                         << QStringLiteral("已打开团购核销。") << none << QJsonValue() << none;
}

void tst_VoiceAssistantController::transcripts()
{
    QFETCH(QString, transcript);
    QFETCH(QString, prepareProperty);
    QFETCH(QVariant, prepareValue);
    QFETCH(bool, handled);
    QFETCH(QString, action);
    QFETCH(QString, detail);
    QFETCH(QString, message);
    QFETCH(QString, configKey);
    QFETCH(QJsonValue, configValue);
    QFETCH(QString, appliedMessage);

    // A fresh rig for each row keeps settings, logs and files of one row out of the next.
    AssistantRig rig;
    if (!prepareProperty.isEmpty())
        QVERIFY(rig.settings.setProperty(prepareProperty.toLatin1().constData(), prepareValue));
    // Saved before the snapshot and before the spy is attached, so whatever differs later comes
    // from the transcript.
    switchAssistantOn(rig);
    const QJsonObject storedBefore = readConfigFile(rig.store);
    QSignalSpy actions(rig.assistant.get(), &VoiceAssistantController::pageActionRequested);

    QCOMPARE(rig.assistant->handleTranscript(transcript), handled);
    // An empty action stands for no signal at all; otherwise exactly one signal with both
    // arguments is expected.
    const QList<QVariantList> expectedActions
        = action.isEmpty() ? QList<QVariantList> {} : QList<QVariantList> { QVariantList { action, detail } };
    QCOMPARE(QList<QVariantList>(actions), expectedActions);
    QCOMPARE(rig.assistant->lastMessage(), message);
    // A spoken command never writes at once: the page confirms first.
    QCOMPARE(readConfigFile(rig.store), storedBefore);
    if (!prepareProperty.isEmpty())
        QCOMPARE(rig.settings.property(prepareProperty.toLatin1().constData()), prepareValue);

    // Plays the part of the page: the detail from the signal is sent back unchanged as the user's
    // confirmation.
    if (action == QLatin1String("confirmSettingsCommand")) {
        QVERIFY(rig.assistant->applySettingsCommand(detail));
        QCOMPARE(rig.assistant->lastMessage(), appliedMessage);
        // The list holds the applied message alone, which also shows that the proposal was made
        // without a spoken reply.
        QCOMPARE(rig.spoken(), QStringList { QStringLiteral("group: ") + appliedMessage });
        // Still the one signal from the proposal; applying must not ask for a second confirmation.
        QCOMPARE(actions.size(), 1);
    } else if (!message.isEmpty()) {
        QCOMPARE(rig.spoken(), QStringList { QStringLiteral("group: ") + message });
    } else {
        QVERIFY(rig.spoken().isEmpty());
    }
    // A null configValue means the key keeps its earlier value. This runs after a confirmed
    // command has been applied, so it sees the final state.
    if (!configKey.isEmpty())
        QCOMPARE(rig.storedSetting(configKey), configValue.isNull() ? storedBefore.value(configKey) : configValue);
}

// With the assistant off both entry points return false and leave no trace, and even the money
// refusal stays unspoken.
void tst_VoiceAssistantController::switchedOffTakesNothing()
{
    AssistantRig rig;
    // Starts from a stored false, so that obeying 打开悬浮窗 would show both in memory and in the file.
    rig.settings.setDesktopFloatingWindowEnabled(false);
    QVERIFY(rig.settings.save());
    QVERIFY(!rig.settings.aiVoiceAssistantEnabled());
    const QJsonObject storedBefore = readConfigFile(rig.store);
    QSignalSpy actions(rig.assistant.get(), &VoiceAssistantController::pageActionRequested);

    QVERIFY(!rig.assistant->handleTranscript(QStringLiteral("打开悬浮窗")));
    QVERIFY(!rig.assistant->applySettingsCommand(QStringLiteral("打开悬浮窗")));
    QVERIFY(!rig.assistant->handleTranscript(QStringLiteral("退款")));

    QVERIFY(actions.isEmpty());
    QVERIFY(rig.assistant->lastMessage().isEmpty());
    QVERIFY(rig.spoken().isEmpty());
    QVERIFY(!rig.settings.desktopFloatingWindowEnabled());
    QCOMPARE(readConfigFile(rig.store), storedBefore);
}

// 欠了多少钱 is taken as a misheard 上月收了多少钱 only when the question names no period of its own. The
// logged from= text has already lost the wake word and the question mark.
void tst_VoiceAssistantController::likelyMisheardRangeIsCorrected_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<QStringList>("corrections");

    QTest::newRow("no range named")
        << QStringLiteral("小铃，欠了多少钱？")
        << QStringList { QStringLiteral(
               "Voice assistant corrected likely ASR range: from=欠了多少钱 to=上月收了多少钱") };
    QTest::newRow("a day named") << QStringLiteral("昨天欠了多少钱") << QStringList {};
    QTest::newRow("a month named") << QStringLiteral("3月欠多少钱") << QStringList {};
}

void tst_VoiceAssistantController::likelyMisheardRangeIsCorrected()
{
    QFETCH(QString, transcript);
    QFETCH(QStringList, corrections);

    AssistantRig rig;
    switchAssistantOn(rig);

    // The return value is left alone, since the rows are about the correction in the log and not
    // about the answer.
    rig.assistant->handleTranscript(transcript);

    QCOMPARE(rig.logs.starting(QStringLiteral("Voice assistant corrected likely ASR range:")), corrections);
}

// Switch and count rows put the setting's name before the reason, while the channel row passes the
// reason on alone.
void tst_VoiceAssistantController::failedSaveSpeaksTheReason_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");

    QTest::newRow("switch row names the setting")
        << QStringLiteral("打开悬浮窗") << QStringLiteral("悬浮窗设置保存失败：请先输入推送地址");
    QTest::newRow("value row says the reason alone")
        << QStringLiteral("切换到离线识别") << QStringLiteral("请先输入推送地址");
    QTest::newRow("count row names the setting")
        << QStringLiteral("核销数量改成人工确认") << QStringLiteral("核销数量设置保存失败：请先输入推送地址");
}

void tst_VoiceAssistantController::failedSaveSpeaksTheReason()
{
    QFETCH(QString, command);
    QFETCH(QString, reply);

    AssistantRig rig;
    // Push is off during the first save, so the empty address is accepted and the snapshot can be
    // taken. Switching push on before that save would make the preparation itself fail.
    rig.settings.setPushEnabled(false);
    rig.settings.setPushEndpointUrl(QString());
    switchAssistantOn(rig);
    const QJsonObject storedBefore = readConfigFile(rig.store);
    // Push switched on in the sheet but no address typed yet: the next save is refused.
    rig.settings.setPushEnabled(true);

    // True means the command was recognised and answered, not that it was saved; the outcome is in
    // the reply and the unchanged file.
    QVERIFY(rig.assistant->applySettingsCommand(command));
    QCOMPARE(rig.assistant->lastMessage(), reply);
    QCOMPARE(readConfigFile(rig.store), storedBefore);
}

// One reply is spoken at a time. The first starts at once, later ones wait in the queue, and the
// timer's interval is the estimated duration of the reply being spoken.
void tst_VoiceAssistantController::repliesWaitForTheEstimate()
{
    AssistantRig rig;
    QSignalSpy changes(rig.assistant.get(), &VoiceAssistantController::lastMessageChanged);
    const QString first = QStringLiteral("正在查询5月14号数据。");
    const QString second = QStringLiteral("好的。");

    // Surrounding blanks are cut before the text is stored and spoken, and the third call, blanks
    // alone, adds nothing to the queue.
    rig.assistant->say(QStringLiteral("  ") + first + QStringLiteral("\n"));
    rig.assistant->say(second);
    rig.assistant->say(QStringLiteral(" \t"));

    QCOMPARE(rig.assistant->lastMessage(), first);
    QCOMPARE(rig.spoken(), QStringList { QStringLiteral("group: ") + first });
    QCOMPARE(rig.assistant->replyQueue(), QStringList { second });
    QVERIFY(rig.assistant->replyTimer().isActive());
    QVERIFY(rig.assistant->replyTimer().isSingleShot());
    QCOMPARE(rig.assistant->replyTimer().interval(), VoiceAssistantController::replyDurationMs(first));
    QCOMPARE(changes.size(), 1);

    // The first estimate runs out.
    rig.assistant->speakNextReply();
    QCOMPARE(rig.assistant->lastMessage(), second);
    QCOMPARE(rig.spoken(), (QStringList { QStringLiteral("group: ") + first, QStringLiteral("group: ") + second }));
    QCOMPARE(rig.assistant->replyTimer().interval(), VoiceAssistantController::replyDurationMs(second));
    QCOMPARE(changes.size(), 2);

    // The queue runs dry and is idle again once the last estimate has run out.
    rig.assistant->speakNextReply();
    // The queue was already empty, so this call speaks nothing new. 好的。 is estimated at 2200 ms,
    // which leaves room within the 5000 ms allowed.
    QVERIFY(rig.assistant->replyQueue().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.assistant->replyTimer().isActive(), 5000);
    const QString third = QStringLiteral("已打开收款。");
    // An idle queue speaks at once again, without another call to speakNextReply().
    rig.assistant->say(third);
    QCOMPARE(rig.assistant->lastMessage(), third);
}

// The second reply is spoken like the first, but lastMessage keeps its value, so the change signal
// is not sent again.
void tst_VoiceAssistantController::sameReplyTwiceNotifiesOnce()
{
    AssistantRig rig;
    QSignalSpy changes(rig.assistant.get(), &VoiceAssistantController::lastMessageChanged);
    const QString reply = QStringLiteral("悬浮窗已开启。");

    rig.assistant->say(reply);
    rig.assistant->say(reply);
    rig.assistant->speakNextReply();

    QCOMPARE(rig.spoken(), (QStringList { QStringLiteral("group: ") + reply, QStringLiteral("group: ") + reply }));
    QCOMPARE(changes.size(), 1);
}

// The rows fit 1000 ms plus 240 ms for each counted character, kept between 2200 and 30000. Six
// characters give 1000 + 1440 = 2440 and thirty give 8200; two would give 1480 and are raised to
// 2200, two hundred would give 49000 and are cut to 30000.
void tst_VoiceAssistantController::replyDuration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("durationMs");

    QTest::newRow("two characters") << QStringLiteral("好的") << 2200;
    QTest::newRow("punctuation is not counted") << QStringLiteral("好的。") << 2200;
    QTest::newRow("six counted among marks and spaces") << QStringLiteral("好的， 好的！好的。?;：") << 2440;
    QTest::newRow("thirty") << QString(30, QChar(u'收')) << 8200;
    QTest::newRow("two hundred") << QString(200, QChar(u'收')) << 30000;
    QTest::newRow("empty") << QString() << 2200;
}

void tst_VoiceAssistantController::replyDuration()
{
    QFETCH(QString, text);
    QFETCH(int, durationMs);

    QCOMPARE(VoiceAssistantController::replyDurationMs(text), durationMs);
}

// With the group-buy voice off the reply must still be heard, through the system voice. The full
// list is compared, so speaking through both would fail.
void tst_VoiceAssistantController::replyFallsBackToSystemSpeech_data()
{
    QTest::addColumn<bool>("groupBuySpeech");
    QTest::addColumn<QString>("speaker");

    QTest::newRow("group-buy voice on") << true << QStringLiteral("group: ");
    QTest::newRow("group-buy voice off") << false << QStringLiteral("system: ");
}

void tst_VoiceAssistantController::replyFallsBackToSystemSpeech()
{
    QFETCH(bool, groupBuySpeech);
    QFETCH(QString, speaker);

    AssistantRig rig;
    rig.settings.setGroupBuySpeechEnabled(groupBuySpeech);
    const QString reply = QStringLiteral("已打开设置。");

    rig.assistant->say(reply);

    QCOMPARE(rig.spoken(), QStringList { speaker + reply });
    // A refused request would also appear in spoken(), so acceptance needs its own check.
    QVERIFY(rig.logs.starting(QStringLiteral("System fallback speech requested: accepted=false")).isEmpty());
    QCOMPARE(rig.assistant->lastMessage(), reply);
}

// 切换到 can open a page but is no switch word, and there is no page for 悬浮窗, so the last row goes
// unhandled even with the assistant on.
void tst_VoiceAssistantController::voiceCommandsReachTheAssistant_data()
{
    QTest::addColumn<bool>("assistantOn");
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<bool>("handled");

    QTest::newRow("page action") << true << QStringLiteral("打开我的订单") << true;
    QTest::newRow("assistant off") << false << QStringLiteral("打开我的订单") << false;
    QTest::newRow("no command for the assistant") << true << QStringLiteral("切换到悬浮窗") << false;
}

void tst_VoiceAssistantController::voiceCommandsReachTheAssistant()
{
    QFETCH(bool, assistantOn);
    QFETCH(QString, transcript);
    QFETCH(bool, handled);

    AssistantRig rig;
    // Set in memory without saving: the assistant goes by the current setting, not by the file.
    rig.settings.setAiVoiceAssistantEnabled(assistantOn);
    AiVoiceCommandController voiceCommands(&rig.settings, nullptr);
    installAssistantCommandHandler(voiceCommands, *rig.assistant);
    QSignalSpy taken(&voiceCommands, &AiVoiceCommandController::assistantCommandHandled);
    QSignalSpy actions(rig.assistant.get(), &VoiceAssistantController::pageActionRequested);

    // Takes the place of recognised speech. The signals are checked right afterwards, so the
    // handler has to run within this call.
    voiceCommands.submitTranscriptForTest(transcript);

    QCOMPARE(taken.size(), handled ? 1 : 0);
    QCOMPARE(actions.size(), handled ? 1 : 0);
    if (handled) {
        // The signal carries the transcript as it was submitted.
        QCOMPARE(taken.first().first().toString(), transcript);
        QCOMPARE(actions.first().first().toString(), QStringLiteral("orders"));
    }
}

// The handler is installed with a reference to the assistant but must cope with its destruction: a
// later command counts as not taken and must not reach the dead object.
void tst_VoiceAssistantController::voiceCommandsOutliveTheAssistant()
{
    AssistantRig rig;
    switchAssistantOn(rig);
    AiVoiceCommandController voiceCommands(&rig.settings, nullptr);
    installAssistantCommandHandler(voiceCommands, *rig.assistant);
    QSignalSpy taken(&voiceCommands, &AiVoiceCommandController::assistantCommandHandled);

    rig.assistant.reset();
    voiceCommands.submitTranscriptForTest(QStringLiteral("打开我的订单"));

    QVERIFY(taken.isEmpty());
}

QTEST_MAIN(tst_VoiceAssistantController)
#include "tst_VoiceAssistantController.moc"
