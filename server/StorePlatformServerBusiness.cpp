// The demo store platform's after-sales, appointments and order refunds: a few requests and
// appointments that change as the station processes them, one paid order to refund with its
// preview, its WeChat verification (confirmed on the third poll) and the refund records made.
#include "StorePlatformServer.h"

#include <QHash>
#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>

namespace {

// The refund routes, the seeded refund request AS-DEMO-1 and the matching in the refunds handler
// all use this id. The first ticket order in installDemoOrders carries the same value as a
// literal, so the two have to be changed together.
const QString demoRefundOrderId = QStringLiteral("ZO-DEMO-0801");
// One fixed challenge serves the whole demo: it is sent with the QR code, forms part of the status
// route's path and must come back in the refund's verification.
const QString demoRefundChallenge = QStringLiteral("demo-refund");
// The price of one set in cents, 39.90 yuan. installDemoOrders gives the same order a unit price
// of 3990, so a change here needs the same change there, or the previewed refund no longer fits
// the order amount.
constexpr int demoRefundUnitCents = 3990;

// A short copy of the order, embedded in the refund request so that the request can be shown
// without a second lookup. It is a fixed snapshot and does not follow later changes of the order
// list.
QJsonObject demoRefundOrder()
{
    return QJsonObject { { QStringLiteral("id"), demoRefundOrderId }, { QStringLiteral("orderNo"), demoRefundOrderId },
        { QStringLiteral("productName"), QStringLiteral("双人下午茶套餐") }, { QStringLiteral("quantity"), 2 },
        { QStringLiteral("serviceModeText"), QStringLiteral("到店核销") } };
}

QString demoYuan(int cents)
{
    // Dividing by 100.0 keeps the fraction, and two fixed decimals keep the trailing zero: 3990
    // becomes "39.90", where an integer division would give 39.
    return QString::number(cents / 100.0, 'f', 2);
}

// The records whose status matches (all for none) and whose text holds the keyword.
QJsonArray demoFiltered(const QJsonArray& records, const ServerRequest& request)
{
    const QUrlQuery query(request.query);
    // Full decoding turns percent-encoded UTF-8 back into plain text; without it a Chinese keyword
    // would be compared in its encoded form and match nothing.
    const QString status = query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded);
    const QString keyword = query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
    QJsonArray kept;
    for (const QJsonValue& record : records) {
        const QJsonObject object = record.toObject();
        // An absent or empty status switches this filter off; otherwise the comparison is exact
        // and case-sensitive.
        if (!status.isEmpty() && object.value(QStringLiteral("status")).toString() != status)
            continue;
        // The keyword is searched in the record's serialized JSON, so it can hit a customer name,
        // an order number or a nested order field without a list of searchable fields. Key names
        // are part of that text too, and case counts.
        if (!keyword.isEmpty()
            && !QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)).contains(keyword))
            continue;
        kept.append(object);
    }
    // Matches keep the order of the source array, so the refunds, which are prepended as they are
    // made, are listed newest first.
    return kept;
}

// Gives the Chinese label for a status shared by requests and appointments. A status outside the
// table comes back unchanged, so the text is still filled in.
QString demoStatusText(const QString& status)
{
    static const QHash<QString, QString> texts { { QStringLiteral("pending"), QStringLiteral("待处理") },
        { QStringLiteral("processing"), QStringLiteral("处理中") },
        { QStringLiteral("completed"), QStringLiteral("已完成") },
        { QStringLiteral("cancelled"), QStringLiteral("已取消") },
        { QStringLiteral("confirmed"), QStringLiteral("已确认") },
        { QStringLiteral("serving"), QStringLiteral("服务中") } };
    return texts.value(status, status);
}

} // namespace

// Seeds the state first and then registers the routes. The handlers capture this and read the
// member arrays when a request arrives, so a change made through one route shows up in the next
// answer of another.
void StorePlatformServer::installDemoBusiness()
{
    // The demo account also manages appointments.
    const QString account = QString::fromLatin1(demoAccount);
    setLoginData(account,
        QJsonObject { { QStringLiteral("user"),
            QJsonObject { { QStringLiteral("account"), account },
                { QStringLiteral("permissions"),
                    QJsonArray { QStringLiteral("order.read"), QStringLiteral("verify.revoke"),
                        QStringLiteral("order.refund"), QStringLiteral("product.manage"),
                        QStringLiteral("appointment.manage") } } } } });
    // The positions matter: the record routes below address these entries by index 0 and 1. The
    // first is a refund of one of the two sets, for 39.90, and is the one the refunds handler can
    // settle; the second is a plain message about another order.
    m_demoAfterSales = QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("AS-DEMO-1") },
                                        { QStringLiteral("orderNo"), demoRefundOrderId },
                                        { QStringLiteral("productName"), QStringLiteral("双人下午茶套餐") },
                                        { QStringLiteral("type"), QStringLiteral("refund") },
                                        { QStringLiteral("typeText"), QStringLiteral("退款") },
                                        { QStringLiteral("status"), QStringLiteral("pending") },
                                        { QStringLiteral("statusText"), QStringLiteral("待处理") },
                                        { QStringLiteral("customerName"), QStringLiteral("王女士") },
                                        { QStringLiteral("customerPhoneMasked"), QStringLiteral("138****8000") },
                                        { QStringLiteral("message"), QStringLiteral("临时有事去不了，申请退一份") },
                                        { QStringLiteral("quantity"), 1 },
                                        { QStringLiteral("refundAmount"), demoYuan(demoRefundUnitCents) },
                                        { QStringLiteral("order"), demoRefundOrder() } },
        QJsonObject { { QStringLiteral("id"), QStringLiteral("AS-DEMO-2") },
            { QStringLiteral("orderNo"), QStringLiteral("ZO-DEMO-0802") },
            { QStringLiteral("productName"), QStringLiteral("精致洗车") },
            { QStringLiteral("type"), QStringLiteral("message") },
            { QStringLiteral("typeText"), QStringLiteral("留言") },
            { QStringLiteral("status"), QStringLiteral("pending") },
            { QStringLiteral("statusText"), QStringLiteral("待处理") },
            { QStringLiteral("customerName"), QStringLiteral("李先生") },
            { QStringLiteral("message"), QStringLiteral("周末几点开门？") } } };
    // Start and end carry their UTC offset in the text and are stored as strings. A PATCH
    // overwrites them with whatever strings it brings, without parsing them.
    m_demoAppointments = QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("AP-DEMO-1") },
        { QStringLiteral("orderNo"), QStringLiteral("ZO-DEMO-0803") },
        { QStringLiteral("productName"), QStringLiteral("KTV小包") },
        { QStringLiteral("status"), QStringLiteral("pending") },
        { QStringLiteral("statusText"), QStringLiteral("待确认") },
        { QStringLiteral("customerName"), QStringLiteral("赵先生") },
        { QStringLiteral("serviceModeText"), QStringLiteral("到店") }, { QStringLiteral("quantity"), 1 },
        { QStringLiteral("startAt"), QStringLiteral("2026-08-01T19:00+08:00") },
        { QStringLiteral("endAt"), QStringLiteral("2026-08-01T21:00+08:00") },
        { QStringLiteral("roomName"), QStringLiteral("A3") } } };
    // keepDemoRefund derives its numbers from the size of this array, so emptying it makes the
    // next refund RF-DEMO-1.
    m_demoRefunds = QJsonArray();

    // Wraps a handler so that openRequestProblem runs first. Any problem text becomes the
    // rejection and the wrapped handler is not entered, which means that no demo state changes for
    // a refused request.
    const auto checked = [this](std::function<ServerReply(const ServerRequest&)> answer) {
        // The returned closure owns its handler, since it is called long after this function has
        // returned.
        return [this, answer = std::move(answer)](const ServerRequest& request) {
            if (const QString problem = openRequestProblem(request); !problem.isEmpty())
                return rejection(problem);
            return answer(request);
        };
    };
    route(QStringLiteral("api/open/v1/after-sales"), checked([this](const ServerRequest& request) {
        return ServerReply::json(
            ok(QJsonObject { { QStringLiteral("records"), demoFiltered(m_demoAfterSales, request) } }));
    }));
    route(QStringLiteral("api/open/v1/appointments"), checked([this](const ServerRequest& request) {
        return ServerReply::json(
            ok(QJsonObject { { QStringLiteral("records"), demoFiltered(m_demoAppointments, request) } }));
    }));
    route(QStringLiteral("api/open/v1/refunds"), checked([this](const ServerRequest& request) {
        return ServerReply::json(
            ok(QJsonObject { { QStringLiteral("records"), demoFiltered(m_demoRefunds, request) } }));
    }));
    // One record: a GET shows it, a PATCH moves it on ("status" for a request, "action" for an appointment).
    const auto recordRoute = [this, checked](QJsonArray* records, int index, const QString& path) {
        // The closure holds a pointer to the member array and a fixed index, not a copy of the
        // record. That relies on entries being replaced in place; removing or reordering them
        // would make a route serve the wrong record.
        route(path, checked([this, records, index](const ServerRequest& request) {
            QJsonObject record = records->at(index).toObject();
            // Any other method skips this block and simply reads the record.
            if (request.method == "PATCH") {
                const QJsonObject body = request.json();
                // Maps the action of an appointment to the status it leads to. Rescheduling ends
                // in "confirmed", just as confirming does; the new times come from the separate
                // fields copied below.
                static const QHash<QString, QString> next { { QStringLiteral("confirm"), QStringLiteral("confirmed") },
                    { QStringLiteral("start"), QStringLiteral("serving") },
                    { QStringLiteral("complete"), QStringLiteral("completed") },
                    { QStringLiteral("cancel"), QStringLiteral("cancelled") },
                    { QStringLiteral("reschedule"), QStringLiteral("confirmed") } };
                // An "action" takes precedence over a "status". For example, {"action":"start"}
                // gives "serving" and the label 服务中, while an action missing from the table leaves
                // the current status as it was.
                const QString status = body.contains(QStringLiteral("action"))
                    ? next.value(body.value(QStringLiteral("action")).toString(),
                        record.value(QStringLiteral("status")).toString())
                    : body.value(QStringLiteral("status")).toString();
                record.insert(QStringLiteral("status"), status);
                record.insert(QStringLiteral("statusText"), demoStatusText(status));
                // These fields are copied just when the body has them, so a PATCH with a reply
                // alone keeps the stored times.
                for (const QString& key :
                    { QStringLiteral("reply"), QStringLiteral("startAt"), QStringLiteral("endAt") }) {
                    if (body.contains(key))
                        record.insert(key, body.value(key));
                }
                // The record edited above is a copy, because Qt's JSON objects are values; without
                // this write the reply would show the change but the next GET would not.
                records->replace(index, record);
            }
            return ServerReply::json(ok(record));
        }));
    };
    // Each index has to name the entry whose id stands in the path, in the order in which the
    // arrays were filled above.
    recordRoute(&m_demoAfterSales, 0, QStringLiteral("api/open/v1/after-sales/AS-DEMO-1"));
    recordRoute(&m_demoAfterSales, 1, QStringLiteral("api/open/v1/after-sales/AS-DEMO-2"));
    recordRoute(&m_demoAppointments, 0, QStringLiteral("api/open/v1/appointments/AP-DEMO-1"));

    const QString orderPath = QStringLiteral("api/open/v1/orders/%1/").arg(demoRefundOrderId);
    route(orderPath + QStringLiteral("refund-preview"), checked([](const ServerRequest& request) {
        // toInt gives 0 for a missing or non-numeric quantity, which the clamp then raises to 1.
        const int asked = QUrlQuery(request.query).queryItemValue(QStringLiteral("quantity")).toInt();
        // The upper bound is the order's two sets. A request for 5 is previewed as 2, and the
        // amounts become 2 * 3990 cents, "79.80".
        const int quantity = std::clamp(asked, 1, 2);
        return ServerReply::json(ok(
            QJsonObject { { QStringLiteral("targetQuantity"), quantity }, { QStringLiteral("refundableQuantity"), 2 },
                { QStringLiteral("recommendedRefundAmount"), demoYuan(quantity * demoRefundUnitCents) },
                { QStringLiteral("maxRefundAmount"), demoYuan(quantity * demoRefundUnitCents) },
                { QStringLiteral("verification"), QJsonObject { { QStringLiteral("forceWechatScan"), false } } } }));
    }));
    route(orderPath + QStringLiteral("refund-verification/qr"), checked([this](const ServerRequest&) {
        // Each new QR code starts the count again, so three fresh polls are needed before a scan
        // counts as confirmed.
        m_demoRefundPolls = 0;
        return ServerReply::json(ok(QJsonObject { { QStringLiteral("challengeId"), demoRefundChallenge },
            { QStringLiteral("qrCode"), QStringLiteral("zelmart-refund:") + demoRefundChallenge } }));
    }));
    route(orderPath + QStringLiteral("refund-verification/%1/status").arg(demoRefundChallenge),
        checked([this](const ServerRequest&) {
            // The counter is raised before the comparison: the first and second polls answer
            // "waiting", the third and later ones "confirmed". The refunds handler reads the same
            // counter.
            return ServerReply::json(ok(QJsonObject { { QStringLiteral("status"),
                ++m_demoRefundPolls >= 3 ? QStringLiteral("confirmed") : QStringLiteral("waiting") } }));
        }));
    route(orderPath + QStringLiteral("refunds"), checked([this](const ServerRequest& request) {
        const QJsonObject body = request.json();
        const QJsonObject verification = body.value(QStringLiteral("verification")).toObject();
        // A scan is accepted when type and challenge fit and the status route has already reported
        // "confirmed". The order of calls is therefore qr, status three times, then refunds.
        const bool byScan = verification.value(QStringLiteral("type")).toString() == QStringLiteral("wechat_qr")
            && verification.value(QStringLiteral("challengeId")).toString() == demoRefundChallenge
            && m_demoRefundPolls >= 3;
        // The password is an alternative to the scan and needs neither a challenge nor any polls.
        const bool byPassword
            = verification.value(QStringLiteral("password")).toString() == QString::fromLatin1(demoPassword);
        if (!byScan && !byPassword)
            return rejection(QStringLiteral("退款验证未通过"));
        // A refund request of the order that is still open is settled by the refund.
        for (qsizetype i = 0; i < m_demoAfterSales.size(); ++i) {
            // Inside this loop the name request means the after-sales record and hides the
            // handler's parameter, whose body was read beforehand.
            QJsonObject request = m_demoAfterSales.at(i).toObject();
            const QString status = request.value(QStringLiteral("status")).toString();
            // Messages, other orders and requests already completed or cancelled are left alone.
            // Of the seeded entries AS-DEMO-1 can pass, while AS-DEMO-2 differs in both order
            // number and type.
            if (request.value(QStringLiteral("orderNo")).toString() != demoRefundOrderId
                || request.value(QStringLiteral("type")).toString() != QStringLiteral("refund")
                || status == QStringLiteral("completed") || status == QStringLiteral("cancelled"))
                continue;
            request.insert(QStringLiteral("status"), QStringLiteral("completed"));
            request.insert(QStringLiteral("statusText"), demoStatusText(QStringLiteral("completed")));
            // Replacing in place keeps the positions on which the record routes depend.
            m_demoAfterSales.replace(i, request);
        }
        // Amount and quantity are taken over from the body as sent. The body is passed along as
        // well, because keepDemoRefund reads the reason and the operator from it.
        return ServerReply::json(
            ok(keepDemoRefund({ { QStringLiteral("orderNo"), demoRefundOrderId },
                                  { QStringLiteral("productName"), QStringLiteral("双人下午茶套餐") },
                                  { QStringLiteral("amount"), body.value(QStringLiteral("amount")) },
                                  { QStringLiteral("quantity"), body.value(QStringLiteral("quantity")) } },
                body)));
    }));
}
