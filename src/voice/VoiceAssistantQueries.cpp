// The assistant's backend questions: spoken statistics and spoken exports.
#include "VoiceAssistantController.h"

#include "AssistantStats.h"
#include "OrderRecordReaders.h"
#include "VoiceLogging.h"

#include "backend/ApiResult.h"
#include "backend/TransactionRepository.h"
#include "core/Clock.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyRepository.h"
#include "orders/OrderController.h"
#include "payment/PaymentController.h"
#include "settings/SettingsController.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The comparison that uses this is strict, so a question exactly 30000 ms old can still be
// completed.
constexpr qint64 pendingStatsLifetimeMs = 30000;
// Applies from the second rangeless request in a row onwards; the first one is prompted whatever
// the time.
constexpr qint64 rangePromptPauseMs = 12000;

const QString kMissingRangePrompt = QStringLiteral("没有听清时间，请只说今天、昨天、当月、上月或5月。");

// Decides whether a sentence is a question for the backend. A query word is enough on its own,
// with or without a time range, which lets handleStatisticsCommand ask for a missing range. A bare
// range such as "昨天" must not match here, because it has to reach the branch that completes a
// pending question.
bool isStatisticsRequest(const QString& text)
{
    if (containsAnyWord(text,
            { "查询", "查", "查看", "看看", "统计", "汇总", "多少", "几笔", "几张", "流水", "手续费", "优惠", "退款",
                "客单价", "核销", "报表", "月报", "日报", "年报", "订单" }))
        return true;
    // A platform or coupon word is too weak alone, so it needs a time word beside it: "美团今天"
    // counts as a question although it has no query word, while "美团" by itself does not.
    return containsAnyWord(text, { "团购", "美团", "抖音", "券码" })
        && containsAnyWord(text,
            { "今天", "今日", "昨天", "昨日", "前天", "前日", "本周", "这周", "上周", "前一周", "前1周", "前七天",
                "前7天", "本月", "这个月", "当月", "上月", "上个月", "前月", "今年", "本年", "当年", "去年", "上一年",
                "上年", "前年", "三日", "3日", "三天", "3天", "前三天", "前3天", "七日", "7日", "七天", "7天",
                "最近半个月", "近半个月", "最近半月", "近半月", "上半月", "下半月" });
}

// Chooses between the group-buying and the payment backend for both statistics and exports. A
// sentence with none of these words goes to payments, so "昨天流水" is a payment question and "昨天核销几张"
// a group-buying one.
bool isGroupBuyRequest(const QString& text)
{
    return containsAnyWord(text, { "团购", "美团", "抖音", "核销", "券码" });
}

// Used for log lines only. The aggregation calls and the page receive the raw code, where empty
// means that no single platform or channel was picked.
QString filterOrAll(const QString& code)
{
    return code.isEmpty() ? QStringLiteral("all") : code;
}

// The reason a failed answer gives: the transport's text first, else the backend's message.
QString failureDetail(const ApiResult& result)
{
    return result.networkError.isEmpty() ? result.message : result.networkError;
}

// Called before the success check, so failed queries are logged with their timing too. The timer
// was started in handleStatisticsCommand, so the figure also covers the work done before the
// request.
void logStatsResponse(const char* event, const ApiResult& result, const QElapsedTimer& elapsed)
{
    qCInfo(lcVoice).noquote() << event << "success=" << result.isSuccess() << "elapsedMs=" << elapsed.elapsed()
                              << "apiCode=" << result.code << "apiMessage=" << result.message
                              << "networkError=" << result.networkError;
}

// Serialises the already filtered records for the group-buying controller's export, which takes
// them as text.
QString compactJson(const QJsonArray& records)
{
    return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
}

} // namespace

// Returns false only when the text is neither a question nor a range that completes a pending one.
// Every other path has queued a reply or deliberately stayed silent, and returns true. A question
// without a range is stored, one with a range runs at once, and a lone range is joined to the
// stored question and sent through this method again.
bool VoiceAssistantController::handleStatisticsCommand(const QString& text)
{
    const qint64 now = m_clock->now().toMSecsSinceEpoch();
    // Expiry comes before any use of the stored question, so a late range cannot revive it: a
    // question stored at 0 ms and a range heard at 31000 ms leaves nothing to complete, and the
    // range alone is not taken.
    if (!m_pendingStatsText.isEmpty() && now - m_pendingStatsSinceMs > pendingStatsLifetimeMs) {
        qCInfo(lcVoice).noquote() << "Voice assistant pending stats command expired:"
                                  << "pending=" << m_pendingStatsText;
        clearPendingStats();
    }
    const bool request = isStatisticsRequest(text);
    if (request && !hasExplicitStatsRange(text)) {
        qCInfo(lcVoice).noquote() << "Voice assistant stats command missing explicit range:"
                                  << "normalized=" << text;
        // A newer rangeless question replaces the stored one and restarts its 30 seconds, even
        // when the prompt below is suppressed.
        m_pendingStatsText = text;
        m_pendingStatsSinceMs = now;
        m_missingRangeCount += 1;
        // A recogniser that keeps mishearing the range must not make the prompt repeat without end.
        if (m_missingRangeCount <= 1 || now - m_lastRangePromptMs > rangePromptPauseMs) {
            // Set only when the prompt is really queued, so suppressed repeats do not lengthen the
            // pause. With requests at 0, 5 and 13 seconds, the first prompts, the second is
            // silent, and the third prompts again because 13000 exceeds 12000.
            m_lastRangePromptMs = now;
            say(kMissingRangePrompt);
        } else {
            qCInfo(lcVoice).noquote() << "Voice assistant missing range prompt suppressed:"
                                      << "count=" << m_missingRangeCount << "normalized=" << text;
        }
        // Taken even when no prompt was queued; the question is stored and waits for its range.
        return true;
    }
    if (request) {
        // A complete question supersedes whatever was pending, and this also resets the prompt
        // count. It happens before the busy check, so a question turned away there drops the
        // pending one as well.
        clearPendingStats();
        const StatsRange range = resolveStatsRange(text, businessDayStart(), *m_clock);
        // The query runs a nested event loop, so a second question can arrive while it waits.
        if (m_statsQueryActive) {
            qCInfo(lcVoice).noquote() << "Voice assistant stats command ignored because another query is active:"
                                      << "normalized=" << text << "rangeLabel=" << range.label
                                      << "start=" << range.start << "end=" << range.end;
            say(QStringLiteral("上一次查询还在处理中，请稍后。"));
            return true;
        }
        // Must be set before the query starts and cleared only after runStatsQuery has returned.
        // The failure paths below leave by plain returns, so they come back here and the flag is
        // cleared for them too.
        m_statsQueryActive = true;
        QElapsedTimer elapsed;
        elapsed.start();
        qCInfo(lcVoice).noquote() << "Voice assistant stats command:"
                                  << "normalized=" << text << "rangeLabel=" << range.label << "start=" << range.start
                                  << "end=" << range.end;
        // Queued before the query so that it stands ahead of the answer in the reply queue.
        sayProgress(statsProgressText(range, businessDayStart()));
        runStatsQuery(text, range, elapsed);
        m_statsQueryActive = false;
        return true;
    }
    // From here the text is not a question, so it matters only if it names a range and a question
    // is waiting for one.
    if (m_pendingStatsText.isEmpty() || !hasExplicitStatsRange(text))
        return false;
    // The range said on its own completes the question that lacked one.
    const QString combined = m_pendingStatsText + text;
    qCInfo(lcVoice).noquote() << "Voice assistant stats range clarification:"
                              << "pending=" << m_pendingStatsText << "rangeText=" << text << "combined=" << combined;
    // The stored text is already copied into combined, for example "查询流水" and "昨天" into "查询流水昨天".
    // Clearing it before the call below also bounds the recursion: with nothing pending, the
    // second pass cannot reach this point again.
    clearPendingStats();
    return handleStatisticsCommand(combined);
}

// The time of the last prompt is left alone. That does no harm, since the count is back at zero
// and the next rangeless question is prompted regardless of the pause.
void VoiceAssistantController::clearPendingStats()
{
    m_pendingStatsText.clear();
    m_pendingStatsSinceMs = 0;
    m_missingRangeCount = 0;
}

// Works out what both kinds of query share, the reply form and the amounts to exclude, then hands
// over to one of them. The chosen method speaks the answer or the failure itself, so nothing is
// returned.
void VoiceAssistantController::runStatsQuery(const QString& text, const StatsRange& range, const QElapsedTimer& elapsed)
{
    // A report word switches the reply from the single figure asked for to a full report; the
    // backend query is the same in both cases.
    const bool reportMode = containsAnyWord(text, { "报表", "月报", "日报", "年报" });
    const QList<qint64> excluded
        = parseExcludedAmounts(m_settings ? m_settings->averageTicketExcludeAmounts() : QString());
    if (isGroupBuyRequest(text))
        runGroupStatsQuery(text, range, elapsed, reportMode, excluded);
    else
        runPaymentStatsQuery(text, range, elapsed, reportMode, excluded);
}

// Fetches the records once, aggregates them locally, asks the page to show the matching orders and
// then speaks the result. On failure it speaks the reason and leaves the page alone.
void VoiceAssistantController::runGroupStatsQuery(const QString& text, const StatsRange& range,
    const QElapsedTimer& elapsed, bool reportMode, const QList<qint64>& excluded)
{
    const QString platform = platformFromText(text);
    const QList<qint64> shopIds = statsShopIds();
    qCInfo(lcVoice).noquote() << "Voice assistant group stats request:"
                              << "range=" << range.start << range.end << "platform=" << filterOrAll(platform)
                              << "shopIds=" << idListText(shopIds);
    const ApiResult result = queryGroupBuyRecords(shopIds, range);
    logStatsResponse("Voice assistant group stats response:", result, elapsed);
    if (!result.isSuccess()) {
        const QString detail = failureDetail(result);
        say(detail.isEmpty() ? QStringLiteral("团购统计查询失败。")
                             : QStringLiteral("团购统计查询失败：%1").arg(detail));
        return;
    }
    const QJsonArray records = extractRecordsArray(result.data());
    // The fetch takes no platform, so the records cover all of them and the platform is applied
    // here, during aggregation.
    const GroupBuyStats all = aggregateGroupBuyStats(records, platform, excluded);
    qCInfo(lcVoice).noquote() << "Voice group stats:"
                              << "range=" << range.start << range.end << "platform=" << filterOrAll(platform)
                              << "shopIds=" << idListText(shopIds) << "records=" << records.size()
                              << "statsRecords=" << all.count << "grossCents=" << all.grossCents
                              << "actualCents=" << all.actualCents;
    requestVoiceOrderQuery(QStringLiteral("group"), range, platform);
    // The per-platform figures come from the records already fetched, so a report costs no further
    // backend call.
    if (reportMode) {
        const GroupBuyStats meituan = aggregateGroupBuyStats(records, QStringLiteral("mt"), excluded);
        const GroupBuyStats douyin = aggregateGroupBuyStats(records, QStringLiteral("dy"), excluded);
        say(groupBuyReportText(range.label, platform, all, meituan, douyin));
    } else {
        say(groupBuyMetricText(text, range.label, platform, all));
    }
}

// The payment counterpart of runGroupStatsQuery, working on terminals instead of shops. It has one
// extra reply form, which compares two channels in a single sentence.
void VoiceAssistantController::runPaymentStatsQuery(const QString& text, const StatsRange& range,
    const QElapsedTimer& elapsed, bool reportMode, const QList<qint64>& excluded)
{
    const QString channel = channelFromText(text);
    const QList<qint64> terminalIds = statsTerminalIds();
    qCInfo(lcVoice).noquote() << "Voice assistant payment stats request:"
                              << "range=" << range.start << range.end << "channel=" << filterOrAll(channel)
                              << "terminalIds=" << idListText(terminalIds);
    const ApiResult result = m_transactions
        ? m_transactions->listTransactions(terminalIds, 0, range.start, range.end, QString())
        : ApiResult();
    logStatsResponse("Voice assistant payment stats response:", result, elapsed);
    if (!result.isSuccess()) {
        const QString detail = failureDetail(result);
        say(detail.isEmpty() ? QStringLiteral("支付统计查询失败。")
                             : QStringLiteral("支付统计查询失败：%1").arg(detail));
        return;
    }
    const QJsonArray records = extractRecordsArray(result.data());
    // Both channel names and a splitting word are needed, as in "今天微信和支付宝分别多少". A sentence with
    // both names but no such word goes on to the single-channel path with whatever channelFromText
    // returned.
    if (text.contains(QStringLiteral("微信")) && text.contains(QStringLiteral("支付宝"))
        && containsAnyWord(text, { "分别", "各", "汇总" })) {
        qCInfo(lcVoice).noquote() << "Voice payment stats:"
                                  << "range=" << range.start << range.end << "channel="
                                  << "split"
                                  << "terminalIds=" << idListText(terminalIds) << "records=" << records.size();
        // The page gets an empty filter because the answer spans two channels and one code could
        // not describe it.
        requestVoiceOrderQuery(QStringLiteral("payment"), range, QString());
        const PaymentStats wechat = aggregatePaymentStats(records, QStringLiteral("wx"), excluded);
        const PaymentStats alipay = aggregatePaymentStats(records, QStringLiteral("alipay"), excluded);
        // The multi-argument form of arg fills all five places in one pass, so a percent sign
        // inside a value is not taken for a placeholder.
        say(QStringLiteral("%1微信收款%2元，共%3笔；支付宝收款%4元，共%5笔。")
                .arg(range.label, yuanText(wechat.netCents), QString::number(wechat.count), yuanText(alipay.netCents),
                    QString::number(alipay.count)));
        return;
    }
    requestVoiceOrderQuery(QStringLiteral("payment"), range, channel);
    const PaymentStats stats = aggregatePaymentStats(records, channel, excluded);
    qCInfo(lcVoice).noquote() << "Voice payment stats:"
                              << "range=" << range.start << range.end << "channel=" << filterOrAll(channel)
                              << "terminalIds=" << idListText(terminalIds) << "records=" << records.size()
                              << "statsCount=" << stats.count << "netCents=" << stats.netCents;
    say(reportMode ? paymentReportText(range.label, channel, stats)
                   : paymentMetricText(text, range.label, channel, stats));
}

// Shared by spoken statistics and group-buying exports, so both see the same records for the same
// shops and range.
ApiResult VoiceAssistantController::queryGroupBuyRecords(const QList<qint64>& shopIds, const StatsRange& range)
{
    if (!m_groupBuyRepository)
        return ApiResult();
    // One shop has its own history call; none or several go through the merchant's.
    if (shopIds.size() == 1)
        return m_groupBuyRepository->fetchHistory(quint64(shopIds.first()), 0, range.start, range.end, QString());
    QList<quint64> ids;
    for (const qint64 id : shopIds)
        ids.append(quint64(id));
    return m_groupBuyRepository->fetchManageHistory(ids, 0, range.start, range.end);
}

// Packs the query into one compact JSON string, because the signal carries only an action name and
// a text. The page must read these five keys by the same names; "kind" is "group" or "payment",
// and decides whether "filter" holds a platform or a channel code.
void VoiceAssistantController::requestVoiceOrderQuery(
    const QString& kind, const StatsRange& range, const QString& filter)
{
    const QJsonObject detail {
        { QStringLiteral("kind"), kind },
        { QStringLiteral("start"), range.start },
        { QStringLiteral("end"), range.end },
        { QStringLiteral("filter"), filter },
        { QStringLiteral("label"), range.label },
    };
    emit pageActionRequested(
        QStringLiteral("voiceOrderQuery"), QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact)));
}

QList<qint64> VoiceAssistantController::statsShopIds() const
{
    if (!m_payment)
        return {};
    return shopIdsFromTerminals(m_payment->terminalsJson(), m_payment->shopId());
}

QList<qint64> VoiceAssistantController::statsTerminalIds() const
{
    if (!m_payment)
        return {};
    QList<qint64> ids = m_payment->allTerminalIds();
    // Without a terminal list the current terminal stands in, so an empty list and terminal 7 give
    // a query for terminal 7 alone.
    if (ids.isEmpty())
        ids.append(m_payment->terminalId());
    return uniquePositiveIds(ids);
}

// Takes any sentence containing "导出" and returns true even if the export fails, since the helpers
// speak the reason themselves. Unlike a statistics question, an export is not held back to ask for
// a missing range; resolveStatsRange settles it.
bool VoiceAssistantController::handleExportCommand(const QString& text)
{
    if (!text.contains(QStringLiteral("导出")))
        return false;
    const StatsRange range = resolveStatsRange(text, businessDayStart(), *m_clock);
    sayProgress(statsProgressText(range, businessDayStart()));
    if (isGroupBuyRequest(text))
        exportGroupBuyRecords(text, range);
    else
        exportPaymentOrders(text, range);
    return true;
}

void VoiceAssistantController::exportGroupBuyRecords(const QString& text, const StatsRange& range)
{
    const QString platform = platformFromText(text);
    const QList<qint64> shopIds = statsShopIds();
    const ApiResult result = queryGroupBuyRecords(shopIds, range);
    if (!result.isSuccess()) {
        qCInfo(lcVoice).noquote() << "Voice assistant group export query failed:"
                                  << "apiCode=" << result.code << "networkError=" << result.networkError;
        say(result.message.isEmpty() ? QStringLiteral("团购订单导出查询失败。") : result.message);
        return;
    }
    // Filtering comes before the empty check and the export, so the number spoken at the end is
    // the number of records handed over for the file, not the number fetched.
    const QJsonArray records = filterRecordsByPlatform(extractRecordsArray(result.data()), platform);
    const QString subject = exportSubjectText(true, platform);
    if (records.isEmpty()) {
        say(QStringLiteral("%1%2没有查询到数据，未生成导出文件。").arg(range.label, subject));
        return;
    }
    // The null check comes first, so a missing controller takes the same failure path and gets the
    // general message, as there is no error text to read.
    if (!m_groupBuy || !m_groupBuy->exportLoadedOrders(QString(), compactJson(records))) {
        const QString reason = m_groupBuy ? m_groupBuy->errorMessage() : QString();
        say(reason.isEmpty() ? QStringLiteral("团购订单导出失败。") : reason);
        return;
    }
    qCInfo(lcVoice).noquote() << "Voice assistant group export written:"
                              << "platform=" << filterOrAll(platform) << "records=" << records.size();
    // The controller is known to exist here, and its last path is the file just written because
    // the export above succeeded.
    emit exportedFileReady(m_groupBuy->lastExportPath());
    say(QStringLiteral("已导出%1%2，共%3笔，文件已保存。").arg(range.label, subject, QString::number(records.size())));
}

// Works through the order controller's loaded state, unlike the group-buying export, which passes
// its records along. Loading, counting and exporting must therefore stay in this order on the same
// controller.
void VoiceAssistantController::exportPaymentOrders(const QString& text, const StatsRange& range)
{
    const QString channel = channelFromText(text);
    const QVariantList terminalIds = toIdVariantList(statsTerminalIds());
    // The channel is part of the load, so the count below already reflects it and no local
    // filtering is needed. A null controller also ends here, which is why the later calls use
    // m_orders unchecked.
    if (!m_orders || !m_orders->loadOrdersForTerminals(terminalIds, 0, range.start, range.end, QString(), channel)) {
        const QString reason = m_orders ? m_orders->errorMessage() : QString();
        say(reason.isEmpty() ? QStringLiteral("支付订单导出查询失败。") : reason);
        return;
    }
    // Kept in a local so the empty check, the log line and the spoken total all use the same
    // number.
    const int count = m_orders->orderCount();
    const QString subject = exportSubjectText(false, channel);
    if (count <= 0) {
        say(QStringLiteral("%1%2没有查询到数据，未生成导出文件。").arg(range.label, subject));
        return;
    }
    // Both arguments are empty because the orders to write are those the controller has just
    // loaded.
    if (!m_orders->exportLoadedOrders(QString(), QString())) {
        const QString reason = m_orders->errorMessage();
        say(reason.isEmpty() ? QStringLiteral("支付订单导出失败。") : reason);
        return;
    }
    qCInfo(lcVoice).noquote() << "Voice assistant payment export written:"
                              << "channel=" << filterOrAll(channel) << "orders=" << count;
    emit exportedFileReady(m_orders->lastExportPath());
    say(QStringLiteral("已导出%1%2，共%3笔，文件已保存。").arg(range.label, subject, QString::number(count)));
}
