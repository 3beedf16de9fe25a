/*
 * Carries out spoken assistant commands and speaks the replies one after another. handleTranscript
 * cleans the transcript and offers it to the handlers in turn until one claims it by returning
 * true. A settings change takes two steps: the first pass only emits pageActionRequested with the
 * text, and applySettingsCommand later writes and saves it. Replies go through say into a queue
 * that m_replyTimer empties, one estimated speaking time per reply.
 */
#include "VoiceAssistantController.h"

#include "AiVoiceCommandController.h"
#include "AssistantStats.h"
#include "VoiceLogging.h"

#include "core/Clock.h"
#include "settings/SettingsController.h"
#include "speech/FeedbackController.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

const QString kMoneySafetyRefusal
    = QStringLiteral("涉及到钱的问题都不是小问题。为了您的资金安全，我不能给你操作。请自行操作。谢谢老板！");
const QString kManualConfirmationRefusal = QStringLiteral("该操作需要人工确认，不能通过语音直接执行。");

bool hasOpeningWord(const QString& text)
{
    return containsAnyWord(text, { "打开", "开启", "启用", "启动" });
}

bool hasClosingWord(const QString& text)
{
    return containsAnyWord(text, { "关闭", "关掉", "停用", "禁用" });
}

// A changing word lets a sentence into handleSettingsCommand, but it gives a switch no direction;
// only value rows and the coupon count can act on it alone.
bool hasChangingWord(const QString& text)
{
    return containsAnyWord(text, { "改成", "设置", "切换", "换成", "调成" });
}

// One spoken setting: the words that name it, what it writes, and what is said.
struct SettingsCommandRow {
    std::function<bool(const QString&)> matches;
    // A switch needs an opening or closing word; a value row writes one fixed value.
    bool isSwitch = true;
    // The flag is the new state of a switch; value rows ignore it.
    std::function<void(SettingsController&, bool)> write;
    // Put before the reason when saving fails; empty for value rows, which then say the reason
    // alone.
    QString settingName;
    // Value rows keep their single reply here, since they are always handled as on.
    QString onReply;
    QString offReply;
    // 开机启动 names the setting and holds the opening word 启动.
    bool phraseHoldsOpeningWord = false;
};

std::function<bool(const QString&)> anyOf(std::initializer_list<const char*> words)
{
    // The words are copied into a list that the returned function owns, because the
    // initializer_list does not outlive this call.
    QStringList list;
    for (const char* word : words)
        list.append(QString::fromUtf8(word));
    return [list](const QString& text) {
        return std::any_of(list.begin(), list.end(), [&text](const QString& word) { return text.contains(word); });
    };
}

std::function<bool(const QString&)> paperWidth(std::initializer_list<const char*> widths)
{
    const auto width = anyOf(widths);
    const auto phrase = anyOf({ "打印纸宽", "纸宽" });
    // Both parts are needed, so a bare "80" elsewhere in a sentence does not touch the paper
    // width.
    return [phrase, width](const QString& text) { return phrase(text) && width(text); };
}

SettingsCommandRow switchRow(std::initializer_list<const char*> words, void (SettingsController::*setter)(bool),
    const char* name, const char* on, const char* off)
{
    return SettingsCommandRow { anyOf(words), true, [setter](SettingsController& s, bool value) { (s.*setter)(value); },
        QString::fromUtf8(name), QString::fromUtf8(on), QString::fromUtf8(off) };
}

SettingsCommandRow valueRow(
    std::function<bool(const QString&)> matches, std::function<void(SettingsController&)> write, const char* reply)
{
    return SettingsCommandRow { std::move(matches), false, [write](SettingsController& s, bool) { write(s); },
        QString(), QString::fromUtf8(reply), QString() };
}

SettingsCommandRow autoStartRow()
{
    SettingsCommandRow row = switchRow({ "开机自启", "开机启动" }, &SettingsController::setDesktopAutoStartEnabled,
        "开机自启设置", "开机自启已开启。", "开机自启已关闭。");
    row.phraseHoldsOpeningWord = true;
    return row;
}

// The first matching row decides, so special phrases must stand before general ones. "打印纸宽改成58"
// also contains 打印; if the plain 打印 switch came first, it would take the sentence and, finding no
// opening or closing word, do nothing. The rows are built once, on first use.
const std::vector<SettingsCommandRow>& settingsCommandRows()
{
    static const std::vector<SettingsCommandRow> rows {
        switchRow({ "团购自动核销", "团购券自动核销" }, &SettingsController::setUnattendedCouponAutoVerifyEnabled,
            "团购券自动核销设置", "团购券自动核销已开启。", "团购券自动核销已关闭。"),
        switchRow({ "无人值守" }, &SettingsController::setUnattendedVerifyEnabled, "无人值守模式设置",
            "无人值守模式已开启。", "无人值守模式已关闭。"),
        switchRow({ "智能扫码盒" }, &SettingsController::setSmartScanEnabled, "智能扫码盒设置", "智能扫码盒已开启。",
            "智能扫码盒已关闭。"),
        switchRow({ "语音收款", "ai语音收款" }, &SettingsController::setAiVoicePaymentEnabled, "语音收款设置",
            "语音收款已开启。", "语音收款已关闭。"),
        switchRow({ "远场识别", "远距离识别", "远距离收音" }, &SettingsController::setAiVoiceFarFieldEnabled,
            "远场识别设置", "远场识别已开启。", "远场识别已关闭。"),
        valueRow(
            anyOf({ "百度高速识别", "高速识别" }),
            [](SettingsController& s) { s.setAiVoiceRecognitionChannel(QStringLiteral("cloud")); },
            "已切换到高速识别。"),
        valueRow(
            anyOf({ "本地离线识别", "离线识别" }),
            [](SettingsController& s) { s.setAiVoiceRecognitionChannel(QStringLiteral("sherpa")); },
            "已切换到本地离线识别。"),
        valueRow(
            anyOf({ "本地识别" }),
            [](SettingsController& s) { s.setAiVoiceRecognitionChannel(QStringLiteral("local")); },
            "已切换到本地识别。"),
        switchRow({ "收款语音播报" }, &SettingsController::setSpeechEnabled, "收款语音播报设置", "收款语音播报已开启。",
            "收款语音播报已关闭。"),
        switchRow({ "团购语音播报" }, &SettingsController::setGroupBuySpeechEnabled, "团购语音播报设置",
            "团购语音播报已开启。", "团购语音播报已关闭。"),
        valueRow(
            paperWidth({ "八十", "80" }), [](SettingsController& s) { s.setPrintPaperWidthMm(80); },
            "已将打印纸宽改为80毫米。"),
        valueRow(
            paperWidth({ "五十八", "58" }), [](SettingsController& s) { s.setPrintPaperWidthMm(58); },
            "已将打印纸宽改为58毫米。"),
        SettingsCommandRow { anyOf({ "收款小票打印", "小票打印" }), true,
            [](SettingsController& s, bool on) {
                // One phrase writes three settings, so receipts go on or off as a whole; the plain
                // 打印 row below changes only the first of them.
                s.setSystemPrintEnabled(on);
                s.setPrintMerchantCopy(on);
                s.setPrintCustomerCopy(on);
            },
            QStringLiteral("收款小票打印设置"), QStringLiteral("收款小票打印已开启。"),
            QStringLiteral("收款小票打印已关闭。") },
        switchRow({ "退款打印" }, &SettingsController::setPrintRefundEnabled, "退款打印设置", "退款打印已开启。",
            "退款打印已关闭。"),
        switchRow({ "打印" }, &SettingsController::setSystemPrintEnabled, "打印设置", "打印已开启。", "打印已关闭。"),
        valueRow(
            anyOf({ "深色" }), [](SettingsController& s) { s.setThemeMode(QStringLiteral("dark")); },
            "已切换深色模式。"),
        valueRow(
            anyOf({ "浅色" }), [](SettingsController& s) { s.setThemeMode(QStringLiteral("light")); },
            "已切换浅色模式。"),
        valueRow(
            anyOf({ "蓝色" }), [](SettingsController& s) { s.setPageTheme(QStringLiteral("blue")); },
            "已切换蓝色主题。"),
        switchRow({ "全屏" }, &SettingsController::setAndroidFullscreenEnabled, "全屏显示设置", "全屏显示已开启。",
            "全屏显示已关闭。"),
        switchRow({ "悬浮窗" }, &SettingsController::setDesktopFloatingWindowEnabled, "悬浮窗设置", "悬浮窗已开启。",
            "悬浮窗已关闭。"),
        autoStartRow(),
    };
    return rows;
}

// The auto-start phrase 开机启动 holds the opening word 启动; beside a closing word it is no opening.
bool switchesOn(const QString& text, const SettingsCommandRow& row)
{
    // "关闭开机启动" is cut to "关闭", which has no opening word, so the row is switched off. Without the
    // cut, 启动 would switch it on.
    if (row.phraseHoldsOpeningWord && hasClosingWord(text)) {
        QString rest = text;
        rest.remove(QStringLiteral("开机启动"));
        return hasOpeningWord(rest);
    }
    return hasOpeningWord(text);
}

struct CountMode {
    std::function<bool(const QString&)> matches;
    // The value is what the setting stores; the label is only spoken in the reply.
    QString value;
    QString label;
};

// The order settles sentences with two hits: "确认全部" matches 全部 first and gives "all", not
// "manual".
const std::vector<CountMode>& countModes()
{
    static const std::vector<CountMode> modes {
        { anyOf({ "全部" }), QStringLiteral("all"), QStringLiteral("全部核销") },
        { anyOf({ "人工", "确认" }), QStringLiteral("manual"), QStringLiteral("人工确认") },
        { anyOf({ "一份", "1份" }), QStringLiteral("1"), QStringLiteral("核销一份") },
        { anyOf({ "两份", "二份", "2份" }), QStringLiteral("2"), QStringLiteral("核销两份") },
        { anyOf({ "三份", "3份" }), QStringLiteral("3"), QStringLiteral("核销三份") },
        { anyOf({ "四份", "4份" }), QStringLiteral("4"), QStringLiteral("核销四份") },
        { anyOf({ "五份", "5份" }), QStringLiteral("5"), QStringLiteral("核销五份") },
    };
    return modes;
}

} // namespace

QString normalizeAssistantTranscript(const QString& transcript)
{
    // Points are removed along with the other punctuation, so "12.5" becomes "125"; text from here
    // must not be used to read decimal amounts.
    static const QRegularExpression noise(QStringLiteral("[\\s，。！？、：；（）【】“”‘’,.!?:;\"'()\\[\\]{}]+"));
    QString text = transcript.trimmed().toLower();
    // This has to come before the prefix test, or "小铃，打开全屏" would keep its comma at the front.
    text.remove(noise);
    for (const QString& prefix : { QStringLiteral("你好小铃"), QStringLiteral("小铃"), QStringLiteral("掌柜收款"),
             QStringLiteral("掌柜收银") }) {
        if (text.startsWith(prefix)) {
            text.remove(0, prefix.size());
            // At most one wake word is taken off, and only at the very start; a later one stays
            // part of the command.
            break;
        }
    }
    return text;
}

void installAssistantCommandHandler(AiVoiceCommandController& voiceCommands, VoiceAssistantController& assistant)
{
    // Start-up ends the assistant before the voice command controller; a late transcript then finds none.
    voiceCommands.setAssistantCommandHandler(
        [assistant = QPointer<VoiceAssistantController>(&assistant)](
            const QString& transcript) { return assistant && assistant->handleTranscript(transcript); });
}

VoiceAssistantController::VoiceAssistantController(SettingsController* settings, PaymentController* payment,
    TransactionRepository* transactions, OrderController* orders, GroupBuyRepository* groupBuyRepository,
    GroupBuyController* groupBuy, FeedbackController* feedback, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_payment(payment)
    , m_transactions(transactions)
    , m_orders(orders)
    , m_groupBuyRepository(groupBuyRepository)
    , m_groupBuy(groupBuy)
    , m_feedback(feedback)
    , m_clock(&SystemClock::instance())
{
    // Each reply lasts a different time, so the timer fires once and speakNextReply starts it
    // again with the next duration.
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, &VoiceAssistantController::speakNextReply);
}

void VoiceAssistantController::setClock(const Clock* clock)
{
    // A null clock brings back the system clock, so m_clock is never null. The pointer is kept, so
    // a clock passed in must outlive its use here.
    m_clock = clock ? clock : &SystemClock::instance();
}

bool VoiceAssistantController::assistantEnabled() const
{
    return m_settings && m_settings->aiVoiceAssistantEnabled();
}

QString VoiceAssistantController::businessDayStart() const
{
    // Without settings the empty text makes parseBusinessDayStart fall back to 06:00.
    return m_settings ? m_settings->businessDayStartTime() : QString();
}

bool VoiceAssistantController::handleTranscript(const QString& transcript)
{
    if (!assistantEnabled())
        return false;
    QString text = normalizeAssistantTranscript(transcript);
    // A transcript holding only a wake word ends up empty here and is left unclaimed.
    if (text.isEmpty())
        return false;
    // Recognisers hear 上月收了多少钱 as 欠了多少钱; a sentence that names its own range keeps it.
    if (!hasExplicitStatsRange(text) && containsAnyWord(text, { "欠了多少", "欠多少钱", "欠了多少钱" })) {
        const QString corrected = QStringLiteral("上月收了多少钱");
        qCInfo(lcVoice).noquote() << "Voice assistant corrected likely ASR range:"
                                  << "from=" + text << "to=" + corrected;
        text = corrected;
    }
    // The order matters. Refusals come first so that no later handler acts on such a sentence, and
    // settings come before pages because "打开语音收款" names a switch, while the page handler would
    // open the payment page on 收款.
    return handleRefusalCommand(text) || handleSettingsCommand(text, false) || handleExportCommand(text)
        || handlePageActionCommand(text) || handleStatisticsCommand(text);
}

bool VoiceAssistantController::applySettingsCommand(const QString& text)
{
    if (!assistantEnabled())
        return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // The text is only trimmed, as the text emitted for confirmation was already normalised. The
    // refusal of default amounts still applies on this path.
    return handleSettingsCommand(trimmed, true);
}

bool VoiceAssistantController::handleRefusalCommand(const QString& text)
{
    const bool asksOnly = containsAnyWord(text,
        { "查询", "查", "查看", "统计", "汇总", "多少", "几笔", "几单", "导出", "流水", "报表", "月报", "日报",
            "年报" });
    // Asking words lift this refusal, so "查询退款" passes on to the later handlers while "退款" alone
    // is refused. The log-out, exit and restore words below are refused even beside an asking
    // word.
    if (!asksOnly && containsAnyWord(text, { "退款", "撤销", "反核销", "外部退款" })) {
        say(kMoneySafetyRefusal);
        return true;
    }
    if (containsAnyWord(text, { "退出登录", "退出程序", "关闭程序", "恢复备份" })) {
        say(kManualConfirmationRefusal);
        return true;
    }
    return false;
}

// With apply false a recognised change is only announced by signal; with apply true it is written
// and saved. False as the result means the sentence is no settings command and the next handler
// may try it.
bool VoiceAssistantController::handleSettingsCommand(const QString& text, bool apply)
{
    if (!hasOpeningWord(text) && !hasClosingWord(text) && !hasChangingWord(text))
        return false;
    // Answers that write nothing are given at once; a change waits for the page's check.
    if (containsAnyWord(text, { "默认付款金额", "默认收款金额", "默认收费金额", "默认金额" })) {
        say(kMoneySafetyRefusal);
        return true;
    }
    // Checked after the refusal above, which needs no settings object; everything below may use
    // m_settings freely.
    if (!m_settings)
        return false;
    const auto confirm = [this, &text] {
        // The command text travels with the signal, so the same words can come back through
        // applySettingsCommand once confirmed.
        emit pageActionRequested(QStringLiteral("confirmSettingsCommand"), text);
        return true;
    };
    // This must come before the rows: "无人值守核销数量改成两份" also contains 无人值守, and that switch row would
    // take the sentence and give up for lack of an opening or closing word.
    if (text.contains(QStringLiteral("核销数量"))) {
        const auto& modes = countModes();
        const auto mode
            = std::find_if(modes.begin(), modes.end(), [&text](const CountMode& m) { return m.matches(text); });
        // The sentence is claimed even though nothing is written, so the speaker hears why and no
        // other handler sees it.
        if (mode == modes.end()) {
            say(QStringLiteral("没有识别到核销数量。"));
            return true;
        }
        if (!apply)
            return confirm();
        m_settings->setUnattendedVerifyCountMode(mode->value);
        return saveSettingsAndReply(
            QStringLiteral("已将核销数量改为%1。").arg(mode->label), QStringLiteral("核销数量设置"));
    }
    for (const SettingsCommandRow& row : settingsCommandRows()) {
        if (!row.matches(text))
            continue;
        // A switch without a direction ends the search instead of trying later rows, so a more
        // general row cannot take over a sentence that names a special one.
        if (row.isSwitch && !hasOpeningWord(text) && !hasClosingWord(text))
            return false;
        if (!apply)
            return confirm();
        // Value rows are always on, which selects onReply as their answer.
        const bool on = row.isSwitch ? switchesOn(text, row) : true;
        row.write(*m_settings, on);
        return saveSettingsAndReply(on ? row.onReply : row.offReply, row.settingName);
    }
    return false;
}

// Callers must have checked m_settings and written the new value already. The result is true even
// when saving fails, because the command was understood and the failure is spoken.
bool VoiceAssistantController::saveSettingsAndReply(const QString& reply, const QString& settingName)
{
    if (m_settings->save()) {
        say(reply);
        return true;
    }
    QString reason = m_settings->errorMessage();
    if (reason.isEmpty())
        reason = QStringLiteral("设置保存失败。");
    const QString name = settingName.trimmed();
    // For example "打印设置保存失败：" followed by the reason.
    say(name.isEmpty() ? reason : QStringLiteral("%1保存失败：%2").arg(name, reason));
    return true;
}

bool VoiceAssistantController::handlePageActionCommand(const QString& text)
{
    // The reply is queued right after the signal and does not wait for any result, so it says that
    // the action was started, not that it succeeded.
    const auto act = [this](const char* action, const char* reply) {
        emit pageActionRequested(QString::fromLatin1(action), QString());
        say(QString::fromUtf8(reply));
        return true;
    };
    // These two actions come before the check for an opening word because their phrases already
    // name the action.
    if (containsAnyWord(text, { "检查更新", "检测更新" }))
        return act("checkUpdate", "已打开检查更新。");
    if (text.contains(QStringLiteral("上传日志")))
        return act("uploadLogs", "已开始上传日志。");
    if (!containsAnyWord(text, { "打开", "进入", "切到", "切换到" }))
        return false;
    if (text.contains(QStringLiteral("团购核销")))
        return act("groupBuyVerify", "已打开团购核销。");
    // The named settings pages come before the plain 设置 test further down, which would match all
    // of them.
    if (text.contains(QStringLiteral("语音设置")))
        return act("settingsAiVoice", "已打开语音设置。");
    if (text.contains(QStringLiteral("打印设置")))
        return act("settingsPrint", "已打开打印设置。");
    if (containsAnyWord(text, { "通用设置", "系统设置" }))
        return act("settingsGeneral", "已打开通用设置。");
    if (text.contains(QStringLiteral("设置")))
        return act("settings", "已打开设置。");
    if (containsAnyWord(text, { "订单管理", "订单列表", "订单" }))
        return act("orders", "已打开订单管理。");
    if (containsAnyWord(text, { "我的", "个人中心" }))
        return act("mine", "已打开我的。");
    // Tested last because 收款 also appears beside other page names: "打开收款订单" goes to the orders.
    if (text.contains(QStringLiteral("收款")))
        return act("payment", "已打开收款。");
    return false;
}

void VoiceAssistantController::say(const QString& text)
{
    const QString reply = text.trimmed();
    if (reply.isEmpty())
        return;
    m_replyQueue.append(reply);
    // Speaking starts here only when idle; otherwise the running timer reaches the new reply in
    // its turn.
    if (!m_replySpeaking && !m_replyTimer.isActive())
        speakNextReply();
}

void VoiceAssistantController::speakNextReply()
{
    // The timer also fires after the last reply, and this empty pass is what marks the queue idle
    // again. Without it, say would never start the next reply.
    if (m_replyQueue.isEmpty()) {
        m_replySpeaking = false;
        return;
    }
    m_replySpeaking = true;
    const QString reply = m_replyQueue.takeFirst();
    setLastMessage(reply);
    // A reply nobody speaks still holds the queue for its time, so the next one keeps its place.
    if (m_feedback && !m_feedback->speakGroupBuy(reply))
        m_feedback->speakSystem(reply);
    // The next reply is timed by an estimate, not by the real end of speech, so a duration that is
    // too short would let replies overlap.
    m_replyTimer.start(replyDurationMs(reply));
}

int VoiceAssistantController::replyDurationMs(const QString& text)
{
    static const QString uncounted = QStringLiteral("，。！？、,.!?：:；;");
    int counted = 0;
    for (const QChar c : text) {
        if (!c.isSpace() && !uncounted.contains(c))
            ++counted;
    }
    // Each counted character adds 240 ms to a base of 1000: "打印已开启。" has 5 and gives 2200, while
    // 10 give 3400. The limits below make 2200 the shortest time, and from 121 characters on the
    // result stays at 30000.
    const qint64 estimate = qint64(std::max(counted, 4)) * 240 + 1000;
    return int(std::clamp<qint64>(estimate, 2200, 30000));
}

void VoiceAssistantController::setLastMessage(const QString& text)
{
    // The same reply twice in a row is still spoken twice, but the change signal is emitted only
    // once.
    if (text == m_lastMessage)
        return;
    m_lastMessage = text;
    emit lastMessageChanged();
}
