#include "GroupBuyReceipts.h"

#include "backend/TolerantJson.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array orderAmountKeys { "OrderAmount"_L1, "orderAmount"_L1, "order_amount"_L1, "Amount"_L1,
    "amount"_L1 };
constexpr std::array merchantDiscountKeys { "Mdiscount"_L1, "mdiscount"_L1, "merchantDiscount"_L1 };
constexpr std::array platformDiscountKeys { "Pdiscount"_L1, "pdiscount"_L1, "platformDiscount"_L1 };
constexpr std::array paidAmountKeys { "PayAmount"_L1, "payAmount"_L1, "pay_amount"_L1, "ActualAmount"_L1,
    "actualAmount"_L1, "ReceivedAmount"_L1, "receivedAmount"_L1, "RealAmount"_L1, "realAmount"_L1 };

} // namespace

double groupRecordOrderAmount(const QJsonObject& record)
{
    return jsonDoubleValue(record, orderAmountKeys);
}

double groupRecordMerchantDiscount(const QJsonObject& record)
{
    return jsonDoubleValue(record, merchantDiscountKeys);
}

double groupRecordPlatformDiscount(const QJsonObject& record)
{
    return jsonDoubleValue(record, platformDiscountKeys);
}

double groupRecordPaidAmount(const QJsonObject& record)
{
    const QJsonValue paid = firstJsonValue(record, paidAmountKeys);
    if (!paid.isNull() && !paid.isUndefined()) {
        bool ok = false;
        const double value = jsonValueText(paid).toDouble(&ok);
        return ok ? value : 0.0;
    }
    return qMax(0.0,
        groupRecordOrderAmount(record) - groupRecordMerchantDiscount(record) - groupRecordPlatformDiscount(record));
}
