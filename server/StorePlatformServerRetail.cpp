// The demo store platform's counter sales: catalogue, members, rights cards, quotes, payments,
// quick products and restocks, each behind the token and signature checks of the open API.
#include "StorePlatformServer.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// The price is held twice, as whole cents for arithmetic and as two-decimal text for display, so
// code that changes one must change the other. The purchase price is set at sixty percent of
// retail: 350 cents gives a retailPrice of "3.50" and a purchasePrice of "2.10".
QJsonObject demoRetailProduct(const QString& id, const QString& barcode, const QString& name, int priceCents, int stock)
{
    return QJsonObject { { QStringLiteral("productId"), id }, { QStringLiteral("barcode"), barcode },
        { QStringLiteral("productName"), name }, { QStringLiteral("priceCents"), priceCents },
        { QStringLiteral("retailPrice"), QString::number(priceCents / 100.0, 'f', 2) },
        { QStringLiteral("purchasePrice"), QString::number(priceCents * 0.6 / 100.0, 'f', 2) },
        { QStringLiteral("stock"), stock } };
}

// A member code of the demo gets the member price: five percent off.
bool demoRetailMember(const QJsonObject& body)
{
    // Folding to upper case lets zelmc_demo1 match too. A missing or non-text memberCode reads as
    // an empty string, which fails the prefix test, so the sale is priced without the discount.
    return body.value(QStringLiteral("memberCode")).toString().toUpper().startsWith(QStringLiteral("ZELMC_DEMO"));
}

} // namespace

// Fills the catalogue and registers the routes. The handlers capture this and read m_demoProducts
// when a request arrives, so products added or restocked later show up in lookups and quotes.
// Calling it again puts the catalogue back to these five products but leaves m_demoRetailSerial
// where it was.
void StorePlatformServer::installDemoRetail()
{
    m_demoProducts = QJsonArray { demoRetailProduct(QStringLiteral("p-water"), QStringLiteral("6901234567892"),
                                      QStringLiteral("矿泉水550ml"), 200, -1),
        demoRetailProduct(
            QStringLiteral("p-cola"), QStringLiteral("6902345678901"), QStringLiteral("可乐330ml"), 350, 48),
        demoRetailProduct(
            QStringLiteral("p-bread"), QStringLiteral("6903456789012"), QStringLiteral("全麦面包"), 890, 12),
        demoRetailProduct(QStringLiteral("p-gum"), QStringLiteral("6904567890123"), QStringLiteral("口香糖"), 550, 0) };
    // Built apart from the others because demoRetailProduct has no parameter for specs, which only
    // this product carries.
    QJsonObject tea = demoRetailProduct(
        QStringLiteral("p-tea"), QStringLiteral("6905678901234"), QStringLiteral("冰红茶"), 400, 30);
    tea.insert(QStringLiteral("specs"),
        QJsonArray { QJsonObject { { QStringLiteral("specId"), QStringLiteral("500ml") } },
            QJsonObject { { QStringLiteral("specId"), QStringLiteral("1L") } } });
    m_demoProducts.append(tea);

    // Wraps a handler so that it runs only when openRequestProblem returns an empty string;
    // otherwise the problem text goes back as a rejection. A route registered here without this
    // wrapper would skip the check. The lambda is local to this function, so the order route added
    // in demoRetailPay repeats the check itself.
    const auto checked = [this](std::function<ServerReply(const ServerRequest&)> answer) {
        return [this, answer = std::move(answer)](const ServerRequest& request) {
            if (const QString problem = openRequestProblem(request); !problem.isEmpty())
                return rejection(problem);
            return answer(request);
        };
    };
    route(QStringLiteral("api/open/v1/products/lookup"),
        checked([this](const ServerRequest& request) { return demoRetailLookup(request); }));
    route(QStringLiteral("api/open/v1/cashier/quote"),
        checked([this](const ServerRequest& request) { return demoRetailQuote(request); }));
    route(QStringLiteral("api/open/v1/cashier/pay"),
        checked([this](const ServerRequest& request) { return demoRetailPay(request); }));
    route(QStringLiteral("api/open/v1/member-code/resolve"), checked([](const ServerRequest& request) {
        const QString code = request.json().value(QStringLiteral("code")).toString();
        // The same prefix rule as demoRetailMember, but read from code instead of memberCode. Keep
        // the two in step, or a code that resolves here would get no member price in a quote.
        if (!code.toUpper().startsWith(QStringLiteral("ZELMC_DEMO")))
            return rejection(QStringLiteral("会员码无效或已过期"));
        // The balance of 5000 cents is also written as the cap in demoRetailQuote, and the two
        // must change together. It is a fixed figure: paying with balance does not lower what this
        // reply shows.
        return ServerReply::json(ok(QJsonObject { { QStringLiteral("customer"),
            QJsonObject { { QStringLiteral("nickname"), QStringLiteral("演示会员") },
                { QStringLiteral("phoneMasked"), QStringLiteral("138****8000") },
                { QStringLiteral("memberTypeId"), QStringLiteral("vip") },
                { QStringLiteral("balance"), QJsonObject { { QStringLiteral("balanceCents"), 5000 } } } } } }));
    }));
    // The request body is not read: once the check passes, any card gets the same customer and
    // card.
    route(QStringLiteral("api/open/v1/rights-card/resolve"), checked([](const ServerRequest&) {
        return ServerReply::json(
            ok(QJsonObject { { QStringLiteral("customer"),
                                 QJsonObject { { QStringLiteral("name"), QStringLiteral("权益卡客户") },
                                     { QStringLiteral("phoneMasked"), QStringLiteral("139****9000") } } },
                { QStringLiteral("cards"),
                    QJsonArray { QJsonObject { { QStringLiteral("name"), QStringLiteral("饮品月卡") } } } } }));
    }));
    route(QStringLiteral("api/open/v1/products/quick"), checked([this](const ServerRequest& request) {
        const QJsonObject body = request.json();
        // The serial is shared with the order numbers of demoRetailPay. If this product takes 1
        // and becomes p-new-1, the next sale becomes ZR20260002, so gaps in either series are
        // normal.
        const QString id = QStringLiteral("p-new-%1").arg(++m_demoRetailSerial);
        // Price and stock are expected as JSON text. A JSON number would read as an empty string
        // here and so become 0.
        const double price = body.value(QStringLiteral("retailPrice")).toString().toDouble();
        const int stock = body.value(QStringLiteral("stock")).toString().toInt();
        // Rounding matters because doubles miss some cent values: "4.35" times 100 comes out just
        // under 435, and plain truncation would store 434. The default name applies only when name
        // is absent or not text; an empty name stays empty.
        QJsonObject product = demoRetailProduct(id, body.value(QStringLiteral("barcode")).toString(),
            body.value(QStringLiteral("name")).toString(QStringLiteral("新商品")), qRound(price * 100), stock);
        m_demoProducts.append(product);
        return ServerReply::json(ok(QJsonObject { { QStringLiteral("product"), product } }));
    }));
    route(QStringLiteral("api/open/v1/inventory/products"),
        checked([this](const ServerRequest& request) { return demoRetailLookup(request); }));
    route(QStringLiteral("api/open/v1/inventory/purchases"), checked([this](const ServerRequest& request) {
        const QJsonObject body = request.json();
        for (qsizetype i = 0; i < m_demoProducts.size(); ++i) {
            QJsonObject product = m_demoProducts.at(i).toObject();
            if (product.value(QStringLiteral("productId")).toString()
                != body.value(QStringLiteral("productId")).toString())
                continue;
            const int stock = product.value(QStringLiteral("stock")).toInt();
            // A negative stock counts as zero before the delivery is added: the water, listed with
            // -1, holds 10 after a restock of 10, not 9. Quantity is read as text, unlike in
            // quotes and payments, where it is a JSON number.
            product.insert(
                QStringLiteral("stock"), qMax(0, stock) + body.value(QStringLiteral("quantity")).toString().toInt());
            // A restock without a price keeps the old one. With a price, text and cents are
            // replaced together, since quotes calculate from priceCents.
            if (const QString price = body.value(QStringLiteral("retailPrice")).toString(); !price.isEmpty()) {
                product.insert(QStringLiteral("retailPrice"), price);
                product.insert(QStringLiteral("priceCents"), qRound(price.toDouble() * 100));
            }
            // The product was changed as a copy, so it has to be written back into the array or
            // the restock would be lost.
            m_demoProducts[i] = product;
            return ServerReply::json(ok(QJsonObject { { QStringLiteral("product"), product } }));
        }
        return rejection(QStringLiteral("商品不存在"));
    }));
}

// A barcode takes precedence and must match exactly; the keyword is then ignored. Without a
// barcode, the name must contain the keyword, case included. With neither, the whole catalogue is
// returned, because any text contains the empty string. No match is a normal reply with an empty
// records array.
ServerReply StorePlatformServer::demoRetailLookup(const ServerRequest& request) const
{
    const QUrlQuery query(request.query);
    const QString barcode = query.queryItemValue(QStringLiteral("barcode"), QUrl::FullyDecoded);
    const QString keyword = query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded);
    QJsonArray found;
    for (const QJsonValue& value : m_demoProducts) {
        const QJsonObject product = value.toObject();
        const bool matches = !barcode.isEmpty()
            ? product.value(QStringLiteral("barcode")).toString() == barcode
            : product.value(QStringLiteral("productName")).toString().contains(keyword);
        if (matches)
            found.append(product);
    }
    return ServerReply::json(ok(QJsonObject { { QStringLiteral("records"), found } }));
}

// Prices the basket without changing any state, which lets demoRetailPay run it on its own request
// to get the same figures. Items with an unknown productId add nothing to the total.
ServerReply StorePlatformServer::demoRetailQuote(const ServerRequest& request) const
{
    const QJsonObject body = request.json();
    qint64 total = 0;
    // A missing or non-numeric quantity counts as 1. The price is widened to 64 bits before
    // multiplying, so a large quantity cannot overflow an int.
    for (const QJsonValue& item : body.value(QStringLiteral("items")).toArray()) {
        const QString id = item.toObject().value(QStringLiteral("productId")).toString();
        for (const QJsonValue& value : m_demoProducts) {
            if (value.toObject().value(QStringLiteral("productId")).toString() == id)
                total += qint64(value.toObject().value(QStringLiteral("priceCents")).toInt())
                    * item.toObject().value(QStringLiteral("quantity")).toInt(1);
        }
    }
    const bool member = demoRetailMember(body);
    // Multiplying before dividing keeps the arithmetic in whole cents, and the fraction is
    // dropped: one cola at 350 gives 33250 / 100 = 332 for a member.
    const qint64 amount = member ? total * 95 / 100 : total;
    // Balance is used only for a member who asks for it, up to 5000 cents and never more than the
    // amount. Ten loaves at 890 make 8900, or 8455 for a member; the balance covers 5000 and 3455
    // is left, so needPaymentCode is true. Two colas come to 665, which the balance covers
    // entirely, and no code is needed.
    const qint64 balance = member && body.value(QStringLiteral("useBalance")).toBool() ? qMin<qint64>(amount, 5000) : 0;
    QJsonObject quote { { QStringLiteral("amountCents"), amount }, { QStringLiteral("payableCents"), amount - balance },
        { QStringLiteral("needPaymentCode"), amount - balance > 0 } };
    if (balance > 0)
        quote.insert(QStringLiteral("balancePlan"), QJsonObject { { QStringLiteral("balanceAmountCents"), balance } });
    return ServerReply::json(ok(quote));
}

ServerReply StorePlatformServer::demoRetailPay(const ServerRequest& request)
{
    const QJsonObject body = request.json();
    // A pay sent again under its key is the same payment, looked at as a poll would: the customer
    // has confirmed by now.
    const QString key = body.value(QStringLiteral("idempotencyKey")).toString();
    // An empty key never matches, so requests without one are each handled as a new payment. The
    // sale is settled before it is read, so that the status in the reply reflects the
    // confirmation.
    if (const auto known = m_demoRetailByKey.constFind(key); !key.isEmpty() && known != m_demoRetailByKey.cend()) {
        settleDemoCounterSale(*known);
        const QJsonObject order = demoCounterSale(*known);
        emit demoRetailPayHandled(
            DemoRetailPay::AnsweredAgain, *known, order.value(QStringLiteral("payAmount")).toString());
        return ServerReply::json(ok(
            QJsonObject { { QStringLiteral("paid"), order.value(QStringLiteral("status")) == QStringLiteral("paid") },
                { QStringLiteral("order"), order } }));
    }
    // The figures are read back from the quote's own JSON reply, so a sale is charged by the same
    // rules as it was quoted. Renaming a field in demoRetailQuote would turn it into 0 here
    // without an error.
    const QJsonObject quote
        = QJsonDocument::fromJson(demoRetailQuote(request).body).object().value(QStringLiteral("data")).toObject();
    const QString paymentCode = body.value(QStringLiteral("paymentCode")).toString().trimmed();
    // What is left to pay is taken from the customer's code: without one nothing is charged. A pay
    // sent again without its code under a key this platform never saw is one of these, and so finds
    // no order.
    if (paymentCode.isEmpty() && quote.value(QStringLiteral("payableCents")).toInteger() > 0) {
        // This leaves before a serial is taken or the key is stored, so the same key can come back
        // with a payment code and go through as a new sale.
        emit demoRetailPayHandled(DemoRetailPay::RefusedWithoutCode, QString(), QString());
        return ServerReply::json(QJsonObject {
            { QStringLiteral("code"), 400 }, { QStringLiteral("message"), QStringLiteral("缺少付款码，未扣款") } });
    }
    const QString orderNo = QStringLiteral("ZR%1").arg(20260000 + ++m_demoRetailSerial);
    // Name and price are copied into the lines, so a later restock at a new price does not alter a
    // sale already made.
    QJsonArray lines;
    for (const QJsonValue& item : body.value(QStringLiteral("items")).toArray()) {
        const QString id = item.toObject().value(QStringLiteral("productId")).toString();
        for (const QJsonValue& value : std::as_const(m_demoProducts)) {
            const QJsonObject product = value.toObject();
            if (product.value(QStringLiteral("productId")).toString() == id)
                lines.append(QJsonObject { { QStringLiteral("productId"), id },
                    { QStringLiteral("productName"), product.value(QStringLiteral("productName")) },
                    { QStringLiteral("quantity"), item.toObject().value(QStringLiteral("quantity")).toInt(1) },
                    { QStringLiteral("priceCents"), product.value(QStringLiteral("priceCents")) } });
        }
    }
    // The customer is charged and a proxy times out on the way back: the station never hears of it.
    const bool lostAnswer = paymentCode == QLatin1String(demoRetailLostAnswerCode);
    // The sale and its key are stored before the lost answer is acted out. A station that got only
    // the timeout can therefore send the key again and find this order instead of being charged
    // twice. The amount passed is the one before any balance is taken off.
    keepDemoCounterSale(orderNo, lines, quote.value(QStringLiteral("amountCents")).toInteger(), lostAnswer);
    if (!key.isEmpty())
        m_demoRetailByKey.insert(key, orderNo);
    // The customer confirms on the phone: the order settles on its first poll.
    route(QStringLiteral("api/open/v1/cashier/orders/") + orderNo, [this, orderNo](const ServerRequest& poll) {
        // Polls bypass the wrapper from installDemoRetail, so each one is checked here before it
        // can settle the order. The order number is captured by value because the handler outlives
        // this call.
        if (const QString problem = openRequestProblem(poll); !problem.isEmpty())
            return rejection(problem);
        settleDemoCounterSale(orderNo);
        return ServerReply::json(ok(
            QJsonObject { { QStringLiteral("paid"), true }, { QStringLiteral("order"), demoCounterSale(orderNo) } }));
    });
    // Emitted before either return, so listeners learn of the charge even when the station gets a
    // timeout. The normal reply carries the order without a paid flag; that comes with a poll or a
    // repeated pay.
    emit demoRetailPayHandled(lostAnswer ? DemoRetailPay::ChargedAnswerLost : DemoRetailPay::Charged, orderNo,
        demoCounterSale(orderNo).value(QStringLiteral("payAmount")).toString());
    if (lostAnswer)
        return ServerReply::gatewayTimeout();
    return ServerReply::json(ok(QJsonObject { { QStringLiteral("order"), demoCounterSale(orderNo) } }));
}
