/*
 * Reads a payment payload once into a PaymentNotice, so that later code can use plain fields
 * instead of searching the JSON again. The set of keys present is built first and passed to the
 * readers of the object's own level. Names, times and numbers are then filled in, with some fields
 * derived from ones read just before. The refund part is read only for a refunded payment or on
 * request, and its nested record is searched without that key set.
 */
#include "PaymentNotice.h"

#include "ExternalPushBodies.h"
#include "PayloadReaders.h"
#include "core/BackendTime.h"

#include <array>

using namespace Qt::Literals::StringLiterals;
using JsonRead::readInt64;
using JsonRead::readText;

namespace {

// The push link's own keys (the link keys its dedup memory by them, not by the order id readers).
constexpr std::array notifyIdKeys { "notifyId"_L1, "NotifyId"_L1, "lastId"_L1, "LastId"_L1 };
constexpr std::array pushOrderIdKeys { "id"_L1, "Id"_L1, "orderId"_L1, "OrderId"_L1, "transactionId"_L1,
    "TransactionId"_L1 };

constexpr std::array merchantKeys { "MerchantName"_L1, "merchantName"_L1, "ShopName"_L1, "shopName"_L1, "storeName"_L1,
    "StoreName"_L1 };
constexpr std::array terminalNameKeys { "TerminalName"_L1, "terminalName"_L1, "terminal"_L1, "Terminal"_L1 };
// Creation times stand at the end as a fallback, so payTime can hold the creation time when the
// payload names no payment time.
constexpr std::array payTimeKeys { "paidAtText"_L1, "PayTimeStr"_L1, "payTimeStr"_L1, "PayTime"_L1, "payTime"_L1,
    "PaidAt"_L1, "paidAt"_L1, "OrderTimeStr"_L1, "orderTimeStr"_L1, "CreateTime"_L1, "createTime"_L1 };
constexpr std::array createTimeKeys { "CreateTime"_L1, "createTime"_L1, "CreatedAt"_L1, "createdAt"_L1,
    "createTimeStr"_L1, "CreateTimeStr"_L1 };
constexpr std::array tradeNoKeys { "ThirdId"_L1, "thirdId"_L1, "third_id"_L1, "transactionNo"_L1, "TransactionNo"_L1,
    "tradeNo"_L1, "TradeNo"_L1, "channelOrderNo"_L1, "ChannelOrderNo"_L1, "payOrderNo"_L1, "PayOrderNo"_L1 };
constexpr std::array thirdPartyKeys { "NativeId"_L1, "nativeId"_L1, "native_id"_L1, "thirdPartyOrderNo"_L1,
    "ThirdPartyOrderNo"_L1, "thirdOrderNo"_L1, "ThirdOrderNo"_L1, "outTradeNo"_L1, "OutTradeNo"_L1 };
constexpr std::array terminalCodeKeys { "TerminalCode"_L1, "terminalCode"_L1, "AuthCode"_L1, "authCode"_L1,
    "AuthorizeCode"_L1, "authorizeCode"_L1, "AuthorizationCode"_L1, "authorizationCode"_L1 };
constexpr std::array noticeCashierKeys { "Cashier"_L1, "cashier"_L1, "cashierName"_L1, "CashierName"_L1 };
constexpr std::array remarkKeys { "Remarks"_L1, "remarks"_L1, "Remark"_L1, "remark"_L1 };

// The requested amount comes first, so it wins over the other cents keys. All cents keys are tried
// before the yuan keys, however, so a stated refund in cents also wins over a requested one in
// yuan.
constexpr std::array refundCentsKeys { "_requestedRefundAmountCents"_L1, "RefundAmountCents"_L1, "refundAmountCents"_L1,
    "refund_amount_cents"_L1, "RefundFee"_L1, "refundFee"_L1, "refund_fee"_L1, "RefundMoneyCents"_L1,
    "refundMoneyCents"_L1 };
constexpr std::array refundYuanKeys { "_requestedRefundAmount"_L1, "RefundAmount"_L1, "refundAmount"_L1,
    "refund_amount"_L1, "RefundMoney"_L1, "refundMoney"_L1, "refund_money"_L1 };
constexpr std::array plainCentsKeys { "AmountCents"_L1, "amountCents"_L1, "amount_cents"_L1 };
constexpr std::array plainYuanKeys { "Amount"_L1, "amount"_L1, "Money"_L1, "money"_L1 };
constexpr std::array refundIdKeys { "RefundId"_L1, "refundId"_L1, "refund_id"_L1, "RefundNo"_L1, "refundNo"_L1,
    "refund_no"_L1, "RefundOrderNo"_L1, "refundOrderNo"_L1, "refund_order_no"_L1, "OutRefundNo"_L1, "outRefundNo"_L1,
    "out_refund_no"_L1 };
// A refund answer may carry the time the station asked for the refund; a list entry only its own times.
constexpr std::array requestedTimeKeys { "_requestedRefundTime"_L1 };
constexpr std::array recordTimeKeys { "RefundTime"_L1, "refundTime"_L1, "refund_time"_L1, "CreateTime"_L1,
    "createTime"_L1, "CreatedAt"_L1, "createdAt"_L1 };
constexpr std::array refundRemarkKeys { "RefundRemark"_L1, "refundRemark"_L1, "refund_remark"_L1, "Remarks"_L1,
    "remarks"_L1, "Remark"_L1, "remark"_L1 };

// Fills one refund from either the notice itself or an entry of its refund list. The flag
// requestedTime says whether the requested time may be used; held must belong to the same object,
// or be null.
NoticeRefund readRefund(const QJsonObject& object, bool requestedTime, const JsonRead::KeySet* held)
{
    NoticeRefund refund;
    refund.refundId = readText(object, JsonRead::HeldKeys(held, refundIdKeys));
    refund.refundAmountCents = PayloadReaders::readRoundedInt(object, refundCentsKeys, refundYuanKeys, held);
    // A plain amount may be the payment's and not the refund's, so it goes into a field of its own
    // and is read only when no refund amount was found. {"Amount": 5} gives a refund amount of 0
    // and a plain amount of 500; with "RefundAmount": 3 beside it, the refund amount is 300 and
    // the plain one is not read.
    if (refund.refundAmountCents < 1)
        refund.plainAmountCents = PayloadReaders::readRoundedInt(object, plainCentsKeys, plainYuanKeys, held);
    refund.recordedTime = readText(object, JsonRead::HeldKeys(held, recordTimeKeys));
    if (requestedTime)
        refund.time = readText(object, JsonRead::HeldKeys(held, requestedTimeKeys));
    // Both times are kept: time prefers the requested one, while recordedTime holds what the
    // record says even when they differ.
    if (refund.time.isEmpty())
        refund.time = refund.recordedTime;
    refund.remark = readText(object, JsonRead::HeldKeys(held, refundRemarkKeys));
    return refund;
}

} // namespace

PaymentNotice readPaymentNotice(const QJsonObject& json, NoticeRefundFields refundFields)
{
    // The notice holds a handful of the hundred-odd keys looked for below: each is asked for among those.
    const JsonRead::KeySet keys(json);
    // Valid only for json and only during this call, since it points to a local set; another
    // object needs its own set or null.
    const JsonRead::KeySet* held = &keys;
    const auto text = [&](JsonRead::Keys aliases) { return readText(json, JsonRead::HeldKeys(held, aliases)); };

    PaymentNotice notice;
    notice.json = json;
    notice.orderId = PayloadReaders::readOrderId(json, held);
    notice.notifyId = readInt64(json, JsonRead::HeldKeys(held, notifyIdKeys));
    // Read from the object's own level only, so it can be 0 while orderId was found inside a
    // wrapper.
    notice.pushOrderId = readInt64(json, JsonRead::HeldKeys(held, pushOrderIdKeys));
    notice.terminalId = PayloadReaders::readTerminalId(json, held);
    notice.amountCents = PayloadReaders::readAmountCents(json, held);
    notice.couponAmountCents = PayloadReaders::readCouponAmountCents(json, held);
    notice.methodCode = PayloadReaders::readPaymentMethodText(json, held);
    // Derived from the text just read, so code and name come from the same key.
    notice.methodName = PayloadReaders::paymentMethodDisplayName(notice.methodCode);
    const PayloadReaders::PaymentStatus status = PayloadReaders::readPaymentStatus(json, held);
    notice.paid = status.paid;
    notice.refunded = status.refunded;
    // Read for every notice, outside the refund block below, so a stated refund amount is known
    // even when the status does not say refunded.
    notice.statedRefundCents = PayloadReaders::readRoundedInt(json, refundCentsKeys, refundYuanKeys, held);

    notice.merchantName = text(merchantKeys);
    notice.terminalName = text(terminalNameKeys);
    notice.payTime = text(payTimeKeys);
    notice.createTime = text(createTimeKeys);
    // Both conversions work on the texts read above and have to follow them.
    notice.createdAtMs = BackendTime::readMs(notice.createTime);
    notice.paidAtMs = BackendTime::readMs(notice.payTime);
    notice.tradeNo = text(tradeNoKeys);
    notice.thirdPartyOrderNo = text(thirdPartyKeys);
    notice.terminalCode = text(terminalCodeKeys);
    notice.cashier = text(noticeCashierKeys);
    notice.remark = text(remarkKeys);
    notice.payerId = ExternalPushBodies::readPayerId(json, held);

    if (notice.refunded || refundFields == NoticeRefundFields::Always) {
        // Tells a caller that the fields below were looked for, so a zero amount can be told from
        // one that was not read.
        notice.refundFieldsRead = true;
        notice.orderAmountCents = PayloadReaders::readOrderAmountCents(json, held);
        notice.refund = readRefund(json, true, held);
        const QJsonObject latest = PayloadReaders::readLatestRefundRecord(json, held);
        // Without a refund list the record is an empty object, and its refund simply stays at zero
        // and empty texts. The requested time is not used for an entry.
        notice.latestRefund = readRefund(latest, false, nullptr);
    }
    return notice;
}
