/*
 * Builds and keeps one business day of a demo shop in memory: payments, refunds, coupons, coupon
 * uses and a complaint. The constructor fixes the date and seeds the day; after that, callers
 * create an order, settle it, then refund it, and read the lists back as JSON. Money stays in
 * whole cents inside and is turned into yuan for most of the JSON. Lookups hand out pointers into
 * the day's own lists, so a change made through them shows in the next answer. Refused refunds and
 * coupon uses change nothing and report their reason through an optional text pointer.
 */
#include "DemoDay.h"

#include "core/BackendTime.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

// Must stay above both indexes below, or the loop in seed() never reaches the orders they pick.
constexpr int seededOrders = 36;
// Which seeded orders the day's story needs: one refunded in full, one refused by the wallet.
constexpr int refundedIndex = 5;
// Must differ from refundedIndex: a failed order has no paidAt, from which the refund's time is
// counted, and the refund block would overwrite its Failed status.
constexpr int failedIndex = 11;

// Drawn by a roll over the array's size, so adding a price changes the seeded amounts but not the
// other rolls, since a roll moves the generator one step whatever its number of sides.
constexpr std::array priceCents { 800, 1250, 1500, 2380, 3600, 990, 4500, 6800, 550, 1800, 12800, 2600, 3200, 1990,
    880 };
// Full-length ids: the station takes shorter ones for masked and matches no reminder on them.
const std::array wechatPayers { "oDemoWx_Lin_0000001", "oDemoWx_Zhou_000002", "oDemoWx_Chen_000003",
    "oDemoWx_Wang_000004", "oDemoWx_Zhao_000005" };
// settle() gives the first entry of the matching list to an order without a payer, so neither list
// may become empty.
const std::array alipayPayers { "2088102345678901", "2088102345678902", "2088102345678903", "2088102345678904" };

// A small deterministic generator: the same date always gives the same day.
class Dice {
public:
    // A seed of 0 runs as 1, so both give the same rolls.
    explicit Dice(quint32 seed)
        : m_state(seed ? seed : 1)
    {
    }
    // Gives 0 to sides - 1; sides must be above zero, as it is the divisor. The low eight bits are
    // dropped because in a generator of this kind, which wraps at a power of two, they repeat
    // after short cycles.
    int roll(int sides)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return int((m_state >> 8) % quint32(sides));
    }

private:
    // Unsigned on purpose: the multiplication in roll() overflows and has to wrap at 32 bits,
    // which is undefined for a signed int.
    quint32 m_state;
};

// For output only. Sums and comparisons stay in qint64 cents, since a double can't hold most cent
// amounts exactly.
double yuan(qint64 cents)
{
    return double(cents) / 100.0;
}

bool isWechat(const QString& method)
{
    return method == QLatin1String("wechat");
}

bool isAlipay(const QString& method)
{
    return method == QLatin1String("alipay");
}

// The wallet's own order number beside the backend's serial: WeChat's start with 4200.
QString walletOrderNo(const DemoOrder& order)
{
    if (isWechat(order.method))
        return QStringLiteral("4200%1").arg(order.id);
    if (isAlipay(order.method))
        return QStringLiteral("2088%1").arg(order.id);
    // The fallback takes in UnionPay, both POS methods and any unknown one: order 2026121300001
    // becomes 622026121300001.
    return QStringLiteral("62%1").arg(order.id);
}

} // namespace

qint64 DemoOrder::refundedCents() const
{
    // Counts the refunds one by one, so a partly refunded order gives only the part already
    // returned.
    qint64 sum = 0;
    for (const DemoRefund& refund : refunds)
        sum += refund.amountCents;
    return sum;
}

qint64 DemoOrder::refundableCents() const
{
    // Refunded also stands for a partial refund, so such an order still passes here. An order of
    // 3600 cents with 1000 returned has status Refunded and 2600 left; a pending or failed one has
    // nothing to refund.
    if (status != Paid && status != Refunded)
        return 0;
    return std::max<qint64>(0, amountCents - refundedCents());
}

// The date has to be set before seed() runs, because the dice seed and the order and coupon use
// numbers are derived from it.
DemoDay::DemoDay(const QDateTime& now)
    : m_date(businessDayStart(now).date())
{
    seed(now);
}

// The business day turns at 6:00, not at midnight: 02:30 on the 14th belongs to the day that began
// at 6:00 on the 13th, while 6:00 sharp already opens the new one.
QDateTime DemoDay::businessDayStart(const QDateTime& time)
{
    const QDateTime start(time.date(), QTime(6, 0));
    return time < start ? start.addDays(-1) : start;
}

// An invalid time gives an empty string, which is how an unpaid order's missing pay time comes
// out.
QString DemoDay::timeText(const QDateTime& time)
{
    // As the real backend writes its times: on China's clock, without a zone.
    return time.isValid() ? BackendTime::text(time.toMSecsSinceEpoch(), u"yyyy-MM-dd HH:mm:ss") : QString();
}

QString DemoDay::methodText(const QString& method)
{
    if (isWechat(method))
        return QStringLiteral("微信支付");
    if (isAlipay(method))
        return QStringLiteral("支付宝");
    if (method == QLatin1String("unionpay"))
        return QStringLiteral("银联云闪付");
    if (method == QLatin1String("lakala_mis_card"))
        return QStringLiteral("拉卡拉POS刷卡");
    if (method == QLatin1String("lakala_mis_scan"))
        return QStringLiteral("拉卡拉POS扫码");
    // An unknown method is shown by its raw key rather than as an empty label.
    return method;
}

// Tells the wallet from the first two characters of the scanned payment code: 13 gives wechat, 28
// alipay, 62 unionpay. Codes that are too short or start otherwise, such as 20, give an empty
// string, which the caller has to handle.
QString DemoDay::methodOfCode(const QString& code)
{
    const QString digits = code.trimmed().left(2);
    if (digits.size() < 2)
        return {};
    // Comparing as text is enough here, since two-digit strings sort in the same order as their
    // numbers.
    if (digits >= QLatin1String("10") && digits <= QLatin1String("15"))
        return QStringLiteral("wechat");
    if (digits >= QLatin1String("25") && digits <= QLatin1String("30"))
        return QStringLiteral("alipay");
    if (digits == QLatin1String("62"))
        return QStringLiteral("unionpay");
    return {};
}

// Seeded and new orders share the one sequence, so their ids don't collide. The factor leaves five
// digits for it; a sequence above 99999 would spill into the date part.
qint64 DemoDay::nextOrderId()
{
    // Date and sequence, as the backend numbers its orders: 2026121300001 …
    return m_date.toString(QStringLiteral("yyyyMMdd")).toLongLong() * 100000 + ++m_orderSequence;
}

// Fills the day in a fixed order: payments first, then coupons and their past uses, and last the
// complaint, which needs a seeded payment to refer to. The rolls depend on the date alone, but the
// times also depend on now, because they are spread over the part of the day that has passed.
void DemoDay::seed(const QDateTime& now)
{
    // The sequence of rolls is part of the result: an extra roll anywhere in the loop shifts every
    // roll after it and so changes the rest of the day.
    Dice dice(quint32(m_date.toJulianDay()));
    // The day so far runs up to a minute ago and at most twelve hours back, never before its start.
    const QDateTime dayStart = businessDayStart(now);
    // Within the first minute of the business day, a minute ago would fall before its start, so
    // now is the end instead. At 06:00:30 the span is the 30 seconds since 06:00:00.
    const QDateTime end = now.addSecs(-60) > dayStart ? now.addSecs(-60) : now;
    // At 20:01 the end is 20:00 and the start 08:00; at 09:01 twelve hours back would reach into
    // the previous day, so the start is held at 06:00.
    const QDateTime start = std::max(dayStart, end.addSecs(-12 * 3600));
    const qint64 spanMs = start.msecsTo(end);

    for (int i = 0; i < seededOrders; ++i) {
        // Twenty sides weight the methods: 0 to 9 WeChat, 10 to 15 Alipay, 16 and 17 UnionPay, 18
        // POS card, 19 POS scan, so about half the orders are WeChat.
        const int pick = dice.roll(20);
        QString method = QStringLiteral("wechat");
        if (pick >= 10 && pick < 16)
            method = QStringLiteral("alipay");
        else if (pick >= 16 && pick < 18)
            method = QStringLiteral("unionpay");
        else if (pick == 18)
            method = QStringLiteral("lakala_mis_card");
        else if (pick == 19)
            method = QStringLiteral("lakala_mis_scan");

        DemoOrder order;
        order.id = nextOrderId();
        order.amountCents = priceCents.at(std::size_t(dice.roll(int(priceCents.size()))));
        order.method = method;
        // Puts each order in the middle of one of 36 equal slots. Over twelve hours a slot is 20
        // minutes, so the first order comes 10 minutes after the start and the last 10 minutes
        // before the end. The list is thus in order of time, which payerHistory() relies on.
        order.createdAt = start.addMSecs(spanMs * (2 * i + 1) / (2 * seededOrders));
        // The merchant took the day's payments so far; the clerk's own show once it takes some.
        order.cashier = QString::fromLatin1(DemoAccount::account);
        // Only the two wallets give a payer id; the other methods leave it empty, and the JSON
        // then has no payer key.
        if (isWechat(method))
            order.payerId = QString::fromLatin1(wechatPayers.at(std::size_t(dice.roll(int(wechatPayers.size())))));
        else if (isAlipay(method))
            order.payerId = QString::fromLatin1(alipayPayers.at(std::size_t(dice.roll(int(alipayPayers.size())))));
        // Now and then a WeChat coupon paid part of a larger bill.
        if (isWechat(method) && order.amountCents >= 2000 && i % 7 == 3)
            order.couponCents = 200;
        if (i == failedIndex) {
            // paidAt stays invalid here, and orderJson() takes that as the sign to leave out the
            // pay time and the wallet's numbers.
            order.status = DemoOrder::Failed;
            order.remark = QStringLiteral(u"顾客余额不足");
        } else {
            order.status = DemoOrder::Paid;
            // Payment follows after 8 to 27 seconds, but no later than the end of the span, so no
            // seeded payment lies in the future.
            order.paidAt = std::min(order.createdAt.addSecs(8 + dice.roll(20)), end);
        }
        // Runs after the order was marked as paid, since it counts 15 minutes from paidAt and then
        // replaces the status.
        if (i == refundedIndex) {
            DemoRefund refund;
            // Built from the order's id, so it takes no number from the refund sequence that
            // refund() uses.
            refund.refundNo = QStringLiteral("R%1").arg(order.id);
            refund.amountCents = order.amountCents;
            refund.time = std::min(order.paidAt.addSecs(15 * 60), end);
            refund.remark = QStringLiteral(u"顾客取消订单");
            order.refunds.append(refund);
            order.status = DemoOrder::Refunded;
        }
        m_orders.append(order);
    }

    // These are the coupons that can still be redeemed. The past uses below carry other codes, so
    // looking those up in this list finds nothing.
    m_coupons = {
        { QStringLiteral("123456789012"), 1, QStringLiteral(u"双人下午茶套餐"), 12800, 9900, 1, 2 },
        { QStringLiteral("98765432109"), 1, QStringLiteral(u"50元代金券"), 5000, 4500, 2, 3 },
        { QStringLiteral("https://v.douyin.com/demo01/"), 2, QStringLiteral(u"招牌拿铁单杯券"), 2800, 1990, 1, 1 },
    };

    // The amounts are totals for the whole count, as useCoupon() records them: two coupons of 2800
    // cents stand as 5600.
    struct SeededUse {
        const char* code;
        int type;
        const char16_t* title;
        int count;
        qint64 faceCents;
        qint64 paidCents;
        int status;
    };
    const std::array uses { SeededUse { "680123456789", 1, u"双人下午茶套餐", 1, 12800, 9900, 0 },
        SeededUse { "DY7012345678", 2, u"招牌拿铁单杯券", 2, 5600, 3980, 0 },
        SeededUse { "55012345678", 1, u"50元代金券", 1, 5000, 4500, 0 },
        SeededUse { "680123456790", 1, u"双人下午茶套餐", 1, 12800, 9900, 1 } };
    for (std::size_t i = 0; i < uses.size(); ++i) {
        DemoCouponUse use;
        use.id = m_date.toString(QStringLiteral("yyyyMMdd")).toLongLong() * 1000 + qint64(++m_couponUseSequence);
        use.orderId = QStringLiteral("GB%1").arg(use.id);
        use.code = QString::fromLatin1(uses[i].code);
        use.type = uses[i].type;
        use.dealTitle = QString::fromUtf16(uses[i].title);
        use.count = uses[i].count;
        use.faceCents = uses[i].faceCents;
        use.paidCents = uses[i].paidCents;
        use.status = uses[i].status;
        // The same middle-of-slot spacing as for the orders: over twelve hours the four uses fall
        // at 1.5, 4.5, 7.5 and 10.5 hours after the start.
        use.usedAt = start.addMSecs(spanMs * qint64(2 * i + 1) / qint64(2 * uses.size()));
        m_couponUses.append(use);
    }

    // One open complaint, about a WeChat order of the morning.
    const auto complained = std::find_if(m_orders.cbegin(), m_orders.cend(),
        [](const DemoOrder& order) { return isWechat(order.method) && order.status == DemoOrder::Paid; });
    DemoComplaint complaint;
    complaint.id = QStringLiteral("CP%1").arg(m_date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("01"));
    // The rolls may leave no paid WeChat order; the complaint then exists all the same, with order
    // 0, amount 0 and the end of the span as its time.
    complaint.orderId = complained != m_orders.cend() ? complained->id : 0;
    complaint.amountCents = complained != m_orders.cend() ? complained->amountCents : 0;
    complaint.content = QStringLiteral(u"拿铁做成了美式，希望退换");
    complaint.contact = QStringLiteral("138****0000");
    complaint.time = complained != m_orders.cend() ? complained->paidAt.addSecs(30 * 60) : end;
    if (complaint.time > end)
        complaint.time = end;
    m_complaints.append(complaint);
}

// Null for an unknown id. The pointer leads into m_orders, so look the order up again by id after
// orders were added instead of keeping it.
DemoOrder* DemoDay::order(qint64 id)
{
    for (DemoOrder& order : m_orders) {
        if (order.id == id)
            return &order;
    }
    return nullptr;
}

DemoOrder& DemoDay::createOrder(qint64 amountCents, const QString& method, const QDateTime& now)
{
    return createOrder(nextOrderId(), amountCents, method, now);
}

// For a caller that brings its own id. Duplicates aren't checked, and order() would go on finding
// the older entry. The returned reference may dangle once another order is appended.
DemoOrder& DemoDay::createOrder(qint64 id, qint64 amountCents, const QString& method, const QDateTime& now)
{
    DemoOrder order;
    order.id = id;
    order.amountCents = amountCents;
    order.method = method;
    order.createdAt = now;
    m_orders.append(order);
    return m_orders.last();
}

void DemoDay::settle(DemoOrder& order, const QDateTime& now)
{
    // Settling twice is harmless: the first pay time stays, and a refunded or failed order isn't
    // turned back into a paid one. Nothing is returned, so a caller that must know whether this
    // call settled the order has to look at the status beforehand.
    if (order.status != DemoOrder::Pending)
        return;
    order.status = DemoOrder::Paid;
    order.paidAt = now;
    if (order.payerId.isEmpty() && isWechat(order.method))
        order.payerId = QString::fromLatin1(wechatPayers.front());
    else if (order.payerId.isEmpty() && isAlipay(order.method))
        order.payerId = QString::fromLatin1(alipayPayers.front());
}

// Checks everything before it changes the order, so a refusal leaves it untouched. The refusal
// text is written only on failure, and its pointer may be null. The returned refund is a copy of
// the one stored with the order.
std::optional<DemoRefund> DemoDay::refund(
    DemoOrder& order, qint64 amountCents, const QString& remark, const QDateTime& now, QString* refusal)
{
    const auto refuse = [refusal](const QString& text) {
        if (refusal)
            *refusal = text;
        return std::nullopt;
    };
    // Refunded is let through so that an order can be returned in several parts.
    if (order.status != DemoOrder::Paid && order.status != DemoOrder::Refunded)
        return refuse(QStringLiteral(u"订单未支付成功，不能退款"));
    if (amountCents <= 0)
        return refuse(QStringLiteral(u"退款金额无效"));
    const qint64 refundable = order.refundableCents();
    if (refundable <= 0)
        return refuse(QStringLiteral(u"该订单已全额退款"));
    // With 2600 cents left of an order of 3600, asking for 3000 is refused and the text names
    // 26.00 yuan.
    if (amountCents > refundable)
        return refuse(QStringLiteral(u"退款金额超过可退金额 %1 元").arg(QString::number(yuan(refundable), 'f', 2)));
    DemoRefund refund;
    // The running number keeps two refunds within the same second apart.
    refund.refundNo
        = QStringLiteral("R%1%2").arg(now.toString(QStringLiteral("yyyyMMddHHmmss"))).arg(++m_refundSequence);
    refund.amountCents = amountCents;
    refund.time = now;
    refund.remark = remark.trimmed();
    order.refunds.append(refund);
    // Set for a partial refund too; what is left can be seen from refundableCents(), not from the
    // status.
    order.status = DemoOrder::Refunded;
    return refund;
}

// The order as the station's lists and details get it. The fee is rounded to the nearest cent by
// adding half the divisor: 1250 cents give 52500 / 10000, so 5 cents for an exact 4.75. Optional
// keys are left out when there is no value.
QJsonObject DemoDay::orderJson(const DemoOrder& order) const
{
    QJsonObject json {
        { QStringLiteral("id"), order.id },
        { QStringLiteral("terminalId"), DemoAccount::terminalId },
        { QStringLiteral("terminalName"), QString::fromUtf8(DemoAccount::terminalName) },
        { QStringLiteral("shopId"), DemoAccount::shopId },
        { QStringLiteral("shopName"), QString::fromUtf8(DemoAccount::shopName) },
        { QStringLiteral("amount"), yuan(order.amountCents) },
        { QStringLiteral("payType"), order.method },
        { QStringLiteral("paymentStr"), methodText(order.method) },
        { QStringLiteral("status"), order.status },
        { QStringLiteral("createTime"), timeText(order.createdAt) },
    };
    // The channel's fee, 0.38 % of the amount.
    json.insert(QStringLiteral("fee"), yuan((order.amountCents * 38 + 5000) / 10000));
    // The coupon is reported beside the amount and isn't taken off it.
    if (order.couponCents > 0) {
        json.insert(QStringLiteral("couponAmount"), yuan(order.couponCents));
        json.insert(QStringLiteral("couponName"), QStringLiteral(u"微信支付立减券"));
    }
    // Tests the pay time rather than the status, so a refunded order keeps its payment details.
    if (order.paidAt.isValid()) {
        json.insert(QStringLiteral("payTime"), timeText(order.paidAt));
        json.insert(QStringLiteral("thirdId"), QStringLiteral("DEMO%1").arg(order.id));
        json.insert(QStringLiteral("nativeId"), walletOrderNo(order));
    }
    if (isWechat(order.method) && !order.payerId.isEmpty())
        json.insert(QStringLiteral("subOpenId"), order.payerId);
    if (isAlipay(order.method) && !order.payerId.isEmpty())
        json.insert(QStringLiteral("buyerId"), order.payerId);
    if (!order.remark.isEmpty())
        json.insert(QStringLiteral("remark"), order.remark);
    if (!order.cashier.isEmpty())
        json.insert(QStringLiteral("cashier"), order.cashier);
    if (!order.refunds.isEmpty()) {
        QJsonArray refunds;
        for (const DemoRefund& refund : order.refunds) {
            refunds.append(QJsonObject { { QStringLiteral("refundNo"), refund.refundNo },
                { QStringLiteral("amount"), yuan(refund.amountCents) }, { QStringLiteral("status"), 1 },
                { QStringLiteral("refundTime"), timeText(refund.time) }, { QStringLiteral("remark"), refund.remark } });
        }
        // The total over all refunds, unlike the same key in refundNotice(), which names a single
        // one.
        json.insert(QStringLiteral("refundAmount"), yuan(order.refundedCents()));
        json.insert(QStringLiteral("RefundList"), refunds);
    }
    return json;
}

// Each filter is off when its value is empty: no terminals, a shop id of 0 or less, an invalid
// time, an empty text. The whole day belongs to one terminal and one shop, so those two filters
// let through either all orders or none.
QJsonArray DemoDay::listOrders(const QList<qint64>& terminalIds, qint64 shopId, const QDateTime& from,
    const QDateTime& to, const QString& idText) const
{
    QList<const DemoOrder*> found;
    for (const DemoOrder& order : m_orders) {
        if (!terminalIds.isEmpty() && !terminalIds.contains(DemoAccount::terminalId))
            continue;
        if (shopId > 0 && shopId != DemoAccount::shopId)
            continue;
        // The start is included and the end is not, so an order made exactly at the border of two
        // adjoining ranges is listed in one of them only.
        if ((from.isValid() && order.createdAt < from) || (to.isValid() && order.createdAt >= to))
            continue;
        // Matches any part of the id: 0007 finds 2026121300007.
        if (!idText.isEmpty() && !QString::number(order.id).contains(idText))
            continue;
        found.append(&order);
    }
    // Newest first; orders with equal times keep the order in which they were added.
    std::stable_sort(
        found.begin(), found.end(), [](const DemoOrder* a, const DemoOrder* b) { return a->createdAt > b->createdAt; });
    QJsonArray list;
    for (const DemoOrder* order : found)
        list.append(orderJson(*order));
    return list;
}

// Lists all orders of the payer behind the given one, that order included. Type 1 asks for Alipay
// and any other value for WeChat; if the order was paid another way, is unknown or has no payer,
// the list is empty.
QJsonArray DemoDay::payerHistory(qint64 orderId, int type) const
{
    const auto of = std::find_if(
        m_orders.cbegin(), m_orders.cend(), [orderId](const DemoOrder& order) { return order.id == orderId; });
    if (of == m_orders.cend() || of->payerId.isEmpty())
        return {};
    const QString wallet = type == 1 ? QStringLiteral("alipay") : QStringLiteral("wechat");
    if (of->method != wallet)
        return {};
    QJsonArray list;
    // Walking backwards gives newest first without sorting, because orders are appended as they
    // are made.
    for (auto it = m_orders.crbegin(); it != m_orders.crend(); ++it) {
        if (it->payerId == of->payerId)
            list.append(orderJson(*it));
    }
    return list;
}

// Also finds a coupon with nothing left, so a caller has to look at the remaining count. Spaces
// around the code and its case don't matter.
const DemoCoupon* DemoDay::coupon(const QString& code) const
{
    for (const DemoCoupon& coupon : m_coupons) {
        if (coupon.code.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return &coupon;
    }
    return nullptr;
}

// Redeems count pieces of a coupon at once and records them as one use. Like refund(), it checks
// first and changes nothing when it refuses.
std::optional<DemoCouponUse> DemoDay::useCoupon(const QString& code, int count, const QDateTime& now, QString* refusal)
{
    const auto refuse = [refusal](const QString& text) {
        if (refusal)
            *refusal = text;
        return std::nullopt;
    };
    auto it = std::find_if(m_coupons.begin(), m_coupons.end(),
        [&code](const DemoCoupon& coupon) { return coupon.code.compare(code.trimmed(), Qt::CaseInsensitive) == 0; });
    if (it == m_coupons.end())
        return refuse(QStringLiteral(u"券码不存在，请核对后重试"));
    // Tested before the count, so a used-up coupon gets its own message and not the one about too
    // many pieces.
    if (it->left <= 0)
        return refuse(QStringLiteral(u"该券已核销，不能重复使用"));
    if (count <= 0 || count > it->left)
        return refuse(QStringLiteral(u"核销数量超过可用张数"));
    it->left -= count;
    DemoCouponUse use;
    // Date and a three-digit sequence, shared with the seeded uses: the fifth use of 13 December
    // 2026 is 20261213005.
    use.id = m_date.toString(QStringLiteral("yyyyMMdd")).toLongLong() * 1000 + qint64(++m_couponUseSequence);
    use.orderId = QStringLiteral("GB%1").arg(use.id);
    use.code = it->code;
    use.type = it->type;
    use.dealTitle = it->dealTitle;
    use.count = count;
    // Two vouchers of 5000 cents bought at 4500 are recorded as 10000 face value and 9000 paid.
    use.faceCents = it->faceCents * count;
    use.paidCents = it->buyCents * count;
    use.usedAt = now;
    m_couponUses.append(use);
    return use;
}

// Null for an unknown id. The pointer allows changes to the stored use and may dangle once
// useCoupon() adds another.
DemoCouponUse* DemoDay::couponUse(qint64 id)
{
    for (DemoCouponUse& use : m_couponUses) {
        if (use.id == id)
            return &use;
    }
    return nullptr;
}

// Follows the same rules as listOrders(): invalid times and an empty text don't filter, the end is
// excluded, newest come first.
QJsonArray DemoDay::listCouponUses(const QDateTime& from, const QDateTime& to, const QString& idText) const
{
    QList<const DemoCouponUse*> found;
    for (const DemoCouponUse& use : m_couponUses) {
        if ((from.isValid() && use.usedAt < from) || (to.isValid() && use.usedAt >= to))
            continue;
        // The text may be part of the id, the order number or the coupon code; only the code is
        // compared without regard to case.
        if (!idText.isEmpty() && !QString::number(use.id).contains(idText) && !use.orderId.contains(idText)
            && !use.code.contains(idText, Qt::CaseInsensitive))
            continue;
        found.append(&use);
    }
    std::stable_sort(found.begin(), found.end(),
        [](const DemoCouponUse* a, const DemoCouponUse* b) { return a->usedAt > b->usedAt; });
    QJsonArray list;
    for (const DemoCouponUse* use : found)
        list.append(couponUseJson(*use));
    return list;
}

// Amounts go out in yuan here, unlike in couponJson(). Type 2 is labelled as Douyin and any other
// as Meituan; status 1 reads as revoked and any other as normal.
QJsonObject DemoDay::couponUseJson(const DemoCouponUse& use) const
{
    return {
        { QStringLiteral("Id"), use.id },
        { QStringLiteral("OrderId"), use.orderId },
        { QStringLiteral("Code"), use.code },
        { QStringLiteral("Type"), use.type },
        { QStringLiteral("TypeStr"), use.type == 2 ? QStringLiteral(u"抖音") : QStringLiteral(u"美团") },
        { QStringLiteral("DealTitle"), use.dealTitle },
        { QStringLiteral("Count"), use.count },
        { QStringLiteral("OrderAmount"), yuan(use.faceCents) },
        { QStringLiteral("PayAmount"), yuan(use.paidCents) },
        { QStringLiteral("RefundAmount"), yuan(use.refundedCents) },
        { QStringLiteral("Status"), use.status },
        { QStringLiteral("StatusStr"), use.status == 1 ? QStringLiteral(u"已撤销") : QStringLiteral(u"正常") },
        { QStringLiteral("UseTime"), timeText(use.usedAt) },
        { QStringLiteral("CashierName"), QString::fromLatin1(DemoAccount::account) },
        { QStringLiteral("ShopName"), QString::fromUtf8(DemoAccount::shopName) },
        { QStringLiteral("ShopId"), DemoAccount::shopId },
    };
}

// The amounts stay in cents: a 128 yuan coupon goes out as 12800, while its recorded use shows
// 128.
QJsonObject DemoDay::couponJson(const DemoCoupon& coupon)
{
    return {
        { QStringLiteral("Code"), coupon.code },
        { QStringLiteral("Type"), coupon.type },
        { QStringLiteral("DealTitle"), coupon.dealTitle },
        { QStringLiteral("DealValue"), coupon.faceCents },
        { QStringLiteral("BuyAmount"), coupon.buyCents },
        { QStringLiteral("CouponType"), coupon.couponType },
        { QStringLiteral("Count"), coupon.left },
    };
}

DemoComplaint* DemoDay::complaint(const QString& id)
{
    for (DemoComplaint& complaint : m_complaints) {
        if (complaint.id == id)
            return &complaint;
    }
    return nullptr;
}

// The short form for the list. The order id goes out as text, which is 0 for a complaint without
// an order, and the contact is left to the detail.
QJsonObject DemoDay::complaintJson(const DemoComplaint& complaint) const
{
    return {
        { QStringLiteral("id"), complaint.id },
        { QStringLiteral("type"), complaint.type },
        { QStringLiteral("transactionId"), QString::number(complaint.orderId) },
        { QStringLiteral("amount"), yuan(complaint.amountCents) },
        { QStringLiteral("shopName"), QString::fromUtf8(DemoAccount::shopName) },
        { QStringLiteral("complaintTime"), timeText(complaint.time) },
        { QStringLiteral("status"), complaint.status },
        { QStringLiteral("content"), complaint.content },
    };
}

QJsonObject DemoDay::complaintDetailJson(const DemoComplaint& complaint) const
{
    QJsonObject detail = complaintJson(complaint);
    // Status 10 is processed and 1 in progress; any other value counts as pending.
    detail.insert(QStringLiteral("complaint_state"),
        complaint.status == 10      ? QStringLiteral("PROCESSED")
            : complaint.status == 1 ? QStringLiteral("PROCESSING")
                                    : QStringLiteral("PENDING"));
    detail.insert(QStringLiteral("problem_description"), complaint.content);
    detail.insert(QStringLiteral("contact"), complaint.contact);
    // The history always opens with the customer's own complaint, so it has an entry even before
    // anyone has acted; the stored actions follow in their order.
    QJsonArray history { QJsonObject { { QStringLiteral("operate_type"), QStringLiteral("USER_CREATE_COMPLAINT") },
        { QStringLiteral("operate_details"), complaint.content },
        { QStringLiteral("operator"), QStringLiteral(u"顾客") },
        { QStringLiteral("operate_time"), timeText(complaint.time) } } };
    for (const QJsonValue& action : complaint.actions)
        history.append(action);
    detail.insert(QStringLiteral("history"), history);
    return detail;
}

// Expects a settled order: the status is written as Paid whatever the order holds, and without a
// pay time payTime would be empty. The method's key is paymentMethod here but payType in
// orderJson().
QJsonObject DemoDay::paymentNotice(const DemoOrder& order) const
{
    QJsonObject notice {
        { QStringLiteral("id"), order.id },
        { QStringLiteral("terminalId"), DemoAccount::terminalId },
        { QStringLiteral("terminalName"), QString::fromUtf8(DemoAccount::terminalName) },
        { QStringLiteral("shopId"), DemoAccount::shopId },
        { QStringLiteral("shopName"), QString::fromUtf8(DemoAccount::shopName) },
        { QStringLiteral("amount"), yuan(order.amountCents) },
        { QStringLiteral("paymentMethod"), order.method },
        { QStringLiteral("status"), DemoOrder::Paid },
        { QStringLiteral("createTime"), timeText(order.createdAt) },
        { QStringLiteral("payTime"), timeText(order.paidAt) },
        { QStringLiteral("thirdId"), QStringLiteral("DEMO%1").arg(order.id) },
        { QStringLiteral("nativeId"), walletOrderNo(order) },
    };
    if (order.couponCents > 0)
        notice.insert(QStringLiteral("couponAmount"), yuan(order.couponCents));
    // The payer, as the wallet reports it: the station matches reminder tasks on it.
    if (isWechat(order.method) && !order.payerId.isEmpty())
        notice.insert(QStringLiteral("subOpenId"), order.payerId);
    if (isAlipay(order.method) && !order.payerId.isEmpty())
        notice.insert(QStringLiteral("buyerId"), order.payerId);
    return notice;
}

QJsonObject DemoDay::refundNotice(const DemoOrder& order, const DemoRefund& refund) const
{
    // Starts from the payment notice, so the payer and payment details stay in; inserting the
    // status again replaces its Paid value.
    QJsonObject notice = paymentNotice(order);
    // The notice's refund keys name this refund alone, not what the order has refunded in all.
    notice.insert(QStringLiteral("status"), DemoOrder::Refunded);
    notice.insert(QStringLiteral("refundNo"), refund.refundNo);
    // After refunds of 5 and then 10 yuan, the second notice says 10, while orderJson() gives 15.
    notice.insert(QStringLiteral("refundAmount"), yuan(refund.amountCents));
    notice.insert(QStringLiteral("refundTime"), timeText(refund.time));
    if (!refund.remark.isEmpty())
        notice.insert(QStringLiteral("refundRemark"), refund.remark);
    return notice;
}
