#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <initializer_list>

// The figures of a set of group-buy verification records. Every summed amount is
// clipped to 0 below one cent.
struct GroupBuyStats {
    int count = 0;
    qint64 grossCents = 0;
    qint64 actualCents = 0;
    qint64 merchantDiscountSumCents = 0;
    qint64 platformDiscountSumCents = 0;
    int averageCount = 0;
    qint64 averageTotalCents = 0;
};

// The figures of a set of payment orders, clipped like GroupBuyStats.
struct PaymentStats {
    int count = 0;
    int discountCount = 0;
    int refundCount = 0;
    qint64 netCents = 0;
    qint64 grossCents = 0;
    qint64 feeCents = 0;
    qint64 discountCents = 0;
    qint64 refundCents = 0;
    int averageCount = 0;
    qint64 averageTotalCents = 0;
};

// The assistant's word test: whether the text holds any of the words, case-sensitive.
bool containsAnyWord(const QString& text, std::initializer_list<const char*> words);

// Filter words of a spoken request: "mt"/"dy" and "wx"/"alipay"/"unionpay"; empty means all.
QString platformFromText(const QString& text);
QString channelFromText(const QString& text);
// "微信", "支付宝", "银联", else "全部支付".
QString channelDisplayName(const QString& channel);

// Reversed group-buy records and pending payment orders count nowhere. An amount
// in the excluded list still counts everywhere but in the average per order.
GroupBuyStats aggregateGroupBuyStats(const QJsonArray& records, const QString& platform, const QList<qint64>& excluded);
PaymentStats aggregatePaymentStats(const QJsonArray& records, const QString& channel, const QList<qint64>& excluded);

// The spoken answers; the request text picks the metric sentence.
QString groupBuyReportText(const QString& label, const QString& platform, const GroupBuyStats& all,
    const GroupBuyStats& meituan, const GroupBuyStats& douyin);
QString groupBuyMetricText(
    const QString& text, const QString& label, const QString& platform, const GroupBuyStats& stats);
QString paymentReportText(const QString& label, const QString& channel, const PaymentStats& stats);
QString paymentMetricText(const QString& text, const QString& label, const QString& channel, const PaymentStats& stats);

// Cents as spoken yuan: no trailing zeros, no trailing point ("10.5", "1000", "-12.34").
QString yuanText(qint64 cents);
// total / count rounded half away from zero; 0 for no count.
qint64 roundedAverageCents(qint64 totalCents, int count);
// The average-ticket exclusion setting ("0.01，1元 ; 2") as distinct cents; unreadable
// and negative parts are skipped.
QList<qint64> parseExcludedAmounts(const QString& text);
// The ids above 0, each once, in first-seen order.
QList<qint64> uniquePositiveIds(const QList<qint64>& ids);
// "[1,2,3]" for the log.
QString idListText(const QList<qint64>& ids);

// Export helpers: the records of one platform (all for an empty code), the ids the
// order controller takes, and the words that name what was exported.
QJsonArray filterRecordsByPlatform(const QJsonArray& records, const QString& platform);
QVariantList toIdVariantList(const QList<qint64>& ids);
QString exportSubjectText(bool groupBuy, const QString& filter);
