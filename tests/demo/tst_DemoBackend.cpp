/*
 * Runs the station's own login, payment, order, group-buy and complaint classes against an
 * in-process demo backend over real HTTP and WebSocket connections, and compares what they report
 * with the demo's in-memory day. Requests go from a controller through its repository and the
 * authenticated client to the server, while pushed notices come back over a separate socket into
 * lists the tests wait on. Tests that need a backend build their own Station, so a payment or
 * refund made in one cannot disturb the counts of another. Calls that depend on the stored token
 * or on pushed notices need a successful logIn() first.
 */
#include "../orders/XlsxReadback.h"
#include "DemoBackend.h"
#include "DemoDay.h"
#include "FakeBackend.h"
#include "FakeClock.h"
#include "FakeReminderService.h"
#include "FileFixtures.h"
#include "TestFolders.h"
#include "backend/AuthRepository.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/BackendClock.h"
#include "backend/LoginController.h"
#include "backend/QtHttpClient.h"
#include "backend/RefundGrant.h"
#include "backend/TransactionRepository.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyRepository.h"
#include "orders/OrderController.h"
#include "payment/PaymentController.h"
#include "reminders/ComplaintController.h"
#include "reminders/ComplaintRepository.h"
#include "reminders/PaymentIdentityExtractor.h"
#include "settings/TokenStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Cuts the time to whole minutes, year first and without separators: 06:00 on 13 December 2026
// becomes 202612130600. Seconds are dropped, not rounded.
QString rangeText(const QDateTime& time)
{
    return time.toString(u"yyyyMMddHHmm"_s);
}

// Takes both shapes the tests meet, a bare array or an object holding it under "list". Text that
// is neither, broken JSON included, gives an empty array, so a failure shows up in the caller's
// size check and not here.
QJsonArray arrayOf(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    return document.isArray() ? document.array() : document.object().value(u"list"_s).toArray();
}

// The demo backend on real sockets and the station's own clients, repositories and controllers
// on it, logged in as the demo account.
struct Station {
    // Members are destroyed in reverse order of declaration, and the later ones hold raw pointers
    // or references to the earlier ones. A new member therefore belongs below everything it uses;
    // the folders come first because the settings file lies in them.
    TestFolders folders;
    FakeBackend server;
    std::unique_ptr<DemoBackend> demo;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<TokenStore> tokens;
    // The station's one backend clock, fed by the plain client's answers as at start-up.
    BackendClock backendClock;
    std::unique_ptr<QtHttpClient> plain;
    std::unique_ptr<AuthenticatedHttpClient> client;
    std::unique_ptr<AuthRepository> auth;
    std::unique_ptr<LoginController> login;
    // Starts at the real time and goes to the refund grant alone. The payment controller has the
    // backend clock instead, and today() reads the system time, so changing this clock moves
    // neither of them.
    FakeClock clock { QDateTime::currentDateTime() };
    std::unique_ptr<RefundGrant> grant;
    std::unique_ptr<TransactionRepository> paymentRepository;
    std::unique_ptr<TransactionRepository> orderRepository;
    std::unique_ptr<PaymentController> payment;
    std::unique_ptr<OrderController> orders;
    std::unique_ptr<GroupBuyRepository> groupBuyRepository;
    std::unique_ptr<GroupBuyController> groupBuy;
    QWebSocket pushClient;
    // Holds the data of each order notice in order of arrival and is not emptied between steps. A
    // test that expects several notices must tell them apart by order and status, or wait for the
    // total count.
    QList<QJsonObject> notices;
    QList<QJsonArray> groupBuyNotices;
    // Keeps the result of starting the server, because a constructor cannot fail a test. logIn()
    // returns false when it is not set, and tests that do not log in check it themselves.
    bool started = false;

    // Builds the chain from the bottom up, since each object is handed pointers to those already
    // made: settings, token store, plain client, authenticated client, repositories, controllers.
    // Both clients share one token store, so the token that the login saves is there for the
    // authenticated calls.
    Station()
    {
        started = server.start();
        demo = std::make_unique<DemoBackend>(server);
        // The simulated customer pays after 300 ms. That leaves a test time to poll once and still
        // see the payment open, and it lies far inside the five seconds that noticeOf() waits.
        demo->setPayDelayMs(300);
        settings = std::make_unique<QSettings>(folders.root() + u"/station.ini"_s, QSettings::IniFormat);
        tokens = std::make_unique<TokenStore>(settings.get());
        plain = std::make_unique<QtHttpClient>(QUrl(server.baseUrl().toString() + u'/'));
        plain->setBackendClock(&backendClock);
        client = std::make_unique<AuthenticatedHttpClient>(plain.get(), tokens.get());
        auth = std::make_unique<AuthRepository>(plain.get(), tokens.get());
        login = std::make_unique<LoginController>(auth.get(), nullptr);
        // The account is asked for through a function, so the grant sees whoever is logged in when
        // it asks. At this point nobody is, and a copied value would stay as it is now.
        grant = std::make_unique<RefundGrant>(
            tokens.get(), [this] { return login->account(); }, &clock);
        // The login controller and the order controller get the same grant object. This is how a
        // password checked on one can allow a refund on the other, and why the tests call
        // verifyCurrentPassword() before each refundOrder().
        login->setRefundGrant(grant.get());
        paymentRepository = std::make_unique<TransactionRepository>(client.get());
        orderRepository = std::make_unique<TransactionRepository>(client.get());
        payment = std::make_unique<PaymentController>(paymentRepository.get(), nullptr, backendClock);
        orders = std::make_unique<OrderController>(orderRepository.get(), nullptr);
        orders->setRefundGrant(grant.get());
        groupBuyRepository = std::make_unique<GroupBuyRepository>(client.get(), settings.get());
        groupBuy = std::make_unique<GroupBuyController>(groupBuyRepository.get(), settings.get());
        // Order notices carry one object as their data, group-buy notices an array, hence the two
        // lists. Frames of another type are dropped, and text that is not a JSON object parses to
        // an empty one whose type matches neither.
        QObject::connect(&pushClient, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            if (frame.value(u"_type"_s).toString() == u"orderNotify")
                notices.append(frame.value(u"data"_s).toObject());
            if (frame.value(u"_type"_s).toString() == u"gdpkNotify")
                groupBuyNotices.append(frame.value(u"data"_s).toArray());
        });
    }

    // Goes through the login, the push socket and the terminal list in that order and stops at the
    // first step that fails. Tests can take the payment's terminal and the pushed notices as ready
    // once this returns true.
    bool logIn(const QString& account = QString::fromLatin1(DemoAccount::account),
        const QString& password = QString::fromLatin1(DemoAccount::password))
    {
        login->setAccount(account);
        login->setPassword(password);
        if (!started || !login->login())
            return false;
        // The spy has to exist before the socket is opened, or a quick connection could be
        // signalled with nothing recording it.
        QSignalSpy connected(&pushClient, &QWebSocket::connected);
        pushClient.open(server.webSocketUrl());
        return connected.wait(5000) && payment->loadTerminals();
    }

    // The pushed notice of an order in a state, waited for; empty when none came.
    QJsonObject noticeOf(qint64 orderId, int status)
    {
        // Looks through all notices received so far on each round, so one that arrived before the
        // call is found at once. The loop does not stop at a match: with two notices of the same
        // order and status the later one is returned.
        QJsonObject found;
        // Waiting this way keeps the event loop running, which is what lets the socket deliver
        // frames and the demo's timers fire. A plain sleep would block both, as client and server
        // live in this one process.
        QTest::qWaitFor(
            [&] {
                for (const QJsonObject& notice : std::as_const(notices)) {
                    if (qint64(notice.value(u"id"_s).toDouble()) == orderId
                        && notice.value(u"status"_s).toInt() == status)
                        found = notice;
                }
                return !found.isEmpty();
            },
            5000);
        return found;
    }

    // The business day the station's "today" asks for.
    std::pair<QDateTime, QDateTime> today() const
    {
        // The day is taken from the business day's start and not from midnight. At 02:00 on the
        // 13th the range runs from 06:00 on the 12th to 06:00 on the 13th, so orders taken before
        // dawn stay in the day being listed.
        const QDateTime start = DemoDay::businessDayStart(QDateTime::currentDateTime());
        return { start, start.addDays(1) };
    }
};

} // namespace

// The demo backend answers every call of the built screens in the shapes the station reads: the
// station's own repositories and controllers take payments, list, refund and verify coupons on it.
class tst_DemoBackend : public QObject {
    Q_OBJECT

private:
    QNetworkAccessManager m_network;

    // A raw call, with or without the demo account's token; the answer's HTTP status and body.
    std::pair<int, QJsonObject> call(Station& s, const QByteArray& method, const QString& pathAndQuery,
        const QJsonObject& body = {}, bool withToken = true)
    {
        // Goes round the station's clients, so a test sees the backend's bare answer without any
        // check or error text the controllers would add. The path is given without a leading
        // slash, because one is put in here.
        QNetworkRequest request(QUrl(s.server.baseUrl().toString() + u'/' + pathAndQuery));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        // The token is the demo account's fixed one, whoever the Station is logged in as. It also
        // works with no login at all; a test about another account must send that session's token
        // itself.
        if (withToken)
            request.setRawHeader("Authorization", DemoAccount::accessToken);
        std::unique_ptr<QNetworkReply> reply(
            m_network.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        // A reply that has already finished will not signal again, so its state is asked before
        // waiting. No answer within five seconds gives status 0, which no real HTTP answer has.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(5000))
            return { 0, {} };
        // A body that is not a JSON object comes back as an empty one, and its missing "code" then
        // reads as 0, the same as success. Checking the HTTP status or another field as well tells
        // the two apart.
        return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            QJsonDocument::fromJson(reply->readAll()).object() };
    }

private slots:
    // The seeded day is the same for the same time, lies within the business day before now, and
    // holds what the screens need to show something: several methods, one full refund, one failure.
    void seededDay_data()
    {
        // The rows sit around the 06:00 boundary. At 06:03 the whole seeded day has to fit into
        // three minutes, and at 02:00 on the 13th the day is still the one that began on the 12th.
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QDateTime>("dayStart");
        const QDate date(2026, 12, 13);
        QTest::newRow("morning") << QTime(9, 30) << QDateTime(date, QTime(6, 0));
        QTest::newRow("just after the day began") << QTime(6, 3) << QDateTime(date, QTime(6, 0));
        QTest::newRow("late evening") << QTime(23, 58) << QDateTime(date, QTime(6, 0));
        QTest::newRow("before dawn, still yesterday's day") << QTime(2, 0) << QDateTime(date.addDays(-1), QTime(6, 0));
    }

    void seededDay()
    {
        // Builds the day twice from one fixed time and compares the orders' JSON pairwise, so any
        // randomness or reading of the system clock in the seeding would show as a difference.
        QFETCH(QTime, now);
        QFETCH(QDateTime, dayStart);
        const QDateTime at(QDate(2026, 12, 13), now);
        QCOMPARE(DemoDay::businessDayStart(at), dayStart);
        const DemoDay day(at);
        const DemoDay again(at);
        QCOMPARE(day.orders().size(), 36);
        QSet<QString> methods;
        int refunded = 0;
        int failed = 0;
        for (int i = 0; i < day.orders().size(); ++i) {
            const DemoOrder& order = day.orders().at(i);
            QCOMPARE(day.orderJson(order), again.orderJson(again.orders().at(i)));
            QVERIFY2(order.createdAt >= dayStart && order.createdAt <= at, qPrintable(order.createdAt.toString()));
            // An order that was not paid has an invalid payment time, which is allowed. A valid
            // one must not lie in the future, even when the order was created just before the
            // given time.
            QVERIFY(!order.paidAt.isValid() || order.paidAt <= at);
            // The methods beginning with "lakala" are counted as one. Three or more entries in the
            // set then mean WeChat, Alipay and at least one further way of paying, not several
            // variants of the same one.
            methods.insert(order.method.startsWith(u"lakala"_s) ? u"lakala"_s : order.method);
            if (order.status == DemoOrder::Refunded) {
                ++refunded;
                QCOMPARE(order.refundedCents(), order.amountCents);
            }
            failed += order.status == DemoOrder::Failed ? 1 : 0;
        }
        QCOMPARE(refunded, 1);
        QCOMPARE(failed, 1);
        QVERIFY2(methods.contains(u"wechat"_s) && methods.contains(u"alipay"_s) && methods.size() >= 3,
            qPrintable(QStringList(methods.values()).join(u',')));
        QVERIFY(day.couponUses().size() >= 3);
        QCOMPARE(day.complaints().size(), 1);
        QCOMPARE(day.complaints().first().status, 0);
    }

    // The order list of the day as the station reads it: every order, newest first, its summary,
    // and the search by order number.
    void stationListsTheDay()
    {
        Station s;
        QVERIFY(s.logIn());
        const auto [from, to] = s.today();
        QVERIFY(s.orders->loadOrdersForTerminals({ DemoAccount::terminalId }, 0, rangeText(from), rangeText(to)));
        const QJsonArray rows = arrayOf(s.orders->ordersJson());
        QCOMPARE(rows.size(), s.demo->day().orders().size());
        // Neighbouring rows are compared as text and equal times pass, since two orders may share
        // one creation time.
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i - 1)[u"createTime"_s].toString() >= rows.at(i)[u"createTime"_s].toString());

        // The summary counts what was paid: the refused payment brought in nothing.
        int paid = 0;
        qint64 netCents = 0;
        for (const DemoOrder& order : s.demo->day().orders()) {
            if (order.status != DemoOrder::Paid && order.status != DemoOrder::Refunded)
                continue;
            ++paid;
            // A full refund may exceed what the customer paid after a coupon. An amount of 1000
            // with a coupon of 200 and 1000 refunded would give -200, so the order's share is held
            // at 0 and does not lower the other orders' takings.
            netCents += std::max<qint64>(0, order.amountCents - order.couponCents - order.refundedCents());
        }
        // Only one order, the failed one, is left out of the sum above. The line pins that down in
        // the demo data before the station's own count is compared with it: 35 of 36.
        QCOMPARE(paid, s.demo->day().orders().size() - 1);
        QCOMPARE(s.orders->orderCount(), paid);
        QCOMPARE(s.orders->totalAmountCents(), netCents);

        // Any seeded order will do here. The range stays the same as in the first load, so it is
        // the added number alone that brings the list down to one row.
        const QString id = QString::number(s.demo->day().orders().at(7).id);
        QVERIFY(s.orders->loadOrdersForTerminals({ DemoAccount::terminalId }, 0, rangeText(from), rangeText(to), id));
        QCOMPARE(arrayOf(s.orders->ordersJson()).size(), 1);
        QCOMPARE(arrayOf(s.orders->ordersJson()).first()[u"id"_s].toDouble(), id.toDouble());
    }

    // The day exported from the orders list, read back with openpyxl, says what the list's summary
    // says of the same orders: the same fee and takings. Each row takes its paid amount less coupon
    // and fee, a refund takes its share of the fee along, and the refused payment has neither.
    void exportedDayMatchesTheScreen()
    {
        Station s;
        QVERIFY(s.logIn());
        // A part refund beside the seeded full one.
        qint64 partlyId = 0;
        for (const DemoOrder& order : s.demo->day().orders()) {
            // The order needs at least 1000 cents, so that a refund of 5.00 leaves something and
            // stays a partial one. Having no coupon keeps the amount that can be refunded free of
            // a second deduction.
            if (order.status == DemoOrder::Paid && order.couponCents == 0 && order.amountCents >= 1000) {
                partlyId = order.id;
                break;
            }
        }
        QVERIFY(partlyId > 0);
        QVERIFY(s.login->verifyCurrentPassword(QString::fromLatin1(DemoAccount::password)));
        QVERIFY2(s.orders->refundOrder(partlyId, 5.0), qPrintable(s.orders->errorMessage()));

        const auto [from, to] = s.today();
        QVERIFY(s.orders->loadOrdersForTerminals({ DemoAccount::terminalId }, 0, rangeText(from), rangeText(to)));
        // The caller takes over the returned rows object, hence the unique_ptr. It is fetched
        // after the list is loaded, so that the screen's summary and the export below describe the
        // same orders, the partial refund included.
        const std::unique_ptr<PaymentOrderRows> rows(s.orders->orderRows());
        const QVariantMap screen = rows->summary({});
        const QString path = s.folders.root() + u"/day.xlsx"_s;
        QVERIFY2(s.orders->exportLoadedOrders(path, s.orders->ordersJson()), qPrintable(s.orders->errorMessage()));
        const QJsonObject cells = readWorkbook(path).value(u"cells"_s).toObject();
        QVERIFY(!cells.isEmpty());

        // Amounts are compared in whole cents because yuan as a double are inexact: 0.29 * 100
        // comes out slightly below 29 and would be cut to 28 without the rounding.
        const auto cents = [](const QVariant& yuan) { return qRound64(yuan.toDouble() * 100); };
        const qsizetype count = s.demo->day().orders().size();
        QHash<QString, QString> summary;
        // The sheet's layout is counted from the number of orders. With 36 of them the orders take
        // rows 2 to 37, row 38 is passed over, and the eight rows from 39 to 46 hold the summary,
        // label in column A and value in column B.
        for (qsizetype row = count + 3; row < count + 11; ++row)
            summary.insert(cells.value(u"A%1"_s.arg(row)).toString(), cells.value(u"B%1"_s.arg(row)).toString());
        QCOMPARE(cents(summary.value(u"订单总金额"_s)), cents(screen.value(u"total"_s)));
        QCOMPARE(cents(summary.value(u"退款总金额"_s)), cents(screen.value(u"refundTotal"_s)));
        QCOMPARE(cents(summary.value(u"合计手续费"_s)), cents(screen.value(u"feeTotal"_s)));
        QCOMPARE(cents(summary.value(u"实收总金额"_s)), cents(screen.value(u"receivableTotal"_s)));
        // A label missing from the sheet reads as empty text and so as 0 cents. Requiring a fee
        // above zero makes sure that the fee comparison was not merely one nothing equalling
        // another.
        QVERIFY(cents(screen.value(u"feeTotal"_s)) > 0);

        int checked = 0;
        for (const DemoOrder& order : s.demo->day().orders()) {
            int row = 2;
            // Finds the order's row by its number in column A, so the sheet may be sorted
            // differently from the demo's list. The search ends one past the last order row when
            // nothing matches, and the check after it then names the missing order.
            while (
                row <= count + 1 && cells.value(u"A%1"_s.arg(row)).toVariant().toString() != QString::number(order.id))
                ++row;
            QVERIFY2(row <= count + 1, qPrintable(QString::number(order.id)));
            // Reads by the current value of row, which is captured by reference. Going through a
            // variant lets a cell count whether the sheet holds it as a number or as text.
            const auto cell
                = [&](char column) { return cents(cells.value(QChar(column) + QString::number(row)).toVariant()); };
            const qint64 paid = cell('B');
            const qint64 fee = cell('E');
            const qint64 received = cell('F');
            // The refused payment is handled apart because its amount was asked for but never
            // received: the formulas below would expect the full amount where the sheet has to
            // show zeros.
            if (order.status == DemoOrder::Failed) {
                QCOMPARE(QList<qint64>({ paid, fee, received }), QList<qint64>({ 0, 0, 0 }));
                QCOMPARE(cells.value(u"G%1"_s.arg(row)).toString(), u"支付失败"_s);
                ++checked;
                continue;
            }
            // The paid column is already net of refunds, so an order of 2000 with 500 returned
            // shows 1500. Coupon and fee are taken off only in the received column.
            QCOMPARE(paid, order.amountCents - order.refundedCents());
            QCOMPARE(cell('C'), order.couponCents);
            QCOMPARE(received, std::max<qint64>(paid - order.couponCents - fee, 0));
            // The day's fee is 0.38 % of the amount; a refund leaves the share of what was kept.
            const qint64 rateFee = (order.amountCents * 38 + 5000) / 10000;
            const qint64 kept = order.amountCents - order.refundedCents();
            // The fee is rounded first and then shared out. An order of 1000 cents has a fee of 4;
            // with 500 refunded, 4 * 500 / 1000 leaves 2, and a full refund leaves 0.
            QCOMPARE(fee, order.refunds.isEmpty() ? rateFee : qRound64(double(rateFee) * kept / order.amountCents));
            ++checked;
        }
        QCOMPARE(checked, count);
    }

    // A gateway's page instead of the answer: the station cannot tell the outcome, and the customer
    // was not charged.
    void lostAnswerCode()
    {
        Station s;
        QVERIFY(s.logIn());
        const qsizetype before = s.demo->day().orders().size();
        // Both a refused and an unanswered payment return false, so the result alone does not tell
        // them apart. The state text does: unknown here, failed for the refused code in
        // payments().
        QVERIFY(!s.payment->createBarcodePayment(1250, QString::fromLatin1(DemoAccount::lostAnswerCode)));
        QCOMPARE(s.payment->stateText(), u"状态未知"_s);
        QCOMPARE(s.demo->day().orders().size(), before);
    }

    // Each way of paying, settled by the simulated customer and pushed; the refused code settles
    // nothing and its reason reaches the cashier.
    void payments_data()
    {
        // An empty method marks the row whose payment is expected to fail. The two customer codes
        // differ only in their first two digits, yet expect different methods, so those digits
        // must decide between WeChat and Alipay.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("paysLater");
        QTest::addColumn<QString>("method");
        QTest::newRow("QR code") << u"qr"_s << QString() << true << u"wechat"_s;
        QTest::newRow("WeChat customer code") << u"code"_s << u"134567890123456789"_s << false << u"wechat"_s;
        QTest::newRow("Alipay customer code") << u"code"_s << u"284567890123456789"_s << false << u"alipay"_s;
        QTest::newRow("POS card") << u"pos"_s << QString() << true << u"lakala_mis_card"_s;
        QTest::newRow("refused code") << u"code"_s << QString::fromLatin1(DemoAccount::refusedCode) << false
                                      << QString();
    }

    void payments()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(bool, paysLater);
        QFETCH(QString, method);
        Station s;
        QVERIFY(s.logIn());
        const qsizetype before = s.demo->day().orders().size();

        bool created = false;
        if (kind == u"qr")
            created = s.payment->createQrCodePayment(1250);
        else if (kind == u"pos")
            created = s.payment->createLakalaMisPayment(1250, 1);
        else
            created = s.payment->createBarcodePayment(1250, code);

        // A refusal must leave no trace: no order added and no notice pushed. The wait is as long
        // as the simulated customer's delay and keeps the event loop running, so the list is not
        // judged empty straight after the call.
        if (method.isEmpty()) {
            QVERIFY(!created);
            QCOMPARE(s.payment->stateText(), u"支付失败"_s);
            QCOMPARE(s.payment->errorMessage(), QString::fromUtf8(DemoAccount::refusedText));
            QCOMPARE(s.demo->day().orders().size(), before);
            QTest::qWait(300);
            QVERIFY(s.notices.isEmpty());
            return;
        }
        QVERIFY2(created, qPrintable(s.payment->errorMessage()));
        const qint64 orderId = s.payment->orderId();
        // The order has to be in the demo's day as soon as it is created, also for the ways where
        // the customer pays later.
        QCOMPARE(s.demo->day().orders().size(), before + 1);
        if (kind == u"qr")
            QVERIFY(s.payment->qrCode().startsWith(u"weixin://"_s));
        // This has to run inside the 300 ms before the customer pays. Here a false result means
        // not paid yet, and the state text separates that from a failure.
        if (paysLater) {
            // The customer has not paid yet: the status poll says so.
            QVERIFY(!s.payment->pollPaymentStatus());
            QCOMPARE(s.payment->stateText(), u"等待顾客支付"_s);
        }
        // The push is awaited before polling again, so the poll below has to find the payment
        // settled. The amount of 1250 cents appears in the notice as 12.5 yuan.
        const QJsonObject notice = s.noticeOf(orderId, 1);
        QVERIFY(!notice.isEmpty());
        QCOMPARE(notice[u"paymentMethod"_s].toString(), method);
        QCOMPARE(notice[u"amount"_s].toDouble(), 12.5);
        QCOMPARE(qint64(notice[u"terminalId"_s].toDouble()), DemoAccount::terminalId);
        QVERIFY(notice[u"notifyId"_s].toDouble() > 0);
        QVERIFY(s.payment->pollPaymentStatus());
        QCOMPARE(s.payment->stateText(), u"支付成功"_s);
    }

    // The customer can be made to pay now: the newest open code only, so an older one stays open.
    void settleOnRequestPaysTheNewestOpenPayment()
    {
        Station s;
        // Ten minutes is far longer than the test runs, so neither payment settles on its own and
        // only the requests below can do it.
        s.demo->setPayDelayMs(600000);
        QVERIFY(s.logIn());
        QVERIFY(s.payment->createQrCodePayment(100));
        const qint64 older = s.payment->orderId();
        QVERIFY(s.payment->createQrCodePayment(200));
        const qint64 newer = s.payment->orderId();
        QVERIFY(newer != older);

        const auto [status, answer] = call(s, "POST", u"__admin/settle"_s);
        QCOMPARE(status, 200);
        QCOMPARE(qint64(answer[u"data"_s][u"id"_s].toDouble()), newer);
        QVERIFY(!s.noticeOf(newer, 1).isEmpty());
        // Checked after the newer payment's notice has arrived, so a settlement reaching both
        // orders would already be visible here.
        QCOMPARE(s.demo->day().order(older)->status, int(DemoOrder::Pending));

        // With the newer payment settled, the older one is now the newest still open, and the same
        // request has to pick it.
        QCOMPARE(qint64(call(s, "POST", u"__admin/settle"_s).second[u"data"_s][u"id"_s].toDouble()), older);
        QVERIFY(!s.noticeOf(older, 1).isEmpty());
        // None open: refused, nothing paid.
        QVERIFY(call(s, "POST", u"__admin/settle"_s).second[u"code"_s].toInt() != 0);
    }

    // A reminder created for a paid order carries its payer's identity under the service's key and
    // the store it was made at, so the payer's next payment there, as pushed, names a token of the
    // task: that is what brings the alert.
    void reminderMatchesThePayersNextPayment_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kind");
        QTest::newRow("WeChat") << u"134567890123456789"_s << u"wechat_sub_openid"_s;
        QTest::newRow("Alipay") << u"284567890123456789"_s << u"alipay_user_id"_s;
    }

    void reminderMatchesThePayersNextPayment()
    {
        QFETCH(QString, code);
        QFETCH(QString, kind);
        Station s;
        FakeReminderService reminders;
        QVERIFY(reminders.start());
        s.demo->serveReminders(reminders);
        QVERIFY(s.logIn());
        QVERIFY(s.payment->createBarcodePayment(1200, code));
        const qint64 first = s.payment->orderId();
        QVERIFY(!s.noticeOf(first, 1).isEmpty());

        // The service's base URL is joined to the path without a slash, unlike the demo server's
        // in call().
        QNetworkRequest request(QUrl(reminders.baseUrl().toString() + u"tasks"_s));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        const QJsonObject body { { u"sourceOrderId"_s, QString::number(first) }, { u"title"_s, u"回访"_s },
            { u"content"_s, u"提醒顾客取货"_s }, { u"scope"_s, u"store"_s } };
        std::unique_ptr<QNetworkReply> reply(m_network.post(request, QJsonDocument(body).toJson()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || finished.wait(5000));
        const QJsonObject task = QJsonDocument::fromJson(reply->readAll()).object()[u"data"_s].toObject();
        const QJsonArray tokens = task[u"identityTokens"_s].toArray();
        QCOMPARE(tokens.size(), 1);
        // The station matches a payment only against tasks of the payment's store: a task made
        // without one would never come back.
        QCOMPARE(task[u"createdStore"_s][u"id"_s].toString(), QString::number(DemoAccount::shopId));
        // The demo account made it: the alert window offers it a note and completion.
        QVERIFY(task[u"canAppend"_s].toBool());
        QVERIFY(task[u"canComplete"_s].toBool());
        QCOMPARE(tokens.first()[u"kind"_s].toString(), kind);

        // The next payment of the same customer, under the key the session hands the station.
        QVERIFY(s.payment->createBarcodePayment(800, code));
        const QJsonObject again = s.noticeOf(s.payment->orderId(), 1);
        QVERIFY(!again.isEmpty());
        // The token is derived here with the station's own function from the pushed notice and the
        // session's key. It can only match if both sides use the same key and the same payer
        // identity, so kind and token are both compared.
        const PaymentIdentityTokens derived = paymentIdentityTokens(again, reminders.sessionKey());
        QVERIFY(!derived.isEmpty());
        QCOMPARE(derived.first().kind, kind);
        QCOMPARE(derived.first().token, tokens.first()[u"token"_s].toString());
    }

    // A partial refund, then the rest: each checked against what is left, pushed as its own
    // refund notice, and shown on the order; the answer carries the time the notice carries.
    void refunds()
    {
        // The amounts are chosen to meet the limit exactly: of 20.00 paid, 5.00 goes back first,
        // then 15.01 is one cent too much, and 15.00 uses up the rest.
        Station s;
        QVERIFY(s.logIn());
        QVERIFY(s.payment->createBarcodePayment(2000, u"134567890123456789"_s));
        const qint64 orderId = s.payment->orderId();
        QVERIFY(!s.noticeOf(orderId, 1).isEmpty());

        QVERIFY(s.login->verifyCurrentPassword(QString::fromLatin1(DemoAccount::password)));
        QVERIFY2(s.orders->refundOrder(orderId, 5.0), qPrintable(s.orders->errorMessage()));
        const QJsonObject answer = QJsonDocument::fromJson(s.orders->refundResultJson().toUtf8()).object();
        // A refund is pushed under the same order id as the payment, but with status 2, which is
        // how it is told from the payment notice already in the list.
        const QJsonObject notice = s.noticeOf(orderId, 2);
        QVERIFY(!answer[u"refundNo"_s].toString().isEmpty());
        QCOMPARE(notice[u"refundNo"_s].toString(), answer[u"refundNo"_s].toString());
        QCOMPARE(notice[u"refundAmount"_s].toDouble(), 5.0);
        QCOMPARE(notice[u"refundTime"_s].toString(), answer[u"refundTime"_s].toString());
        QVERIFY(s.orders->loadOrderDetail(orderId));
        QJsonObject detail = QJsonDocument::fromJson(s.orders->selectedOrderJson().toUtf8()).object();
        QCOMPARE(detail[u"status"_s].toInt(), 2);
        QCOMPARE(detail[u"refundAmount"_s].toDouble(), 5.0);

        // More than is left is refused by the backend itself, whatever the station checked.
        const auto [status, refused] = call(s, "POST", u"transaction/refund"_s,
            { { u"transactionId"_s, orderId }, { u"amount"_s, 15.01 }, { u"remark"_s, QString() } });
        // The refusal comes with HTTP 200 and its reason in the body, so the status alone does not
        // show it. The message names what is still left, 20.00 less 5.00.
        QCOMPARE(status, 200);
        QCOMPARE(refused[u"message"_s].toString(), u"退款金额超过可退金额 15.00 元"_s);

        QVERIFY(s.login->verifyCurrentPassword(QString::fromLatin1(DemoAccount::password)));
        QVERIFY2(s.orders->refundOrder(orderId, 15.0), qPrintable(s.orders->errorMessage()));
        // The total is awaited because noticeOf() would return the first refund's notice at once.
        // The three are the payment and the two refunds; the refused attempt must not have added
        // one.
        QTRY_COMPARE(s.notices.size(), 3);
        QVERIFY(s.orders->loadOrderDetail(orderId));
        detail = QJsonDocument::fromJson(s.orders->selectedOrderJson().toUtf8()).object();
        // The order shows the sum of its refunds, while each of them stays a separate entry in the
        // list. The refused attempt appears in neither.
        QCOMPARE(detail[u"refundAmount"_s].toDouble(), 20.0);
        QCOMPARE(detail[u"RefundList"_s].toArray().size(), 2);
        // The password is confirmed again although the refund must fail, so that the error speaks
        // of the amount left and not of a missing confirmation.
        QVERIFY(s.login->verifyCurrentPassword(QString::fromLatin1(DemoAccount::password)));
        QVERIFY(!s.orders->refundOrder(orderId, 1.0));
        QCOMPARE(s.orders->errorMessage(), u"当前订单暂无可退金额"_s);
    }

    // The payer's earlier orders: by the WeChat sub_openid for type 2; a WeChat order has no Alipay history.
    void payerHistory()
    {
        Station s;
        QVERIFY(s.logIn());
        // Ends up on the last WeChat order with a payer. The pointer leads into the demo's own
        // order list, so no order may be added while it is in use, and this test takes no payment.
        const DemoOrder* wechat = nullptr;
        for (const DemoOrder& order : s.demo->day().orders()) {
            if (order.method == u"wechat" && !order.payerId.isEmpty())
                wechat = &order;
        }
        QVERIFY(wechat);
        // The chosen order counts as well, so the expected history holds at least one entry.
        int expected = 0;
        for (const DemoOrder& order : s.demo->day().orders())
            expected += order.payerId == wechat->payerId ? 1 : 0;
        QVERIFY(s.orders->loadOpenIdHistory(QString::number(wechat->id), 2));
        const QJsonArray history = arrayOf(s.orders->openIdHistoryJson());
        QCOMPARE(history.size(), expected);
        for (const QJsonValue& order : history)
            QCOMPARE(order[u"subOpenId"_s].toString(), wechat->payerId);
        // An empty history is a successful answer, not an error: the call returns true and the
        // list has no entries.
        QVERIFY(s.orders->loadOpenIdHistory(QString::number(wechat->id), 1));
        QCOMPARE(arrayOf(s.orders->openIdHistoryJson()).size(), 0);
    }

    // A coupon looked up, verified until it is used up, listed on top of the day's verifications
    // and revoked; a code nobody holds is refused with the platform's words.
    void groupBuy()
    {
        Station s;
        QVERIFY(s.logIn());
        QVERIFY(s.groupBuy->fetchInfo(DemoAccount::shopId));
        QVERIFY(s.groupBuy->available());

        QVERIFY(s.groupBuy->fetchDetail(u"123456789012"_s, DemoAccount::shopId, 1));
        // Both available uses are spent in the one call below, which is why looking the coupon up
        // again has to be refused as used up.
        QCOMPARE(s.groupBuy->couponAvailableCount(), 2);
        QVERIFY(s.groupBuy->couponSummary().contains(u"双人下午茶套餐"_s));
        QSignalSpy used(s.groupBuy.get(), &GroupBuyController::couponUsed);
        QVERIFY(s.groupBuy->useCoupon(u"123456789012"_s, 2, DemoAccount::shopId, 1));
        // The verification is pushed to the stations as a group-buy notice of its record.
        QTRY_COMPARE_WITH_TIMEOUT(s.groupBuyNotices.size(), 1, 5000);
        const QJsonObject pushed = s.groupBuyNotices.first().first().toObject();
        // The third argument of the couponUsed signal is the id of the verification record.
        // Comparing it with the pushed id ties the cashier's own result to the notice the stations
        // receive.
        QCOMPARE(qint64(pushed[u"Id"_s].toDouble()), used.first().at(2).toLongLong());
        QCOMPARE(pushed[u"Code"_s].toString(), u"123456789012"_s);
        QCOMPARE(pushed[u"Count"_s].toInt(), 2);
        QCOMPARE(pushed[u"DealTitle"_s].toString(), u"双人下午茶套餐"_s);
        QCOMPARE(pushed[u"TypeStr"_s].toString(), u"美团"_s);
        QVERIFY(!s.groupBuy->fetchDetail(u"123456789012"_s, DemoAccount::shopId, 1));
        QCOMPARE(s.groupBuy->errorMessage(), u"该券已核销，不能重复使用"_s);
        QVERIFY(!s.groupBuy->fetchDetail(u"11112222333"_s, DemoAccount::shopId, 1));
        QCOMPARE(s.groupBuy->errorMessage(), u"券码不存在，请核对后重试"_s);

        const auto [from, to] = s.today();
        QVERIFY(s.groupBuy->fetchHistory(DemoAccount::shopId, 0, rangeText(from), rangeText(to)));
        QJsonArray history = arrayOf(s.groupBuy->historyJson());
        // The demo's list is read after the verification, so the new use is part of both sides.
        // That the station shows it first is checked separately below.
        QCOMPARE(history.size(), s.demo->day().couponUses().size());
        const QJsonObject newest = history.first().toObject();
        QCOMPARE(newest[u"Code"_s].toString(), u"123456789012"_s);
        QCOMPARE(newest[u"Count"_s].toInt(), 2);

        // Revoking goes by the id of the verification record and not by the coupon code. The
        // record is not removed: it stays at the top of the history and its status changes to 1.
        QVERIFY(s.groupBuy->revoke(qint64(newest[u"Id"_s].toDouble())));
        QVERIFY(s.groupBuy->fetchHistory(DemoAccount::shopId, 0, rangeText(from), rangeText(to)));
        history = arrayOf(s.groupBuy->historyJson());
        QCOMPARE(history.first()[u"Status"_s].toInt(), 1);
    }

    // The merchant and the shop's second cashier log in; anything else is refused.
    void accounts_data()
    {
        // The third row joins a known account with a password that is valid for another one, so
        // accepting either half by itself would be noticed.
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("merchant") << QString::fromLatin1(DemoAccount::account)
                                  << QString::fromLatin1(DemoAccount::password) << true;
        QTest::newRow("clerk") << QString::fromLatin1(DemoAccount::clerkAccount)
                               << QString::fromLatin1(DemoAccount::clerkPassword) << true;
        QTest::newRow("clerk, merchant's password")
            << QString::fromLatin1(DemoAccount::clerkAccount) << QString::fromLatin1(DemoAccount::password) << false;
        QTest::newRow("unknown") << u"nobody"_s << QString::fromLatin1(DemoAccount::clerkPassword) << false;
    }

    void accounts()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        Station s;
        QVERIFY(s.started);
        // Works on the login controller directly, since logIn() would go on to open the push
        // socket and load terminals, and its false result would not say which step failed.
        s.login->setAccount(account);
        s.login->setPassword(password);
        QCOMPARE(s.login->login(), accepted);
        QCOMPARE(s.login->isAuthenticated(), accepted);
        if (!accepted)
            QCOMPARE(s.login->errorMessage().isEmpty(), false);
    }

    // Each account has its own session: the backend names it, records it as the cashier of the
    // payments it takes, and confirms a reminder with its password, not another account's.
    void accountSessions_data()
    {
        // The other password is a working one that belongs to the second account. Its refusal in
        // the test shows that a reminder is bound to the session's own account and not just to any
        // known password.
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("otherPassword");
        QTest::newRow("merchant") << QString::fromLatin1(DemoAccount::account)
                                  << QString::fromLatin1(DemoAccount::password)
                                  << QString::fromLatin1(DemoAccount::clerkPassword);
        QTest::newRow("clerk") << QString::fromLatin1(DemoAccount::clerkAccount)
                               << QString::fromLatin1(DemoAccount::clerkPassword)
                               << QString::fromLatin1(DemoAccount::password);
    }

    void accountSessions()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, otherPassword);
        Station s;
        FakeReminderService reminders;
        QVERIFY(reminders.start());
        s.demo->serveReminders(reminders);
        QVERIFY(s.logIn(account, password));
        // The token comes from the store where the login put it. call() cannot be used here,
        // because it sends the demo account's token in every row.
        const QByteArray token = s.tokens->accessToken().toUtf8();
        // Sends to a full URL, so one function reaches both the demo backend and the reminder
        // service under the same session. A call that times out gives an empty object, and the
        // field checks that follow then fail.
        const auto send = [&](const QString& url, const QByteArray& method, const QJsonObject& body) {
            QNetworkRequest request { QUrl(url) };
            request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
            request.setRawHeader("Authorization", token);
            std::unique_ptr<QNetworkReply> reply(
                m_network.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact)));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            if (!reply->isFinished())
                finished.wait(5000);
            return QJsonDocument::fromJson(reply->readAll()).object();
        };
        const QJsonObject info = send(s.server.baseUrl().toString() + u"/user/info/client"_s, "GET", {});
        QCOMPARE(info[u"data"_s][u"username"_s].toString(), account);

        QVERIFY(s.payment->createBarcodePayment(1200, u"134567890123456789"_s));
        const qint64 orderId = s.payment->orderId();
        QVERIFY(!s.noticeOf(orderId, 1).isEmpty());
        const auto [from, to] = s.today();
        QVERIFY(s.orders->loadOrdersForTerminals(
            { DemoAccount::terminalId }, 0, rangeText(from), rangeText(to), QString::number(orderId)));
        const QJsonArray rows = arrayOf(s.orders->ordersJson());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"cashier"_s].toString(), account);

        const QString tasks = reminders.baseUrl().toString() + u"tasks"_s;
        const QJsonObject task = send(tasks, "POST",
            { { u"sourceOrderId"_s, QString::number(orderId) }, { u"title"_s, u"回访"_s },
                { u"content"_s, u"提醒顾客取货"_s }, { u"scope"_s, u"store"_s } })[u"data"_s]
                                     .toObject();
        QCOMPARE(task[u"creator"_s][u"account"_s].toString(), account);
        QCOMPARE(task[u"creator"_s][u"name"_s].toString(), account);
        const QString complete = u"%1/%2/complete"_s.arg(tasks, task[u"id"_s].toString());
        // The same version is sent with the refused attempt and with the accepted one. The second
        // can only succeed if the wrong password left the task's version unchanged.
        const qint64 version = task[u"version"_s].toInteger();
        const QJsonObject refused
            = send(complete, "POST", { { u"password"_s, otherPassword }, { u"expectedVersion"_s, version } });
        QCOMPARE(refused[u"errorCode"_s].toString(), u"PASSWORD_INVALID"_s);
        const QJsonObject done
            = send(complete, "POST", { { u"password"_s, password }, { u"expectedVersion"_s, version } });
        QCOMPARE(done[u"data"_s][u"status"_s].toString(), u"completed"_s);
    }

    // Calls outside the account's session, paths the backend does not have, and the complaint desk.
    void rawCalls_data()
    {
        // Errors of the backend's own come with HTTP 200 and a code in the body; only a path it
        // does not know answers 404. Order 1 without a token gives -101 and not "unknown order",
        // so the session is checked before the order is looked up.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no token") << QByteArray("GET") << u"transaction/list"_s << false << 200 << -101
                                  << u"登录已失效，请重新登录"_s;
        QTest::newRow("no token on an order")
            << QByteArray("GET") << u"transaction/1"_s << false << 200 << -101 << u"登录已失效，请重新登录"_s;
        QTest::newRow("unknown order") << QByteArray("GET") << u"transaction/1"_s << true << 200 << 1
                                       << u"订单不存在"_s;
        QTest::newRow("sync needs a POST")
            << QByteArray("GET") << u"transaction/1/sync"_s << true << 200 << 1 << u"请求方式不支持"_s;
        QTest::newRow("unknown path") << QByteArray("GET") << u"no/such/call"_s << true << 404 << 404
                                      << u"演示后台没有这个接口"_s;
        QTest::newRow("open complaints") << QByteArray("GET") << u"complaint/list?status=0&pageNum=1"_s << true << 200
                                         << 0 << u"ok"_s;
        QTest::newRow("complaint count") << QByteArray("GET") << u"complaint/need-reply"_s << true << 200 << 0
                                         << u"ok"_s;
    }

    void rawCalls()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, withToken);
        QFETCH(int, httpStatus);
        QFETCH(int, code);
        QFETCH(QString, message);
        Station s;
        // Needs only a running server and no login, as call() brings the token itself when the row
        // asks for one.
        QVERIFY(s.started);
        const auto [status, answer] = call(s, method, path, {}, withToken);
        QCOMPARE(status, httpStatus);
        QCOMPARE(answer[u"code"_s].toInt(), code);
        QCOMPARE(answer[u"message"_s].toString(), message);
    }

    // The open complaint of the list has its detail.
    void complaintDetail()
    {
        Station s;
        QVERIFY(s.started);
        const QJsonArray list = call(s, "GET", u"complaint/list?status=-1&pageNum=1"_s)
                                    .second.value(u"data"_s)
                                    .toObject()
                                    .value(u"list"_s)
                                    .toArray();
        QCOMPARE(list.size(), 1);
        const QString id = list.first()[u"id"_s].toString();
        const QJsonObject detail = call(s, "GET", u"complaint/%1/detail"_s.arg(id)).second.value(u"data"_s).toObject();
        QCOMPARE(detail[u"complaint_state"_s].toString(), u"PENDING"_s);
        QCOMPARE(detail[u"problem_description"_s].toString(), list.first()[u"content"_s].toString());
        // The complaint carries its order number as text. The demo has to find that order in its
        // day, so the seeded complaint belongs to a payment the station can also open.
        QVERIFY(s.demo->day().order(qint64(detail[u"transactionId"_s].toString().toLongLong())));
    }

    // The complaint desk on the demo: the open complaint answered, then closed with an outcome.
    void complaintDesk()
    {
        Station s;
        QVERIFY(s.logIn());
        // Uses the Station's authenticated client, so the login has to come first. Both objects
        // are declared after the Station and are therefore destroyed before the client they point
        // to.
        ComplaintRepository repository(s.client.get());
        ComplaintController desk(&repository);
        QVERIFY(desk.loadComplaints(0));
        const QJsonArray open
            = QJsonDocument::fromJson(desk.complaintsJson().toUtf8()).object().value(u"list"_s).toArray();
        QCOMPARE(open.size(), 1);
        const QString id = open.first()[u"id"_s].toString();
        QVERIFY(desk.refreshNeedReplyCount());
        QCOMPARE(desk.needReplyCount(), 1);

        // The reply has blanks at both ends, and the history further down must hold it without
        // them.
        QVERIFY(desk.reply(id, u"  已联系顾客，马上换一杯 "_s));
        QVERIFY(desk.loadComplaintDetail(id));
        QJsonObject detail = QJsonDocument::fromJson(desk.selectedComplaintJson().toUtf8()).object();
        QCOMPARE(detail[u"complaint_state"_s].toString(), u"PROCESSING"_s);
        QCOMPARE(detail[u"history"_s].toArray().last()[u"operate_details"_s].toString(), u"已联系顾客，马上换一杯"_s);
        QVERIFY(desk.refreshNeedReplyCount());
        // A reply alone takes the complaint off the count, although it is only in progress and not
        // yet closed.
        QCOMPARE(desk.needReplyCount(), 0);

        QVERIFY(desk.completeWithProcess(id, u"已换一杯"_s, u"CONSENSUS_WITH_CLIENT"_s));
        QVERIFY(desk.loadComplaintDetail(id));
        detail = QJsonDocument::fromJson(desk.selectedComplaintJson().toUtf8()).object();
        QCOMPARE(detail[u"complaint_state"_s].toString(), u"PROCESSED"_s);
        // Closing it a second time is refused, so the outcome given with the first closing stands.
        QVERIFY(!desk.complete(id));
        QCOMPARE(desk.errorMessage(), u"投诉已处理完成"_s);
        // Two dots are a step up in a URL path and not an id, so the desk has to report a failed
        // lookup and not a detail.
        QVERIFY(!desk.loadComplaintDetail(u".."_s));
        QCOMPARE(desk.errorMessage(), u"投诉详情查询失败"_s);
    }

    // A station that was away asks from its last notice on and gets what it missed.
    void backlogOnResubscription()
    {
        Station s;
        QVERIFY(s.logIn());
        QVERIFY(s.payment->createBarcodePayment(800, u"134567890123456789"_s));
        const QJsonObject missed = s.noticeOf(s.payment->orderId(), 1);
        QVERIFY(!missed.isEmpty());
        const qint64 notifyId = qint64(missed[u"notifyId"_s].toDouble());

        // A second socket stands for the returning station. It is opened after the payment was
        // pushed, so the two answers to its subscriptions are the only messages expected on it.
        QWebSocket station;
        QSignalSpy connected(&station, &QWebSocket::connected);
        QSignalSpy received(&station, &QWebSocket::textMessageReceived);
        station.open(s.server.webSocketUrl());
        QVERIFY(connected.wait(5000));
        const auto subscribe = [&station](qint64 lastId) {
            station.sendTextMessage(QString::fromUtf8(QJsonDocument(
                QJsonObject { { u"_type"_s, u"orderSubscribe"_s }, { u"_requestId"_s, u"s%1"_s.arg(lastId) },
                    { u"lastId"_s, lastId }, { u"terminalList"_s, QJsonArray { DemoAccount::terminalId } } })
                                                          .toJson(QJsonDocument::Compact)));
        };
        // The backlog holds what comes after the given id. Asking from one below the notice
        // returns it, and asking from the notice itself returns nothing, so a station that names
        // its last notice does not get that one again.
        subscribe(notifyId - 1);
        subscribe(notifyId);
        QTRY_COMPARE(received.size(), 2);
        // The answers are told apart by their order of arrival alone: index 0 belongs to the first
        // subscription, index 1 to the second.
        const auto backlogOf = [&received](int index) {
            return QJsonDocument::fromJson(received.at(index).first().toString().toUtf8())
                .object()
                .value(u"data"_s)
                .toObject()
                .value(u"orderList"_s)
                .toArray();
        };
        QCOMPARE(backlogOf(0).size(), 1);
        QCOMPARE(backlogOf(0).first()[u"id"_s].toDouble(), missed[u"id"_s].toDouble());
        QCOMPARE(backlogOf(1).size(), 0);
    }

    // A payment pushed by hand (scripts/push-demo.sh's frame) is a payment of the day whether a
    // station is connected or closed: listed once, with its detail, and in the backlog of a station
    // that subscribes again from before it; the same order pushed again makes no second one.
    void paymentPushedByHandIsAnOrderOfTheDay_data()
    {
        QTest::addColumn<bool>("stationConnected");
        QTest::newRow("station connected") << true;
        QTest::newRow("station closed") << false;
    }

    void paymentPushedByHandIsAnOrderOfTheDay()
    {
        QFETCH(bool, stationConnected);
        Station s;
        // Without the login the push socket is never opened, which is what makes the station count
        // as closed. The raw calls below work in both cases.
        QVERIFY(stationConnected ? s.logIn() : s.started);
        // The order id, which also serves as the notice id, is the current time in milliseconds
        // plus a little, and the subscription starts 7 below it. Numbers of this size are held
        // exactly by a JSON double, so they can be compared after the round trip.
        const qint64 askFrom = QDateTime::currentMSecsSinceEpoch() - 1;
        const qint64 orderId = askFrom + 7;
        const QJsonObject frame { { u"_type"_s, u"orderNotify"_s }, { u"_requestId"_s, u"demo-by-hand"_s },
            { u"data"_s,
                QJsonObject { { u"id"_s, orderId }, { u"notifyId"_s, orderId }, { u"terminalId"_s, 1001 },
                    { u"amount"_s, 12.5 }, { u"paymentMethod"_s, u"wechat"_s }, { u"status"_s, 1 },
                    { u"payTime"_s, DemoDay::timeText(QDateTime::currentDateTime()) } } } };
        for (int time = 0; time < 2; ++time) {
            // The push request is sent without a token and must still be accepted. The answer
            // counts the stations it was delivered to: one when logged in, none when closed.
            const auto [status, answer] = call(s, "POST", u"__admin/push"_s, frame, false);
            QCOMPARE(status, 200);
            QCOMPARE(answer[u"code"_s].toInt(), 0);
            QCOMPARE(answer[u"delivered"_s].toInt(), stationConnected ? 1 : 0);
        }
        if (stationConnected) {
            // The repeat is delivered to the station again, with the same content. Only the day's
            // list and the backlog must hold the payment once.
            QTRY_COMPARE(s.notices.size(), 2);
            QCOMPARE(s.notices.at(0), s.notices.at(1));
            QCOMPARE(qint64(s.notices.at(0)[u"id"_s].toDouble()), orderId);
        }

        int listed = 0;
        for (const QJsonValue& order : call(s, "GET", u"transaction/list"_s).second[u"data"_s][u"list"_s].toArray())
            listed += qint64(order[u"id"_s].toDouble()) == orderId ? 1 : 0;
        QCOMPARE(listed, 1);
        const QJsonObject detail = call(s, "GET", u"transaction/%1"_s.arg(orderId)).second;
        QCOMPARE(detail[u"code"_s].toInt(), 0);
        QCOMPARE(detail[u"data"_s][u"amount"_s].toDouble(), 12.5);
        QCOMPARE(detail[u"data"_s][u"status"_s].toInt(), 1);

        QWebSocket station;
        QSignalSpy connected(&station, &QWebSocket::connected);
        QSignalSpy received(&station, &QWebSocket::textMessageReceived);
        station.open(s.server.webSocketUrl());
        QVERIFY(connected.wait(5000));
        // Asks as a station that was last served just before the payment. This runs in both rows,
        // so the connected case has two sockets open by now.
        station.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject { { u"_type"_s, u"orderSubscribe"_s }, { u"_requestId"_s, u"back"_s },
                              { u"lastId"_s, askFrom }, { u"terminalList"_s, QJsonArray { DemoAccount::terminalId } } })
                .toJson(QJsonDocument::Compact)));
        QVERIFY(received.wait(5000));
        const QJsonArray backlog = QJsonDocument::fromJson(received.first().first().toString().toUtf8())
                                       .object()[u"data"_s][u"orderList"_s]
                                       .toArray();
        // The repeat was the same notice delivered again, not a second payment.
        QCOMPARE(backlog.size(), 1);
        QCOMPARE(qint64(backlog.first()[u"id"_s].toDouble()), orderId);
        QCOMPARE(backlog.first()[u"amount"_s].toDouble(), 12.5);
        QCOMPARE(backlog.first()[u"status"_s].toInt(), 1);
        // The notice id must be above the one asked from. Otherwise a station that subscribes from
        // that point would not be sent the payment.
        QVERIFY(qint64(backlog.first()[u"notifyId"_s].toDouble()) > askFrom);
    }

    // Stopped while a station is still connected, the demo starts again at once on the same ports.
    void restartRightAfterAStop()
    {
        // Held by pointer so that the backend can be destroyed in the middle of the test, while
        // the clients that connected to it live on.
        auto first = std::make_unique<FakeBackend>();
        QVERIFY(first->start());
        // The ports are read while the first backend still exists, as the second one must be
        // started on exactly these two.
        const quint16 httpPort = quint16(first->baseUrl().port());
        const quint16 webSocketPort = quint16(first->webSocketUrl().port());
        QWebSocket station;
        QSignalSpy connected(&station, &QWebSocket::connected);
        station.open(first->webSocketUrl());
        QVERIFY(connected.wait(5000));
        QNetworkAccessManager network;
        // Any answer will do: the request only makes sure that the HTTP port, like the push port,
        // has had a client when the backend stops.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(first->baseUrl())));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        // Stopping with the socket still open makes the server side close first, and TCP then
        // keeps that connection's address for a while. A listener that does not ask to reuse the
        // address could not take the port again at once.
        first.reset();
        FakeBackend second;
        QVERIFY(second.start(httpPort, webSocketPort));
    }

    // The system hands the ports of its client range to outgoing connections, whose closing keeps a
    // port for a minute whatever a listener's reuse option says: the demo's default ports (HTTP,
    // push, store platform, reminders) lie outside it.
    void defaultPortsOutsideTheClientRange_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("run.sh") << u"scripts/run.sh"_s;
        QTest::newRow("push-demo.sh") << u"scripts/push-demo.sh"_s;
    }

    void defaultPortsOutsideTheClientRange()
    {
        QFETCH(QString, script);
        // The kernel gives the range as two numbers separated by white space, for example 32768
        // and 60999. Where the file cannot be read there are no two parts, and the test is
        // skipped, not failed.
        const QStringList range = readFileText(u"/proc/sys/net/ipv4/ip_local_port_range"_s)
                                      .split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
        if (range.size() != 2)
            QSKIP("This system does not publish its client port range");
        const QString text = readFileText(qEnvironmentVariable("CASHIER_SOURCE_DIR") + u'/' + script);
        // Finds the default in the shell form that applies when the variable is unset or empty,
        // and captures only its digits. A script that sets its port in another way fails the
        // match, and the message names it.
        const QRegularExpressionMatch match = QRegularExpression(u"NORVALY_DEMO_PORT:-(\\d+)"_s).match(text);
        QVERIFY2(match.hasMatch(), qPrintable(script));
        const int port = match.captured(1).toInt();
        // The demo takes four ports in a row from the default one: a default of 8100 would mean
        // 8100 to 8103. Each is checked by itself, since a block may start below the range and
        // still run into it.
        for (int offset = 0; offset < 4; ++offset)
            QVERIFY2(port + offset < range.at(0).toInt() || port + offset > range.at(1).toInt(),
                qPrintable(u"%1 in %2-%3"_s.arg(port + offset).arg(range.at(0), range.at(1))));
    }
};

// Runs the tests with a core application: the sockets and timers need its event loop, but no
// display is required.
QTEST_GUILESS_MAIN(tst_DemoBackend)
#include "tst_DemoBackend.moc"
