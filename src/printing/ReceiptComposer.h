#pragma once

#include "core/CodeMasking.h"
#include "core/ReceiptOptions.h"
#include "core/ReceiptRecords.h"
#include "core/ZelOrderReceiptData.h"

#include <QString>

// Receipt composer: turns one receipt's data and the merchant's receipt options into a print
// script of the merchant copy, the customer copy or both. Pure text work, no input or output.
namespace ReceiptComposer {

// The lines of a payment receipt that follow from the options and the title alone: made once, they
// serve every receipt printed with the same ones (a backlog's hundreds) instead of being wrapped
// again for each.
class PaymentReceiptFrame {
public:
    // merchantName is the receipt's own, the title when the options name none.
    PaymentReceiptFrame(const ReceiptOptions& options, const QString& merchantName);
    const QString& title() const { return m_title; }

    // Lines joined by line feeds, and how many.
    struct Lines {
        QString text;
        qsizetype count = 0;
    };

private:
    friend QString composePaymentReceiptScript(
        const PaymentReceiptData&, const ReceiptOptions&, const PaymentReceiptFrame&);
    QString m_title;
    Lines m_start; // title, header
    Lines m_footer[2]; // by copy: merchant, customer
    Lines m_end[2]; // after the order code, by copy
};

// The title a receipt prints: the options' merchant name, else the receipt's own, else the product's.
QString receiptTitle(const ReceiptOptions& options, const QString& merchantName);

// Whole print scripts; empty when the options ask for no copy, otherwise ending with a line feed.
QString composePaymentReceiptScript(const PaymentReceiptData& data, const ReceiptOptions& options);
// The same, with a frame made for these options and the data's title.
QString composePaymentReceiptScript(
    const PaymentReceiptData& data, const ReceiptOptions& options, const PaymentReceiptFrame& frame);
QString composeRefundReceiptScript(const RefundReceiptData& data, const ReceiptOptions& options);
QString composeGroupBuyReceiptScript(const GroupBuyReceiptData& data, const ReceiptOptions& options);
QString composeZelOrderReceiptScript(const ZelOrderReceiptData& data, const ReceiptOptions& options);

// One copy each, lines joined by line feeds, without a final line feed.
QString composePaymentCopy(const PaymentReceiptData& data, const ReceiptOptions& options, bool customerCopy);
QString composeRefundCopy(const RefundReceiptData& data, const ReceiptOptions& options, bool customerCopy);
QString composeGroupBuyCopy(const GroupBuyReceiptData& data, const ReceiptOptions& options, bool customerCopy);
QString composeZelOrderCopy(const ZelOrderReceiptData& data, const ReceiptOptions& options, bool customerCopy);

// Printed width in columns: 1 for a code below 128, 2 for anything else (a surrogate pair is one character).
int textColumns(const QString& text);
// "微信订单号", "支付宝订单号", "银联订单号" or "三方支付订单号" after the payment method text.
QString channelOrderNoLabel(const QString& paymentMethod);
// The station's one masking rule for codes (core/CodeMasking.h).
using CodeMasking::maskMiddle;

} // namespace ReceiptComposer

using ReceiptComposer::composeGroupBuyReceiptScript;
using ReceiptComposer::composePaymentReceiptScript;
using ReceiptComposer::composeRefundReceiptScript;
using ReceiptComposer::composeZelOrderReceiptScript;
using ReceiptComposer::PaymentReceiptFrame;
