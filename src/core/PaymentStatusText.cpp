#include "PaymentStatusText.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

bool equalsAny(const QString& text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words) {
        if (text == QStringView(word))
            return true;
    }
    return false;
}

bool containsAny(QStringView text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words) {
        if (text.contains(QStringView(word)))
            return true;
    }
    return false;
}

} // namespace

PaymentQueryStatus classifyStatusText(const QString& text)
{
    const QString t = normalizeStatusToken(text);
    if (t.isEmpty())
        return PaymentQueryStatus::Unknown;
    if (equalsAny(t,
            { u"SUCCESS", u"PAY_SUCCESS", u"PAYMENT_SUCCESS", u"TRADE_SUCCESS", u"PAID", u"FINISHED", u"FINISH",
                u"COMPLETED", u"COMPLETE", u"OK", u"SETTLED", u"RECEIVED" }))
        return PaymentQueryStatus::Success;
    if (equalsAny(t, { u"FAILED", u"FAIL", u"PAY_FAILED", u"PAYMENT_FAILED", u"TRADE_FAILED", u"ERROR" }))
        return PaymentQueryStatus::Failed;
    if (equalsAny(t, { u"CANCELLED", u"CANCELED", u"CANCEL", u"CLOSED", u"CLOSE", u"TRADE_CLOSED", u"ORDER_CLOSED" }))
        return PaymentQueryStatus::Cancelled;
    if (equalsAny(t,
            { u"PENDING", u"PROCESSING", u"CREATED", u"WAITING", u"WAIT", u"WAIT_PAY", u"WAITING_PAY",
                u"WAIT_BUYER_PAY", u"USERPAYING", u"PAYING", u"NOTPAY", u"UNPAID", u"CONFIRMING", u"INIT", u"NEW" }))
        return PaymentQueryStatus::Pending;
    // Phrases are read negative first: "支付失败" and the waiting "未支付成功" must not reach the
    // success words they contain.
    if (containsAny(t, { u"支付失败", u"失败" }))
        return PaymentQueryStatus::Failed;
    if (containsAny(t, { u"已取消", u"已关闭", u"取消", u"关闭" }))
        return PaymentQueryStatus::Cancelled;
    if (containsAny(t, { u"待支付", u"未支付", u"支付中", u"等待支付", u"处理中" }))
        return PaymentQueryStatus::Pending;
    if (containsAny(t, { u"支付成功", u"收款成功", u"已支付", u"成功" }))
        return negatesSuccess(t) ? PaymentQueryStatus::Failed : PaymentQueryStatus::Success;
    return PaymentQueryStatus::Unknown;
}

QString normalizeStatusToken(const QString& text)
{
    QString token = text.trimmed().toUpper();
    token.replace(u'-', u'_');
    token.replace(u' ', u'_');
    while (token.contains(u"__"))
        token.replace(u"__"_s, u"_"_s);
    return token;
}

bool negatesSuccess(QStringView text)
{
    const qsizetype success = text.indexOf(u"成功");
    // "没有" needs no entry of its own: it begins with "没".
    return success > 0 && containsAny(text.left(success), { u"未", u"不", u"没", u"非", u"无" });
}
