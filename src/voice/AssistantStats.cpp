/*
 * Sums group-buy records and payment orders from JSON arrays into figures, then words those
 * figures as Chinese report sentences or short answers. An aggregate call reduces the array to one
 * stats value, and the report and metric texts take that value, so aggregation comes first.
 * Amounts stay in integer cents until yuanText writes them as yuan; negative terms count as zero
 * and sums stop at the 64-bit limits. An empty platform or channel code means no filter
 * throughout. The metric texts answer by the first matching word of the question, so the order of
 * their tests decides the answer. The remaining helpers clean up and format lists of excluded
 * amounts and record ids.
 */
#include "AssistantStats.h"

#include "OrderRecordReaders.h"

#include "core/Money.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <future>
#include <limits>
#include <optional>

namespace {

// Zero and negative amounts both become 0, so a bad record cannot lower a total; the record itself
// is still counted.
qint64 clipped(qint64 cents)
{
    return cents >= 1 ? cents : 0;
}

// A single absurd amount already reads as the largest one; a sum of them stays there instead of
// wrapping round to a negative figure.
qint64 saturated(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // An addition overflows only when both terms have the same sign, so the sign of b alone tells
    // which limit was passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Subtraction counterpart of saturated(). It overflows only when the signs differ: taking away a
// negative b runs past the maximum, taking away a positive b past the minimum.
qint64 saturatedDifference(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

void addTo(qint64& sum, qint64 term)
{
    sum = saturated(sum, term);
}

qint64 averageOf(qint64 totalCents, int count)
{
    return roundedAverageCents(totalCents, count);
}

// Sums the half-open range [from, to), so two neighbouring ranges cover the array without sharing
// a record. Elements that are not objects, reversed records and those of another platform are left
// out of every figure.
GroupBuyStats groupBuyStatsOf(
    const QJsonArray& records, qsizetype from, qsizetype to, const QString& platform, const QList<qint64>& excluded)
{
    GroupBuyStats stats;
    for (qsizetype i = from; i < to; ++i) {
        const QJsonValue element = records.at(i);
        if (!element.isObject())
            continue;
        const QJsonObject record = element.toObject();
        if (groupRecordReversed(record))
            continue;
        if (!platform.isEmpty() && groupPlatformCode(record) != platform)
            continue;
        // Kept unclipped, because the exclusion list is compared with the amount as read.
        const qint64 orderCents = groupOrderAmountCents(record);
        stats.count += 1;
        addTo(stats.grossCents, clipped(orderCents));
        addTo(stats.actualCents, clipped(groupActualAmountCents(record)));
        addTo(stats.merchantDiscountSumCents, clipped(merchantDiscountCents(record)));
        addTo(stats.platformDiscountSumCents, clipped(platformDiscountCents(record)));
        // Excluded amounts drop out of the average but stay in the count and the totals. With
        // orders of 1000 and 1 cents and 1 excluded, count is 2 and gross 1001, while the average
        // is 1000 / 1 = 1000 cents.
        if (!excluded.contains(orderCents)) {
            stats.averageCount += 1;
            addTo(stats.averageTotalCents, clipped(orderCents));
        }
    }
    return stats;
}

// Which of the rarely present fields an order holds at all. One walk over an order's dozen keys
// costs less than the twenty alias lookups that would each find nothing.
struct OrderFieldCensus {
    bool discount = false;
    bool refund = false;
};

// Tells by key names alone, whatever the values, whether the discount and refund readers have
// anything to look for.
OrderFieldCensus censusOf(const QJsonObject& order)
{
    enum : int { Discount = 1, Refund = 2 };
    // Built on the first call and then only read. Initialisation of a local static is thread-safe,
    // which matters because both halves of a long list may arrive here at once.
    static const QHash<QString, int> groups = [] {
        QHash<QString, int> map;
        for (const QString& key : paymentDiscountKeys())
            map.insert(key, Discount);
        for (const QString& key : refundAmountKeys())
            map.insert(key, Refund);
        return map;
    }();
    int found = 0;
    // An unknown key yields 0 and leaves the bits as they are; the walk ends early once both bits
    // are set (1 | 2 = 3).
    for (auto it = order.constBegin(); it != order.constEnd() && found != (Discount | Refund); ++it)
        found |= groups.value(it.key());
    return { (found & Discount) != 0, (found & Refund) != 0 };
}

// Payment counterpart of groupBuyStatsOf, over the same kind of half-open range. Orders with
// status code 0 are left out of every figure, as are those of another channel.
PaymentStats paymentStatsOf(
    const QJsonArray& records, qsizetype from, qsizetype to, const QString& channel, const QList<qint64>& excluded)
{
    PaymentStats stats;
    for (qsizetype i = from; i < to; ++i) {
        const QJsonValue element = records.at(i);
        if (!element.isObject())
            continue;
        const QJsonObject order = element.toObject();
        const int status = paymentStatusCode(order);
        if (status == 0)
            continue;
        if (!channel.isEmpty() && paymentChannelCode(order) != channel)
            continue;
        const qint64 amount = paymentAmountCents(order);
        const OrderFieldCensus held = censusOf(order);
        const qint64 discount = held.discount ? paymentDiscountCents(order) : 0;
        const qint64 refund = held.refund ? refundAmountCents(order) : 0;
        const qint64 fee = paymentFeeCents(order, amount, refund);
        stats.count += 1;
        addTo(stats.grossCents, clipped(amount));
        addTo(stats.discountCents, clipped(discount));
        addTo(stats.refundCents, clipped(refund));
        addTo(stats.feeCents, clipped(fee));
        // Net is clipped order by order and leaves the fee out. An order of 1000 with 200 refunded
        // and 50 discount adds 750; one of 500 with 700 refunded adds 0 rather than taking 200
        // from the other orders.
        addTo(stats.netCents, clipped(saturatedDifference(saturatedDifference(amount, refund), discount)));
        if (!excluded.contains(amount)) {
            stats.averageCount += 1;
            addTo(stats.averageTotalCents, clipped(amount));
        }
        if (discount > 0)
            stats.discountCount += 1;
        // A refunded order that names no amount is still a refund.
        if (refund > 0 || status == 2)
            stats.refundCount += 1;
    }
    return stats;
}

// Joins the results of two ranges. A field added to the stats must be added here too, or long
// lists would lose the worker's share of it. Since the summed terms are not negative, saturating
// in two halves gives the same total as one walk.
GroupBuyStats& operator+=(GroupBuyStats& a, const GroupBuyStats& b)
{
    a.count += b.count;
    addTo(a.grossCents, b.grossCents);
    addTo(a.actualCents, b.actualCents);
    addTo(a.merchantDiscountSumCents, b.merchantDiscountSumCents);
    addTo(a.platformDiscountSumCents, b.platformDiscountSumCents);
    a.averageCount += b.averageCount;
    addTo(a.averageTotalCents, b.averageTotalCents);
    return a;
}

// The same joining rule as for the group-buy stats: each field summed in paymentStatsOf needs its
// line here. Averages are not joined, only their totals and counts, because two averages cannot
// simply be added.
PaymentStats& operator+=(PaymentStats& a, const PaymentStats& b)
{
    a.count += b.count;
    a.discountCount += b.discountCount;
    a.refundCount += b.refundCount;
    addTo(a.netCents, b.netCents);
    addTo(a.grossCents, b.grossCents);
    addTo(a.feeCents, b.feeCents);
    addTo(a.discountCents, b.discountCents);
    addTo(a.refundCents, b.refundCents);
    a.averageCount += b.averageCount;
    addTo(a.averageTotalCents, b.averageTotalCents);
    return a;
}

// A long answer is summed in two halves, one on a worker: every figure is a plain sum, and the
// alias lookups of each record, not the walk, are what take the time.
template <typename Stats, typename Part> Stats inHalves(const QJsonArray& records, const Part& part)
{
    // Below this size the calling thread does all the work: 1999 records are one walk, 2000 are
    // two of 1000, and 2001 split into 1000 and 1001.
    constexpr qsizetype workerThreshold = 2000;
    if (records.size() < workerThreshold)
        return part(0, records.size());
    const qsizetype middle = records.size() / 2;
    // The worker borrows part, and through it the records, by reference. They outlive it: get()
    // waits for the worker, and should the other half throw first, the destructor of a future from
    // std::async waits as well.
    std::future<Stats> first = std::async(std::launch::async, [&part, middle] { return part(0, middle); });
    Stats stats = part(middle, records.size());
    // get() also rethrows here whatever the worker's half threw.
    stats += first.get();
    return stats;
}

} // namespace

// Plain substring search, so a short word also matches inside a longer one; callers that care must
// test the longer word first.
bool containsAnyWord(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text.contains(QString::fromUtf8(word)))
            return true;
    }
    return false;
}

// Returns the code that the aggregate and filter functions compare with, or an empty string, which
// they take as all platforms. A text naming both platforms gives "mt", as that test comes first.
QString platformFromText(const QString& text)
{
    if (text.contains(QStringLiteral("美团")))
        return QStringLiteral("mt");
    if (text.contains(QStringLiteral("抖音")))
        return QStringLiteral("dy");
    return QString();
}

// Works like platformFromText for payment channels: the first match wins, and an empty result
// means all channels.
QString channelFromText(const QString& text)
{
    if (text.contains(QStringLiteral("微信")))
        return QStringLiteral("wx");
    if (text.contains(QStringLiteral("支付宝")))
        return QStringLiteral("alipay");
    if (containsAnyWord(text, { "银联", "云闪付" }))
        return QStringLiteral("unionpay");
    return QString();
}

// Any code other than the three known ones, the empty one included, reads as all payments.
QString channelDisplayName(const QString& channel)
{
    if (channel == QLatin1String("wx"))
        return QStringLiteral("微信");
    if (channel == QLatin1String("alipay"))
        return QStringLiteral("支付宝");
    if (channel == QLatin1String("unionpay"))
        return QStringLiteral("银联");
    return QStringLiteral("全部支付");
}

// The lambda captures by reference, which holds because inHalves finishes both halves before it
// returns.
GroupBuyStats aggregateGroupBuyStats(const QJsonArray& records, const QString& platform, const QList<qint64>& excluded)
{
    return inHalves<GroupBuyStats>(
        records, [&](qsizetype from, qsizetype to) { return groupBuyStatsOf(records, from, to, platform, excluded); });
}

PaymentStats aggregatePaymentStats(const QJsonArray& records, const QString& channel, const QList<qint64>& excluded)
{
    return inHalves<PaymentStats>(
        records, [&](qsizetype from, qsizetype to) { return paymentStatsOf(records, from, to, channel, excluded); });
}

// The meituan and douyin figures are used only when platform is empty; for a single platform the
// caller's all must already be filtered to it, since nothing is filtered here.
QString groupBuyReportText(const QString& label, const QString& platform, const GroupBuyStats& all,
    const GroupBuyStats& meituan, const GroupBuyStats& douyin)
{
    if (platform.isEmpty()) {
        // Thirteen figures: filled in two steps so that no placeholder needs two digits.
        return QStringLiteral("%1团购报表，订单总金额%2元，总笔数%3笔，客单价%4元，美团金额%5元，美团笔数%6笔，"
                              "美团客单价%7元，抖音金额%8元，抖音笔数%9笔，")
                   .arg(label, yuanText(all.grossCents), QString::number(all.count),
                       yuanText(averageOf(all.averageTotalCents, all.averageCount)), yuanText(meituan.grossCents),
                       QString::number(meituan.count),
                       yuanText(averageOf(meituan.averageTotalCents, meituan.averageCount)),
                       yuanText(douyin.grossCents), QString::number(douyin.count))
            + QStringLiteral("抖音客单价%1元，美团实收%2元，抖音实收%3元，实收金额%4元。")
                  .arg(yuanText(averageOf(douyin.averageTotalCents, douyin.averageCount)),
                      yuanText(meituan.actualCents), yuanText(douyin.actualCents), yuanText(all.actualCents));
    }
    // One arg() call fills all placeholders at once, so a percent sign and digit inside the label
    // is not taken for a further placeholder.
    return QStringLiteral("%1%2报表，订单总金额%3元，总笔数%4笔，客单价%5元，实收金额%6元。")
        .arg(label, groupPlatformName(platform), yuanText(all.grossCents), QString::number(all.count),
            yuanText(averageOf(all.averageTotalCents, all.averageCount)), yuanText(all.actualCents));
}

QString groupBuyMetricText(
    const QString& text, const QString& label, const QString& platform, const GroupBuyStats& stats)
{
    const QString subject = label + groupPlatformName(platform);
    const QString count = QString::number(stats.count);
    const QString actual = yuanText(stats.actualCents);
    // The two specific discounts come before the general word, which both contain. "商家优惠多少笔" is
    // therefore answered with the merchant discount, not with the general discount or the number
    // of records.
    if (containsAnyWord(text, { "商家优惠", "商户优惠" }))
        return QStringLiteral("%1商家优惠%2元，共%3笔。").arg(subject, yuanText(stats.merchantDiscountSumCents), count);
    if (text.contains(QStringLiteral("平台优惠")))
        return QStringLiteral("%1平台优惠%2元，共%3笔。").arg(subject, yuanText(stats.platformDiscountSumCents), count);
    // A question that names neither side gets both discounts together, added with saturation like
    // the sums themselves.
    if (containsAnyWord(text, { "优惠", "减免" }))
        return QStringLiteral("%1优惠%2元，共%3笔。")
            .arg(subject, yuanText(saturated(stats.merchantDiscountSumCents, stats.platformDiscountSumCents)), count);
    if (containsAnyWord(text, { "几张", "多少张", "核销张数" }))
        return QStringLiteral("%1共%2笔，实收%3元。").arg(subject, count, actual);
    if (containsAnyWord(text, { "多少笔", "几笔", "核销笔数" }))
        return QStringLiteral("%1核销%2笔，实收%3元。").arg(subject, count, actual);
    if (containsAnyWord(text, { "实收", "到账" }))
        return QStringLiteral("%1实收%2元，共%3笔。").arg(subject, actual, count);
    return QStringLiteral("%1流水%2元，实收%3元，共%4笔。").arg(subject, yuanText(stats.grossCents), actual, count);
}

QString paymentReportText(const QString& label, const QString& channel, const PaymentStats& stats)
{
    const QString subject = channel.isEmpty() ? label : label + channelDisplayName(channel);
    // Worked out from the totals, with fees taken off and clipping only at the end, so it is a
    // different figure from netCents. Gross 1500, refunds 700, discounts 0 and fees 10 give 790
    // cents.
    const qint64 received = saturatedDifference(
        saturatedDifference(saturatedDifference(stats.grossCents, stats.refundCents), stats.discountCents),
        stats.feeCents);
    return QStringLiteral("%1报表，订单金额%2元，有效订单%3笔，客单价%4元，退款金额%5元，退款%6笔，手续费%7元，"
                          "优惠金额%8元，优惠%9笔，")
               .arg(subject, yuanText(stats.grossCents), QString::number(stats.count),
                   yuanText(averageOf(stats.averageTotalCents, stats.averageCount)), yuanText(stats.refundCents),
                   QString::number(stats.refundCount), yuanText(stats.feeCents), yuanText(stats.discountCents),
                   QString::number(stats.discountCount))
        + QStringLiteral("实收金额%1元。").arg(yuanText(clipped(received)));
}

QString paymentMetricText(const QString& text, const QString& label, const QString& channel, const PaymentStats& stats)
{
    // Unlike the report, an empty channel is spelled out here as all payments.
    const QString subject = label + channelDisplayName(channel);
    const QString count = QString::number(stats.count);
    const QString net = yuanText(stats.netCents);
    const QString gross = yuanText(stats.grossCents);
    // Topic words are tested before counting words, so "退款多少笔" reaches the refund answer with the
    // number of refunds rather than the number of orders. A question matching nothing gets the net
    // amount at the end.
    if (containsAnyWord(text, { "汇总", "总结", "分别" }))
        return QStringLiteral("%1汇总，%2笔，收款%3元，流水%4元，手续费%5元，优惠%6元，退款%7元。")
            .arg(subject, count, net, gross, yuanText(stats.feeCents), yuanText(stats.discountCents),
                yuanText(stats.refundCents));
    if (containsAnyWord(text, { "手续费", "费率扣款" }))
        return QStringLiteral("%1手续费%2元，共%3笔。").arg(subject, yuanText(stats.feeCents), count);
    if (containsAnyWord(text, { "优惠", "减免", "券优惠" }))
        return QStringLiteral("%1优惠%2元，优惠订单%3笔。")
            .arg(subject, yuanText(stats.discountCents), QString::number(stats.discountCount));
    if (containsAnyWord(text, { "退款", "退了" }))
        return QStringLiteral("%1退款%2元，退款订单%3笔。")
            .arg(subject, yuanText(stats.refundCents), QString::number(stats.refundCount));
    if (containsAnyWord(text, { "客单价", "平均每单" }))
        return QStringLiteral("%1客单价%2元，共%3笔。")
            .arg(subject, yuanText(averageOf(stats.averageTotalCents, stats.averageCount)), count);
    if (containsAnyWord(text, { "多少笔", "几笔", "几单", "订单数" }))
        return QStringLiteral("%1共%2笔，收款%3元。").arg(subject, count, net);
    if (containsAnyWord(text, { "流水", "订单金额", "交易额" }))
        return QStringLiteral("%1流水%2元，共%3笔。").arg(subject, gross, count);
    return QStringLiteral("%1收款%2元，共%3笔。").arg(subject, net, count);
}

QString yuanText(qint64 cents)
{
    // The magnitude as unsigned, so the smallest 64-bit amount does not overflow.
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    // The remainder is padded to two digits, so 5 cents become "0.05" and not "0.5".
    QString text = QStringLiteral("%1.%2").arg(magnitude / 100).arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    // Trailing zeros go first, then a bare point: 1250 gives "12.5" and 10000 gives "100". The
    // point stops the loop before it reaches the zeros of the whole yuan.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return cents < 0 ? QLatin1Char('-') + text : text;
}

// Rounds to the nearest cent, with halves going away from zero: 1000 / 3 gives 333, 5 / 2 gives 3
// and -5 / 2 gives -3. A count of zero or less gives 0 instead of dividing.
qint64 roundedAverageCents(qint64 totalCents, int count)
{
    if (count <= 0)
        return 0;
    // In integers: a total near the 64-bit limit has no double that converts back into range.
    const qint64 quotient = totalCents / count;
    const qint64 remainder = totalCents % count;
    // The remainder is smaller than an int count, so doubling it in 64 bits cannot overflow. Its
    // sign follows the total, which is why it also tells the direction of rounding.
    const qint64 twiceRemainder = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twiceRemainder < count)
        return quotient;
    return remainder < 0 ? quotient - 1 : quotient + 1;
}

// Reads the amounts a user typed as a list of distinct cents and skips parts that are no amount:
// "￥12.5，abc 12.50元" gives just 1250.
QList<qint64> parseExcludedAmounts(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s，;；]+"));
    static const QRegularExpression currency(QStringLiteral("[￥¥元]"));
    QList<qint64> cents;
    for (QString part : text.split(separators, Qt::SkipEmptyParts)) {
        part.remove(currency);
        part = part.trimmed();
        // A currency sign standing alone, as in "12 元", is empty once removed.
        if (part.isEmpty())
            continue;
        bool ok = false;
        const double yuan = part.toDouble(&ok);
        if (!ok || !(yuan >= 0))
            continue;
        // Rounded on the decimal digits as written, so 0.285 is 29 cents, not 28.
        const std::optional<qint64> value = Money::yuanTextToCents(part);
        if (value && !cents.contains(*value))
            cents.append(*value);
    }
    return cents;
}

// Keeps the order of first appearance: 5, 0, 5, 3 becomes 5, 3. The linear search suits short
// lists.
QList<qint64> uniquePositiveIds(const QList<qint64>& ids)
{
    QList<qint64> unique;
    for (const qint64 id : ids) {
        if (id > 0 && !unique.contains(id))
            unique.append(id);
    }
    return unique;
}

// Writes the ids as a JSON array of numbers, "[5,3]", or "[]" for an empty list.
QString idListText(const QList<qint64>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (const qint64 id : ids)
        parts.append(QString::number(id));
    return QStringLiteral("[%1]").arg(parts.join(QLatin1Char(',')));
}

// An empty platform returns the array untouched, elements that are not objects included. Reversed
// records are kept here, so the result can hold more records than the stats count.
QJsonArray filterRecordsByPlatform(const QJsonArray& records, const QString& platform)
{
    if (platform.isEmpty())
        return records;
    QJsonArray kept;
    for (const QJsonValue& element : records) {
        if (element.isObject() && groupPlatformCode(element.toObject()) == platform)
            kept.append(element);
    }
    return kept;
}

// Drops ids that are not positive but keeps duplicates; pass the list through uniquePositiveIds
// first where each id must appear once.
QVariantList toIdVariantList(const QList<qint64>& ids)
{
    QVariantList list;
    for (const qint64 id : ids) {
        if (id > 0)
            list.append(QVariant::fromValue<qint64>(id));
    }
    return list;
}

// The flag decides how filter is read: as a platform code for group-buy data, as a channel code
// for payment orders.
QString exportSubjectText(bool groupBuy, const QString& filter)
{
    if (groupBuy)
        return groupPlatformName(filter) + QStringLiteral("核销数据");
    return channelDisplayName(filter) + QStringLiteral("支付订单");
}
