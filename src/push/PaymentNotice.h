#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// A refund as one object tells it: a refund notice, a refund answer, or one entry of a refund list.
struct NoticeRefund {
    QString refundId;
    qint32 refundAmountCents = 0; // under the refund amount keys
    qint32 plainAmountCents = 0; // under the plain amount keys; read only when the refund keys give nothing above 0
    QString time; // what a slip prints: the station's stamp on its own refund request first, else recordedTime
    QString recordedTime; // the refund's time as the backend gives it; never the station's stamp
    QString remark;

    // The refund keys' amount; when that is not above 0 and plainAllowed, the plain keys' amount.
    qint32 amountCents(bool plainAllowed) const
    {
        return refundAmountCents < 1 && plainAllowed ? plainAmountCents : refundAmountCents;
    }
};

// One payment order as the push link delivers it, as the backend details it or as an order list holds
// it, read once where it enters; every step after works on these fields. Defaults (0, empty text)
// mean the field is absent.
struct PaymentNotice {
    // What a script reads of a notice: these fields, never the JSON again.
    Q_GADGET
    Q_PROPERTY(QString orderIdText READ orderIdText CONSTANT)
    Q_PROPERTY(int amountCents MEMBER amountCents CONSTANT)
    Q_PROPERTY(QString methodName MEMBER methodName CONSTANT)
    Q_PROPERTY(bool paid MEMBER paid CONSTANT)
    Q_PROPERTY(bool refunded MEMBER refunded CONSTANT)
    Q_PROPERTY(int statedRefundCents MEMBER statedRefundCents CONSTANT)
public:
    // The object as it came: the external push body passes the fields it shapes its own way through.
    QJsonObject json;

    qint64 orderId = 0;
    // What the push link keys a notice by: its notify id, else the id under the link's own keys
    // (whatever its value; only 1 or more makes a key).
    qint64 notifyId = 0;
    qint64 pushOrderId = 0;
    qint64 terminalId = 0;
    qint32 amountCents = 0;
    qint32 couponAmountCents = 0;
    QString methodCode; // as sent
    QString methodName; // display name ("微信", "支付宝" ...); empty when the notice names none
    // Both can hold at once; a refund is looked at first.
    bool paid = false;
    bool refunded = false;
    // A refund amount the object states, whatever its status says.
    qint32 statedRefundCents = 0;

    // The order id exact as text (a JavaScript number keeps 53 bits); empty without one.
    QString orderIdText() const { return orderId > 0 ? QString::number(orderId) : QString(); }

    // What a receipt prints besides the amounts.
    QString merchantName;
    QString terminalName;
    QString payTime;
    // When the order was made, as the backend wrote it.
    QString createTime;
    QString tradeNo;
    QString thirdPartyOrderNo;
    QString terminalCode;
    QString cashier;
    QString remark;
    // The payer's account at the payment channel (open id, buyer id); a zero means none.
    QString payerId;

    // The order's times in epoch milliseconds (BackendTime::readMs), 0 when absent or
    // unreadable; the texts are written to the second.
    qint64 createdAtMs = 0;
    qint64 paidAtMs = 0;

    // Read for a refunded notice, or for any object read with NoticeRefundFields::Always.
    bool refundFieldsRead = false;
    qint32 orderAmountCents = 0; // the paid order's amount as a refund answer states it
    NoticeRefund refund; // the object's own refund fields
    NoticeRefund latestRefund; // the last entry of its refund list
};

Q_DECLARE_METATYPE(PaymentNotice)

enum class NoticeRefundFields {
    WhenRefunded, // a payment notice: the refund fields only cost time for the payments that are no refund
    Always, // a refund answer and the order it refunds
};

// The one reader of a payment order's JSON: every alias list and rule of the payload readers applied once.
PaymentNotice readPaymentNotice(
    const QJsonObject& json, NoticeRefundFields refundFields = NoticeRefundFields::WhenRefunded);
