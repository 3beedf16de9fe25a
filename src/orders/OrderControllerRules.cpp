// OrderController: the payment list's rules as the order screens call them. Each reads its
// arguments only; the loaded list's rows come from its one reading.
#include "OrderController.h"

#include <QJsonArray>

#include <cmath>

namespace {

using namespace Qt::StringLiterals;

// Wraps each number in a QVariant, in the same order, because the script-facing methods return a
// QVariantList.
QVariantList variantList(const QList<double>& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const double value : values)
        list.append(value);
    return list;
}

} // namespace

// Every call reads all the records anew, so the caller should keep the result for as long as its
// records stay the same.
QVariantMap OrderController::paymentOrderRowsOf(const QJsonArray& records, bool discountOnly, bool refundOnly,
    double minCents, double maxCents, const QVariantList& averageExcludeCents) const
{
    // The filter is filled by position: the two flags, then the lower and the upper bound.
    // Swapping the flags or the bounds would still compile.
    return PaymentOrderList::fromRecords(records).pageRows(
        PaymentOrderList::Filter { discountOnly, refundOnly, minCents, maxCents },
        PaymentOrderList::centsFrom(averageExcludeCents));
}

QVariantMap OrderController::paymentOrderSummary(
    const QJsonArray& records, const QVariantList& averageExcludeCents) const
{
    return PaymentOrderList::fromRecords(records)
        .summary(PaymentOrderList::centsFrom(averageExcludeCents))
        .toVariantMap();
}

QVariantMap OrderController::paymentOrderColumns(const QJsonArray& records) const
{
    return PaymentOrderList::fromRecords(records).columns();
}

QVariantMap OrderController::paymentOrderValues(const QJsonValue& order) const
{
    const PaymentOrderList::Values values = PaymentOrderList::readValues(order);
    const double net = values.netYuan();
    // NaN means there is no closing time. It is handed on as null, which a script can test by
    // equality, while NaN equals nothing, itself included.
    const double closesAt = values.closesAtMillis();
    // An order without a status gets an invalid QVariant, so it stays distinct from a status of 0.
    // Only amount, coupon and net also come in cents; fee, refund and receivable are given in yuan
    // alone.
    return QVariantMap {
        { u"status"_s, values.status ? QVariant(*values.status) : QVariant() },
        { u"amount"_s, values.amountYuan },
        { u"coupon"_s, values.couponYuan },
        { u"fee"_s, values.feeYuan },
        { u"refund"_s, values.refundYuan },
        { u"net"_s, net },
        { u"receivable"_s, values.receivableYuan() },
        { u"amountCents"_s, PaymentOrderList::pageYuanToCents(values.amountYuan) },
        { u"couponCents"_s, PaymentOrderList::pageYuanToCents(values.couponYuan) },
        { u"netCents"_s, PaymentOrderList::pageYuanToCents(net) },
        { u"effective"_s, values.effective() },
        { u"closesAt"_s, std::isnan(closesAt) ? QVariant::fromValue(nullptr) : QVariant(closesAt) },
        { u"methodToken"_s, values.methodToken },
        { u"methodText"_s, values.methodText },
        { u"customerName"_s, values.customerName },
    };
}

// NaN is passed on unchanged here, unlike in orderTimeSortKeys, which turns it into 0.
double OrderController::orderTimeMillis(const QJsonValue& value) const
{
    return PaymentOrderList::timeMillis(value);
}

// Returns one key per value at the same index, so the caller can pair keys with its records by
// position.
QVariantList OrderController::orderTimeSortKeys(const QJsonArray& values) const
{
    // Fetched once and shared by every value in the loop.
    LocalHourStarts& hours = LocalHourStarts::ofThisThread();
    QVariantList keys;
    keys.reserve(values.size());
    for (const QJsonValue& value : values) {
        const double millis = PaymentOrderList::timeMillis(value, hours);
        // NaN compares false with every number and would make a sort's order unreliable. With 0
        // the values without a time gather together, ahead of any time after 1970 in ascending
        // order.
        keys.append(std::isnan(millis) ? 0.0 : millis);
    }
    return keys;
}

QVariantMap OrderController::orderAmountFilterBounds(const QString& minText, const QString& maxText) const
{
    const auto [minCents, maxCents] = PaymentOrderList::amountFilterBounds(minText, maxText);
    return QVariantMap { { u"minCents"_s, minCents }, { u"maxCents"_s, maxCents } };
}

double OrderController::orderAmountFilterCents(const QString& text) const
{
    return PaymentOrderList::amountFilterCents(text);
}

// The units differ: the amount is in yuan, the bounds are in cents as orderAmountFilterBounds
// returns them.
bool OrderController::orderAmountWithinBounds(double amountYuan, double minCents, double maxCents) const
{
    return PaymentOrderList::withinBounds(amountYuan, minCents, maxCents);
}

// The returned list is in the form that the excludeCents and averageExcludeCents parameters of the
// other methods take, so a screen can read the setting once and pass the result on.
QVariantList OrderController::averageTicketExcludeCents(const QString& setting) const
{
    return variantList(PaymentOrderList::averageExcludeCents(setting));
}

// The exclusion list is converted again at every call; for many records, paymentOrderRowsOf and
// paymentOrderSummary convert it once.
bool OrderController::amountExcludedFromAverageTicket(double amountYuan, const QVariantList& excludeCents) const
{
    return PaymentOrderList::excludedFromAverage(amountYuan, PaymentOrderList::centsFrom(excludeCents));
}

double OrderController::averageTicketValue(double total, int count) const
{
    return PaymentOrderList::averageTicket(total, count);
}

// This is the same conversion that fills the cents fields of paymentOrderValues, so cents from
// either source can be compared directly.
double OrderController::orderYuanToCents(double yuan) const
{
    return PaymentOrderList::pageYuanToCents(yuan);
}
