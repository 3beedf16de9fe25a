#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The demo merchant's account: what a person types and what the station gets back.
namespace DemoAccount {
inline constexpr const char* account = "demo";
inline constexpr const char* password = "demo1234";
// A second cashier account of the same merchant, to save and switch to on the mine tab.
inline constexpr const char* clerkAccount = "clerk";
inline constexpr const char* clerkPassword = "clerk1234";
// Each account has its own session: what the backend records (the cashier of a payment) and checks
// (the password that confirms a reminder) is the signed-in account's.
inline constexpr const char* clerkAccessToken = "clerk-access-token";
inline constexpr const char* clerkRefreshToken = "clerk-refresh-token";
inline constexpr const char* accessToken = "demo-access-token";
inline constexpr const char* refreshToken = "demo-refresh-token";
inline constexpr qint64 terminalId = 1001;
inline constexpr qint64 shopId = 1;
inline constexpr const char* terminalName = "演示收银台";
inline constexpr const char* shopName = "演示门店";
// A customer code the simulated wallet refuses, so the failure path can be seen.
inline constexpr const char* refusedCode = "130000000000000000";
inline constexpr const char* refusedText = "余额不足";
// A customer code whose answer a gateway replaces by its own timeout page: the payment's outcome is
// unknown to the station, and the customer was not charged (the cashier checks and collects again).
inline constexpr const char* lostAnswerCode = "139999999999999999";
} // namespace DemoAccount

// One refund of a payment order.
struct DemoRefund {
    QString refundNo;
    qint64 amountCents = 0;
    QDateTime time;
    QString remark;
};

// One payment order as the merchant backend keeps it.
struct DemoOrder {
    enum Status { Pending = 0, Paid = 1, Refunded = 2, Failed = 3 };

    qint64 id = 0;
    qint64 amountCents = 0;
    qint64 couponCents = 0;
    QString method; // wechat, alipay, unionpay, lakala_mis_card, lakala_mis_scan
    int status = Pending;
    QDateTime createdAt;
    QDateTime paidAt;
    QString payerId; // the WeChat sub_openid or the Alipay user id
    QString authCode; // the customer code a code payment was taken with
    QString qrLink; // the link a QR payment shows
    QString remark;
    QString cashier; // the account that took the payment
    QList<DemoRefund> refunds;

    qint64 refundedCents() const;
    qint64 refundableCents() const;
};

// One verification of a group-buy coupon.
struct DemoCouponUse {
    qint64 id = 0;
    QString orderId;
    QString code;
    int type = 1; // 1 Meituan, 2 Douyin
    QString dealTitle;
    int count = 1;
    qint64 faceCents = 0;
    qint64 paidCents = 0;
    qint64 refundedCents = 0;
    int status = 0; // 0 normal, 1 revoked
    QDateTime usedAt;
};

// A coupon the demo's customers hold, with the uses it has left.
struct DemoCoupon {
    QString code;
    int type = 1;
    QString dealTitle;
    qint64 faceCents = 0;
    qint64 buyCents = 0;
    int couponType = 1; // 1 set meal, 2 cash voucher
    int left = 1;
};

// A customer complaint.
struct DemoComplaint {
    QString id;
    int type = 1;
    qint64 orderId = 0;
    qint64 amountCents = 0;
    QString content;
    QString contact;
    int status = 0; // 0 waiting for the merchant, 1 answered, 10 closed
    QDateTime time;
    QJsonArray actions; // the merchant's replies and completions, oldest first, as history entries
};

// The demo merchant's business day, held in memory: a seeded morning of orders, coupon uses and a
// complaint, and every payment and refund taken since. A restart starts the day again.
class DemoDay {
public:
    // Seeds the business day that `now` falls in: the same day gives the same orders, spread
    // over the hours before `now` (at most twelve, never before the day's start).
    explicit DemoDay(const QDateTime& now);

    // The start of the business day that `time` falls in, at the station's default 06:00.
    static QDateTime businessDayStart(const QDateTime& time);

    const QList<DemoOrder>& orders() const { return m_orders; }
    const QList<DemoCouponUse>& couponUses() const { return m_couponUses; }
    const QList<DemoComplaint>& complaints() const { return m_complaints; }
    DemoComplaint* complaint(const QString& id);

    DemoOrder* order(qint64 id);
    // A new order waiting for its customer.
    DemoOrder& createOrder(qint64 amountCents, const QString& method, const QDateTime& now);
    // The same under an id the backend was given (a payment it hears of from outside the station).
    DemoOrder& createOrder(qint64 id, qint64 amountCents, const QString& method, const QDateTime& now);
    void settle(DemoOrder& order, const QDateTime& now);
    // The refund, or the refusal text when the order cannot take it.
    std::optional<DemoRefund> refund(
        DemoOrder& order, qint64 amountCents, const QString& remark, const QDateTime& now, QString* refusal);

    // The orders of a list query, newest first: created within [from, to) (either may be invalid for
    // no bound), of the given terminals and shop (empty and 0 for any), whose id contains `idText`.
    QJsonArray listOrders(const QList<qint64>& terminalIds, qint64 shopId, const QDateTime& from, const QDateTime& to,
        const QString& idText) const;
    // The orders of the payer of `orderId`: type 1 by the Alipay user id, 2 by the WeChat sub_openid.
    QJsonArray payerHistory(qint64 orderId, int type) const;
    QJsonObject orderJson(const DemoOrder& order) const;

    // Group-buy coupons.
    const DemoCoupon* coupon(const QString& code) const;
    // The new use, or the refusal text.
    std::optional<DemoCouponUse> useCoupon(const QString& code, int count, const QDateTime& now, QString* refusal);
    DemoCouponUse* couponUse(qint64 id);
    QJsonArray listCouponUses(const QDateTime& from, const QDateTime& to, const QString& idText) const;
    QJsonObject couponUseJson(const DemoCouponUse& use) const;
    static QJsonObject couponJson(const DemoCoupon& coupon);

    QJsonObject complaintJson(const DemoComplaint& complaint) const;
    QJsonObject complaintDetailJson(const DemoComplaint& complaint) const;

    // The push-channel notice of a settled payment and of one refund.
    QJsonObject paymentNotice(const DemoOrder& order) const;
    QJsonObject refundNotice(const DemoOrder& order, const DemoRefund& refund) const;

    // Display text of a payment method, as the backend writes it beside the code.
    static QString methodText(const QString& method);
    // The wallet a customer code belongs to, by its first two digits; empty for none.
    static QString methodOfCode(const QString& code);
    static QString timeText(const QDateTime& time);

private:
    void seed(const QDateTime& now);
    qint64 nextOrderId();

    QDate m_date;
    QList<DemoOrder> m_orders;
    QList<DemoCouponUse> m_couponUses;
    QList<DemoCoupon> m_coupons;
    QList<DemoComplaint> m_complaints;
    qint64 m_orderSequence = 0;
    qint64 m_couponUseSequence = 0;
    int m_refundSequence = 0;
};
