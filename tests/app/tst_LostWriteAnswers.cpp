#include "../backend/BackendSession.h"
#include "../groupbuy/ZelFixture.h"
#include "StorePlatformSession.h"
#include "backend/AuthRepository.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/LoginController.h"
#include "backend/QtHttpClient.h"
#include "backend/RefundGrant.h"
#include "backend/TransactionRepository.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/ZelAddresses.h"
#include "orders/OrderController.h"
#include "payment/PaymentController.h"

#include <QJsonArray>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QJsonObject ok(const QJsonValue& data)
{
    return BackendSession::ok(data);
}

// Every screen that writes, on a merchant backend and a store platform over real sockets: the
// payment, order, group-buy and store-platform controllers over the station's clients.
struct Station {
    BackendSession merchant;
    ZelFixture zel;
    FakeClock clock { QDateTime(QDate(2026, 6, 30), QTime(12, 0)) };
    std::unique_ptr<AuthenticatedHttpClient> client;
    std::unique_ptr<QtHttpClient> storeClient;
    std::unique_ptr<TransactionRepository> paymentRepository;
    std::unique_ptr<TransactionRepository> orderRepository;
    std::unique_ptr<PaymentController> payment;
    std::unique_ptr<AuthRepository> auth;
    std::unique_ptr<LoginController> login;
    std::unique_ptr<RefundGrant> grant;
    std::unique_ptr<OrderController> orders;
    std::unique_ptr<GroupBuyRepository> groupBuyRepository;
    std::unique_ptr<GroupBuyController> groupBuy;

    Station()
    {
        merchant.tokens->setTokens(u"tok-1"_s, u"ref-1"_s, u"alice"_s);
        client = std::make_unique<AuthenticatedHttpClient>(merchant.client.get(), merchant.tokens.get());
        paymentRepository = std::make_unique<TransactionRepository>(client.get(), 5, false);
        payment = std::make_unique<PaymentController>(paymentRepository.get(), nullptr, merchant.backendClock);
        orderRepository = std::make_unique<TransactionRepository>(client.get(), 0, false);
        auth = std::make_unique<AuthRepository>(merchant.client.get(), merchant.tokens.get());
        login = std::make_unique<LoginController>(auth.get(), nullptr);
        login->setAccount(u"alice"_s);
        grant = std::make_unique<RefundGrant>(
            merchant.tokens.get(), [this] { return login->account(); }, &clock);
        login->setRefundGrant(grant.get());
        orders = std::make_unique<OrderController>(orderRepository.get(), nullptr);
        orders->setRefundGrant(grant.get());
        storeClient = std::make_unique<QtHttpClient>(zelStoreApiBaseUrl());
        groupBuyRepository
            = std::make_unique<GroupBuyRepository>(client.get(), zel.settings.get(), storeClient.get(), zel.options());
        groupBuy = std::make_unique<GroupBuyController>(groupBuyRepository.get(), zel.settings.get());
        groupBuy->setClock(&clock);
        serve();
    }

    bool isValid() const { return merchant.isValid() && zel.isValid(); }

    // Every read and write answers normally, so a second copy of a write would be taken as its answer.
    void serve()
    {
        FakeBackend& api = merchant.backend;
        api.setJsonRoute("POST", BackendSession::apiPath(u"transaction/barcode"_s), ok(QJsonObject { { "id", 9100 } }));
        api.setJsonRoute("GET", BackendSession::apiPath(u"gdpk/info"_s),
            ok(QJsonObject { { "DealTitle", u"下午茶"_s }, { "Count", 2 } }));
        api.setJsonRoute("POST", BackendSession::apiPath(u"gdpk/use"_s), ok(QJsonObject { { "id", 31 } }));
        api.setJsonRoute("POST", BackendSession::apiPath(u"gdpk/refund"_s), ok(QJsonObject { { "refundId", 9 } }));
        api.setJsonRoute("POST", BackendSession::apiPath(u"gdpk/revoke"_s), ok(QJsonObject { { "done", true } }));
        api.setJsonRoute("POST", BackendSession::apiPath(u"gdpk/revoke-ext"_s), ok(QJsonObject { { "done", true } }));
        api.setJsonRoute("POST", BackendSession::apiPath(u"user/login/client"_s),
            ok(QJsonObject { { "accessToken", "tok-v" }, { "refreshToken", "ref-v" } }));
        api.setJsonRoute("GET", BackendSession::apiPath(u"transaction/77"_s),
            ok(QJsonObject { { "id", 77 }, { "amount", 12.5 }, { "status", 1 } }));
        api.setJsonRoute(
            "POST", BackendSession::apiPath(u"transaction/refund"_s), ok(QJsonObject { { "refundNo", "R-1" } }));

        FakeStorePlatform& store = zel.platform;
        store.setOpenRoute("GET", u"api/open/v1/verify/query"_s,
            FakeReply::json(
                FakeStorePlatform::ok(QJsonArray { QJsonObject { { "id", "o-1" }, { "availableQuantity", 2 } } })));
        store.setOpenRoute("POST", u"api/open/v1/verify/confirm"_s,
            FakeReply::json(FakeStorePlatform::ok(QJsonObject { { "id", 41 } })));
        store.setOpenRoute("POST", u"api/open/v1/verify-records/V1/revoke"_s,
            FakeReply::json(FakeStorePlatform::ok(QJsonObject { { "revokeNo", "R-9" } })));
    }
};

// One cashier action from its lookup to its write: whether the write was reported done, and what
// the screen shows afterwards.
struct Shown {
    bool done = true;
    QString message;
};
using Action = std::function<Shown(Station&)>;

// How the write's answer goes missing after the peer took the write.
enum class Fault {
    Dropped, // the connection closes before any answer byte
    Stalled, // the status line and half the body come, then nothing until the client gives up
    SessionChanged, // the login session changes while the write is out; its answer comes whole
    BadGateway, // a reverse proxy's 502 page comes in the answer's place
    GatewayTimeout, // a reverse proxy's 504 page comes in the answer's place
    HtmlPage, // an HTML page with status 200 comes in the answer's place
    UnlengthedCut, // the answer comes without a Content-Length and the peer closes halfway through its body
    // The peer's own envelope, read whole, that speaks of its load or of a copy under way rather
    // than of the write: none says whether the write was done.
    Busy, // 200 with code 50001 "系统繁忙"
    ServiceBusy, // 503 "服务繁忙"
    RateLimited, // 429 "请求过于频繁"
    InProgress, // 409 "请求正在处理中"
};

FakeReply envelope(int httpStatus, int code, const QString& message)
{
    return FakeReply::json(QJsonObject { { "code", code }, { "message", message } }, httpStatus);
}

FakeReply htmlPage(int status, const QByteArray& title)
{
    FakeReply page;
    page.status = status;
    page.contentType = "text/html";
    page.body = "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title
        + "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
    return page;
}

struct Write {
    const char* name;
    bool storePlatform;
    QString path;
    Action action;
    QString shown;
};

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Fault)

// A write whose answer never arrives whole after the peer took it, arrives as a gateway's page
// rather than the backend's own envelope, or is an envelope that speaks of the peer's load: on every
// path that moves money or uses a coupon, the write reaches the peer exactly once and the screen says
// that its outcome is unknown and must be checked, rather than that it failed.
class tst_LostWriteAnswers : public QObject {
    Q_OBJECT

    static QList<Write> writes();

private slots:
    void lostAnswerIsNeitherRepeatedNorAFailure_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("storePlatform");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("shown");

        const QList<std::pair<Fault, const char*>> faults { { Fault::Dropped, "dropped" },
            { Fault::Stalled, "stalled" }, { Fault::SessionChanged, "session changed" },
            { Fault::BadGateway, "502 page" }, { Fault::GatewayTimeout, "504 page" },
            { Fault::HtmlPage, "HTML page with status 200" }, { Fault::UnlengthedCut, "unlengthed body cut" },
            { Fault::Busy, "200 code 50001 系统繁忙" }, { Fault::ServiceBusy, "503 服务繁忙" },
            { Fault::RateLimited, "429 请求过于频繁" }, { Fault::InProgress, "409 请求正在处理中" } };
        for (const auto& [fault, faultName] : faults) {
            for (const Write& write : writes()) {
                // A payment of the previous login is dropped with its screen, whatever its answer.
                if (fault == Fault::SessionChanged && write.path == u"/api/transaction/barcode"_s)
                    continue;
                QTest::addRow("%s, %s", faultName, write.name)
                    << fault << write.storePlatform << write.path << write.action << write.shown;
            }
        }
    }

    void lostAnswerIsNeitherRepeatedNorAFailure()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, storePlatform);
        QFETCH(QString, path);
        QFETCH(Action, action);
        QFETCH(QString, shown);
        Station s;
        QVERIFY(s.isValid());
        FakeBackend& peer = storePlatform ? s.zel.platform.backend() : s.merchant.backend;
        switch (fault) {
        case Fault::Dropped:
            peer.dropNextAnswer(path);
            break;
        case Fault::Stalled:
            // Only the client's timeout ends a stalled answer: a short one, not its real minute.
            s.merchant.client->setTimeoutLimitMs(1000);
            s.storeClient->setTimeoutLimitMs(1000);
            peer.stallNextAnswer(path);
            break;
        case Fault::SessionChanged:
            connect(&peer, &FakeBackend::requestReceived, this, [&s, path, storePlatform](const RecordedRequest& r) {
                if (r.path != path)
                    return;
                if (storePlatform)
                    s.groupBuyRepository->invalidateZelSession();
                else
                    s.merchant.tokens->setTokens(u"tok-2"_s, u"ref-2"_s);
            });
            break;
        case Fault::BadGateway:
            peer.replaceNextAnswer(path, htmlPage(502, "502 Bad Gateway"));
            break;
        case Fault::GatewayTimeout:
            peer.replaceNextAnswer(path, htmlPage(504, "504 Gateway Time-out"));
            break;
        case Fault::HtmlPage:
            peer.replaceNextAnswer(path, htmlPage(200, u"系统维护中"_s.toUtf8()));
            break;
        case Fault::UnlengthedCut:
            peer.cutNextAnswer(path);
            break;
        case Fault::Busy:
            peer.replaceNextAnswer(path, envelope(200, 50001, u"系统繁忙"_s));
            break;
        case Fault::ServiceBusy:
            peer.replaceNextAnswer(path, envelope(503, 503, u"服务繁忙"_s));
            break;
        case Fault::RateLimited:
            peer.replaceNextAnswer(path, envelope(429, 429, u"请求过于频繁"_s));
            break;
        case Fault::InProgress:
            peer.replaceNextAnswer(path, envelope(409, 409, u"请求正在处理中"_s));
            break;
        }

        const Shown after = action(s);

        QCOMPARE(peer.requestsTo(path).size(), 1);
        QVERIFY(!after.done);
        QCOMPARE(after.message, shown);
        QVERIFY(!after.message.contains(u"失败"_s));
    }
};

QList<Write> tst_LostWriteAnswers::writes()
{
    return {
        { "payment by customer code", false, u"/api/transaction/barcode"_s, Action([](Station& s) {
             const bool done = s.payment->createBarcodePayment(2500, u"2812345678"_s);
             QString shown = s.payment->stateText() + u' ' + s.payment->errorMessage();
             // The start time it names is the run's own.
             if (const std::optional<UnknownPayment> kept = s.payment->keptUnknownPayment())
                 shown.replace(BackendSession::backendWallTime(kept->startedAt.toMSecsSinceEpoch())
                                   .toString(u"yyyy-MM-dd HH:mm:ss"_s),
                     u"<start>"_s);
             return Shown { done, shown };
         }),
            u"状态未知 本笔收款 25.00 元（<start> 发起）。网络中断或超时，支付结果未知：请先核实顾客是否已扣款，再决定是否重新收款"_s },
        { "coupon use", false, u"/api/gdpk/use"_s, Action([](Station& s) {
             if (!s.groupBuy->fetchDetail(u"MT01"_s, 12, 1))
                 return Shown { true, u"lookup failed: "_s + s.groupBuy->errorMessage() };
             const bool done = s.groupBuy->useCoupon(u"MT01"_s, 1, 12, 1);
             return Shown { done, s.groupBuy->errorMessage() };
         }),
            u"网络中断或超时，核销结果未知：请先在核销记录中核实该券是否已核销，再决定是否重新核销"_s },
        { "coupon refund", false, u"/api/gdpk/refund"_s, Action([](Station& s) {
             const QVariantMap record { { "Id", 5 }, { "Status", 0 }, { "UseTime", "2026-06-20 09:30:00" },
                 { "PayAmount", 30 } };
             const bool done = s.groupBuy->refund(record, u"12.5"_s, u"顾客退券"_s);
             return Shown { done, s.groupBuy->errorMessage() };
         }),
            u"网络中断或超时，退款结果未知：请先刷新核销记录核实是否已退款，再决定是否重新退款"_s },
        { "coupon revoke", false, u"/api/gdpk/revoke"_s, Action([](Station& s) {
             const bool done = s.groupBuy->revoke(5);
             return Shown { done, s.groupBuy->errorMessage() };
         }),
            u"网络中断或超时，撤销结果未知：请先刷新核销记录核实，再决定是否重新撤销"_s },
        { "coupon outside-refund mark", false, u"/api/gdpk/revoke-ext"_s, Action([](Station& s) {
             const bool done = s.groupBuy->revokeExternal(5);
             return Shown { done, s.groupBuy->errorMessage() };
         }),
            u"网络中断或超时，外部退款标记结果未知：请先刷新核销记录核实，再决定是否重新标记"_s },
        { "order refund", false, u"/api/transaction/refund"_s, Action([](Station& s) {
             if (!s.login->verifyCurrentPassword(u"alice-pw"_s))
                 return Shown { true, u"verification failed"_s };
             const bool done = s.orders->refundOrder(77, 12.5);
             return Shown { done || !s.orders->refundResultJson().isEmpty(), s.orders->errorMessage() };
         }),
            u"网络中断或超时，退款结果未知：请先刷新订单核实是否已退款，再决定是否重新退款"_s },
        { "store-platform verify", true, u"/zel-api/api/open/v1/verify/confirm"_s, Action([](Station& s) {
             if (!signInToStorePlatform(s.zel.platform, *s.groupBuy)
                 || !s.groupBuy->fetchDetail(u"818AAAAAAAAAAAA"_s, 5, 3))
                 return Shown { true, u"lookup failed: "_s + s.groupBuy->errorMessage() };
             const bool done = s.groupBuy->useCoupon(u"818AAAAAAAAAAAA"_s, 1, 5, 3);
             return Shown { done, s.groupBuy->errorMessage() };
         }),
            u"网络中断或超时，Zelmart核销结果未知：请先在Zelmart订单中核实，再决定是否重新核销"_s },
        { "store-platform revoke", true, u"/zel-api/api/open/v1/verify-records/V1/revoke"_s, Action([](Station& s) {
             if (!signInToStorePlatform(s.zel.platform, *s.groupBuy))
                 return Shown { true, u"sign-in failed: "_s + s.groupBuy->errorMessage() };
             const bool done = s.groupBuy->revokeZelVerifyRecord(u"V1"_s, 1);
             return Shown { done, s.groupBuy->errorMessage() };
         }),
            u"网络中断或超时，Zelmart撤销结果未知：请先在订单详情中核实，再决定是否重新撤销"_s },
    };
}

QTEST_MAIN(tst_LostWriteAnswers)
#include "tst_LostWriteAnswers.moc"
