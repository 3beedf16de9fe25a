// Fuzz program over what the voice assistant reads: the spoken time range (also under a hostile
// business-day setting), and the order and group-buy records it counts and speaks.
// libFuzzer: build-fuzz/bin/fuzz_assistant_records -max_total_time=60 fuzz/corpus/assistant_records
#include "FakeClock.h"
#include "FuzzHarness.h"
#include "FuzzTargets.h"
#include "voice/AssistantStats.h"
#include "voice/OrderRecordReaders.h"
#include "voice/StatsRange.h"

#include <QJsonDocument>

namespace {

// The parse has to give a real calendar minute: 202612150330 passes, while 202613010000 names
// month 13 and gives an invalid QDateTime.
bool isMinuteText(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmm")).isValid();
}

// Returns the first promise broken by the range read from the text, or an empty string. The
// business-day start may itself be fuzz text, so it need not be a time at all.
QString checkRange(const QString& text, const QString& businessDayStart)
{
    // The clock is fixed so that an input gives the same range on every run and a failure can be
    // replayed. 03:30 lies before a 06:00 or 23:59 start and after a 0:00 start, so both sides of
    // the business-day boundary are tried.
    static const FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(3, 30)));
    const StatsRange range = resolveStatsRange(text, businessDayStart, clock);
    // This has to come before the comparison below, which orders strings: it matches time order
    // only when both bounds are twelve-digit minutes.
    if (!isMinuteText(range.start) || !isMinuteText(range.end))
        return QStringLiteral("a range bound that is no minute: %1 - %2").arg(range.start, range.end);
    // With year, month, day, hour and minute in falling order of weight, text order is time order:
    // 202612142359 sorts before 202612150000. Equal bounds pass.
    if (range.start > range.end)
        return QStringLiteral("a range that ends before it starts: %1 - %2").arg(range.start, range.end);
    // The wording is not compared with anything; the call is here so that a crash on an odd range
    // or start shows.
    statsProgressText(range, businessDayStart);
    for (const int month : extractMonthNumbers(text)) {
        if (month < 1 || month > 12)
            return QStringLiteral("month %1").arg(month);
    }
    return {};
}

// The amounts come from the input, so they can be near the qint64 limit. A sum that wrapped past
// it would turn up as a negative number, which is what the test for values below 0 catches.
QString checkGroupSums(const GroupBuyStats& stats)
{
    for (const qint64 sum : { stats.grossCents, stats.actualCents, stats.merchantDiscountSumCents,
             stats.platformDiscountSumCents, stats.averageTotalCents }) {
        if (sum < 0)
            return QStringLiteral("a summed amount below 0: %1").arg(sum);
    }
    if (stats.count < 0 || stats.averageCount < 0)
        return QStringLiteral("a count below 0");
    return {};
}

// An answer as the assistant gets it: a JSON document, or the text itself (which may hold one).
QJsonValue answerValue(const QString& text)
{
    // Broken JSON and bare values such as 12 give a document that is neither array nor object, so
    // they reach the last return as plain text.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return text;
}

// The same bound as for group buys, over the payment totals. The net amount is included, so
// refunds larger than the payments must not take it below 0 either.
QString checkPaymentSums(const PaymentStats& stats)
{
    for (const qint64 sum : { stats.netCents, stats.grossCents, stats.feeCents, stats.discountCents, stats.refundCents,
             stats.averageTotalCents }) {
        if (sum < 0)
            return QStringLiteral("a summed amount below 0: %1").arg(sum);
    }
    if (stats.count < 0 || stats.refundCount < 0 || stats.discountCount < 0)
        return QStringLiteral("a count below 0");
    return {};
}

} // namespace

// Tries the text in three roles: as a spoken range, as a business-day start and as an answer
// holding records. The first problem found ends the check.
QString fuzzCheck(const QString& text)
{
    // The last start is the input itself, which brings in starts such as 25:61 or a whole
    // sentence.
    for (const QString& start : { QStringLiteral("06:00"), QStringLiteral("0:00"), QStringLiteral("23:59"), text }) {
        if (QString problem = checkRange(text, start); !problem.isEmpty())
            return problem;
    }
    const QJsonArray records = extractRecordsArray(answerValue(text));
    for (const QJsonValue& value : records) {
        const QJsonObject order = value.toObject();
        // Amount and refund are read first because the fee reader in the list below takes both.
        const qint64 amount = paymentAmountCents(order);
        const qint64 refund = refundAmountCents(order);
        for (const qint64 cents : { amount, refund, paymentDiscountCents(order), paymentFeeCents(order, amount, refund),
                 groupOrderAmountCents(order), groupActualAmountCents(order), merchantDiscountCents(order),
                 platformDiscountCents(order) }) {
            if (QString problem = FuzzTargets::detail::checkCentsText(cents); !problem.isEmpty())
                return problem;
        }
        // These results are dropped: the readers only have to return on whatever the record holds,
        // and the platform name has to cope with any code the reader before it gives.
        paymentChannelCode(order);
        paymentStatusCode(order);
        groupVerifyCount(order);
        groupPlatformName(groupPlatformCode(order));
    }
    // Both aggregates run under each filter, so payments also meet the platform filter mt and
    // group buys the channel filter wx, besides the empty one.
    for (const QString& filter : { QString(), QStringLiteral("wx"), QStringLiteral("mt") }) {
        const GroupBuyStats group = aggregateGroupBuyStats(records, filter, {});
        if (QString problem = checkGroupSums(group); !problem.isEmpty())
            return problem;
        const PaymentStats payments = aggregatePaymentStats(records, filter, {});
        if (QString problem = checkPaymentSums(payments); !problem.isEmpty())
            return problem;
        // One set of statistics fills all three places, since only the building of the text is
        // exercised and not its figures.
        groupBuyReportText(QStringLiteral("今天"), filter, group, group, group);
        paymentReportText(QStringLiteral("今天"), filter, payments);
        paymentMetricText(text, QStringLiteral("今天"), filter, payments);
    }
    return {};
}

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid.
const FuzzInputs::Vocabulary& fuzzVocabulary()
{
    // Whole inputs come first, then loose values, then JSON member names. The last whole input
    // holds 9223372036854775807 and 1 cents: each fits a qint64 but their sum does not, which
    // leads straight to the limit that the sum checks watch.
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral("今天收款多少"), QStringLiteral("上个月美团核销了几单"), QStringLiteral("三月到五月的收入"),
            QStringLiteral("最近七天微信收款"), QStringLiteral("去年十二月"), QStringLiteral("本周上半月前三天"),
            QStringLiteral(R"([{"amount":12.5,"status":1,"PaymentStr":"wx","Fee":0.1,"RefundAmount":2}])"),
            QStringLiteral(R"({"records":[{"OrderAmount":"1e17","Platform":"mt","VerifyCount":2},)"
                           R"({"OrderAmount":"1e17","Platform":"mt"}]})"),
            QStringLiteral(
                R"({"list":[{"amountCents":9223372036854775807,"status":1},{"amountCents":1,"status":1}]})") },
        { QStringLiteral("今天"), QStringLiteral("昨天"), QStringLiteral("前天"), QStringLiteral("本周"),
            QStringLiteral("上周"), QStringLiteral("本月"), QStringLiteral("上个月"), QStringLiteral("今年"),
            QStringLiteral("去年"), QStringLiteral("十二月"), QStringLiteral("十三月"), QStringLiteral("0月"),
            QStringLiteral("最近"), QStringLiteral("前"), QStringLiteral("天"), QStringLiteral("99999999999"),
            QStringLiteral("上半月"), QStringLiteral("下半月"), QStringLiteral("到"), QStringLiteral("1e308"),
            QStringLiteral("-1e17"), QStringLiteral("25:61") },
        { QStringLiteral("amount"), QStringLiteral("Amount"), QStringLiteral("amountCents"), QStringLiteral("status"),
            QStringLiteral("PaymentStr"), QStringLiteral("Fee"), QStringLiteral("FixedFee"),
            QStringLiteral("RefundAmount"), QStringLiteral("RefundList"), QStringLiteral("OrderAmount"),
            QStringLiteral("ActualAmount"), QStringLiteral("Platform"), QStringLiteral("VerifyCount"),
            QStringLiteral("records"), QStringLiteral("list"), QStringLiteral("data") },
    };
    return vocabulary;
}

CASHIER_FUZZ_ENTRY
