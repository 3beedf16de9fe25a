/*
 * Answers the merchant API from one in-memory business day, so that a station can sign in, take
 * payments, refund, verify coupons and handle complaints. The constructor creates the day and then
 * registers handlers, which check the token, read or change the day and wrap the result in a
 * code/message/data reply. Money that moves is reported twice: first in the answer, then by a
 * timer that pushes a notice. push numbers each notice and keeps it, so that a station subscribing
 * again can fetch what it missed. Handlers and timers share the day without a lock and look orders
 * up by id.
 */
#include "DemoBackend.h"

#include "ReminderServiceServer.h"
#include "core/Money.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The last notices a station that comes back may still ask for.
constexpr qsizetype keptNotices = 500;
// A customer code is confirmed by the wallet a moment after the backend answers its creation.
constexpr int codeConfirmDelayMs = 150;
// Refund answers leave early in a second (see answerRefund).
constexpr int refundAnswerLatestMs = 100;

// Code 0 marks success. Without an argument the data is an empty object, so the key is present in
// every successful answer.
ServerReply ok(const QJsonValue& data = QJsonObject())
{
    return ServerReply::json(QJsonObject { { QStringLiteral("code"), 0 },
        { QStringLiteral("message"), QStringLiteral("ok") }, { QStringLiteral("data"), data } });
}

// A refusal has no data key; the code and the message tell the station why. Handlers below pass
// -101 for an access token that is not known and leave 1 for ordinary business refusals.
ServerReply refused(const QString& message, int code = 1)
{
    return ServerReply::json(QJsonObject { { QStringLiteral("code"), code }, { QStringLiteral("message"), message } });
}

// The total is the size of the list itself, since no paging is applied.
ServerReply listOf(const QJsonArray& list)
{
    return ok(QJsonObject { { QStringLiteral("list"), list }, { QStringLiteral("total"), list.size() } });
}

// A missing key gives an empty text, which callers that need a number turn into 0.
QString queryValue(const ServerRequest& request, const QString& key)
{
    return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded).trimmed();
}

// Reads a key that may be repeated and drops what is not a positive number: the values 3, 0 and x
// give a list with 3 alone. A list with no usable id comes back empty.
QList<qint64> queryIds(const ServerRequest& request, const QString& key)
{
    QList<qint64> ids;
    for (const QString& value : QUrlQuery(request.query).allQueryItemValues(key, QUrl::FullyDecoded)) {
        const qint64 id = value.trimmed().toLongLong();
        if (id > 0)
            ids.append(id);
    }
    return ids;
}

// The range texts the station sends: 12 or 14 digits, or "yyyy-MM-dd HH:mm:ss".
QDateTime parseRangeTime(const QString& text)
{
    // The length alone picks the format: 202612131830 has 12 digits and means 18:30:00.
    if (text.size() == 12)
        return QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmm"));
    if (text.size() == 14)
        return QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmmss"));
    // Empty text and text of another form end here and give an invalid time, which queryRange
    // takes as a bound that was not given.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A query without a range asks for the current business day. The station's end is the last
// minute of its range, which counts as a whole.
std::pair<QDateTime, QDateTime> queryRange(const ServerRequest& request, const QDateTime& now)
{
    // The end is kept as text because its length is needed again below to tell a whole minute from
    // an exact second.
    const QString end = queryValue(request, QStringLiteral("etime"));
    const QDateTime from = parseRangeTime(queryValue(request, QStringLiteral("stime")));
    QDateTime to = parseRangeTime(end);
    // The default applies only when both bounds are missing or unreadable. With one valid bound
    // the other is passed on invalid.
    if (!from.isValid() && !to.isValid()) {
        const QDateTime today = DemoDay::businessDayStart(now);
        return { today, today.addDays(1) };
    }
    // An end of 202612131830 becomes 18:31:00, so an order of 18:30:45 still falls before it. An
    // end given with seconds stays as it is.
    if (to.isValid() && end.size() == 12)
        to = to.addSecs(60);
    return { from, to };
}

// An amount that cannot be read becomes 0, which the handlers for payments and coupon refunds
// refuse as not positive.
qint64 centsOf(const QJsonValue& yuan)
{
    return Money::yuanValueToCents(yuan).value_or(0);
}

// Ids arrive as JSON strings or as numbers, and both forms must find the same order. A missing or
// unreadable value gives 0. Numbers pass through a double, which is exact up to 2^53.
qint64 idOf(const QJsonValue& value)
{
    return value.isString() ? value.toString().trimmed().toLongLong() : qint64(value.toDouble());
}

} // namespace

// The handlers registered here capture this and are not removed on destruction, so the server must
// not serve requests once the backend is gone.
DemoBackend::DemoBackend(MerchantBackendServer& server, Clock clock, QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_clock(std::move(clock))
    , m_password(QString::fromLatin1(DemoAccount::password))
{
    // The day comes before the handlers because they use it without a null check. It is built in
    // the body, when the clock that now() reads is already in place.
    m_day = std::make_unique<DemoDay>(now());
    m_server.setHandler(
        "POST", QStringLiteral("/__admin/push"), [this](const ServerRequest& request) { return pushByHand(request); });
    m_server.setPushAnswer([this](const QJsonObject& message) { return pushAnswer(message); });
    installAccount();
    installPayments();
    installOrders();
    installGroupBuy();
    installComplaints();
    installDynamicRoutes();
}

DemoBackend::~DemoBackend() = default;

// A caller can pass its own clock to fix or shift the demo's time; an empty one falls back to the
// system time.
QDateTime DemoBackend::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool DemoBackend::authorized(const ServerRequest& request) const
{
    // The merchant API takes the raw token, without a scheme word.
    return !accountOf(request).isEmpty();
}

// Compares the header with two fixed tokens, byte for byte. The empty result for anything else
// doubles as the sign of a request that is not signed in, which is what authorized tests.
QString DemoBackend::accountOf(const ServerRequest& request)
{
    const QByteArray token = request.header("Authorization");
    if (token == QByteArray(DemoAccount::accessToken))
        return QString::fromLatin1(DemoAccount::account);
    if (token == QByteArray(DemoAccount::clerkAccessToken))
        return QString::fromLatin1(DemoAccount::clerkAccount);
    return {};
}

// The merchant's password is read from the member because it can be changed while running; the
// clerk's is a constant. An unknown account gives an empty text, so callers must rule that case
// out before they compare.
QString DemoBackend::passwordOf(const QString& account) const
{
    if (account == QLatin1String(DemoAccount::account))
        return m_password;
    if (account == QLatin1String(DemoAccount::clerkAccount))
        return QString::fromLatin1(DemoAccount::clerkPassword);
    return {};
}

namespace {

// Login and refresh both hand out this fixed pair, so a refresh returns the same access token the
// station already had.
QJsonObject tokensOf(bool clerk)
{
    return { { QStringLiteral("accessToken"),
                 QLatin1String(clerk ? DemoAccount::clerkAccessToken : DemoAccount::accessToken) },
        { QStringLiteral("refreshToken"),
            QLatin1String(clerk ? DemoAccount::clerkRefreshToken : DemoAccount::refreshToken) } };
}

} // namespace

void DemoBackend::installAccount()
{
    m_server.setHandler("POST", QStringLiteral("/user/login/client"), [this](const ServerRequest& request) {
        const QJsonObject body = request.json();
        const QString username = body.value(QStringLiteral("username")).toString();
        const QString password = body.value(QStringLiteral("password")).toString();
        // The merchant is checked against the current password, so after a change the next login
        // needs the new one.
        const bool merchant = username == QLatin1String(DemoAccount::account) && password == m_password;
        const bool clerk = username == QLatin1String(DemoAccount::clerkAccount)
            && password == QLatin1String(DemoAccount::clerkPassword);
        if (!merchant && !clerk)
            return refused(QStringLiteral(u"账号或密码错误"), 1001);
        return ok(tokensOf(clerk));
    });
    m_server.setHandler("POST", QStringLiteral("/user/refresh-token"), [](const ServerRequest& request) {
        const QString token = request.json().value(QStringLiteral("refreshToken")).toString();
        // The refresh token decides whose pair is returned, so a clerk stays a clerk after a
        // refresh. An unknown token is refused with -1, apart from the -101 used for access
        // tokens.
        const bool clerk = token == QLatin1String(DemoAccount::clerkRefreshToken);
        if (!clerk && token != QLatin1String(DemoAccount::refreshToken))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -1);
        return ok(tokensOf(clerk));
    });
    m_server.setHandler("GET", QStringLiteral("/user/info/client"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        return ok(QJsonObject { { QStringLiteral("username"), accountOf(request) },
            { QStringLiteral("nickname"), QStringLiteral(u"演示商户") },
            { QStringLiteral("shopName"), QString::fromUtf8(DemoAccount::shopName) } });
    });
    m_server.setHandler("POST", QStringLiteral("/user/password"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        const QJsonObject body = request.json();
        if (body.value(QStringLiteral("oldPassword")).toString() != m_password)
            return refused(QStringLiteral(u"原密码错误"));
        const QString next = body.value(QStringLiteral("password")).toString();
        // Five characters are refused and six are accepted. The check stands before the
        // assignment, so a refused change leaves the old password valid.
        if (next.size() < 6)
            return refused(QStringLiteral(u"新密码至少6位"));
        // The new password lives in memory alone; a new backend starts with the demo password
        // again.
        m_password = next;
        return ok();
    });
    m_server.setHandler("GET", QStringLiteral("/terminal/list/client"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        // Payment type 2: the terminal has a Lakala POS beside it.
        return ok(QJsonArray { QJsonObject { { QStringLiteral("id"), DemoAccount::terminalId },
            { QStringLiteral("name"), QString::fromUtf8(DemoAccount::terminalName) },
            { QStringLiteral("shopId"), DemoAccount::shopId },
            { QStringLiteral("shopName"), QString::fromUtf8(DemoAccount::shopName) },
            { QStringLiteral("paymentType"), 2 } } });
    });
}

void DemoBackend::installPayments()
{
    // The three ways to pay share one handler. The kind is captured by value because the loop
    // variable is gone by the time a request arrives.
    for (const QString& kind : { QStringLiteral("barcode"), QStringLiteral("qrCode"), QStringLiteral("lakalaMis") }) {
        m_server.setHandler("POST", QStringLiteral("/transaction/") + kind,
            [this, kind](const ServerRequest& request) { return createPayment(request, kind); });
    }
    // The customer pays the newest open QR code or POS payment now, whatever the pay delay: a
    // demonstration (or a walk) can leave one code unpaid and have the next one paid.
    m_server.setHandler("POST", QStringLiteral("/__admin/settle"), [this](const ServerRequest&) {
        const QList<DemoOrder>& orders = m_day->orders();
        // The search runs from the back of the list: with orders 1 pending, 2 paid and 3 pending
        // it picks 3, and a second call picks 1 once 3 is settled.
        const auto open = std::find_if(orders.crbegin(), orders.crend(),
            [](const DemoOrder& order) { return order.status == DemoOrder::Pending; });
        if (open == orders.crend())
            return refused(QStringLiteral(u"没有待支付的订单"));
        // A delay of 0 still goes through a timer, so this answer is built first. The timer
        // started when the payment was created stays alive; it later finds the order no longer
        // pending and does nothing.
        settleLater(open->id, 0);
        return ok(QJsonObject { { QStringLiteral("id"), open->id } });
    });
}

// All checks come before createOrder, so a refused request leaves no order in the day. A bar code
// is paid at once; a QR code or POS payment stays pending until settleLater runs.
ServerReply DemoBackend::createPayment(const ServerRequest& request, const QString& kind)
{
    if (!authorized(request))
        return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
    const QJsonObject body = request.json();
    const qint64 cents = centsOf(body.value(QStringLiteral("amount")));
    if (cents <= 0)
        return refused(QStringLiteral(u"金额无效"));
    if (idOf(body.value(QStringLiteral("terminalId"))) != DemoAccount::terminalId)
        return refused(QStringLiteral(u"收款终端不存在"));

    // Two reserved codes play the unhappy cases, a refusal by the wallet and an answer that never
    // arrives. Both return before an order is created.
    if (kind == QLatin1String("barcode")) {
        const QString code = body.value(QStringLiteral("code")).toString().trimmed();
        if (code == QLatin1String(DemoAccount::refusedCode))
            return refused(QString::fromUtf8(DemoAccount::refusedText));
        if (code == QLatin1String(DemoAccount::lostAnswerCode))
            return ServerReply::gatewayTimeout();
        // The code itself tells which wallet it belongs to; an empty method means that no wallet
        // is recognised.
        const QString method = DemoDay::methodOfCode(code);
        if (method.isEmpty())
            return refused(QStringLiteral(u"付款码无效，请顾客刷新付款码"));
        DemoOrder& order = m_day->createOrder(cents, method, now());
        order.authCode = code;
        order.cashier = accountOf(request);
        // The customer's wallet takes the money at once; its confirmation follows the answer.
        m_day->settle(order, now());
        // The answer is taken after the settlement, so it already shows the settled order. The
        // timer gets the id instead of the reference and looks the order up again, because the day
        // may have changed before it fires.
        const QJsonObject answer = m_day->orderJson(order);
        const qint64 id = order.id;
        QTimer::singleShot(codeConfirmDelayMs, this, [this, id] {
            if (const DemoOrder* paid = m_day->order(id)) {
                push(m_day->paymentNotice(*paid));
                emit paymentSettled(id);
            }
        });
        return ok(answer);
    }

    // A QR code is a wechat payment. For the POS, type 2 means a scan; any other value, a missing
    // one included, is treated as a card.
    QString method = QStringLiteral("wechat");
    if (kind == QLatin1String("lakalaMis"))
        method = body.value(QStringLiteral("misType")).toInt() == 2 ? QStringLiteral("lakala_mis_scan")
                                                                    : QStringLiteral("lakala_mis_card");
    DemoOrder& order = m_day->createOrder(cents, method, now());
    order.cashier = accountOf(request);
    // The answer is built while the order is still pending, which is what the station has to show
    // until the push arrives.
    QJsonObject answer = m_day->orderJson(order);
    if (kind == QLatin1String("qrCode")) {
        // The link is stored after the answer was built, so it has to be added to the answer
        // separately. It ends in the order id, which makes it different for each order.
        order.qrLink = QStringLiteral("weixin://wxpay/bizpayurl?pr=DEMO%1").arg(order.id);
        answer.insert(QStringLiteral("codeUrl"), order.qrLink);
    }
    settleLater(order.id, m_payDelayMs);
    return ok(answer);
}

// Settles an order once, however many timers were started for it. A negative delay counts as zero.
void DemoBackend::settleLater(qint64 orderId, int delayMs)
{
    // Passing this as the context drops the timer when the backend is destroyed, so the lambda
    // cannot run on a dead object.
    QTimer::singleShot(std::max(0, delayMs), this, [this, orderId] {
        DemoOrder* order = m_day->order(orderId);
        // If the order was settled by hand after one second and the pay delay ends after five, the
        // second timer finds it paid and leaves: no second settlement and no second notice.
        if (!order || order->status != DemoOrder::Pending)
            return;
        m_day->settle(*order, now());
        push(m_day->paymentNotice(*order));
        emit paymentSettled(orderId);
    });
}

void DemoBackend::installOrders()
{
    m_server.setHandler("GET", QStringLiteral("/transaction/list"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        const auto [from, to] = queryRange(request, now());
        // Filters that are absent reach the day as an empty list, 0 or an empty text; the time
        // range alone gets a default of its own.
        return listOf(m_day->listOrders(queryIds(request, QStringLiteral("terminalList")),
            queryValue(request, QStringLiteral("shopId")).toLongLong(), from, to,
            queryValue(request, QStringLiteral("id"))));
    });
    m_server.setHandler("GET", QStringLiteral("/transaction/list-by-openid"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        return listOf(m_day->payerHistory(queryValue(request, QStringLiteral("id")).toLongLong(),
            queryValue(request, QStringLiteral("type")).toInt()));
    });
    m_server.setHandler("POST", QStringLiteral("/transaction/refund"),
        [this](const ServerRequest& request) { return answerRefund(request); });
}

// Books the refund at once, but may hold the answer and always sends the push after it. The order
// of the two matters, because the station compares their times.
ServerReply DemoBackend::answerRefund(const ServerRequest& request)
{
    if (!authorized(request))
        return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
    const QJsonObject body = request.json();
    DemoOrder* order = m_day->order(idOf(body.value(QStringLiteral("transactionId"))));
    if (!order)
        return refused(QStringLiteral(u"订单不存在"));

    // The station tells its own refund answer and the refund's push apart by the refund time,
    // to the second, that it stamps when the answer arrives. The answer leaves early in a second
    // (held for the next one when need be) and carries that second, so the station's stamp falls
    // in it even when the station takes most of a second to read the answer.
    QDateTime time = now();
    int holdMs = 0;
    // At .340 s the hold is 1000 - 340 + 10 = 670 ms, which lands 10 ms into the next second. At
    // .100 s or earlier the answer leaves at once. The longest hold is 909 ms, for an answer due
    // at .101 s.
    if (time.time().msec() > refundAnswerLatestMs) {
        holdMs = 1000 - time.time().msec() + 10;
        time = time.addMSecs(holdMs);
    }
    QString refusal;
    // The shifted time is the one recorded, so the order, the answer and the notice carry the same
    // second. When nothing is returned, the reason is in the refusal text.
    const std::optional<DemoRefund> refund = m_day->refund(*order, centsOf(body.value(QStringLiteral("amount"))),
        body.value(QStringLiteral("remark")).toString(), time, &refusal);
    if (!refund)
        return refused(refusal);

    const qint64 orderId = order->id;
    // The notice is built now, not in the timer, so it describes the order as this refund left it
    // even if another refund follows before it is sent.
    const QJsonObject notice = m_day->refundNotice(*order, *refund);
    // The hold is part of the delay because both are counted from now: with a hold of 670 ms the
    // push follows at 820 ms, 150 ms after the answer.
    QTimer::singleShot(holdMs + codeConfirmDelayMs, this, [this, notice, orderId, refundNo = refund->refundNo] {
        push(notice);
        emit refunded(orderId, refundNo);
    });
    // Cents go back to yuan for the wire: 1250 cents are sent as 12.5.
    ServerReply reply = ok(
        QJsonObject { { QStringLiteral("refundNo"), refund->refundNo }, { QStringLiteral("transactionId"), orderId },
            { QStringLiteral("refundAmount"), double(refund->amountCents) / 100.0 },
            { QStringLiteral("refundTime"), DemoDay::timeText(refund->time) }, { QStringLiteral("status"), 1 } });
    // The hold is handed to the server as a delay of the reply instead of waiting here, which
    // would stop other requests and timers.
    reply.delayMs = holdMs;
    return reply;
}

void DemoBackend::installGroupBuy()
{
    m_server.setHandler("GET", QStringLiteral("/gdpk"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        // A missing shop id reads as 0 and is refused like a foreign one.
        if (queryValue(request, QStringLiteral("shopId")).toLongLong() != DemoAccount::shopId)
            return refused(QStringLiteral(u"门店不存在"));
        return ok(QJsonObject { { QStringLiteral("Status"), 0 }, { QStringLiteral("ShopId"), DemoAccount::shopId },
            { QStringLiteral("ShopName"), QString::fromUtf8(DemoAccount::shopName) },
            { QStringLiteral("Meituan"), true }, { QStringLiteral("Douyin"), true } });
    });
    m_server.setHandler("GET", QStringLiteral("/gdpk/info"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        // Looking a coupon up changes nothing. An unknown code and a used-up coupon get different
        // texts, so the cashier can tell a typing error from a second use.
        const DemoCoupon* coupon = m_day->coupon(queryValue(request, QStringLiteral("code")));
        if (!coupon)
            return refused(QStringLiteral(u"券码不存在，请核对后重试"));
        if (coupon->left <= 0)
            return refused(QStringLiteral(u"该券已核销，不能重复使用"));
        return ok(DemoDay::couponJson(*coupon));
    });
    m_server.setHandler("POST", QStringLiteral("/gdpk/use"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        const QJsonObject body = request.json();
        QString refusal;
        // The count defaults to 1 when it is missing or not a number. The day checks and books the
        // use in one step; if it refuses, its text is passed on and nothing is pushed.
        const std::optional<DemoCouponUse> use = m_day->useCoupon(body.value(QStringLiteral("code")).toString(),
            body.value(QStringLiteral("count")).toInt(1), now(), &refusal);
        if (!use)
            return refused(refusal);
        QJsonObject answer = m_day->couponUseJson(*use);
        // Every station of the merchant hears of the verification, the one that made it included; the push
        // follows the answer, as the backend's does.
        QTimer::singleShot(0, this, [this, record = answer] { pushGroupBuy(record); });
        // Added after the timer took its copy of the record, so the record id under this name is
        // in the answer but not in the push.
        answer.insert(QStringLiteral("useRecordId"), use->id);
        return ok(answer);
    });
    // One handler serves both history paths, so they give the same list. Without a range it covers
    // the current business day, as the order list does.
    const auto history = [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        const auto [from, to] = queryRange(request, now());
        return listOf(m_day->listCouponUses(from, to, queryValue(request, QStringLiteral("id"))));
    };
    m_server.setHandler("GET", QStringLiteral("/gdpk/history"), history);
    m_server.setHandler("GET", QStringLiteral("/gdpk/manage-history"), history);
    m_server.setHandler("POST", QStringLiteral("/gdpk/refund"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        const QJsonObject body = request.json();
        DemoCouponUse* use = m_day->couponUse(idOf(body.value(QStringLiteral("id"))));
        // Status 0 is a verification still in force; a revoked one has 1 and can no longer be
        // refunded.
        if (!use || use->status != 0)
            return refused(QStringLiteral(u"核销记录不存在或已撤销"));
        const qint64 cents = centsOf(body.value(QStringLiteral("amount")));
        // The limit is what earlier refunds left: with 5000 cents paid and 2000 refunded, 3000 is
        // accepted and 3001 refused. The status does not change, so several partial refunds can
        // follow one another.
        if (cents <= 0 || cents > use->paidCents - use->refundedCents)
            return refused(QStringLiteral(u"退款金额超过可退金额"));
        use->refundedCents += cents;
        return ok(QJsonObject {
            { QStringLiteral("refundId"), use->id }, { QStringLiteral("amount"), double(cents) / 100.0 } });
    });
    // Both revoke paths behave alike. The status set here is what makes a second revocation, or a
    // later refund of the same record, fail its check.
    for (const QString& path : { QStringLiteral("/gdpk/revoke"), QStringLiteral("/gdpk/revoke-ext") }) {
        m_server.setHandler("POST", path, [this](const ServerRequest& request) {
            if (!authorized(request))
                return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
            DemoCouponUse* use = m_day->couponUse(idOf(request.json().value(QStringLiteral("id"))));
            if (!use || use->status != 0)
                return refused(QStringLiteral(u"核销记录不存在或已撤销"));
            use->status = 1;
            return ok(m_day->couponUseJson(*use));
        });
    }
}

void DemoBackend::installComplaints()
{
    m_server.setHandler("GET", QStringLiteral("/complaint/list"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        const QString statusText = queryValue(request, QStringLiteral("status"));
        // No status in the query means all complaints, marked by -1 because 0 is a real status,
        // the one of a complaint still waiting for a reply.
        const int status = statusText.isEmpty() ? -1 : statusText.toInt();
        QJsonArray list;
        for (const DemoComplaint& complaint : m_day->complaints()) {
            if (status < 0 || complaint.status == status)
                list.append(m_day->complaintJson(complaint));
        }
        return listOf(list);
    });
    m_server.setHandler("GET", QStringLiteral("/complaint/need-reply"), [this](const ServerRequest& request) {
        if (!authorized(request))
            return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
        int count = 0;
        // Counts the complaints with status 0, so a reply or a completion takes a complaint out of
        // this number at once.
        for (const DemoComplaint& complaint : m_day->complaints())
            count += complaint.status == 0 ? 1 : 0;
        return ok(QJsonObject { { QStringLiteral("count"), count } });
    });
    // A reply answers the complaint; a completion, with or without the handling outcome, closes it.
    m_server.setHandler("POST", QStringLiteral("/complaint/reply"), [this](const ServerRequest& request) {
        const QJsonObject body = request.json();
        return answerComplaint(request, body.value(QStringLiteral("id")).toString(),
            QStringLiteral("MERCHANT_RESPONSE"), body.value(QStringLiteral("content")).toString(), 1);
    });
    // The id comes from the body here. The form with the id in the path is handled in
    // answerDynamic, and both end in answerComplaint.
    m_server.setHandler("POST", QStringLiteral("/complaint/complete"), [this](const ServerRequest& request) {
        const QJsonObject body = request.json();
        return answerComplaint(request, body.value(QStringLiteral("id")).toString(),
            QStringLiteral("MERCHANT_CONFIRM_COMPLETE"), body.value(QStringLiteral("content")).toString(), 10);
    });
}

// Shared by replies (status 1) and completions (status 10). Status 10 is final, while a complaint
// with status 1 can be replied to again or completed.
ServerReply DemoBackend::answerComplaint(
    const ServerRequest& request, const QString& id, const QString& kind, const QString& text, int status)
{
    if (!authorized(request))
        return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);
    DemoComplaint* complaint = m_day->complaint(id);
    if (!complaint)
        return refused(QStringLiteral(u"投诉不存在"));
    if (complaint->status == 10)
        return refused(QStringLiteral(u"投诉已处理完成"));
    // Text is required for a reply alone; a completion may come without any, as the path form does
    // by passing an empty text.
    if (status == 1 && text.trimmed().isEmpty())
        return refused(QStringLiteral(u"回复内容不能为空"));
    complaint->status = status;
    // Each step is appended and none is replaced, so the complaint keeps its whole course in
    // order.
    complaint->actions.append(
        QJsonObject { { QStringLiteral("operate_type"), kind }, { QStringLiteral("operate_details"), text.trimmed() },
            { QStringLiteral("operator"), QString::fromUtf8(DemoAccount::shopName) },
            { QStringLiteral("operate_time"), DemoDay::timeText(QDateTime::currentDateTime()) } });
    return ok(QJsonObject { { QStringLiteral("id"), complaint->id }, { QStringLiteral("status"), status } });
}

// Paths with an id in them cannot be registered as fixed texts, so they arrive through the
// fallback. The answer is given before the handler returns.
void DemoBackend::installDynamicRoutes()
{
    m_server.setFallbackHandler([this](const ServerRequest& request, MerchantBackendServer::Responder respond) {
        respond(answerDynamic(request));
    });
}

// Matches the path first and checks the token second, so an unknown path gets a 404 even without a
// login. The patterns are static and compiled once.
ServerReply DemoBackend::answerDynamic(const ServerRequest& request)
{
    static const QRegularExpression orderPath(QStringLiteral("^/transaction/(\\d+)(/sync|/update)?$"));
    static const QRegularExpression complaintPath(QStringLiteral("^/complaint/([^/]+)/detail$"));
    static const QRegularExpression completePath(QStringLiteral("^/complaint/([^/]+)/complete$"));
    // This form is handled ahead of the common token check because answerComplaint makes that
    // check itself.
    const QRegularExpressionMatch complete = completePath.match(request.path);
    if (complete.hasMatch() && request.method == "POST")
        return answerComplaint(
            request, complete.captured(1), QStringLiteral("MERCHANT_CONFIRM_COMPLETE"), QString(), 10);
    static const QRegularExpression platePath(QStringLiteral("^/fixed-qr/([^/]+)/manage-info$"));

    const QRegularExpressionMatch order = orderPath.match(request.path);
    const QRegularExpressionMatch complaint = complaintPath.match(request.path);
    const QRegularExpressionMatch plate = platePath.match(request.path);
    const bool bind = request.path == QLatin1String("/fixed-qr/bind") && request.method == "POST";
    if (!order.hasMatch() && !complaint.hasMatch() && !plate.hasMatch() && !bind) {
        return ServerReply::json(QJsonObject { { QStringLiteral("code"), 404 },
                                     { QStringLiteral("message"), QStringLiteral(u"演示后台没有这个接口") } },
            404);
    }
    if (!authorized(request))
        return refused(QStringLiteral(u"登录已失效，请重新登录"), -101);

    if (order.hasMatch()) {
        // The plain order path is read with GET, while its sync and update forms need POST:
        // /transaction/17 is a GET and /transaction/17/sync a POST.
        const QByteArray wanted = order.capturedLength(2) > 0 ? "POST" : "GET";
        if (request.method != wanted)
            return refused(QStringLiteral(u"请求方式不支持"));
        // All three forms return the order as the day has it now; sync and update change nothing.
        const DemoOrder* found = m_day->order(order.captured(1).toLongLong());
        return found ? ok(m_day->orderJson(*found)) : refused(QStringLiteral(u"订单不存在"));
    }
    if (complaint.hasMatch()) {
        for (const DemoComplaint& item : m_day->complaints()) {
            if (item.id == complaint.captured(1))
                return ok(m_day->complaintDetailJson(item));
        }
        return refused(QStringLiteral(u"投诉不存在"));
    }
    if (plate.hasMatch()) {
        // Plates whose id starts with DEMO are new and free to bind; the backend knows no other.
        const QString id = QUrl::fromPercentEncoding(plate.captured(1).toLatin1());
        if (!id.startsWith(QLatin1String("DEMO")))
            return refused(QStringLiteral(u"码牌不存在"));
        return ok(QJsonObject { { QStringLiteral("plateId"), id }, { QStringLiteral("name"), QString() },
            { QStringLiteral("status"), 0 } });
    }
    // Only a bind request is left at this point. It is accepted whatever its body says, and
    // nothing is recorded.
    return ok();
}

// Takes a frame posted by hand. A paid order notice becomes a real order of the day, while other
// frames are passed through. Text that is not JSON parses to an empty object and so counts as
// another frame.
ServerReply DemoBackend::pushByHand(const ServerRequest& request)
{
    const QString text = QString::fromUtf8(request.body).trimmed();
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonObject data = frame.value(QStringLiteral("data")).toObject();
    // The answer reports how many stations were reached, and names the order when there is one.
    const auto answer = [](int delivered, qint64 orderId = 0) {
        QJsonObject body { { QStringLiteral("code"), 0 }, { QStringLiteral("delivered"), delivered } };
        if (orderId > 0)
            body.insert(QStringLiteral("id"), orderId);
        return ServerReply::json(body);
    };
    if (text.isEmpty())
        return ServerReply::json(
            QJsonObject { { QStringLiteral("code"), 400 }, { QStringLiteral("delivered"), 0 } }, 400);
    // Another kind of frame goes out as it came.
    if (frame.value(QStringLiteral("_type")).toString() != QLatin1String("orderNotify")
        || data.value(QStringLiteral("status")).toInt() != DemoOrder::Paid)
        return answer(m_server.pushText(text));

    // A payment is an order of the day, as every payment the backend pushes: listed, with its
    // detail, in the backlog of a station that subscribes again, and pushed in the backend's words.
    const qint64 id = idOf(data.value(QStringLiteral("id")));
    const qint64 cents = centsOf(data.value(QStringLiteral("amount")));
    DemoOrder* order = m_day->order(id);
    // An id is always needed. The amount is needed only for an order the day does not know; for a
    // known one the order's own amount stands.
    if (id <= 0 || (!order && cents <= 0))
        return refused(QStringLiteral(u"支付通知缺少订单号或金额"));
    if (!order) {
        const QString method = data.value(QStringLiteral("paymentMethod")).toString().trimmed();
        // The order is created under the id from the frame instead of a new one, so repeating the
        // same frame finds it again.
        order = &m_day->createOrder(id, cents, method.isEmpty() ? QStringLiteral("wechat") : method, now());
        order->cashier = QString::fromLatin1(DemoAccount::account);
    }
    // A refunded or failed order is refused, because settling it would turn it back into a paid
    // one.
    if (order->status != DemoOrder::Pending && order->status != DemoOrder::Paid)
        return refused(QStringLiteral(u"订单已退款或已失败"));
    // The same payment again is the backend delivering its notice once more: the same notify id.
    for (auto it = m_notices.crbegin(); order->status == DemoOrder::Paid && it != m_notices.crend(); ++it) {
        // The search starts with the newest notice. send is used instead of push, so the notice
        // keeps its id and is not stored a second time.
        if (idOf(it->value(QStringLiteral("id"))) == id
            && it->value(QStringLiteral("status")).toInt() == DemoOrder::Paid)
            return answer(send(*it), id);
    }
    // Reached by a pending order, a new one included, and by a paid one whose notice is not in the
    // list, either because it was dropped as too old or because its timer has not fired yet.
    m_day->settle(*order, now());
    const int delivered = push(m_day->paymentNotice(*order));
    emit paymentSettled(id);
    return answer(delivered, id);
}

// Takes its own copy of the notice, because the id is added to it before it is kept and sent.
int DemoBackend::push(QJsonObject notice)
{
    // Notify ids grow with the clock, as the backend's do, and never repeat.
    m_lastNotifyId = std::max(m_lastNotifyId + 1, QDateTime::currentMSecsSinceEpoch());
    // Two notices in the same millisecond T get T and T + 1, since the last id plus one wins over
    // the clock. The id is read back through a double, where such values are still exact.
    notice.insert(QStringLiteral("notifyId"), m_lastNotifyId);
    // The notice is kept even if no station is connected; it then goes out in the answer to the
    // next subscription.
    m_notices.append(notice);
    // With 500 notices kept, the next one pushes the oldest out, and a station that was away
    // longer no longer gets that one.
    if (m_notices.size() > keptNotices)
        m_notices.removeFirst();
    return send(notice);
}

// The request id joins the notice id with a running count, so one notice sent twice has two
// request ids, for example demo-1000-1 and demo-1000-2, under the same notify id.
int DemoBackend::send(const QJsonObject& notice)
{
    const QJsonObject frame { { QStringLiteral("_type"), QStringLiteral("orderNotify") },
        { QStringLiteral("_requestId"),
            QStringLiteral("demo-%1-%2").arg(idOf(notice.value(QStringLiteral("notifyId")))).arg(++m_sends) },
        { QStringLiteral("data"), notice } };
    return m_server.pushText(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// The data is an array here, with a single record. These frames are not kept, so a station that
// was away does not get them when it subscribes.
void DemoBackend::pushGroupBuy(const QJsonObject& record)
{
    const QJsonObject frame { { QStringLiteral("_type"), QStringLiteral("gdpkNotify") },
        { QStringLiteral("_requestId"),
            QStringLiteral("demo-gdpk-%1").arg(qint64(record.value(QStringLiteral("Id")).toDouble())) },
        { QStringLiteral("data"), QJsonArray { record } } };
    m_server.pushText(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

// Repeats the type and the request id of the message, so the station can match the answer to its
// question.
QJsonObject DemoBackend::pushAnswer(const QJsonObject& message)
{
    const QString type = message.value(QStringLiteral("_type")).toString();
    QJsonObject answer { { QStringLiteral("_type"), type },
        { QStringLiteral("_requestId"), message.value(QStringLiteral("_requestId")) } };
    if (type == QLatin1String("login")) {
        const QString token = message.value(QStringLiteral("token")).toString();
        // Either account's access token opens the push channel; any other gets -1 with a text.
        const bool known
            = token == QLatin1String(DemoAccount::accessToken) || token == QLatin1String(DemoAccount::clerkAccessToken);
        answer.insert(QStringLiteral("code"), known ? 0 : -1);
        answer.insert(QStringLiteral("msg"), known ? QStringLiteral("ok") : QStringLiteral(u"登录已失效"));
        return answer;
    }
    // A station that sends no last id counts as 0 and receives all notices still kept.
    if (type == QLatin1String("orderSubscribe")) {
        // What was pushed after the station's last notice: a station that was away gets it now.
        const qint64 lastId = qint64(message.value(QStringLiteral("lastId")).toDouble());
        QJsonArray backlog;
        for (const QJsonObject& notice : std::as_const(m_notices)) {
            // The comparison is strict: with notices 100, 101 and 102 and a last id of 101, the
            // backlog holds 102 alone. The list is already in sending order.
            if (qint64(notice.value(QStringLiteral("notifyId")).toDouble()) > lastId)
                backlog.append(notice);
        }
        answer.insert(QStringLiteral("code"), 0);
        answer.insert(QStringLiteral("data"), QJsonObject { { QStringLiteral("orderList"), backlog } });
        return answer;
    }
    if (type == QLatin1String("heartbeat")) {
        answer.insert(QStringLiteral("code"), 0);
        return answer;
    }
    return {}; // acknowledgements of notices need no answer
}

// Ties the reminder service to this backend's accounts and orders. The callbacks capture this and
// read the current state on each call, so the backend must outlive the service's use of them.
void DemoBackend::serveReminders(ReminderServiceServer& reminders)
{
    // The station sends the merchant session's token: the password is that account's.
    reminders.setPasswordCheck([this](const ServerRequest& request, const QString& password) {
        // The check for an empty account is needed: an unknown token gives no account, passwordOf
        // then returns an empty text, and an empty password would match it. A changed merchant
        // password applies here at once.
        const QString account = accountOf(request);
        return !account.isEmpty() && password == passwordOf(account);
    });
    reminders.setAccountLookup([](const ServerRequest& request) { return accountOf(request); });
    reminders.installDemo(QString::number(DemoAccount::shopId), QString::fromUtf8(DemoAccount::shopName),
        QString::fromLatin1(DemoAccount::account), QString::fromLatin1(DemoAccount::password),
        [this](const QString& sourceOrderId) {
            // Tells who paid an order, so the service can tie a reminder to its payer. An unknown
            // order or one without a payer gives an empty list, and methods other than alipay are
            // reported with the wechat kind of id.
            QList<QPair<QString, QString>> payers;
            const DemoOrder* order = m_day->order(sourceOrderId.toLongLong());
            if (order && !order->payerId.isEmpty())
                payers.append({ order->method == QLatin1String("alipay") ? QStringLiteral("alipay_user_id")
                                                                         : QStringLiteral("wechat_sub_openid"),
                    order->payerId });
            return payers;
        });
}
