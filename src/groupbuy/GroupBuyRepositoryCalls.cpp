// The payment platform's group-buy calls and the store platform's ticket calls.
#include "GroupBuyRepository.h"

#include "QueryPath.h"

#include "backend/AuthenticatedHttpClient.h"

#include <QJsonObject>
#include <QUrlQuery>

namespace {

// The query items become part of the path, so a GET built here has no body of its own.
ApiRequest getRequest(const QString& path, const QueryItems& items)
{
    ApiRequest request;
    request.method = ApiRequest::Get;
    request.path = pathWithQuery(path, items);
    return request;
}

// A history over a time range may hold a month of a busy store, far larger than any other answer.
ApiRequest historyRequest(const QString& path, const QueryItems& items)
{
    ApiRequest request = getRequest(path, items);
    request.maxAnswerBytes = ApiRequest::ListMaxAnswerBytes;
    return request;
}

ApiRequest postRequest(const QString& path, const QJsonObject& body)
{
    ApiRequest request;
    request.method = ApiRequest::Post;
    request.path = path;
    request.body = body;
    return request;
}

// Shared by fetchHistory and fetchHistoryAsync so that both send the same query. The times go out
// as given; only fetchManageHistory converts them with compactDateTimeText.
QueryItems historyItems(quint64 shopId, int timeType, const QString& stime, const QString& etime, const QString& id)
{
    return { { QStringLiteral("timeType"), QString::number(timeType) }, { QStringLiteral("stime"), stime },
        { QStringLiteral("etime"), etime }, { QStringLiteral("shopId"), QString::number(shopId) },
        { QStringLiteral("id"), id } };
}

// QJsonValue has no unsigned 64-bit constructor, so the id is converted explicitly. Ids up to
// 9223372036854775807 keep their value.
QJsonValue idValue(quint64 id)
{
    return QJsonValue(qint64(id));
}

// The query and the confirmation both pass the code through here, so one ticket is sent in the
// same form each time: " ab12 " becomes "AB12".
QString ticketCodeText(const QString& code)
{
    return code.trimmed().toUpper();
}

} // namespace

QString compactDateTimeText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Only the length and the digits decide; the calendar is not checked. "202405010830" becomes
    // "2024-05-01 08:30:00", while a text that already has separators comes back trimmed.
    if (trimmed.size() != 12 && trimmed.size() != 14)
        return trimmed;
    // The range test admits ASCII digits only, whereas QChar::isDigit would also accept the digits
    // of other scripts.
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return trimmed;
    }
    // Twelve digits carry no seconds, so "00" is added. This also holds for the end of a range,
    // which then stops at the start of its last minute.
    const QString seconds = trimmed.size() == 14 ? trimmed.mid(12, 2) : QStringLiteral("00");
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(trimmed.mid(0, 4), trimmed.mid(4, 2), trimmed.mid(6, 2), trimmed.mid(8, 2), trimmed.mid(10, 2), seconds);
}

quint64 GroupBuyRepository::paymentSessionGeneration() const
{
    return m_paymentClient ? m_paymentClient->sessionGeneration() : 0;
}

// Like the other payment-platform calls below, this one requires that the repository was given a
// payment client; only paymentSessionGeneration accepts a null one. The result is returned
// directly, so the caller waits for the answer.
ApiResult GroupBuyRepository::fetchInfo(quint64 shopId)
{
    return m_paymentClient->send(
        getRequest(QStringLiteral("gdpk"), { { QStringLiteral("shopId"), QString::number(shopId) } }));
}

// Sends the same request as fetchInfo but hands the answer to the callback. Keep the path and the
// items of the two alike.
void GroupBuyRepository::fetchInfoAsync(quint64 shopId, QObject* context, Callback callback)
{
    m_paymentClient->sendAsync(
        getRequest(QStringLiteral("gdpk"), { { QStringLiteral("shopId"), QString::number(shopId) } }), context,
        std::move(callback));
}

// The code is sent exactly as given, without the trimming and upper-casing that store-platform
// ticket codes get.
ApiResult GroupBuyRepository::fetchCouponDetail(quint64 shopId, const QString& code, int type)
{
    return m_paymentClient->send(getRequest(QStringLiteral("gdpk/info"),
        { { QStringLiteral("shopId"), QString::number(shopId) }, { QStringLiteral("code"), code },
            { QStringLiteral("type"), QString::number(type) } }));
}

ApiResult GroupBuyRepository::fetchHistory(
    quint64 shopId, int timeType, const QString& stime, const QString& etime, const QString& id)
{
    return m_paymentClient->send(
        historyRequest(QStringLiteral("gdpk/history"), historyItems(shopId, timeType, stime, etime, id)));
}

void GroupBuyRepository::fetchHistoryAsync(quint64 shopId, int timeType, const QString& stime, const QString& etime,
    const QString& id, QObject* context, Callback callback, int timeoutMs)
{
    ApiRequest request
        = historyRequest(QStringLiteral("gdpk/history"), historyItems(shopId, timeType, stime, etime, id));
    // The caller's limit replaces the request's default timeout, which fetchHistory keeps.
    request.timeoutMs = timeoutMs;
    m_paymentClient->sendAsync(request, context, std::move(callback));
}

ApiResult GroupBuyRepository::fetchManageHistory(
    const QList<quint64>& shopIds, int timeType, const QString& stime, const QString& etime)
{
    QueryItems items { { QStringLiteral("timeType"), QString::number(timeType) },
        { QStringLiteral("stime"), compactDateTimeText(stime) },
        { QStringLiteral("etime"), compactDateTimeText(etime) } };
    // The key is repeated once for each shop: shops 3 and 7 add two shopIdList items. An empty
    // list adds none, and nothing here refuses it.
    for (const quint64 shopId : shopIds)
        items.append({ QStringLiteral("shopIdList"), QString::number(shopId) });
    return m_paymentClient->send(historyRequest(QStringLiteral("gdpk/manage-history"), items));
}

// The count and the mobile number are passed on unchanged, so the caller must supply a count that
// makes sense; confirmZelVerify, by contrast, raises its quantity to at least 1.
ApiResult GroupBuyRepository::useCoupon(quint64 shopId, const QString& code, int type, int count, const QString& mobile)
{
    return m_paymentClient->send(postRequest(QStringLiteral("gdpk/use"),
        { { QStringLiteral("shopId"), idValue(shopId) }, { QStringLiteral("code"), code },
            { QStringLiteral("type"), type }, { QStringLiteral("mobile"), mobile },
            { QStringLiteral("count"), count } }));
}

// The amount is in yuan, not cents, and is not checked here. The limits are in
// validateGroupRefund, which this method does not call, so it has to run before.
ApiResult GroupBuyRepository::refund(quint64 recordId, double amount, const QString& desc)
{
    return m_paymentClient->send(postRequest(QStringLiteral("gdpk/refund"),
        { { QStringLiteral("id"), idValue(recordId) }, { QStringLiteral("amount"), amount },
            { QStringLiteral("desc"), desc.trimmed() } }));
}

ApiResult GroupBuyRepository::revoke(quint64 recordId)
{
    return m_paymentClient->send(
        postRequest(QStringLiteral("gdpk/revoke"), { { QStringLiteral("id"), idValue(recordId) } }));
}

// Differs from revoke only in the path; the body holds the same single id.
ApiResult GroupBuyRepository::revokeExternal(quint64 recordId)
{
    return m_paymentClient->send(
        postRequest(QStringLiteral("gdpk/revoke-ext"), { { QStringLiteral("id"), idValue(recordId) } }));
}

// Store-platform calls do not touch the payment client: sendZelAuthenticated takes the account and
// password and sees to the session before the request goes out.
ApiResult GroupBuyRepository::queryZelVerifyTicket(
    const QString& ticketCode, const QString& account, const QString& password)
{
    const ApiRequest request = getRequest(
        QStringLiteral("api/open/v1/verify/query"), { { QStringLiteral("ticketCode"), ticketCodeText(ticketCode) } });
    return sendZelAuthenticated(request, account, password);
}

ApiResult GroupBuyRepository::confirmZelVerify(const QString& storeId, const QString& orderId,
    const QString& ticketCode, int quantity, const QString& account, const QString& password)
{
    // The account is used twice: trimmed in the body as the operator, and as given for the
    // session. A quantity of 0 or below is sent as 1.
    const ApiRequest request = postRequest(QStringLiteral("api/open/v1/verify/confirm"),
        { { QStringLiteral("operatorAccount"), account.trimmed() }, { QStringLiteral("storeId"), storeId.trimmed() },
            { QStringLiteral("orderId"), orderId.trimmed() }, { QStringLiteral("quantity"), qMax(quantity, 1) },
            { QStringLiteral("method"), QStringLiteral("ticket") },
            { QStringLiteral("ticketCode"), ticketCodeText(ticketCode) } });
    return sendZelAuthenticated(request, account, password);
}
