/*
 * Turns an order object into receipt data and sends it on as a print script. buildZelOrderReceipt
 * collects the texts, lines and totals, with std::nullopt standing for a value that cannot be
 * printed. The retail path first merges the payment message into an order with
 * buildZelRetailReceipt and returns the script to its caller; printZelOrderReceipt takes an order
 * from the screen, prints it itself and reports failures through the error message. Both refuse an
 * order without a number and work on a copy of the station's receipt options.
 */
#include "ZelOrderReceipt.h"

#include "ExactJsonText.h"
#include "GroupBuyController.h"
#include "GroupBuyLogging.h"
#include "GroupBuyReceipts.h"
#include "ZelOrderReaders.h"
#include "printing/PrintService.h"
#include "printing/ReceiptComposer.h"

#include <QJsonDocument>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array storeNameKeys { "paymentStoreName"_L1, "PaymentStoreName"_L1, "purchaseStoreName"_L1,
    "PurchaseStoreName"_L1, "latestVerifyStoreName"_L1, "LatestVerifyStoreName"_L1 };
constexpr std::array tillmoroNoKeys { "tillmoroOrderNo"_L1, "TillmoroOrderNo"_L1, "payOrderNo"_L1, "PayOrderNo"_L1 };
constexpr std::array thirdPartyNoKeys { "thirdPartyPaymentOrderNo"_L1, "ThirdPartyPaymentOrderNo"_L1,
    "thirdPartyOrderNo"_L1, "ThirdPartyOrderNo"_L1 };
constexpr std::array providerLabelKeys { "providerOrderNoLabel"_L1, "ProviderOrderNoLabel"_L1 };
constexpr std::array paymentMethodKeys { "paymentMethod"_L1, "PaymentMethod"_L1, "payTypeText"_L1, "PayTypeText"_L1 };
constexpr std::array paidAtKeys { "paidAtText"_L1, "PaidAtText"_L1, "paymentTimeText"_L1, "PaymentTimeText"_L1,
    "createdAtText"_L1, "CreatedAtText"_L1 };
constexpr std::array cashierKeys { "cashierAccount"_L1, "CashierAccount"_L1, "latestVerifyOperatorAccount"_L1,
    "LatestVerifyOperatorAccount"_L1 };
constexpr std::array quantityKeys { "quantity"_L1, "Quantity"_L1 };
// Cents and yuan keys together, used just to ask whether an item states a total at all. The two
// lists below then keep the units apart for the conversion.
constexpr std::array totalKeys { "totalAmountCents"_L1, "TotalAmountCents"_L1, "totalAmount"_L1, "TotalAmount"_L1 };
constexpr std::array totalCentsKeys { "totalAmountCents"_L1, "TotalAmountCents"_L1 };
constexpr std::array totalYuanKeys { "totalAmount"_L1, "TotalAmount"_L1 };
constexpr std::array priceCentsKeys { "priceCents"_L1, "PriceCents"_L1 };
constexpr std::array priceYuanKeys { "price"_L1, "Price"_L1 };
constexpr std::array originalCentsKeys { "originalAmountCents"_L1, "OriginalAmountCents"_L1 };
constexpr std::array originalYuanKeys { "originalAmount"_L1, "OriginalAmount"_L1 };
constexpr std::array discountCentsKeys { "discountAmountCents"_L1, "DiscountAmountCents"_L1 };
constexpr std::array discountYuanKeys { "discountAmount"_L1, "DiscountAmount"_L1 };
constexpr std::array paidCentsKeys { "paidAmountCents"_L1, "PaidAmountCents"_L1, "orderAmountCents"_L1,
    "OrderAmountCents"_L1, "amountCents"_L1, "AmountCents"_L1 };
constexpr std::array paidYuanKeys { "paidAmount"_L1, "PaidAmount"_L1, "orderAmount"_L1, "OrderAmount"_L1, "amount"_L1,
    "Amount"_L1 };

QString textOf(const QJsonObject& object, JsonRead::Keys keys)
{
    return jsonValueExactText(firstJsonValue(object, keys));
}

// Sets the key from the first meaningful source value, unless the order has a value of its own.
void fillFrom(QJsonObject& order, QLatin1StringView key, const QJsonObject& source, JsonRead::Keys sourceKeys)
{
    // Looks at this exact key on the order's top level, not at nested objects or other spellings.
    if (isMeaningfulJsonValue(order.value(key)))
        return;
    const QJsonValue value = firstJsonValue(source, sourceKeys);
    if (isMeaningfulJsonValue(value))
        order.insert(key, value);
}

} // namespace

// Reads everything in one pass and does not fail. Values out of range are kept as unknown, counted
// and named in one warning at the end.
ZelOrderReceiptData buildZelOrderReceipt(const QJsonObject& order)
{
    ZelOrderReceiptData data;
    data.storeName = textOf(order, storeNameKeys);
    data.orderNo = zelOrderNo(order);
    data.tillmoroOrderNo = textOf(order, tillmoroNoKeys);
    data.thirdPartyOrderNo = textOf(order, thirdPartyNoKeys);
    data.providerOrderNoLabel = textOf(order, providerLabelKeys);
    data.paymentMethod = textOf(order, paymentMethodKeys);
    // Counts and amounts come from outside: one beyond the printable range, or a line total that
    // would leave it, prints as unknown rather than as some other number.
    int unknownLines = 0;
    for (const QJsonValue& element : readZelOrderItems(order)) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        ZelReceiptItem line;
        line.name = zelProductDisplayName(item);
        // A missing, zero or negative count becomes 1 before the range check, so the check can
        // reject only a count that is too large.
        line.quantity = ReceiptRange::quantity(qMax(1, jsonIntValue(item, quantityKeys)));
        // A stated line total is preferred. Without one the unit price is multiplied by the count:
        // 1250 cents times 3 gives 3750. An unknown price or count makes the product unknown as
        // well.
        line.amountCents = isMeaningfulJsonValue(firstJsonValue(item, totalKeys))
            ? ReceiptRange::amountCents(amountCentsFromKeys(item, totalCentsKeys, totalYuanKeys))
            : ReceiptRange::times(
                ReceiptRange::amountCents(amountCentsFromKeys(item, priceCentsKeys, priceYuanKeys)), line.quantity);
        // A line counts once even when both its count and its amount are unknown; the number
        // serves only to decide whether "items" goes into the warning.
        if (!line.quantity || !line.amountCents)
            ++unknownLines;
        data.items.append(line);
    }
    data.originalAmountCents
        = ReceiptRange::amountCents(amountCentsFromKeys(order, originalCentsKeys, originalYuanKeys));
    data.discountAmountCents
        = ReceiptRange::amountCents(amountCentsFromKeys(order, discountCentsKeys, discountYuanKeys));
    data.paidAmountCents = ReceiptRange::amountCents(amountCentsFromKeys(order, paidCentsKeys, paidYuanKeys));
    // An unknown original amount stays unknown; only a known one below 1 is made up from the others.
    if (data.originalAmountCents && *data.originalAmountCents < 1) {
        // With an original amount of 0, a paid amount of 4500 and a discount of 500 cents, the
        // original becomes 5000. The sum is range-checked again, and it stays unknown when either
        // part is unknown.
        data.originalAmountCents = data.paidAmountCents && data.discountAmountCents
            ? ReceiptRange::amountCents(*data.paidAmountCents + *data.discountAmountCents)
            : std::nullopt;
    }
    // An order without usable items still gets one line, made of its summary text, its own count
    // and the paid amount. This has to follow the reading of the paid amount above.
    if (data.items.isEmpty()) {
        const std::optional<qint32> quantity = ReceiptRange::quantity(qMax(1, jsonIntValue(order, quantityKeys)));
        if (!quantity || !data.paidAmountCents)
            ++unknownLines;
        data.items.append(ZelReceiptItem { zelItemSummaryText(order), quantity, data.paidAmountCents });
    }
    data.paidAtText = textOf(order, paidAtKeys);
    data.cashier = textOf(order, cashierKeys);

    QStringList unknown;
    if (unknownLines > 0)
        unknown << u"items"_s;
    if (!data.originalAmountCents)
        unknown << u"originalAmount"_s;
    if (!data.discountAmountCents)
        unknown << u"discountAmount"_s;
    if (!data.paidAmountCents)
        unknown << u"paidAmount"_s;
    if (!unknown.isEmpty()) {
        // Names the order and the affected fields, so that an unknown value on paper can be
        // traced; the rejected values themselves are not logged.
        qCWarning(lcGroupBuy).noquote() << "ZEL receipt values out of range printed as unknown: orderNo=" + data.orderNo
                + " fields=" + unknown.join(u',');
    }
    return data;
}

// What the order already says takes priority over the payment. With order number "A1" and payment
// number "P9", the result keeps "A1" as orderNo and gets "P9" as payOrderNo, which
// buildZelOrderReceipt reads as one of its tillmoroNoKeys.
QJsonObject buildZelRetailReceipt(const QJsonObject& payment)
{
    QJsonObject order = payment.value("order"_L1).toObject();
    // A message without an order object is itself taken as the order.
    if (order.isEmpty())
        order = payment;
    const QJsonObject pay = payment.value("payment"_L1).toObject();
    fillFrom(order, "payOrderNo"_L1, pay, { "orderNo"_L1, "payOrderNo"_L1 });
    fillFrom(order, "paymentMethod"_L1, pay, { "paymentProvider"_L1, "providerText"_L1, "provider"_L1 });
    fillFrom(order, "paidAtText"_L1, pay, { "paidAtText"_L1, "updatedAtText"_L1, "createdAtText"_L1 });
    // The operator is taken from the outer message, not from its payment part like the three
    // values above.
    fillFrom(order, "cashierAccount"_L1, payment, { "cashierAccount"_L1, "operatorAccount"_L1 });
    return order;
}

// Returns the script without printing it. An empty script means there is nothing to print: no
// copies were asked for, or the order has no number. No error message is set.
QString GroupBuyController::zelRetailReceiptScript(const QJsonObject& payment, int copies) const
{
    if (copies <= 0)
        return {};
    ZelOrderReceiptData data = buildZelOrderReceipt(buildZelRetailReceipt(payment));
    if (data.orderNo.trimmed().isEmpty())
        return {};
    ReceiptOptions options = m_receiptOptions;
    // The caller's number of copies decides here, in place of the station's copy settings: 1 gives
    // the customer copy, 2 or more add the merchant copy. Larger numbers give no further copies.
    options.forcePrint = true;
    options.customerCopy = true;
    options.merchantCopy = copies >= 2;
    if (data.storeName.trimmed().isEmpty())
        data.storeName = options.merchantName;
    return composeZelOrderReceiptScript(data, options);
}

// Clears the previous error first, so a message present after the call belongs to this call. Each
// way to return false sets its own message.
bool GroupBuyController::printZelOrderReceipt(const QVariant& order)
{
    setErrorMessage(QString());
    if (!m_printService) {
        setErrorMessage(u"打印服务不可用"_s);
        return false;
    }
    QJsonObject object;
    // A map converts directly. A plain string gives a document that is not an object and goes on
    // to the text parser below; whatever fails there ends as an empty object and is refused.
    if (const QJsonDocument document = QJsonDocument::fromVariant(order); document.isObject()) {
        object = document.object();
    } else {
        // The order detail hands the row over as JSON text.
        object = QJsonDocument::fromJson(order.toString().trimmed().toUtf8()).object();
    }
    if (object.isEmpty()) {
        setErrorMessage(u"Zelmart订单数据无效"_s);
        return false;
    }
    const ZelOrderReceiptData data = buildZelOrderReceipt(object);
    if (data.orderNo.trimmed().isEmpty()) {
        setErrorMessage(u"无法识别Zelmart订单号"_s);
        return false;
    }
    ReceiptOptions options = m_receiptOptions;
    options.forcePrint = true;
    // With the merchant copy switched on in the settings, this prints the merchant copy alone;
    // otherwise the customer copy setting applies unchanged.
    if (options.merchantCopy)
        options.customerCopy = false;
    if (!m_printService->print(composeZelOrderReceiptScript(data, options))) {
        setErrorMessage(u"Zelmart小票打印失败"_s);
        return false;
    }
    return true;
}
