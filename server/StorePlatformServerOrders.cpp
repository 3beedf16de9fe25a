// The demo store platform's orders: a few paid orders of the day with their tickets, which the
// station looks up and verifies (verify/query, verify/confirm), the verify records and their
// revocation, and one counter sale that can be returned. Orders are served as the platform serves
// them, in the list and alone: with their verify and revoke records and, after a return, its refund.
#include "StorePlatformServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Takes 64-bit cents, the type the order amounts are calculated in; 20400 becomes "204.00".
QString demoOrderYuan(qint64 cents)
{
    return QString::number(cents / 100.0, 'f', 2);
}

QString demoVerifyStatus(int available, int verified)
{
    // The remaining uses are tested first, because a fully used ticket also has verified uses and
    // would otherwise count as partial. With 2 left and 1 used the result is "partial", with 0
    // left and 3 used "verified".
    if (available <= 0)
        return QStringLiteral("verified");
    return verified > 0 ? QStringLiteral("partial") : QStringLiteral("unverified");
}

QString demoVerifyStatusText(const QString& status)
{
    if (status == QStringLiteral("verified"))
        return QStringLiteral("已核销");
    // Whatever is neither "verified" nor "partial" gets the label for a ticket not yet used.
    return status == QStringLiteral("partial") ? QStringLiteral("部分核销") : QStringLiteral("待核销");
}

// Builds a paid ticket order from its quantity and the uses already made. Available and verified
// uses add up to the quantity here, and changeDemoUses keeps that sum. The car wash, 3 bought and
// 1 used at 6800 cents, starts with 2 available, "partial" and an amount of "204.00".
QJsonObject demoTicketOrder(const QString& id, const QString& ticket, const QString& product, int quantity,
    int verified, qint64 unitCents, const QDateTime& paidAt)
{
    const QString status = demoVerifyStatus(quantity - verified, verified);
    const QString paid = paidAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("orderNo"), id },
        { QStringLiteral("ticketCode"), ticket }, { QStringLiteral("productName"), product },
        { QStringLiteral("quantity"), quantity }, { QStringLiteral("verifiedQuantity"), verified },
        { QStringLiteral("availableQuantity"), quantity - verified },
        { QStringLiteral("orderAmount"), demoOrderYuan(unitCents * quantity) },
        { QStringLiteral("discountAmount"), QStringLiteral("0.00") },
        { QStringLiteral("status"), QStringLiteral("paid") },
        { QStringLiteral("statusText"), QStringLiteral("已支付") },
        { QStringLiteral("deliveryMode"), QStringLiteral("ticket") },
        { QStringLiteral("serviceModeText"), QStringLiteral("到店核销") }, { QStringLiteral("verifyStatus"), status },
        { QStringLiteral("verifyStatusText"), demoVerifyStatusText(status) }, { QStringLiteral("paidAt"), paid },
        { QStringLiteral("paidAtText"), paid }, { QStringLiteral("createdAt"), paid } };
}

// Builds one line of a counter sale: 2 bottles at 200 cents give a price of "2.00" and a total of
// "4.00". routeDemoCounterRefund later reads the price text back to work out a partial return.
QJsonObject demoCounterItem(const QString& productId, const QString& name, int quantity, qint64 priceCents)
{
    return QJsonObject { { QStringLiteral("productId"), productId }, { QStringLiteral("productName"), name },
        { QStringLiteral("quantity"), quantity }, { QStringLiteral("price"), demoOrderYuan(priceCents) },
        { QStringLiteral("totalAmount"), demoOrderYuan(priceCents * quantity) } };
}

QString demoTimeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// One verification of a ticket as the platform keeps it: revocable until its uses are given back.
QJsonObject demoVerifyRecord(const QString& id, const QJsonObject& order, int quantity,
    const QJsonValue& operatorAccount, const QDateTime& verifiedAt)
{
    // The order number and ticket code are copied in so that the record can be found by either.
    // "quantity" and "verifiedQuantity" stay as the history of the verification, while
    // "revokableQuantity" is the one that a revocation counts down.
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("verifyNo"), id },
        { QStringLiteral("orderNo"), order.value(QStringLiteral("orderNo")) },
        { QStringLiteral("ticketCode"), order.value(QStringLiteral("ticketCode")) },
        { QStringLiteral("quantity"), quantity }, { QStringLiteral("verifiedQuantity"), quantity },
        { QStringLiteral("revokableQuantity"), quantity }, { QStringLiteral("status"), QStringLiteral("valid") },
        { QStringLiteral("statusText"), QStringLiteral("有效") },
        { QStringLiteral("operatorAccount"), operatorAccount },
        { QStringLiteral("verifiedAt"), demoTimeText(verifiedAt) },
        { QStringLiteral("verifiedAtText"), demoTimeText(verifiedAt) } };
}

// Picks the records of one order and keeps their sequence, which is newest first because new
// records are prepended.
QJsonArray demoRecordsOf(const QJsonArray& records, const QString& orderNo)
{
    QJsonArray kept;
    for (const QJsonValue& record : records) {
        if (record.toObject().value(QStringLiteral("orderNo")).toString() == orderNo)
            kept.append(record);
    }
    return kept;
}

bool demoOrderMatches(const QJsonObject& order, const QUrlQuery& query)
{
    const QString mode = query.queryItemValue(QStringLiteral("deliveryMode"), QUrl::FullyDecoded);
    // Without a delivery mode in the query, ticket orders and counter sales both pass.
    if (!mode.isEmpty() && order.value(QStringLiteral("deliveryMode")).toString() != mode)
        return false;
    const QString keyword = query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
    // Searches the serialized order regardless of case, so "zo-demo-0802" finds ZO-DEMO-0802. It
    // sees the order as stored, before demoOrderView adds the verify and revoke records, so text
    // found in those alone gives no match.
    return keyword.isEmpty()
        || QString::fromUtf8(QJsonDocument(order).toJson(QJsonDocument::Compact))
               .contains(keyword, Qt::CaseInsensitive);
}

} // namespace

void StorePlatformServer::installWholeDemo()
{
    installDemo();
    installDemoRetail();
    installDemoBusiness();
    installDemoOrders();
    // The station polls its push events all day; the demo has none to send but answers each poll.
    openPushQueue();
}

// The steps build on each other: the orders come first, then the seeded verification, which copies
// from the second order, and then the routes, which are registered by walking the filled order
// list.
void StorePlatformServer::installDemoOrders()
{
    // Paid earlier today and before now, so the station's "today" range finds them: the counter sale
    // last, at 10:30 or a minute ago, whichever came first, the ticket orders spaced before it.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime dayStart(now.date(), QTime(0, 0));
    // The outer max matters just after midnight: at 00:00:30 a minute ago is still yesterday, so
    // the start of the day is taken instead. At 15:00 the result is 10:30.
    const QDateTime last = std::max(dayStart, std::min(QDateTime(now.date(), QTime(10, 30)), now.addSecs(-60)));
    // The step is 20 minutes, or a third of the time since midnight if that is shorter, so that
    // three steps back never leave today. With the last sale at 10:30 the tickets are paid at
    // 09:30, 09:50 and 10:10; at 00:31 the last sale is 00:30, the step 600 seconds and the first
    // ticket is paid at 00:00.
    const qint64 step = std::min<qint64>(1200, dayStart.secsTo(last) / 3);
    const QDateTime paidAt = last.addSecs(-3 * step);
    // The car wash must stay at index 1, from which the seeded verify record is built, and its one
    // verified use is the one that record accounts for.
    m_demoOrders = QJsonArray { demoTicketOrder(QStringLiteral("ZO-DEMO-0801"), QStringLiteral("818DEMO00000801"),
                                    QStringLiteral("双人下午茶套餐"), 2, 0, 3990, paidAt),
        demoTicketOrder(QStringLiteral("ZO-DEMO-0802"), QStringLiteral("818DEMO00000802"), QStringLiteral("精致洗车"),
            3, 1, 6800, paidAt.addSecs(step)),
        demoTicketOrder(QStringLiteral("ZO-DEMO-0803"), QStringLiteral("818DEMO00000803"), QStringLiteral("KTV小包"), 1,
            0, 16800, paidAt.addSecs(2 * step)) };
    const QString counterPaid = demoTimeText(last);
    // The amount is the sum of the lines, 2 * 200 + 350 = 750 cents. "quantity" counts the 3
    // pieces, whereas the product name counts the 2 different products. The delivery mode "none"
    // makes demoOrderView return this order without verify or revoke records.
    m_demoOrders.append(QJsonObject { { QStringLiteral("id"), QStringLiteral("ZC-DEMO-0001") },
        { QStringLiteral("orderNo"), QStringLiteral("ZC-DEMO-0001") },
        { QStringLiteral("entryType"), QStringLiteral("offline") },
        { QStringLiteral("productName"), QStringLiteral("矿泉水550ml 等2件") }, { QStringLiteral("quantity"), 3 },
        { QStringLiteral("items"),
            QJsonArray { demoCounterItem(QStringLiteral("p-water"), QStringLiteral("矿泉水550ml"), 2, 200),
                demoCounterItem(QStringLiteral("p-cola"), QStringLiteral("可乐330ml"), 1, 350) } },
        { QStringLiteral("orderAmount"), demoOrderYuan(750) }, { QStringLiteral("status"), QStringLiteral("paid") },
        { QStringLiteral("statusText"), QStringLiteral("已支付") },
        { QStringLiteral("deliveryMode"), QStringLiteral("none") },
        { QStringLiteral("serviceModeText"), QStringLiteral("线下收银") },
        { QStringLiteral("verifyStatus"), QStringLiteral("none") }, { QStringLiteral("paidAt"), counterPaid },
        { QStringLiteral("paidAtText"), counterPaid }, { QStringLiteral("createdAt"), counterPaid } });
    // The washed car's first use, verified at the counter this morning.
    m_demoVerifyRecords = QJsonArray { demoVerifyRecord(QStringLiteral("ZV-DEMO-1"), m_demoOrders.at(1).toObject(), 1,
        QString::fromLatin1(demoAccount), paidAt.addSecs(step * 3 / 2)) };
    m_demoRevokeRecords = QJsonArray();
    // ZV-DEMO-1 is taken by the seeded record, so counting goes on from 1. Verifications and
    // revocations share this serial: a verification numbered ZV-DEMO-2 is followed by a revocation
    // numbered ZX-DEMO-3.
    m_demoVerifySerial = 1;

    // Runs openRequestProblem before the wrapped handler, so a refused request neither reads nor
    // changes the orders.
    const auto checked = [this](std::function<ServerReply(const ServerRequest&)> answer) {
        return [this, answer = std::move(answer)](const ServerRequest& request) {
            if (const QString problem = openRequestProblem(request); !problem.isEmpty())
                return rejection(problem);
            return answer(request);
        };
    };
    // Filters the stored orders and sends them as views. A missing page reads as 0 and counts as
    // the first page; from page 2 on the list is empty.
    setOrdersHandler([this](const ServerRequest& request) {
        const QUrlQuery query(request.query);
        QJsonArray items;
        // One page holds the whole demo day.
        if (query.queryItemValue(QStringLiteral("page")).toInt() <= 1) {
            for (qsizetype i = 0; i < m_demoOrders.size(); ++i) {
                // The filter looks at the stored order while the answer carries its view, joined
                // with the records as they stand at that moment.
                if (demoOrderMatches(m_demoOrders.at(i).toObject(), query))
                    items.append(demoOrderView(i));
            }
        }
        return ServerReply::json(
            ok(QJsonObject { { QStringLiteral("items"), items }, { QStringLiteral("total"), items.size() } }));
    });
    // Each order gets its own route with its index captured. The index stays right as long as
    // orders are appended or replaced in place, which is how the methods below treat the list.
    for (qsizetype i = 0; i < m_demoOrders.size(); ++i) {
        const QString id = m_demoOrders.at(i).toObject().value(QStringLiteral("id")).toString();
        route(QStringLiteral("api/open/v1/orders/") + id,
            checked([this, i](const ServerRequest&) { return ServerReply::json(ok(demoOrderView(i))); }));
    }
    // Shared by both record lists. Here the keyword must equal the order number or the ticket code
    // exactly, unlike the substring search over orders; an empty keyword returns the whole list.
    const auto byOrder = [](const QJsonArray& records, const ServerRequest& request) {
        const QString keyword = QUrlQuery(request.query).queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
        QJsonArray kept;
        for (const QJsonValue& record : records) {
            const QJsonObject object = record.toObject();
            if (keyword.isEmpty() || object.value(QStringLiteral("orderNo")).toString() == keyword
                || object.value(QStringLiteral("ticketCode")).toString() == keyword)
                kept.append(object);
        }
        return ServerReply::json(ok(QJsonObject { { QStringLiteral("records"), kept } }));
    };
    // The array is passed when the request arrives, so verifications made after installation are
    // included.
    route(QStringLiteral("api/open/v1/verify-records"),
        checked([this, byOrder](const ServerRequest& request) { return byOrder(m_demoVerifyRecords, request); }));
    route(QStringLiteral("api/open/v1/verify-revoke-records"),
        checked([this, byOrder](const ServerRequest& request) { return byOrder(m_demoRevokeRecords, request); }));
    // The seeded record needs its revoke route here; later records get theirs when verify/confirm
    // creates them.
    routeDemoRevoke(QStringLiteral("ZV-DEMO-1"));

    route(QStringLiteral("api/open/v1/verify/query"), checked([this](const ServerRequest& request) {
        // The seeded ticket codes are in capitals, so raising the input lets 818demo00000801 find
        // its order.
        const QString ticket
            = QUrlQuery(request.query).queryItemValue(QStringLiteral("ticketCode"), QUrl::FullyDecoded).toUpper();
        // An empty or absent code gives -1 from demoOrderIndex and ends in the same rejection as
        // an unknown one.
        const qsizetype index = demoOrderIndex(QStringLiteral("ticketCode"), ticket);
        if (index < 0)
            return rejection(QStringLiteral("券码不存在"));
        return ServerReply::json(
            ok(QJsonObject { { QStringLiteral("records"), QJsonArray { demoOrderView(index) } } }));
    }));
    route(QStringLiteral("api/open/v1/verify/confirm"), checked([this](const ServerRequest& request) {
        const QJsonObject body = request.json();
        const qsizetype index = demoOrderIndex(QStringLiteral("id"), body.value(QStringLiteral("orderId")).toString());
        // The index has to be tested first, since reading the order at -1 is not allowed. The
        // ticket code must then belong to that very order, and it is compared as sent, without
        // raising its case.
        if (index < 0
            || m_demoOrders.at(index).toObject().value(QStringLiteral("ticketCode")).toString()
                != body.value(QStringLiteral("ticketCode")).toString())
            return rejection(QStringLiteral("券码与订单不符"));
        // A quantity that is missing or not a whole number reads as 0 and is refused by the range
        // check.
        const int quantity = body.value(QStringLiteral("quantity")).toInt();
        // Accepts 1 up to the uses still available. This check is what keeps changeDemoUses from
        // driving the available count below zero.
        if (quantity <= 0
            || quantity > m_demoOrders.at(index).toObject().value(QStringLiteral("availableQuantity")).toInt())
            return rejection(QStringLiteral("可核销数量不足"));
        // The sign is seen from the available uses: verifying 2 passes -2, which takes them from
        // the available count and adds them to the verified one.
        changeDemoUses(index, -quantity);
        const QJsonObject order = m_demoOrders.at(index).toObject();
        const QString id = QStringLiteral("ZV-DEMO-%1").arg(++m_demoVerifySerial);
        const QJsonObject record = demoVerifyRecord(
            id, order, quantity, body.value(QStringLiteral("operatorAccount")), QDateTime::currentDateTime());
        // Prepending puts the newest verification first and shifts the older ones, which is why
        // the revoke route looks its record up by id and holds no index.
        m_demoVerifyRecords.prepend(record);
        // The path contains the new record's id, so the route can be added no earlier than this,
        // and without it the verification could not be revoked.
        routeDemoRevoke(id);
        return ServerReply::json(ok(QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("verifyNo"), id },
            { QStringLiteral("orderNo"), order.value(QStringLiteral("orderNo")) },
            { QStringLiteral("verifiedQuantity"), quantity } }));
    }));

    routeDemoCounterRefund(QStringLiteral("ZC-DEMO-0001"));
}

// A counter sale is returned once, whole or one item; the order then shows the return.
void StorePlatformServer::routeDemoCounterRefund(const QString& orderNo)
{
    // The order is looked up by id on each request. Both callers store the order before they
    // register this route, so the lookup finds it.
    route(QStringLiteral("api/open/v1/cashier/orders/%1/refunds").arg(orderNo),
        [this, orderNo](const ServerRequest& request) {
            if (const QString problem = openRequestProblem(request); !problem.isEmpty())
                return rejection(problem);
            const qsizetype index = demoOrderIndex(QStringLiteral("id"), orderNo);
            QJsonObject order = m_demoOrders.at(index).toObject();
            // This test comes before the one for "paid", because a returned order has also lost
            // that status and would otherwise be refused as unpaid.
            if (!order.value(QStringLiteral("refundOrders")).toArray().isEmpty())
                return rejection(QStringLiteral("该订单已退货"));
            if (order.value(QStringLiteral("status")).toString() != QStringLiteral("paid"))
                return rejection(QStringLiteral("订单未支付，不能退货"));
            const QJsonObject body = request.json();
            // Without an amount the platform refunds what was returned: the sale, or the items' part of it.
            const QJsonArray returned = body.value(QStringLiteral("items")).toArray();
            // A missing or empty item list means that the whole sale is returned.
            const bool whole = returned.isEmpty();
            // The amount is stored as text, so "7.50" is turned back into 750 cents. Rounding is
            // needed because a product such as 2.30 * 100 can come out just below 230 and would
            // lose a cent if cut off.
            qint64 cents = qRound64(order.value(QStringLiteral("orderAmount")).toString().toDouble() * 100);
            if (!whole) {
                cents = 0;
                // Each returned item is matched to the sold line by product id and priced at that
                // line's unit price. One water and one cola give 200 + 350 = 550 cents; a product
                // that was not part of the sale adds nothing.
                for (const QJsonValue& item : returned) {
                    for (const QJsonValue& sold : order.value(QStringLiteral("items")).toArray()) {
                        if (sold[QStringLiteral("productId")] == item[QStringLiteral("productId")])
                            cents += qRound64(sold[QStringLiteral("price")].toString().toDouble() * 100)
                                * item[QStringLiteral("quantity")].toInt();
                    }
                }
            }
            // An amount given in the body replaces the calculated one, for whole and partial
            // returns alike.
            if (body.contains(QStringLiteral("amountCents")))
                cents = body.value(QStringLiteral("amountCents")).toInteger();
            // The status depends on whether items were named, not on the amount: naming any item
            // makes the return partial.
            order.insert(
                QStringLiteral("status"), whole ? QStringLiteral("refunded") : QStringLiteral("partial_refunded"));
            order.insert(QStringLiteral("statusText"), whole ? QStringLiteral("已退货") : QStringLiteral("部分退货"));
            order.insert(QStringLiteral("refundedAmount"), demoOrderYuan(cents));
            // Passes the fields that belong to this sale, with the money both as yuan text and in
            // cents; keepDemoRefund completes the record and puts it in the common refund list.
            const QJsonObject refund = keepDemoRefund(
                { { QStringLiteral("orderNo"), order.value(QStringLiteral("orderNo")) },
                    { QStringLiteral("productName"), order.value(QStringLiteral("productName")) },
                    { QStringLiteral("amount"), demoOrderYuan(cents) }, { QStringLiteral("amountCents"), cents },
                    { QStringLiteral("refundAmount"), demoOrderYuan(cents) },
                    { QStringLiteral("refundedAtText"), demoTimeText(QDateTime::currentDateTime()) } },
                body);
            // Besides showing the refund with the order, this entry is what the check above uses
            // to refuse a second return.
            order.insert(QStringLiteral("refundOrders"), QJsonArray { refund });
            m_demoOrders.replace(index, order);
            return ServerReply::json(ok(refund));
        });
}

// Completes and stores a refund for both the ticket order and the counter sales. The record is
// taken by value, so it can be filled in here and handed back complete for the reply.
QJsonObject StorePlatformServer::keepDemoRefund(QJsonObject record, const QJsonObject& body)
{
    // The number is the current size plus one and must be taken before the prepend: with two
    // refunds stored the next is RF-DEMO-3. It stays unique as long as refunds are added and not
    // removed one by one.
    record.insert(QStringLiteral("refundNo"), QStringLiteral("RF-DEMO-%1").arg(m_demoRefunds.size() + 1));
    // If the body has no reason, the inserted value is undefined, and Qt then leaves the key out
    // of the record.
    record.insert(QStringLiteral("reason"), body.value(QStringLiteral("reason")));
    record.insert(QStringLiteral("operatorAccount"), body.value(QStringLiteral("operatorAccount")));
    record.insert(QStringLiteral("status"), QStringLiteral("success"));
    record.insert(QStringLiteral("statusText"), QStringLiteral("成功"));
    m_demoRefunds.prepend(record);
    return record;
}

qsizetype StorePlatformServer::demoOrderIndex(const QString& key, const QString& value) const
{
    for (qsizetype i = 0; i < m_demoOrders.size(); ++i) {
        // An empty value must never match. A counter sale has no ticket code and a missing key
        // reads as an empty string, so without this test an empty code would find such a sale.
        if (!value.isEmpty() && m_demoOrders.at(i).toObject().value(key).toString() == value)
            return i;
    }
    return -1;
}

// Moves uses between available and verified; a positive change gives uses back, a negative one
// spends them. Callers check the range beforehand. For the car wash with 2 available and 1
// verified, -2 gives 0 and 3, "verified"; a later revocation of 1 passes +1 and gives 1 and 2,
// "partial".
void StorePlatformServer::changeDemoUses(qsizetype index, int change)
{
    QJsonObject order = m_demoOrders.at(index).toObject();
    const int available = order.value(QStringLiteral("availableQuantity")).toInt() + change;
    const int verified = order.value(QStringLiteral("verifiedQuantity")).toInt() - change;
    const QString status = demoVerifyStatus(available, verified);
    order.insert(QStringLiteral("availableQuantity"), available);
    order.insert(QStringLiteral("verifiedQuantity"), verified);
    // Status and label are derived again from the new counts, so they cannot drift away from them.
    order.insert(QStringLiteral("verifyStatus"), status);
    order.insert(QStringLiteral("verifyStatusText"), demoVerifyStatusText(status));
    m_demoOrders.replace(index, order);
}

// Joins a ticket order with its records at reading time. The stored order holds no copy of them,
// so a verification or revocation has just its own list and the counts to update.
QJsonObject StorePlatformServer::demoOrderView(qsizetype index) const
{
    QJsonObject order = m_demoOrders.at(index).toObject();
    // Counter sales have no tickets to verify and go out as stored, including the refund that a
    // return has written into them.
    if (order.value(QStringLiteral("deliveryMode")).toString() != QStringLiteral("ticket"))
        return order;
    const QString orderNo = order.value(QStringLiteral("orderNo")).toString();
    order.insert(QStringLiteral("verifyRecords"), demoRecordsOf(m_demoVerifyRecords, orderNo));
    order.insert(QStringLiteral("revokeRecords"), demoRecordsOf(m_demoRevokeRecords, orderNo));
    return order;
}

// A revocation gives back some or all of a record's uses; a record with none left is revoked.
void StorePlatformServer::routeDemoRevoke(const QString& recordId)
{
    route(QStringLiteral("api/open/v1/verify-records/%1/revoke").arg(recordId),
        [this, recordId](const ServerRequest& request) {
            if (const QString problem = openRequestProblem(request); !problem.isEmpty())
                return rejection(problem);
            // The position is searched anew on each request, because every later verification
            // moves this record further back.
            qsizetype at = -1;
            for (qsizetype i = 0; i < m_demoVerifyRecords.size(); ++i) {
                if (m_demoVerifyRecords.at(i).toObject().value(QStringLiteral("id")).toString() == recordId)
                    at = i;
            }
            // A record that is not found becomes an empty object with 0 revocable uses, so the
            // next check refuses it and at is a real position from there on.
            QJsonObject record = at < 0 ? QJsonObject() : m_demoVerifyRecords.at(at).toObject();
            const int revocable = record.value(QStringLiteral("revokableQuantity")).toInt();
            if (revocable <= 0)
                return rejection(QStringLiteral("核销记录已撤销"));
            const QJsonObject body = request.json();
            const int quantity = body.value(QStringLiteral("quantity")).toInt();
            // Uses may be given back in several steps, each from 1 up to what is still revocable.
            if (quantity <= 0 || quantity > revocable)
                return rejection(QStringLiteral("撤销数量超过可撤销数量"));
            record.insert(QStringLiteral("revokableQuantity"), revocable - quantity);
            // The status changes with the last use given back. Of 3 uses, revoking 1 leaves the
            // record valid with 2 revocable, and revoking those 2 marks it as revoked.
            if (revocable == quantity) {
                record.insert(QStringLiteral("status"), QStringLiteral("revoked"));
                record.insert(QStringLiteral("statusText"), QStringLiteral("已撤销"));
            }
            m_demoVerifyRecords.replace(at, record);
            const qsizetype index
                = demoOrderIndex(QStringLiteral("orderNo"), record.value(QStringLiteral("orderNo")).toString());
            // The uses return to the ticket and can be verified again; the order's counts and
            // status follow in changeDemoUses.
            if (index >= 0)
                changeDemoUses(index, quantity);
            const QString revokeNo = QStringLiteral("ZX-DEMO-%1").arg(++m_demoVerifySerial);
            const QString now = demoTimeText(QDateTime::currentDateTime());
            // Each step leaves its own entry. It repeats the order number and ticket code because
            // demoOrderView and the revoke-records route select by those.
            m_demoRevokeRecords.prepend(QJsonObject { { QStringLiteral("id"), revokeNo },
                { QStringLiteral("revokeNo"), revokeNo }, { QStringLiteral("verifyRecordId"), recordId },
                { QStringLiteral("orderNo"), record.value(QStringLiteral("orderNo")) },
                { QStringLiteral("ticketCode"), record.value(QStringLiteral("ticketCode")) },
                { QStringLiteral("quantity"), quantity }, { QStringLiteral("status"), QStringLiteral("revoked") },
                { QStringLiteral("statusText"), QStringLiteral("已撤销") },
                { QStringLiteral("operatorAccount"), body.value(QStringLiteral("operatorAccount")) },
                { QStringLiteral("reason"), body.value(QStringLiteral("reason")) },
                { QStringLiteral("revokedAt"), now }, { QStringLiteral("revokedAtText"), now } });
            return ServerReply::json(ok(QJsonObject { { QStringLiteral("revokeNo"), revokeNo } }));
        });
}

// Stores a sale rung up at the counter and gives it the same routes as the seeded one. It is first
// kept as pending even when it is already paid, so that payment is written in one place,
// settleDemoCounterSale.
void StorePlatformServer::keepDemoCounterSale(
    const QString& orderNo, const QJsonArray& lines, qint64 amountCents, bool paid)
{
    QJsonArray items;
    int quantity = 0;
    for (const QJsonValue& line : lines) {
        const QJsonObject object = line.toObject();
        items.append(demoCounterItem(object.value(QStringLiteral("productId")).toString(),
            object.value(QStringLiteral("productName")).toString(), object.value(QStringLiteral("quantity")).toInt(),
            object.value(QStringLiteral("priceCents")).toInteger()));
        quantity += object.value(QStringLiteral("quantity")).toInt();
    }
    // A sale without lines gets a general name; otherwise the first product stands for the sale.
    QString name = items.isEmpty() ? QStringLiteral("线下零售") : items.at(0)[QStringLiteral("productName")].toString();
    // The suffix counts lines, not pieces: two waters and one cola read as 等2件, while the order's
    // quantity is 3.
    if (items.size() > 1)
        name += QStringLiteral(" 等%1件").arg(items.size());
    const QString now = demoTimeText(QDateTime::currentDateTime());
    m_demoOrders.append(QJsonObject { { QStringLiteral("id"), orderNo }, { QStringLiteral("orderNo"), orderNo },
        { QStringLiteral("entryType"), QStringLiteral("offline") }, { QStringLiteral("productName"), name },
        { QStringLiteral("quantity"), quantity }, { QStringLiteral("items"), items },
        { QStringLiteral("orderAmount"), demoOrderYuan(amountCents) },
        { QStringLiteral("payAmount"), demoOrderYuan(amountCents) },
        { QStringLiteral("status"), QStringLiteral("pending") },
        { QStringLiteral("statusText"), QStringLiteral("待支付") },
        { QStringLiteral("deliveryMode"), QStringLiteral("none") },
        { QStringLiteral("serviceModeText"), QStringLiteral("线下收银") },
        { QStringLiteral("verifyStatus"), QStringLiteral("none") }, { QStringLiteral("createdAt"), now } });
    // The sale was just appended, so its index is the last one, and it stays valid for the route
    // because orders are replaced in place.
    const qsizetype index = m_demoOrders.size() - 1;
    route(QStringLiteral("api/open/v1/orders/") + orderNo, [this, index](const ServerRequest& request) {
        if (const QString problem = openRequestProblem(request); !problem.isEmpty())
            return rejection(problem);
        return ServerReply::json(ok(demoOrderView(index)));
    });
    // Registered for unpaid sales as well; until the sale is settled the handler refuses with the
    // message that the order is not paid.
    routeDemoCounterRefund(orderNo);
    if (paid)
        settleDemoCounterSale(orderNo);
}

// Marks a pending sale as paid. The order must already be stored, since the index found is used
// directly.
void StorePlatformServer::settleDemoCounterSale(const QString& orderNo)
{
    const qsizetype index = demoOrderIndex(QStringLiteral("id"), orderNo);
    QJsonObject order = m_demoOrders.at(index).toObject();
    // Settling twice has no effect: a paid sale keeps its first payment time, and a returned one
    // is not set back to paid.
    if (order.value(QStringLiteral("status")).toString() != QStringLiteral("pending"))
        return;
    const QString now = demoTimeText(QDateTime::currentDateTime());
    order.insert(QStringLiteral("status"), QStringLiteral("paid"));
    order.insert(QStringLiteral("statusText"), QStringLiteral("已支付"));
    order.insert(QStringLiteral("paidAt"), now);
    order.insert(QStringLiteral("paidAtText"), now);
    m_demoOrders.replace(index, order);
}

// Returns the sale as currently stored, as a copy that the caller may change without touching the
// list. The order number must belong to a stored order.
QJsonObject StorePlatformServer::demoCounterSale(const QString& orderNo) const
{
    return m_demoOrders.at(demoOrderIndex(QStringLiteral("id"), orderNo)).toObject();
}
