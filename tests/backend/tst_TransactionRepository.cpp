/*
 * Sends repository calls through an AuthenticatedHttpClient to a FakeBackend over HTTP, then
 * checks both the request as recorded and the ApiResult handed back. init() builds session, client
 * and repository anew for every test run, with no terminal chosen, and cleanup() takes them down
 * in reverse. Tests that want to see a payment alone call setTerminalId() first, because a payment
 * without a terminal fetches the terminal list before it is sent. Routes are set before the call,
 * and waitForAsync() runs the event loop for calls that answer by callback.
 */
#include "BackendSession.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/TransactionRepository.h"
#include "core/Money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FakeReply)

// The transaction API over the session's client and a real HTTP peer: every request as sent, the
// terminal chosen before a payment, and answers handed back as they came.
class tst_TransactionRepository : public QObject {
    Q_OBJECT

private:
    enum class Creation { Barcode, QrCode, LakalaMis };

    static QString path(const QString& relative) { return BackendSession::apiPath(relative); }

    static QJsonObject terminalList(const QJsonValue& data) { return BackendSession::ok(data); }

    FakeBackend& backend() { return m_session->backend; }

    // Every recorded request as "METHOD path[?query]".
    QStringList sentLines() const
    {
        QStringList lines;
        for (const RecordedRequest& request : m_session->backend.requests()) {
            QString line = QString::fromLatin1(request.method) + u' ' + request.path;
            if (!request.query.isEmpty())
                line += u'?' + request.query;
            lines.append(line);
        }
        return lines;
    }

    // Gives back an empty request unless exactly one was recorded, so that the caller's
    // comparisons fail, with the warning telling what was sent. QCOMPARE can't do this job here,
    // since on failure it leaves with a plain return and this method returns a value. The record
    // isn't cleared, so calling it twice gives the same request.
    RecordedRequest onlyRequest()
    {
        const QList<RecordedRequest> requests = backend().requests();
        if (requests.size() != 1)
            qWarning() << "requests sent:" << sentLines();
        return requests.size() == 1 ? requests.first() : RecordedRequest();
    }

    // Runs any of the three creations with one signature, so that a table can cover them all. The
    // Lakala call takes no tags: tags passed for it are dropped without notice, and its misType is
    // fixed at 2.
    ApiResult create(Creation creation, int cents, const QStringList& tags = {})
    {
        switch (creation) {
        case Creation::Barcode:
            return m_repository->createBarcodePayment(cents, u"134567890123456789"_s, tags);
        case Creation::QrCode:
            return m_repository->createQrCodePayment(cents, tags);
        case Creation::LakalaMis:
            return m_repository->createLakalaMisPayment(cents, 2);
        }
        return {};
    }

    static QString creationPath(Creation creation)
    {
        switch (creation) {
        case Creation::Barcode:
            return path(u"transaction/barcode"_s);
        case Creation::QrCode:
            return path(u"transaction/qrCode"_s);
        case Creation::LakalaMis:
            return path(u"transaction/lakalaMis"_s);
        }
        return {};
    }

    void serveCreations(const QJsonObject& answer)
    {
        for (Creation creation : { Creation::Barcode, Creation::QrCode, Creation::LakalaMis })
            backend().setJsonRoute("POST", creationPath(creation), answer);
    }

    // Starts a call and runs the event loop until its callback has come, for at most 10000 ms.
    // Returns null on a timeout, and also if the callback had come more than once by then, so
    // callers check the pointer before they read the answer.
    std::shared_ptr<ApiResult> waitForAsync(const std::function<void(HttpClient::Callback)>& start)
    {
        // Answer and counter are shared with the callback and not held on this stack frame: after
        // a timeout the callback can still arrive, and must then find them alive.
        auto answer = std::make_shared<ApiResult>();
        auto calls = std::make_shared<int>(0);
        start([answer, calls](ApiResult result) {
            ++*calls;
            *answer = result;
        });
        if (!QTest::qWaitFor([calls] { return *calls > 0; }, 10000))
            return nullptr;
        return *calls == 1 ? answer : nullptr;
    }

    // The client gets raw pointers into the session and the repository gets one to the client, so
    // the order in which the three are created and destroyed matters.
    std::unique_ptr<BackendSession> m_session;
    std::unique_ptr<AuthenticatedHttpClient> m_client;
    std::unique_ptr<TransactionRepository> m_repository;

private slots:
    // QTest calls this before every test function and again before every row of a table, so no
    // chosen terminal or recorded request carries over.
    void init()
    {
        m_session = std::make_unique<BackendSession>();
        QVERIFY(m_session->isValid());
        // The first value is the token that the tests expect word for word in the authorization
        // header, with no scheme in front.
        m_session->tokens->setTokens(u"tok-1"_s, u"ref-1"_s);
        m_client = std::make_unique<AuthenticatedHttpClient>(m_session->client.get(), m_session->tokens.get());
        // 0 stands for no terminal chosen and false for needShare; the tests that need a terminal
        // set one themselves.
        m_repository = std::make_unique<TransactionRepository>(m_client.get(), 0, false);
    }

    // The repository goes first and the session last, so no object outlives what its raw pointers
    // refer to. Leaving this to the assignments in the next init() would replace the session
    // first.
    void cleanup()
    {
        m_repository.reset();
        m_client.reset();
        m_session.reset();
    }

    void barcodePaymentForTheChosenTerminal()
    {
        m_repository->setTerminalId(5);
        const QJsonObject order { { u"id"_s, 9001 }, { u"payMethod"_s, u"WECHAT"_s } };
        backend().setJsonRoute("POST", path(u"transaction/barcode"_s), BackendSession::ok(order));

        const ApiResult result = m_repository->createBarcodePayment(1234, u" 134567890123456789"_s, {});

        QVERIFY(result.isSuccess());
        QCOMPARE(result.data().toObject(), order);
        const RecordedRequest sent = onlyRequest();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, path(u"transaction/barcode"_s));
        QCOMPARE(sent.header("authorization"), QByteArray("tok-1"));
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
        const QJsonObject body = sent.json();
        // keys() is sorted and complete, so an extra key fails here: without tags, goodsTags must
        // not be sent at all, while goodsTag is sent as null.
        QCOMPARE(body.keys(), QStringList({ u"amount"_s, u"code"_s, u"goodsTag"_s, u"needShare"_s, u"terminalId"_s }));
        QCOMPARE(body.value(u"amount"_s).toDouble(), 12.34);
        // QCOMPARE on doubles allows a tiny difference, so the digits are looked up in the raw
        // body as well.
        QVERIFY(sent.body.contains("\"amount\":12.34"));
        QCOMPARE(body.value(u"code"_s).toString(), u" 134567890123456789"_s); // passed on untouched
        QCOMPARE(body.value(u"terminalId"_s), QJsonValue(5));
        QCOMPARE(body.value(u"needShare"_s), QJsonValue(false));
        QVERIFY(body.value(u"goodsTag"_s).isNull());
        QCOMPARE(m_repository->terminalId(), qint64(5));
    }

    // After trimming, dropping blanks and removing repeats, goodsTags carries every tag left and
    // is absent when there is none. goodsTag is filled just when exactly one tag is left, and is
    // null otherwise.
    void goodsTagRule_data()
    {
        QTest::addColumn<int>("creation");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QJsonValue>("goodsTag");
        QTest::addColumn<QJsonValue>("goodsTags"); // undefined: key absent

        for (Creation creation : { Creation::Barcode, Creation::QrCode }) {
            const char* name = creation == Creation::Barcode ? "barcode" : "qr";
            QTest::addRow("%s no tags", name)
                << int(creation) << QStringList() << QJsonValue() << QJsonValue(QJsonValue::Undefined);
            QTest::addRow("%s blanks only", name) << int(creation) << QStringList { u" "_s, QString() } << QJsonValue()
                                                  << QJsonValue(QJsonValue::Undefined);
            // The list trims to A, A, blank and B; the blank and the second A go, which leaves A
            // and B. Two tags are left, so goodsTag stays null.
            QTest::addRow("%s cleaned and deduplicated", name)
                << int(creation) << QStringList { u" A "_s, u"A"_s, QString(), u"B"_s } << QJsonValue()
                << QJsonValue(QJsonArray { u"A"_s, u"B"_s });
            QTest::addRow("%s case matters", name) << int(creation) << QStringList { u"a"_s, u"A"_s } << QJsonValue()
                                                   << QJsonValue(QJsonArray { u"a"_s, u"A"_s });
            QTest::addRow("%s one tag", name) << int(creation) << QStringList { u"  tag1 "_s } << QJsonValue(u"tag1"_s)
                                              << QJsonValue(QJsonArray { u"tag1"_s });
        }
    }

    void goodsTagRule()
    {
        QFETCH(int, creation);
        QFETCH(QStringList, tags);
        QFETCH(QJsonValue, goodsTag);
        QFETCH(QJsonValue, goodsTags);
        m_repository->setTerminalId(3);
        serveCreations(BackendSession::ok(QJsonObject()));

        QVERIFY(create(Creation(creation), 100, tags).isSuccess());

        const QJsonObject body = onlyRequest().json();
        QVERIFY(body.contains(u"goodsTag"_s));
        QCOMPARE(body.value(u"goodsTag"_s), goodsTag);
        QCOMPARE(body.contains(u"goodsTags"_s), !goodsTags.isUndefined());
        QCOMPARE(body.value(u"goodsTags"_s), goodsTags);
    }

    // Six amounts for each of three creations make 18 rows. The wire text is cents divided by 100
    // in its shortest form: 1005 becomes 10.05, and 100000000 becomes 1000000 with neither
    // decimals nor an exponent.
    void amountsTravelAsExactYuan_data()
    {
        QTest::addColumn<int>("creation");
        QTest::addColumn<int>("cents");
        QTest::addColumn<QByteArray>("wire");

        const struct {
            int cents;
            const char* wire;
        } amounts[] = { { 1, "0.01" }, { 7, "0.07" }, { 1005, "10.05" }, { 1234, "12.34" }, { 999999, "9999.99" },
            { 100000000, "1000000" } };
        for (Creation creation : { Creation::Barcode, Creation::QrCode, Creation::LakalaMis }) {
            for (const auto& amount : amounts)
                QTest::addRow("%d cents via %d", amount.cents, int(creation))
                    << int(creation) << amount.cents << QByteArray(amount.wire);
        }
    }

    void amountsTravelAsExactYuan()
    {
        QFETCH(int, creation);
        QFETCH(int, cents);
        QFETCH(QByteArray, wire);
        m_repository->setTerminalId(3);
        serveCreations(BackendSession::ok(QJsonObject()));

        QVERIFY(create(Creation(creation), cents).isSuccess());

        const RecordedRequest sent = onlyRequest();
        QCOMPARE(sent.path, creationPath(Creation(creation)));
        // The comma closes the number, so 0.07 doesn't also match 0.0700000001. This needs another
        // member after amount, which holds while the body is a QJsonObject: its members are
        // written sorted, amount first.
        QVERIFY2(sent.body.contains("\"amount\":" + wire + ','), sent.body.constData());
        // The server reads back exactly the cents the cashier typed.
        QCOMPARE(Money::yuanValueToCents(sent.json().value(u"amount"_s)), std::optional<qint64>(cents));
    }

    // Dividing by 100.0 gives the nearest double, which can lie just below the true value: 1.15 *
    // 100 comes to 114.99999999999999, and cutting that off would give 114. yuanToCents() must
    // therefore give back each cent amount exactly.
    void everyCentAmountSurvivesTheYuanDouble()
    {
        // The whole range a cashier can type in the first million cents, and the top of the range.
        for (int cents = 1; cents <= 1000000; ++cents) {
            if (Money::yuanToCents(double(cents) / 100.0) != cents)
                QFAIL(qPrintable(u"lost a cent at %1"_s.arg(cents)));
        }
        // Steps of 7 share no factor with 100, so every pair of last digits comes up; the last
        // value tried is 99999999.
        for (int cents = 99000000; cents <= 100000000; cents += 7) {
            if (Money::yuanToCents(double(cents) / 100.0) != cents)
                QFAIL(qPrintable(u"lost a cent at %1"_s.arg(cents)));
        }
    }

    void lakalaMisBody()
    {
        m_repository->setTerminalId(12);
        backend().setJsonRoute("POST", path(u"transaction/lakalaMis"_s), BackendSession::ok(QJsonObject()));

        QVERIFY(m_repository->createLakalaMisPayment(1, 2).isSuccess());

        const QJsonObject body = onlyRequest().json();
        // The whole object is compared, so a goodsTag or any other extra key would fail. The
        // brackets around the expected object keep the macro from splitting it at its commas.
        QCOMPARE(body,
            (QJsonObject {
                { u"amount"_s, 0.01 }, { u"terminalId"_s, 12 }, { u"misType"_s, 2 }, { u"needShare"_s, false } }));
    }

    void shareFlagComesFromTheConstructor()
    {
        // A second repository on the same client; the terminal 4 given here counts as chosen, so
        // no list is fetched and one request is all there is.
        TransactionRepository sharing(m_client.get(), 4, true);
        backend().setJsonRoute("POST", path(u"transaction/qrCode"_s), BackendSession::ok(QJsonObject()));
        QVERIFY(sharing.createQrCodePayment(500, {}).isSuccess());
        QCOMPARE(onlyRequest().json().value(u"needShare"_s), QJsonValue(true));
        QCOMPARE(onlyRequest().json().value(u"terminalId"_s), QJsonValue(4));
    }

    void firstTerminalIsChosenWhenNoneIs()
    {
        // Entry by entry: id 3 is a fixed-code plate, id 0 isn't positive, the text "88" is the
        // first usable id, and 89 comes too late. The list also lies inside a shop under records,
        // so it has to be flattened first.
        const QJsonValue terminals = QJsonDocument::fromJson(
            "{\"records\":[{\"shopId\":1,\"terminals\":[{\"id\":3,\"name\":\"固码牌\"},{\"id\":0},{\"id\":\"88\"},"
            "{\"id\":89}]}]}")
                                         .object();
        backend().setJsonRoute("GET", path(u"terminal/list/client"_s), terminalList(terminals));
        backend().setJsonRoute("POST", path(u"transaction/qrCode"_s), BackendSession::ok(QJsonObject()));

        QVERIFY(m_repository->createQrCodePayment(250, {}).isSuccess());

        QCOMPARE(sentLines(),
            QStringList({ u"GET "_s + path(u"terminal/list/client"_s), u"POST "_s + path(u"transaction/qrCode"_s) }));
        const QList<RecordedRequest> requests = backend().requests();
        QCOMPARE(requests.first().header("authorization"), QByteArray("tok-1"));
        QVERIFY(requests.first().body.isEmpty());
        QCOMPARE(requests.last().json().value(u"terminalId"_s), QJsonValue(88));
        QCOMPARE(m_repository->terminalId(), qint64(88));

        // Chosen once: the next payment asks for no list.
        backend().clearRequests();
        QVERIFY(m_repository->createQrCodePayment(250, {}).isSuccess());
        QCOMPARE(sentLines(), QStringList({ u"POST "_s + path(u"transaction/qrCode"_s) }));
    }

    void noUsableTerminalStopsThePayment_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::newRow("empty list") << QJsonValue(QJsonArray());
        QTest::newRow("null data") << QJsonValue();
        // Id 4 would do as an id, but the name makes it a fixed-code plate, and those are filtered
        // out even if nothing is left.
        QTest::newRow("only fixed-code plates")
            << QJsonValue(QJsonArray { QJsonObject { { u"id"_s, 4 }, { u"name"_s, u"固码"_s } } });
    }

    void noUsableTerminalStopsThePayment()
    {
        QFETCH(QJsonValue, data);
        backend().setJsonRoute("GET", path(u"terminal/list/client"_s), terminalList(data));

        const ApiResult result = m_repository->createBarcodePayment(100, u"134567890123456789"_s, {});

        QVERIFY(!result.isSuccess());
        // The backend answered the list request with success, so this failure is the repository's
        // own: code -1 and HTTP status 0, with the text in networkError and an empty message.
        QCOMPARE(result.code, -1);
        QCOMPARE(result.networkError, u"未配置收款终端"_s);
        QVERIFY(result.message.isEmpty());
        QVERIFY(result.data().isNull());
        QCOMPARE(result.httpStatus, 0);
        QCOMPARE(sentLines(), QStringList({ u"GET "_s + path(u"terminal/list/client"_s) }));
        QCOMPARE(m_repository->terminalId(), qint64(0));
    }

    void failedTerminalListIsReturnedInstead_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("networkFailure");

        FakeReply refused = FakeReply::json(QJsonObject { { u"code"_s, 4003 }, { u"errMsg"_s, u"无权限"_s } });
        QTest::newRow("backend error code") << refused << 4003 << u"无权限"_s << false;
        FakeReply drop;
        drop.closeConnection = true;
        QTest::newRow("connection dropped") << drop << -1 << QString() << true;
    }

    void failedTerminalListIsReturnedInstead()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(bool, networkFailure);
        backend().setRoute("GET", path(u"terminal/list/client"_s), reply);

        const ApiResult result = m_repository->createQrCodePayment(100, {});

        QCOMPARE(result.code, code);
        QCOMPARE(result.message, message);
        QCOMPARE(!result.networkError.isEmpty(), networkFailure);
        // A failed list must end the payment: without a terminal id nothing may be sent to the
        // creation endpoint.
        QVERIFY(backend().requestsTo(path(u"transaction/qrCode"_s)).isEmpty());
        QCOMPARE(m_repository->terminalId(), qint64(0));
    }

    // Data expected as undefined belongs to answers that were parsed but had no data member; null
    // belongs to those that gave no JSON at all.
    void creationAnswersReachTheCallerUnchanged_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<bool>("networkFailure");

        // The id needs more than 32 bits, and amount is text next to the number totalFee; both
        // must come back as sent.
        const QJsonObject order { { u"id"_s, 5000000000123LL }, { u"totalFee"_s, 1234 }, { u"amount"_s, u"12.34"_s } };
        QTest::newRow("created order") << FakeReply::json(BackendSession::ok(order)) << 0 << u"ok"_s
                                       << QJsonValue(order) << false;
        QTest::newRow("code as word") << FakeReply::json(QJsonObject { { u"code"_s, u"SUCCESS"_s }, { u"data"_s, 1 } })
                                      << 0 << QString() << QJsonValue(1) << false;
        QTest::newRow("backend refusal") << FakeReply::json(
            QJsonObject { { u"code"_s, 20001 }, { u"errMsg"_s, u"付款码已过期"_s } })
                                         << 20001 << u"付款码已过期"_s << QJsonValue(QJsonValue::Undefined) << false;
        // A false success flag overrules code 0: the result gets code -1, and msg supplies the
        // message.
        QTest::newRow("success flag false")
            << FakeReply::json(QJsonObject { { u"code"_s, 0 }, { u"success"_s, false }, { u"msg"_s, u"余额不足"_s } })
            << -1 << u"余额不足"_s << QJsonValue(QJsonValue::Undefined) << false;
        // An answer arrived, so this is no network error; the failure shows in code -1 and in
        // message.
        FakeReply garbage;
        garbage.body = "<html>";
        QTest::newRow("not json") << garbage << -1 << u"服务器返回的数据无法识别，请稍后重试"_s << QJsonValue()
                                  << false;
        FakeReply drop;
        drop.closeConnection = true;
        QTest::newRow("connection dropped") << drop << -1 << QString() << QJsonValue() << true;
    }

    void creationAnswersReachTheCallerUnchanged()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QJsonValue, data);
        QFETCH(bool, networkFailure);
        m_repository->setTerminalId(8);
        backend().setRoute("POST", path(u"transaction/barcode"_s), reply);

        const ApiResult result = m_repository->createBarcodePayment(1234, u"134567890123456789"_s, {});

        QCOMPARE(result.code, code);
        QCOMPARE(result.message, message);
        QCOMPARE(result.data(), data);
        QCOMPARE(!result.networkError.isEmpty(), networkFailure);
        QCOMPARE(m_repository->terminalId(), qint64(8));
    }

    // Both variants must send the same request and hand back the list as it came, without
    // flattening or filtering.
    void terminalListRequests()
    {
        const QJsonArray list { QJsonObject { { u"id"_s, 1 } } };
        backend().setJsonRoute("GET", path(u"terminal/list/client"_s), terminalList(list));

        const ApiResult sync = m_repository->loadTerminals();
        QVERIFY(sync.isSuccess());
        QCOMPARE(sync.data(), QJsonValue(list));

        QObject context;
        const auto async = waitForAsync(
            [&](HttpClient::Callback done) { m_repository->loadTerminalsAsync(&context, std::move(done)); });
        QVERIFY(async);
        QCOMPARE(async->data(), QJsonValue(list));
        for (const RecordedRequest& request : backend().requests()) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.path, path(u"terminal/list/client"_s));
            QVERIFY(request.query.isEmpty());
            QVERIFY(request.body.isEmpty());
            QCOMPARE(request.header("authorization"), QByteArray("tok-1"));
        }
        QCOMPARE(backend().requests().size(), 2);
        QCOMPARE(m_repository->terminalId(), qint64(0)); // loading the list chooses nothing
    }

    void listQueries_data()
    {
        QTest::addColumn<QList<qint64>>("terminals");
        QTest::addColumn<int>("timeType");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("query");

        // The ids 0, 7, 7, -2, 9 become 7, 7, 9: those that aren't positive are dropped, while a
        // repeated id is sent twice.
        QTest::newRow("ids filtered, blank order id left out")
            << QList<qint64> { 0, 7, 7, -2, 9 } << 0 << u"202401010000"_s << u"202401312359"_s << u"   "_s
            << u"timeType=0&stime=202401010000&etime=202401312359&terminalList=7&terminalList=7&terminalList=9"
               "&fetchUserForm=true"_s;
        QTest::newRow("order id trimmed, before the fetch flag")
            << QList<qint64> { 0, 7, 7, -2, 9 } << 0 << u"a"_s << u"b"_s << u" 123 "_s
            << u"timeType=0&stime=a&etime=b&terminalList=7&terminalList=7&terminalList=9&id=123&fetchUserForm=true"_s;
        QTest::newRow("no terminals") << QList<qint64>() << 2 << u"s"_s << u"e"_s << QString()
                                      << u"timeType=2&stime=s&etime=e&fetchUserForm=true"_s;
        QTest::newRow("empty texts keep their equals sign")
            << QList<qint64> { 64 } << 1 << u""_s << u""_s << QString()
            << u"timeType=1&stime=&etime=&terminalList=64&fetchUserForm=true"_s;
        // Characters with a meaning in queries are escaped, & as %26, = as %3D, + as %2B and # as
        // %23, so the typed order id stays one item and can't add a second terminalList. The space
        // goes as %20 and not as a plus sign.
        QTest::newRow("typed text cannot add items")
            << QList<qint64> { 1 } << 0 << u"2024 01"_s << u"中"_s << u"9&terminalList=2+3#x"_s
            << u"timeType=0&stime=2024%2001&etime=%E4%B8%AD&terminalList=1&id=9%26terminalList%3D2%2B3%23x"
               "&fetchUserForm=true"_s;
    }

    void listQueries()
    {
        QFETCH(QList<qint64>, terminals);
        QFETCH(int, timeType);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, orderId);
        QFETCH(QString, query);
        const QJsonObject page { { u"records"_s, QJsonArray() }, { u"total"_s, 0 } };
        backend().setJsonRoute("GET", path(u"transaction/list"_s), BackendSession::ok(page));

        const ApiResult result = m_repository->listTransactions(terminals, timeType, start, end, orderId);
        QVERIFY(result.isSuccess());
        QCOMPARE(result.data(), QJsonValue(page));
        QObject context;
        const auto async = waitForAsync([&](HttpClient::Callback done) {
            m_repository->listTransactionsAsync(terminals, timeType, start, end, orderId, &context, std::move(done));
        });
        QVERIFY(async);
        QCOMPARE(async->data(), QJsonValue(page));

        const QList<RecordedRequest> requests = backend().requests();
        // One request from each variant, both held to the same query.
        QCOMPARE(requests.size(), 2);
        for (const RecordedRequest& request : requests) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.path, path(u"transaction/list"_s));
            QCOMPARE(request.query, query);
            QVERIFY(request.body.isEmpty());
            QCOMPARE(request.header("authorization"), QByteArray("tok-1"));
        }
    }

    // This call passes no times, and stime and etime go out as bare names without an equals sign.
    // Terminal 0 leaves out the terminalList item instead of sending a zero.
    void listForOneTerminal_data()
    {
        QTest::addColumn<qint64>("terminal");
        QTest::addColumn<QString>("query");
        QTest::newRow("terminal 5") << qint64(5) << u"timeType=3&stime&etime&terminalList=5&fetchUserForm=true"_s;
        QTest::newRow("no terminal") << qint64(0) << u"timeType=3&stime&etime&fetchUserForm=true"_s;
    }

    void listForOneTerminal()
    {
        QFETCH(qint64, terminal);
        QFETCH(QString, query);
        backend().setJsonRoute("GET", path(u"transaction/list"_s), BackendSession::ok(QJsonArray()));
        QVERIFY(m_repository->listTransactionsForTerminal(terminal).isSuccess());
        const RecordedRequest sent = onlyRequest();
        QCOMPARE(sent.path, path(u"transaction/list"_s));
        QCOMPARE(sent.query, query);
    }

    void shopListQuery()
    {
        backend().setJsonRoute("GET", path(u"transaction/list"_s), BackendSession::ok(QJsonArray()));
        QObject context;
        const auto answer = waitForAsync([&](HttpClient::Callback done) {
            m_repository->listShopTransactionsAsync(0, u"202405010000"_s, u"202405312359"_s, &context, std::move(done));
        });
        QVERIFY(answer);
        QVERIFY(answer->isSuccess());
        const RecordedRequest sent = onlyRequest();
        QCOMPARE(sent.method, QByteArray("GET"));
        // Shop id 0 is sent as it is, unlike a terminal id of 0, and fetchUserForm is false here
        // but true in the other list queries.
        QCOMPARE(sent.query, u"timeType=0&stime=202405010000&etime=202405312359&shopId=0&fetchUserForm=false"_s);
    }

    void asyncAnswerOfADestroyedContextIsDropped()
    {
        // The last argument delays the answer, 100 here against 400 for the terminal list, so the
        // dropped answer is due well before the awaited one.
        backend().setJsonRoute("GET", path(u"transaction/list"_s), BackendSession::ok(QJsonArray()), 200, 100);
        backend().setJsonRoute("GET", path(u"terminal/list/client"_s), terminalList(QJsonArray()), 200, 400);
        int calls = 0;
        {
            // The context dies at the end of this block, while the answer is still under way; its
            // callback must then not run.
            QObject context;
            m_repository->listShopTransactionsAsync(1, u"a"_s, u"b"_s, &context, [&calls](ApiResult) { ++calls; });
        }
        // Sent later and answered later: by its answer the dropped one has long arrived.
        QObject context;
        const auto later = waitForAsync(
            [&](HttpClient::Callback done) { m_repository->loadTerminalsAsync(&context, std::move(done)); });
        QVERIFY(later);
        // The request did reach the backend, so zero calls means a dropped answer and not one
        // never asked for.
        QCOMPARE(backend().requestsTo(path(u"transaction/list"_s)).size(), 1);
        QCOMPARE(calls, 0);
    }

    void listByPayer()
    {
        backend().setJsonRoute("GET", path(u"transaction/list-by-openid"_s), BackendSession::ok(QJsonArray()));
        // 4294967297 is 2^32 + 1; cut to 32 bits it would arrive as 1.
        QVERIFY(m_repository->listTransactionsByOpenId(4294967297LL, 2).isSuccess());
        const RecordedRequest sent = onlyRequest();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.query, u"id=4294967297&type=2"_s);
    }

    // The order id 5000000000123 needs more than 32 bits and must show all its digits in the path.
    // Fetching is a GET, while sync and update are POSTs.
    void orderPathsCarryAll64BitDigits_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("expectedPath");

        QTest::newRow("fetch") << u"fetch"_s << QByteArray("GET") << u"transaction/5000000000123"_s;
        QTest::newRow("sync") << u"sync"_s << QByteArray("POST") << u"transaction/5000000000123/sync"_s;
        QTest::newRow("update") << u"update"_s << QByteArray("POST") << u"transaction/5000000000123/update"_s;
    }

    void orderPathsCarryAll64BitDigits()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, expectedPath);
        const qint64 orderId = 5000000000123LL;
        const QJsonObject order { { u"id"_s, orderId }, { u"status"_s, u"PAID"_s } };
        backend().setJsonRoute(method, path(expectedPath), BackendSession::ok(order));

        ApiResult result;
        if (operation == u"fetch"_s)
            result = m_repository->fetchTransaction(orderId);
        else if (operation == u"sync"_s)
            result = m_repository->syncTransaction(orderId);
        else
            result = m_repository->updateTransaction(orderId);

        QVERIFY(result.isSuccess());
        QCOMPARE(result.data().toObject().value(u"id"_s).toInteger(), orderId);
        const RecordedRequest sent = onlyRequest();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path(expectedPath));
        QVERIFY(sent.query.isEmpty());
        // A POST without arguments still carries an empty JSON object; the GET has no body.
        QCOMPARE(sent.body, method == "POST" ? QByteArray("{}") : QByteArray());
        QCOMPARE(sent.header("authorization"), QByteArray("tok-1"));
    }

    // Unlike the creations, which take cents, a refund takes its amount in yuan: 12.5 goes into
    // the body as it is.
    void refundBody()
    {
        backend().setJsonRoute("POST", path(u"transaction/refund"_s), BackendSession::ok(QJsonObject()));

        QVERIFY(m_repository->refundTransaction(9007199254740993LL, 12.5, QString()).isSuccess());

        const RecordedRequest sent = onlyRequest();
        QCOMPARE(sent.method, QByteArray("POST"));
        // The id is 2^53 + 1, which a double can't hold, so the raw digits show that it stayed an
        // integer up to the wire.
        QVERIFY2(sent.body.contains("\"transactionId\":9007199254740993"), sent.body.constData());
        const QJsonObject body = sent.json();
        QCOMPARE(body.keys(), QStringList({ u"amount"_s, u"remark"_s, u"transactionId"_s }));
        QCOMPARE(body.value(u"amount"_s), QJsonValue(12.5));
        QCOMPARE(body.value(u"remark"_s), QJsonValue(u""_s));
    }

    void refusedRefundReachesTheCaller()
    {
        // The refusal text stands under message here, under errMsg and msg in earlier tests; each
        // of them has to end up in result.message.
        backend().setJsonRoute("POST", path(u"transaction/refund"_s),
            QJsonObject { { u"code"_s, 30010 }, { u"message"_s, u"可退金额不足"_s } });
        const ApiResult result = m_repository->refundTransaction(1, 0.01, u"顾客要求"_s);
        QCOMPARE(result.code, 30010);
        QCOMPARE(result.message, u"可退金额不足"_s);
        QCOMPARE(onlyRequest().json().value(u"remark"_s), QJsonValue(u"顾客要求"_s));
        QCOMPARE(onlyRequest().json().value(u"amount"_s), QJsonValue(0.01));
    }
};

// The waits and the network replies need a running event loop, so an application object is created
// here.
QTEST_MAIN(tst_TransactionRepository)
#include "tst_TransactionRepository.moc"
