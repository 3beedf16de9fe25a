/*
 * Runs GroupBuyController against a merchant backend and a store platform that both listen on real
 * sockets, then compares the requests they recorded with the controller's properties, signals and
 * log lines. ControllerStation builds the chain from token store to HTTP client to repository to
 * controller, and a test scripts its routes before it calls the controller. Calls such as
 * fetchDetail, useCoupon and refund run the event loop while they wait for an answer, so several
 * tests call the controller again from inside that wait. Loads that return at once are steered
 * through hold() and answer(), which let a test choose when a reply goes out.
 */
#include "FakeBackend.h"
#include "FakeClock.h"
#include "FakeDataProtection.h"
#include "MessageCapture.h"
#include "StorePlatformSession.h"
#include "ZelFixture.h"
#include "backend/AuthenticatedHttpClient.h"
#include "groupbuy/GroupBuyController.h"
#include "settings/TokenStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

using Access = GroupBuyControllerTestAccess;
using Items = QList<std::pair<QString, QString>>;

// Shared by the account on the platform and the sign-in, which must agree. The logging tests also
// search the captured lines for this text, so it has to be a string that would not turn up there
// by chance.
const QString ticketPassword = u"Tk-pass-93817"_s;

// Wraps data in the success envelope, where code 0 means done. The refusals in this file use a
// code other than 0 and are built by hand instead.
QJsonObject ok(const QJsonValue& data)
{
    return QJsonObject { { u"code"_s, 0 }, { u"message"_s, u"ok"_s }, { u"data"_s, data } };
}

// Keeps the pairs in the order they were sent, so comparing with an Items list checks the
// parameter order as well as the values.
Items controllerQueryItems(const RecordedRequest& request)
{
    return QUrlQuery(request.query).queryItems(QUrl::FullyDecoded);
}

// Text that does not hold a JSON object gives an empty object, so a wrong text shows up as a
// failed comparison of its values.
QJsonObject jsonObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Counts every signal of an object by name.
class SignalCounter {
public:
    // Spies on the signals the class itself and its bases below QObject declare. Overloads share a
    // name, and emplace keeps the first spy for a name, so further overloads are not counted.
    explicit SignalCounter(QObject* object)
    {
        const QMetaObject* meta = object->metaObject();
        // Starting after QObject's own methods leaves out destroyed and objectNameChanged.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.emplace(QString::fromLatin1(method.name()), std::make_unique<QSignalSpy>(object, method));
        }
    }
    // The names of the signals that fired, with their counts.
    QMap<QString, int> fired() const
    {
        // Signals that did not fire are left out, so comparing the whole map fails on an
        // unexpected signal as well as on an absent one.
        QMap<QString, int> result;
        for (const auto& [name, spy] : m_spies) {
            if (spy->count() > 0)
                result.insert(name, int(spy->count()));
        }
        return result;
    }
    // Sets the counts back to zero while the spies stay connected, so that a test can measure one
    // step by itself.
    void clear()
    {
        for (auto& entry : m_spies)
            entry.second->clear();
    }

private:
    // A QSignalSpy can be neither copied nor moved, so the map holds pointers to them.
    std::map<QString, std::unique_ptr<QSignalSpy>> m_spies;
};

// A merchant backend and a store platform on real sockets, the repository over both, the controller.
struct ControllerStation {
    // The order of these members matters: they are destroyed from the last to the first, so the
    // controller goes before the repository it was given as a raw pointer, the repository before
    // its client, and the client before the tokens and the fakes.
    ZelFixture zel;
    FakeBackend backend;
    FakeDataProtection protection;
    FakeMachineIdentity machine;
    std::unique_ptr<TokenStore> tokens;
    std::unique_ptr<QtHttpClient> plain;
    std::unique_ptr<AuthenticatedHttpClient> client;
    std::unique_ptr<GroupBuyRepository> repository;
    std::unique_ptr<GroupBuyController> controller;
    // A constructor cannot end a test with QVERIFY, so it records here whether both servers came
    // up, and a test checks this before anything else.
    bool started = false;

    ControllerStation()
    {
        started = backend.start() && zel.isValid();
        zel.platform.addAccount(u"bob"_s, ticketPassword);
        tokens = std::make_unique<TokenStore>(zel.settings.get(), ProtectionPlatform { &protection, &machine });
        tokens->setTokens(u"merchant-access"_s, u"merchant-refresh"_s);
        // The base ends in /api/, the same prefix that requestsTo, serve and hold put before a
        // path. The two have to change together.
        QUrl base = backend.baseUrl();
        base.setPath(u"/api/"_s);
        plain = std::make_unique<QtHttpClient>(base);
        client = std::make_unique<AuthenticatedHttpClient>(plain.get(), tokens.get());
        repository = std::make_unique<GroupBuyRepository>(client.get(), zel.settings.get(), nullptr, zel.options());
        controller = std::make_unique<GroupBuyController>(repository.get(), zel.settings.get());
    }
    GroupBuyController& c() { return *controller; }
    QList<RecordedRequest> requestsTo(const QString& path) const { return backend.requestsTo(u"/api/"_s + path); }
    // Answers a path with a success envelope, whatever the method. With delayMs the answer stays
    // away long enough for a test to act during the controller's wait.
    void serve(const QString& path, const QJsonValue& data, int delayMs = 0)
    {
        backend.setJsonRoute("*", u"/api/"_s + path, ok(data), 200, delayMs);
    }
    // Answers of a path wait here until the test sends them.
    QList<std::pair<RecordedRequest, FakeBackend::Responder>>* hold(const QString& path)
    {
        // The station owns the list through heldLists. The returned pointer stays good when
        // another path is held, because a growing vector moves the owning pointers and not the
        // lists they point to.
        auto* held = new QList<std::pair<RecordedRequest, FakeBackend::Responder>>;
        heldLists.emplace_back(held);
        backend.setDeferredHandler(
            "*", u"/api/"_s + path, [held](const RecordedRequest& request, FakeBackend::Responder respond) {
                held->append({ request, std::move(respond) });
            });
        return held;
    }
    // Signs in the account the constructor registered. The ticket tests need this first, since a
    // type 3 lookup without a sign-in is refused.
    bool signInTicketAccount() { return signInToStorePlatform(zel.platform, c(), u"bob"_s, ticketPassword); }

    std::vector<std::unique_ptr<QList<std::pair<RecordedRequest, FakeBackend::Responder>>>> heldLists;
};

using Held = QList<std::pair<RecordedRequest, FakeBackend::Responder>>;

// Sends the success answer for the request at that place in arrival order, counted from 0. The
// entry stays in the list, so held.size() keeps meaning the number of requests received so far.
void answer(Held& held, int index, const QJsonValue& data)
{
    held[index].second(FakeReply::json(ok(data)));
}

// Makes records that tell which shop they came from: shop 4 with count 3 gives the Ids 400, 401
// and 402 with the codes C4-0, C4-1 and C4-2. Counts above 100 would run into the Ids of the next
// shop.
QJsonArray records(qint64 shop, int count, const QString& prefix = QString())
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(
            QJsonObject { { u"Id"_s, shop * 100 + i }, { u"Code"_s, u"%1C%2-%3"_s.arg(prefix).arg(shop).arg(i) } });
    return list;
}

const QString ticketOrder = u"api/open/v1/verify/query"_s;
const QString ticketConfirm = u"api/open/v1/verify/confirm"_s;

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending runs once for each row of it.
class tst_GroupBuyController : public QObject {
    Q_OBJECT

private slots:
    // Each row is refused by a check made before sending, and the same message is expected from
    // the lookup and from the use.
    void refusedLookupsSendNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qlonglong>("shopId");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        // The row asks for type 1 and still gets the ticket message, because a code starting with
        // 818 is treated as a ticket whatever type is asked for. Without its space the code has 7
        // characters, while the ticket 818ABCDEFGH1234 accepted below has 15.
        QTest::newRow("short ticket, Meituan type")
            << u"818 1234"_s << 5LL << 1 << true << u"Zelmart卡券码格式不正确"_s;
        QTest::newRow("blank") << u"  "_s << 5LL << 1 << true << u"请输入卡券码"_s;
        QTest::newRow("no terminal") << u"AB12"_s << 0LL << 1 << true << u"请选择收款终端"_s;
        // The code does not start with 818, so it is the type 3 that demands the sign-in here.
        QTest::newRow("type 3 without sign-in") << u"AB12"_s << 5LL << 3 << false << u"请先登录Zelmart账号"_s;
    }
    void refusedLookupsSendNothing()
    {
        QFETCH(QString, code);
        QFETCH(qlonglong, shopId);
        QFETCH(int, type);
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        ControllerStation s;
        QVERIFY(s.started);
        if (signedIn)
            QVERIFY(s.signInTicketAccount());
        // Signing in already made calls to the platform, so its paths are noted now and must be
        // unchanged at the end. The merchant backend takes no part in the sign-in and can simply
        // be checked for no requests.
        const QStringList platformPaths = s.zel.platform.requestedApiPaths();
        QVERIFY(!s.c().fetchDetail(code, shopId, type));
        QCOMPARE(s.c().errorMessage(), message);
        QCOMPARE(s.c().couponJson(), QString());
        QSignalSpy failed(s.controller.get(), &GroupBuyController::couponUseFailed);
        QVERIFY(!s.c().useCoupon(code, 1, shopId, type));
        QCOMPARE(failed.count(), 1);
        // couponUseFailed carries the code first and the message second.
        QCOMPARE(failed.at(0).at(1).toString(), message);
        QVERIFY(s.backend.requests().isEmpty());
        QCOMPARE(s.zel.platform.requestedApiPaths(), platformPaths);
    }

    // Follows one ticket through the lookup: the spaces go, the letters become upper case, and the
    // type 1 asked for turns into 3 because of the 818 prefix.
    void ticketIsQueriedOnceUpperCasedWithoutLoggingItsPassword()
    {
        ControllerStation s;
        QVERIFY(s.started);
        QVERIFY(s.signInTicketAccount());
        // The platform answers with a list of orders. The available quantity of the order in it
        // becomes the coupon's available count.
        s.zel.platform.setOpenRoute("GET", ticketOrder,
            FakeReply::json(
                FakeStorePlatform::ok(QJsonArray { QJsonObject { { u"id"_s, u"o-1"_s }, { u"availableQuantity"_s, 2 },
                    { u"productName"_s, u"双人餐"_s }, { u"orderAmount"_s, u"88.00"_s } } })));
        // Capturing starts after the sign-in, so the lines checked at the end are those logged
        // from the lookup on.
        MessageCapture capture;

        QVERIFY(s.c().fetchDetail(u"  818 abcd efgh 1234 "_s, 5, 1));

        const QList<RecordedRequest> queries = s.zel.platform.requestsTo(ticketOrder);
        QCOMPARE(queries.size(), 1);
        QCOMPARE(controllerQueryItems(queries.at(0)), Items({ { u"ticketCode"_s, u"818ABCDEFGH1234"_s } }));
        QCOMPARE(Access::currentCouponType(s.c()), 3);
        QCOMPARE(s.c().couponAvailableCount(), 2);
        const QJsonObject coupon = jsonObject(s.c().couponJson());
        // The served order has neither of these two keys. They are added on the way in, so that
        // the stored coupon tells which code was looked up and at which provider.
        QCOMPARE(coupon.value(u"_couponCode"_s).toString(), u"818ABCDEFGH1234"_s);
        QCOMPARE(coupon.value(u"_couponProvider"_s).toString(), u"zel"_s);
        QVERIFY(s.c().couponSummary().startsWith(u"卡券来源：NorvalyZelmart\n商品名称：双人餐\n订单价格：88.00"_s));
        // A ticket goes to the store platform alone, and the merchant backend hears nothing of it.
        QVERIFY(s.backend.requests().isEmpty());
        for (const QString& line : capture.all())
            QVERIFY2(!line.contains(ticketPassword), qPrintable(line));
    }

    // A confirmation needs the order id that came with the lookup. This walks through a foreign
    // code, too high a count and a good use, and counts the confirmations sent after each.
    void ticketIsConfirmedOnlyAgainstItsOwnOrder()
    {
        ControllerStation s;
        QVERIFY(s.started);
        QVERIFY(s.signInTicketAccount());
        s.zel.platform.setOpenRoute("GET", ticketOrder,
            FakeReply::json(FakeStorePlatform::ok(
                QJsonArray { QJsonObject { { u"id"_s, u"o-1"_s }, { u"availableQuantity"_s, 2 } } })));
        s.zel.platform.setOpenRoute(
            "POST", ticketConfirm, FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"id"_s, 41 } })));
        QVERIFY(s.c().fetchDetail(u"818AAAAAAAAAAAA"_s, 5, 3));
        QSignalSpy used(s.controller.get(), &GroupBuyController::couponUsed);
        QSignalSpy failed(s.controller.get(), &GroupBuyController::couponUseFailed);
        MessageCapture capture;

        // Another ticket may not ride on the order looked up for the first one.
        QVERIFY(!s.c().useCoupon(u"818bbbbbbbbbbbb"_s, 1, 5, 3));
        QCOMPARE(s.c().errorMessage(), u"请先查询Zelmart卡券"_s);
        QCOMPARE(failed.count(), 1);
        QVERIFY(s.zel.platform.requestsTo(ticketConfirm).isEmpty());

        // The lower case code matches the ticket looked up in upper case, so this call gets past
        // the check for the right order and fails on the count, 3 against 2 available.
        QVERIFY(!s.c().useCoupon(u"818aaaaaaaaaaaa"_s, 3, 5, 3));
        QCOMPARE(s.c().errorMessage(), u"核销数量超过可用数量"_s);
        QVERIFY(s.zel.platform.requestsTo(ticketConfirm).isEmpty());

        // The final true comes back unchanged as the last argument of couponUsed.
        QVERIFY(s.c().useCoupon(u"818aaaaaaaaaaaa"_s, 2, 5, 3, QString(), true));
        const QList<RecordedRequest> confirms = s.zel.platform.requestsTo(ticketConfirm);
        QCOMPARE(confirms.size(), 1);
        // The account and the store come from the sign-in and the order id from the lookup. The
        // shop id 5 passed to useCoupon is not part of what the platform receives.
        QCOMPARE(confirms.at(0).json(),
            QJsonObject({ { "operatorAccount", "bob" }, { "storeId", "s-1" }, { "orderId", "o-1" }, { "quantity", 2 },
                { "method", "ticket" }, { "ticketCode", "818AAAAAAAAAAAA" } }));
        QCOMPARE(used.count(), 1);
        // The arguments are the cleaned code, the count used, the id from the platform's answer
        // and the flag given by the caller.
        QCOMPARE(used.at(0), QVariantList({ u"818AAAAAAAAAAAA"_s, 2, 41LL, true }));
        QCOMPARE(s.c().useResultJson(), u"{\"id\":41}"_s);
        for (const QString& line : capture.all())
            QVERIFY2(!line.contains(ticketPassword), qPrintable(line));
    }

    // Covers a code without the 818 prefix, which goes to the merchant backend. Spaces inside the
    // code are removed as well as those around it, so " AB 12 " is sent as AB12.
    void meituanLookupSendsShopCodeTypeInOrder()
    {
        ControllerStation s;
        QVERIFY(s.started);
        s.serve(u"gdpk/info"_s,
            QJsonObject { { u"DealTitle"_s, u"下午茶"_s }, { u"DealValue"_s, 1990 }, { u"Count"_s, 2 } });
        QVERIFY(s.c().fetchDetail(u" AB 12 "_s, 7, 1));
        const QList<RecordedRequest> lookups = s.requestsTo(u"gdpk/info"_s);
        QCOMPARE(lookups.size(), 1);
        QCOMPARE(controllerQueryItems(lookups.at(0)),
            Items({ { u"shopId"_s, u"7"_s }, { u"code"_s, u"AB12"_s }, { u"type"_s, u"1"_s } }));
        QCOMPARE(s.c().couponAvailableCount(), 2);
        // DealValue counts hundredths, so 1990 is shown as 19.90. Fields the answer does not carry
        // show their defaults: 0.00 for the purchase price, a placeholder for the type and nothing
        // for the validity.
        QCOMPARE(s.c().couponSummary(),
            u"团购平台：美团\n项目名称：下午茶\n券面值：19.90\n券购买价格：0.00\n券类型：暂无\n券码有效期：\n可核销张数：2"_s);
        // The answer had no code of its own, so the one stored with the coupon is the cleaned code
        // that was sent.
        QCOMPARE(jsonObject(s.c().couponJson()).value(u"code"_s).toString(), u"AB12"_s);
    }

    // Two lookups overlap, and the one started last must win even though the earlier one is
    // answered after it.
    void lookupMadeInsideAnotherLookupsWaitKeepsItsCoupon()
    {
        ControllerStation s;
        QVERIFY(s.started);
        QVERIFY(s.signInTicketAccount());
        // The 400 ms keep the outer lookup waiting while the ticket lookup starts and ends inside
        // it.
        s.serve(u"gdpk/info"_s, QJsonObject { { u"Count"_s, 5 } }, 400);
        s.zel.platform.setOpenRoute("GET", ticketOrder,
            FakeReply::json(FakeStorePlatform::ok(
                QJsonArray { QJsonObject { { u"id"_s, u"o-9"_s }, { u"availableQuantity"_s, 2 } } })));
        bool innerResult = false;
        // The zero timer runs the inner lookup from the event loop of the outer call, whose
        // fetchDetail is still on the stack. The ticket goes to the other server, so it does not
        // set off this handler again.
        connect(&s.backend, &FakeBackend::requestReceived, this, [&](const RecordedRequest&) {
            QTimer::singleShot(0, this, [&] { innerResult = s.c().fetchDetail(u"818CCCCCCCCCCCC"_s, 5, 3); });
        });

        // The coupon lookup waits; the ticket scanned meanwhile is looked up and answered first.
        QVERIFY(!s.c().fetchDetail(u"MT01"_s, 5, 1));

        QVERIFY(innerResult);
        QCOMPARE(s.requestsTo(u"gdpk/info"_s).size(), 1);
        QCOMPARE(Access::currentCouponCode(s.c()), u"818CCCCCCCCCCCC"_s);
        QCOMPARE(Access::currentCouponType(s.c()), 3);
        QCOMPARE(s.c().couponAvailableCount(), 2);
        QCOMPARE(jsonObject(s.c().couponJson()).value(u"id"_s).toString(), u"o-9"_s);
        // Being overtaken is not an error: the outer call returns false, but it leaves no message
        // behind that would appear to belong to the ticket.
        QCOMPARE(s.c().errorMessage(), QString());
        // The count check runs against the ticket's two uses, not the coupon's five.
        QVERIFY(!s.c().useCoupon(u"818CCCCCCCCCCCC"_s, 3, 5, 3));
        QCOMPARE(s.c().errorMessage(), u"核销数量超过可用数量"_s);
    }

    // While a use waits for its answer, the same coupon may not be submitted again. Afterwards it
    // may, within the count that the lookup loaded.
    void secondUseOfTheSameCouponWhileOneWaitsIsRefused()
    {
        ControllerStation s;
        QVERIFY(s.started);
        s.serve(u"gdpk/info"_s, QJsonObject { { u"Count"_s, 2 } });
        // The answer holds two ids. couponUsed must carry the inner recordId 7, while the result
        // text keeps the outer object with id 5.
        s.serve(
            u"gdpk/use"_s, QJsonObject { { u"id"_s, 5 }, { u"data"_s, QJsonObject { { u"recordId"_s, 7 } } } }, 300);
        QVERIFY(s.c().fetchDetail(u"MT01"_s, 12, 1));
        QSignalSpy used(s.controller.get(), &GroupBuyController::couponUsed);
        QSignalSpy failed(s.controller.get(), &GroupBuyController::couponUseFailed);
        bool secondResult = true;
        bool secondSent = false;
        connect(&s.backend, &FakeBackend::requestReceived, this, [&](const RecordedRequest& request) {
            // std::exchange hands back the old flag while setting it, so the handler acts on the
            // first use request alone. The path is tested first, which keeps other requests from
            // using up the flag.
            if (!request.path.endsWith(u"gdpk/use"_s) || std::exchange(secondSent, true))
                return;
            QTimer::singleShot(0, this, [&] { secondResult = s.c().useCoupon(u"MT01"_s, 1, 12, 1); });
        });

        // The phone number is trimmed before it is sent. This call returns after the second one
        // has been refused inside its wait.
        QVERIFY(s.c().useCoupon(u"MT01"_s, 2, 12, 1, u" 13800000000 "_s));

        QVERIFY(!secondResult);
        // The one failure belongs to the second call. The first use goes on undisturbed and still
        // reports success.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0), QVariantList({ u"MT01"_s, u"团购券正在核销，请勿重复提交"_s }));
        const QList<RecordedRequest> uses = s.requestsTo(u"gdpk/use"_s);
        QCOMPARE(uses.size(), 1);
        QCOMPARE(uses.at(0).method, QByteArray("POST"));
        QCOMPARE(uses.at(0).json(),
            QJsonObject(
                { { "shopId", 12 }, { "code", "MT01" }, { "type", 1 }, { "mobile", "13800000000" }, { "count", 2 } }));
        QCOMPARE(used.count(), 1);
        QCOMPARE(used.at(0), QVariantList({ u"MT01"_s, 2, 7LL, false }));
        QCOMPARE(jsonObject(s.c().useResultJson()).value(u"id"_s).toInt(), 5);

        // The key is free again; a count above the loaded two is refused before anything is sent.
        QVERIFY(!s.c().useCoupon(u"MT01"_s, 3, 12, 1));
        QCOMPARE(s.c().errorMessage(), u"核销数量超过可用张数"_s);
        QCOMPARE(s.requestsTo(u"gdpk/use"_s).size(), 1);
        // Two were used a moment ago, yet 3 is refused and 1 is accepted, so the limit compared
        // here is still the 2 from the lookup.
        QVERIFY(s.c().useCoupon(u"MT01"_s, 1, 12, 1));
        QCOMPARE(s.requestsTo(u"gdpk/use"_s).size(), 2);
        QCOMPARE(used.count(), 2);
    }

    // The shops are asked one after another, and the next request goes out once the previous
    // answer is in.
    void historyOfSeveralShopsLoadsOneAtATime()
    {
        ControllerStation s;
        QVERIFY(s.started);
        Held& held = *s.hold(u"gdpk/history"_s);
        QSignalSpy finished(s.controller.get(), &GroupBuyController::historyLoadFinished);
        // The list is cleaned first: the text "4" counts as a number, the second 3 is a duplicate
        // and 0 is no shop, which leaves 3, 4 and 5. The last argument is a code to search for.
        QVERIFY(s.c().fetchHistoryForShopsAsync(
            { 3, u"4"_s, 3, 0, 5 }, 0, u"202405010000"_s, u"202405312359"_s, u"c4-1"_s));
        QVERIFY(s.c().historyLoading());
        for (int shop = 3; shop <= 5; ++shop) {
            // Shop 3 must be the first request, shop 4 the second and shop 5 the third, hence shop
            // - 2 as the count here and shop - 3 as the index to answer.
            QTRY_COMPARE(held.size(), shop - 2);
            QTest::qWait(20); // a second request would have arrived by now
            QCOMPARE(held.size(), shop - 2);
            QCOMPARE(controllerQueryItems(held.constLast().first),
                Items({ { u"timeType"_s, u"0"_s }, { u"stime"_s, u"202405010000"_s }, { u"etime"_s, u"202405312359"_s },
                    { u"shopId"_s, QString::number(shop) }, { u"id"_s, u"c4-1"_s } }));
            // The records come inside an object here, while the next test sends a bare list. Both
            // forms are accepted.
            answer(held, shop - 3, QJsonObject { { u"records"_s, records(shop, 3) } });
        }
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!s.c().historyLoading());
        // The backend sent nine records without regard to the search code, so the controller
        // filters them itself and ignores case: c4-1 leaves the record C4-1 of shop 4.
        QCOMPARE(QJsonDocument::fromJson(s.c().historyJson().toUtf8()).array(), QJsonArray({ records(4, 3).at(1) }));
    }

    // A request made during a load waits for the answer in flight, and a later request replaces
    // the waiting one. Shops 2, 3 and 8 are therefore not asked, and the three requests are for
    // shops 1, 6 and 7.
    void historyRequestDuringALoadTakesOverAtTheNextAnswer()
    {
        ControllerStation s;
        QVERIFY(s.started);
        Held& held = *s.hold(u"gdpk/history"_s);
        QSignalSpy finished(s.controller.get(), &GroupBuyController::historyLoadFinished);
        QVERIFY(s.c().fetchHistoryForShopsAsync({ 1, 2, 3 }));
        QTRY_COMPARE(held.size(), 1);
        QVERIFY(s.c().fetchHistoryForShopsAsync({ 8 }));
        QVERIFY(s.c().fetchHistoryForShopsAsync({ 6, 7 }));
        QCOMPARE(held.size(), 1);

        // The answer for shop 1 arrives for a load that has been replaced, so its two records must
        // not appear in the result.
        answer(held, 0, records(1, 2));
        QTRY_COMPARE(held.size(), 2);
        QCOMPARE(held.at(1).first.queryValue(u"shopId"_s), u"6"_s);
        answer(held, 1, records(6, 1));
        QTRY_COMPARE(held.size(), 3);
        QCOMPARE(held.at(2).first.queryValue(u"shopId"_s), u"7"_s);
        answer(held, 2, records(7, 1));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(s.c().historyJson(),
            QString::fromUtf8(
                QJsonDocument(QJsonArray { records(6, 1).at(0), records(7, 1).at(0) }).toJson(QJsonDocument::Compact)));
        QTest::qWait(20);
        // Three calls were accepted, but the end is reported once, for the load that ran to
        // completion.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(held.size(), 3);
    }

    // A load belongs to the login it started under. If the tokens change before the answer comes,
    // the records are thrown away and the load stops.
    void newLoginDuringAHistoryLoadResets()
    {
        ControllerStation s;
        QVERIFY(s.started);
        Held& held = *s.hold(u"gdpk/history"_s);
        s.c().resetGroupBuyState();
        QVERIFY(s.c().fetchHistoryForShopsAsync({ 1, 2 }));
        QTRY_COMPARE(held.size(), 1);
        QSignalSpy finished(s.controller.get(), &GroupBuyController::historyLoadFinished);
        // The spies are attached when the load is already running, so the single change expected
        // below is the one back to not loading.
        QSignalSpy loading(s.controller.get(), &GroupBuyController::historyLoadingChanged);

        // The new login comes while the answer for shop 1 is still held back.
        s.tokens->setTokens(u"other-access"_s, u"other-refresh"_s);
        answer(held, 0, records(1, 2));

        QTRY_COMPARE(loading.count(), 1);
        QVERIFY(!s.c().historyLoading());
        QCOMPARE(s.c().historyJson(), u"[]"_s);
        QTest::qWait(20);
        // Shop 2 is not asked under the new login, and no end is reported for the abandoned load.
        QCOMPARE(held.size(), 1);
        QCOMPARE(finished.count(), 0);
    }

    // Asks for shop 2 while shop 1 is still unanswered. The first answer must not become the
    // configuration, and shop 2 is fetched after it.
    void configurationAnswerForAnEarlierShopIsDropped()
    {
        ControllerStation s;
        QVERIFY(s.started);
        Held& held = *s.hold(u"gdpk"_s);
        QVERIFY(s.c().fetchInfoAsync(1));
        QTRY_COMPARE(held.size(), 1);
        QVERIFY(s.c().fetchInfoAsync(2));
        answer(held, 0, QJsonObject { { u"shop"_s, 1 } });
        QTRY_COMPARE(held.size(), 2);
        QCOMPARE(held.at(1).first.queryValue(u"shopId"_s), u"2"_s);
        QCOMPARE(s.c().infoJson(), QString());

        // Shop 2 is already on its way, so both calls join that request. The count of 2 at the end
        // proves that neither sent another.
        QVERIFY(s.c().fetchInfoAsync(2));
        QVERIFY(s.c().fetchInfoAsync(2, true));
        QSignalSpy info(s.controller.get(), &GroupBuyController::infoJsonChanged);
        answer(held, 1, QJsonObject { { u"shop"_s, 2 }, { u"Status"_s, u"0"_s } });
        QTRY_COMPARE(s.c().infoJson(), u"{\"Status\":\"0\",\"shop\":2}"_s);
        QVERIFY(s.c().available());
        // A single configuration answer raises infoJsonChanged twice. The Status in it is the text
        // "0", which counts as available.
        QCOMPARE(info.count(), 2);
        // With true as second argument a configuration already loaded for the shop is good enough,
        // so the call succeeds without a request.
        QVERIFY(s.c().fetchInfoAsync(2, true));
        QTest::qWait(20);
        QCOMPARE(held.size(), 2);
    }

    // Clearing without a coupon must stay silent. Clearing a loaded one raises couponJsonChanged
    // three times and no other signal.
    void clearCouponSignalsOnlyChanges()
    {
        ControllerStation s;
        QVERIFY(s.started);
        SignalCounter signalCounter(s.controller.get());
        s.c().clearCoupon();
        QCOMPARE(signalCounter.fired(), (QMap<QString, int>()));

        s.serve(u"gdpk/info"_s, QJsonObject { { u"Count"_s, 2 } });
        QVERIFY(s.c().fetchDetail(u"MT01"_s, 12, 1));
        signalCounter.clear();
        s.c().clearCoupon();
        QCOMPARE(signalCounter.fired(), (QMap<QString, int> { { u"couponJsonChanged"_s, 3 } }));
        QCOMPARE(s.c().couponAvailableCount(), 0);
    }

    // The first reset changes both history texts from their initial values. The second finds them
    // already reset and signals neither, while historyLoadingChanged goes out both times.
    void resetSignalsTheHistoryTextsOnce()
    {
        ControllerStation s;
        QVERIFY(s.started);
        SignalCounter signalCounter(s.controller.get());
        s.c().resetGroupBuyState();
        QCOMPARE(signalCounter.fired(),
            (QMap<QString, int> { { u"historyJsonChanged"_s, 1 }, { u"manageHistoryJsonChanged"_s, 1 },
                { u"historyLoadingChanged"_s, 1 } }));
        signalCounter.clear();
        s.c().resetGroupBuyState();
        QCOMPARE(signalCounter.fired(), (QMap<QString, int> { { u"historyLoadingChanged"_s, 1 } }));
    }

    // A page of orders is kept only if the store it was asked for is still the current one when it
    // arrives.
    void ordersPageForAnotherStoreIsDropped()
    {
        ControllerStation s;
        QVERIFY(s.started);
        QVERIFY(signInToStorePlatform(s.zel.platform, s.c()));
        const QString signedInHistory = s.c().zelHistoryJson();
        // The 200 ms delay leaves time to change the store, or to queue another load, while the
        // page is on its way.
        s.zel.platform.setOpenRoute("GET", u"api/open/v1/orders"_s,
            FakeReply::json(
                FakeStorePlatform::ok(QJsonObject { { u"items"_s, QJsonArray { QJsonObject { { u"id"_s, 1 } } } } }),
                200, 200));
        QSignalSpy finished(s.controller.get(), &GroupBuyController::zelOrdersLoadFinished);
        QSignalSpy loading(s.controller.get(), &GroupBuyController::zelOrdersLoadingChanged);

        Access::startOrdersLoad(s.c(), u"first"_s);
        QVERIFY(s.c().zelOrdersLoading());
        // Changing the store without signals keeps other reactions out, so dropping the page rests
        // on the comparison of stores.
        Access::setStoreSilently(s.c(), u"s-2"_s);
        QTRY_COMPARE(finished.count(), 1);
        // The dropped page still ends the load with success, and the orders shown stay as they
        // were after the sign-in.
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(loading.count(), 2);
        QVERIFY(!s.c().zelOrdersLoading());
        QCOMPARE(s.c().zelHistoryJson(), signedInHistory);

        // A page that arrives while a newer load waits starts that one and says nothing.
        Access::setStoreSilently(s.c(), u"s-1"_s);
        Access::startOrdersLoad(s.c(), u"second"_s);
        Access::queueOrdersLoad(s.c());
        QTRY_COMPARE(finished.count(), 2);
        // The three requests are the first load, the second and the queued one.
        QCOMPARE(s.zel.platform.requestsTo(u"api/open/v1/orders"_s).size(), 3);
        // The first load switched loading on and off. The second and the queued load add just one
        // more pair, so loading stays on while one hands over to the other.
        QCOMPARE(loading.count(), 4);
        QCOMPARE(s.c().zelHistoryJson(), u"[{\"id\":1}]"_s);
    }

    // A second refund during the wait for the first is refused before it reaches the backend, and
    // it must not disturb the first.
    void refundSubmitsOnceWhileTheFirstWaits()
    {
        ControllerStation s;
        QVERIFY(s.started);
        // Ten days after the record's UseTime, well inside the 30 days in which a refund is
        // allowed. A fixed clock keeps this test independent of the real date.
        FakeClock clock(QDateTime(QDate(2026, 6, 30), QTime(12, 0)));
        s.c().setClock(&clock);
        const QVariantMap record { { u"Id"_s, 5 }, { u"Status"_s, 0 }, { u"UseTime"_s, u"2026-06-20 09:30:00"_s },
            { u"PayAmount"_s, 30 } };
        bool secondResult = true;
        QString secondMessage;
        int posts = 0;
        s.backend.setDeferredHandler(
            "POST", u"/api/gdpk/refund"_s, [&](const RecordedRequest&, FakeBackend::Responder respond) {
                if (++posts == 1) {
                    // The page submits again while the first refund waits for its answer.
                    secondResult = s.c().refund(record, u"12.5"_s, u"again"_s);
                    // The message has to be read here, because the first refund leaves an empty
                    // one when it succeeds.
                    secondMessage = s.c().errorMessage();
                }
                // The answer is sent from the event loop, after this handler has returned.
                QTimer::singleShot(0, [respond] {
                    respond(FakeReply::json(ok(QJsonObject { { u"refundId"_s, 9 } })));
                });
            });
        MessageCapture capture;

        QVERIFY(s.c().refund(record, u" 12.5 "_s, u"  顾客退券 "_s));

        QVERIFY(!secondResult);
        QCOMPARE(secondMessage, u"团购退款正在提交，请勿重复操作"_s);
        const QList<RecordedRequest> sent = s.requestsTo(u"gdpk/refund"_s);
        QCOMPARE(sent.size(), 1);
        // The amount arrives as text and is sent as a number, and the reason is trimmed.
        QCOMPARE(
            sent.at(0).json(), (QJsonObject { { u"id"_s, 5 }, { u"amount"_s, 12.5 }, { u"desc"_s, u"顾客退券"_s } }));
        QCOMPARE(s.c().errorMessage(), QString());
        QCOMPARE(jsonObject(s.c().actionResultJson()), (QJsonObject { { u"refundId"_s, 9 } }));
        QVERIFY(capture.all().contains(u"Group-buy refund submitting: recordId=5 amountYuan=\"12.5\""_s));
        QVERIFY(capture.all().contains(u"Group-buy refund request succeeded: recordId=5"_s));

        // The busy flag is gone once the first refund returns.
        QVERIFY(s.c().refund(record, u"1"_s, u"r"_s));
        QCOMPARE(s.requestsTo(u"gdpk/refund"_s).size(), 2);
    }

    // The posts column is the number of refund requests expected at the backend, which separates a
    // refusal by the form from a refusal by the server.
    void refusedOrFailedRefund_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("message");
        // One cent above the 30 paid is enough to be refused, so the reply of this row is not
        // used.
        QTest::newRow("form refused") << u"30.01"_s << QJsonObject() << 0 << u"退款金额不能超过可退金额 30.00 元"_s;
        QTest::newRow("server message") << u"10"_s
                                        << QJsonObject { { u"code"_s, 1 }, { u"message"_s, u"超过退款期限"_s } } << 1
                                        << u"超过退款期限"_s;
        // A code without words is no refusal: the refund may have been made.
        QTest::newRow("no message")
            << u"10"_s << QJsonObject { { u"code"_s, 1 }, { u"message"_s, u""_s } } << 1
            << u"网络中断或超时，退款结果未知：请先刷新核销记录核实是否已退款，再决定是否重新退款"_s;
    }
    void refusedOrFailedRefund()
    {
        QFETCH(QString, amount);
        QFETCH(QJsonObject, reply);
        QFETCH(int, posts);
        QFETCH(QString, message);
        ControllerStation s;
        QVERIFY(s.started);
        FakeClock clock(QDateTime(QDate(2026, 6, 30), QTime(12, 0)));
        s.c().setClock(&clock);
        // The reply goes out as it stands, without ok(), because these rows carry their own
        // failure codes.
        s.backend.setJsonRoute("POST", u"/api/gdpk/refund"_s, reply);
        // The Id is text here and a number in the test above. Both serve as the record id in the
        // log.
        const QVariantMap record { { u"Id"_s, u"77"_s }, { u"Status"_s, 0 }, { u"UseTime"_s, u"2026-06-20 09:30:00"_s },
            { u"PayAmount"_s, 30 } };
        MessageCapture capture;

        QVERIFY(!s.c().refund(record, amount, u"r"_s));

        QCOMPARE(s.c().errorMessage(), message);
        QCOMPARE(s.requestsTo(u"gdpk/refund"_s).size(), posts);
        QCOMPARE(s.c().actionResultJson(), QString());
        // The failure line is expected just for refunds that were sent; the form's refusal is not
        // checked for one.
        if (posts > 0)
            QVERIFY(capture.all().contains(u"Group-buy refund failed: recordId=77 error="_s + message));
    }

    // Checks the limit with a clock the test moves, starting at the exact moment of use.
    void refundWindowFollowsTheClock()
    {
        ControllerStation s;
        QVERIFY(s.started);
        FakeClock clock(QDateTime(QDate(2026, 6, 20), QTime(9, 30)));
        s.c().setClock(&clock);
        const QVariantMap record { { u"Id"_s, 5 }, { u"Status"_s, 0 }, { u"UseTime"_s, u"2026-06-20 09:30:00"_s },
            { u"PayAmount"_s, 30 } };
        QCOMPARE(s.c().groupRefundUnavailableReason(record), QString());
        // 2592000000 ms are 30 days of 86400000 ms, so the added millisecond puts the clock just
        // past the limit.
        clock.advanceMs(2592000000LL + 1);
        QCOMPARE(s.c().groupRefundUnavailableReason(record), u"仅核销后30天内的团购订单可以退款"_s);
        QCOMPARE(s.c().validateGroupRefund(record, u"1"_s, u"r"_s), u"仅核销后30天内的团购订单可以退款"_s);
        // The closed window affects neither the refundable amount nor the status text; both still
        // describe the order itself.
        QCOMPARE(s.c().groupRefundableAmount(record), 30.0);
        QCOMPARE(s.c().groupOrderStatusText(record), u"正常"_s);
    }

    // Runs the plain revoke and the outside mark through the same limits and answers. They differ
    // in path and in the wording for an unknown result.
    void revokeActions_data()
    {
        QTest::addColumn<bool>("external");
        QTest::addColumn<qlonglong>("id");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("message");
        const QJsonObject fine = ok(QJsonObject { { u"done"_s, true } });
        const QJsonObject failed { { u"code"_s, 2 }, { u"message"_s, u""_s } };
        const QJsonObject refused { { u"code"_s, 2 }, { u"message"_s, u"记录已撤销"_s } };
        QTest::newRow("revoke 0") << false << 0LL << fine << false << u"核销记录号无效"_s;
        QTest::newRow("outside mark -1") << true << -1LL << fine << false << u"核销记录号无效"_s;
        // JSON numbers are commonly read as doubles, which hold whole numbers exactly up to 2^53 -
        // 1. From 2^53 on two neighbouring ids could become one, so such an id is refused before
        // it is sent.
        QTest::newRow("revoke 2^53") << false << 9007199254740992LL << fine << false << u"核销记录号无效"_s;
        QTest::newRow("outside mark 2^53") << true << 9007199254740992LL << fine << false << u"核销记录号无效"_s;
        QTest::newRow("revoke 2^53-1") << false << 9007199254740991LL << fine << true << QString();
        QTest::newRow("outside mark 7") << true << 7LL << fine << true << QString();
        QTest::newRow("revoke refused") << false << 7LL << refused << true << u"记录已撤销"_s;
        QTest::newRow("outside mark refused") << true << 7LL << refused << true << u"记录已撤销"_s;
        // A code without words is no refusal: the write may have been done.
        QTest::newRow("revoke answered a bare code")
            << false << 7LL << failed << true
            << u"网络中断或超时，撤销结果未知：请先刷新核销记录核实，再决定是否重新撤销"_s;
        QTest::newRow("outside mark answered a bare code")
            << true << 7LL << failed << true
            << u"网络中断或超时，外部退款标记结果未知：请先刷新核销记录核实，再决定是否重新标记"_s;
    }
    void revokeActions()
    {
        QFETCH(bool, external);
        QFETCH(qlonglong, id);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, sent);
        QFETCH(QString, message);
        ControllerStation s;
        QVERIFY(s.started);
        const QString path = external ? u"gdpk/revoke-ext"_s : u"gdpk/revoke"_s;
        s.backend.setJsonRoute("POST", u"/api/"_s + path, reply);

        const bool result = external ? s.c().revokeExternal(id) : s.c().revoke(id);

        // An empty message column marks the rows that succeed, so the returned value follows from
        // it.
        QCOMPARE(result, message.isEmpty());
        QCOMPARE(s.c().errorMessage(), message);
        QVERIFY(s.backend.requests().isEmpty() != sent);
        if (sent) {
            const QList<RecordedRequest> requests = s.requestsTo(path);
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests.at(0).json(), (QJsonObject { { u"id"_s, id } }));
        }
        // A result text may exist only after a success; a refusal before or after sending leaves
        // it empty.
        QCOMPARE(s.c().actionResultJson().isEmpty(), !message.isEmpty() || !sent);
    }

    // No repository or settings are needed here, since the options are held by the controller
    // alone.
    void printConfigurationIsTheControllersOwnCopy()
    {
        GroupBuyController controller(nullptr, nullptr);
        QCOMPARE(controller.receiptOptions().paperWidthMm, 58);
        ReceiptOptions options;
        options.merchantName = u"Shop"_s;
        options.paperWidthMm = 80;
        options.forcePrint = true;
        controller.setReceiptOptions(options);
        // Changing the caller's struct after handing it over must not reach the controller, which
        // would happen if it kept a reference.
        options.merchantName = u"Changed"_s;
        QCOMPARE(controller.receiptOptions().merchantName, u"Shop"_s);
        QCOMPARE(controller.receiptOptions().paperWidthMm, 80);
        QVERIFY(controller.receiptOptions().forcePrint);
        QCOMPARE(controller.printService(), nullptr);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated moc code has to be included
// below or the linker finds no meta object.
QTEST_MAIN(tst_GroupBuyController)
#include "tst_GroupBuyController.moc"
