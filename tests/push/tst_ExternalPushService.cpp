/*
 * Runs a push service end to end over HTTP: each test starts a local backend, points a client at
 * it and hands payment or group-buy notices to the service. Accepted notices wait in a queue,
 * leave one at a time as signed POST requests, and report an ApiResult through a callback. The
 * tests compare that result with the requests the backend recorded. The service depends on the
 * client and the client on the backend's address, so they are built in that order and torn down in
 * reverse. Sending needs a running event loop, hence the QTRY macros and qWait calls.
 */
#include "FakeBackend.h"
#include "JsonFixture.h"
#include "MessageCapture.h"
#include "backend/QtHttpClient.h"
#include "push/ExternalPushBodies.h"
#include "push/ExternalPushService.h"
#include "push/PaymentNotice.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Default signing key of makeService(). A test searches the log for this text, so it must stay
// distinctive enough not to turn up there by chance.
const QByteArray secret = "merchant-shared-secret-7Q";

// HMAC-SHA256 computed by OpenSSL itself, independent of the code under test.
QByteArray opensslHmacHex(const QByteArray& key, const QByteArray& message)
{
    // EVP_MAX_MD_SIZE has room for the largest digest OpenSSL offers. HMAC() stores the real size
    // in length, 32 bytes for SHA-256, so the hex text has 64 lower-case digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(message.constData()),
        size_t(message.size()), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

// Reply body of a push the receiver accepts: code 0 is what classify() reads as success.
QJsonObject ok()
{
    return QJsonObject { { "code", 0 }, { "message", "ok" } };
}

// "uncertain", "failed" or "success": how the pipeline reads a push outcome.
QString classify(const ApiResult& result)
{
    // The network error is tested before the code because a result can carry both: HTTP 500 with
    // {"code":500} ends with code 500 and still counts as uncertain, not failed.
    if (!result.networkError.isEmpty())
        return u"uncertain"_s;
    return result.code != 0 ? u"failed"_s : u"success"_s;
}

} // namespace

class tst_ExternalPushService : public QObject {
    Q_OBJECT

private:
    // The service holds on to the client through a raw pointer, and the client targets the
    // backend's URL. Members are destroyed in reverse order of declaration, so this order also
    // tears them down service first.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<QtHttpClient> m_client;
    std::unique_ptr<ExternalPushService> m_service;

    // Replaces client and service for another endpoint path or key, while the backend keeps its
    // routes and recorded requests. init() has already built a pair for /hooks/, so a test that
    // calls this swaps that pair out.
    void makeService(const QString& endpointPath, const QByteArray& key = secret)
    {
        // The old service must go before the assignment to m_client destroys the client it was
        // given.
        m_service.reset();
        QUrl endpoint = m_backend->baseUrl();
        endpoint.setPath(endpointPath);
        m_client = std::make_unique<QtHttpClient>(endpoint);
        m_service = std::make_unique<ExternalPushService>(m_client.get(), key);
    }

private slots:
    // Qt Test calls this before every test function and again for each data row, so no queue,
    // route or recorded request carries over. If the backend does not start, the test itself is
    // not run.
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->start());
        makeService(u"/hooks/"_s);
    }

    // Also runs after a failed check, when notices may still be pending. A test may have reset
    // m_service already; resetting an empty pointer does nothing.
    void cleanup()
    {
        m_service.reset();
        m_client.reset();
        m_backend.reset();
    }

    void signedMessageLayout()
    {
        // The parts are 13, 36 and 7 bytes long; with the two newlines between them the message
        // has 13 + 1 + 36 + 1 + 7 = 58 bytes. The last check rules out a third newline after the
        // body.
        const QByteArray timestamp = "1700000000123";
        const QByteArray nonce = "0f8fad5b-d9cb-469f-a165-70867728950e";
        const QByteArray body = "{\"a\":1}";
        const QByteArray message = ExternalPushService::signedMessage(timestamp, nonce, body);
        QCOMPARE(message.size(), 58);
        QCOMPARE(message, timestamp + '\n' + nonce + '\n' + body);
        QVERIFY(!message.endsWith('\n'));
    }

    void signsWhatGoesOnTheWire_data()
    {
        // Both kinds of notice go through the same checks; the rows choose the enqueue call, the
        // body builder and the path.
        QTest::addColumn<bool>("groupBuy");
        QTest::addColumn<QString>("path");
        QTest::newRow("payment") << false << u"/hooks/api/external/payment-notice"_s;
        QTest::newRow("group-buy") << true << u"/hooks/api/external/groupbuy-notice"_s;
    }

    void signsWhatGoesOnTheWire()
    {
        QFETCH(bool, groupBuy);
        QFETCH(QString, path);
        m_backend->setJsonRoute("POST", path, ok());
        // Capturing starts before the notice is handed over, so log lines from accepting, signing
        // and sending are all covered.
        MessageCapture log;

        // The non-ASCII remark makes the later body and signature checks cover multi-byte UTF-8 as
        // well.
        const QJsonObject payment = jsonFixture("{'id':123,'amount':'12.50','PaymentStr':'wxpay','openid':'o-77',"
                                                "'remark':'门店 A'}");
        const QJsonArray records { jsonFixture("{'Id':'9001','dealTitle':'双人餐','actionNo':'V9','type':1}") };
        const QJsonObject expectedBody = groupBuy
            ? ExternalPushBodies::buildGroupBuyNoticeBody(records)
            : ExternalPushBodies::buildPaymentNoticeBody(readPaymentNotice(payment));

        // Clock readings around the whole push bracket the timestamp the service puts into its
        // header.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // Stays empty until the callback has run, so has_value() doubles as the signal to stop
        // waiting.
        std::optional<ApiResult> outcome;
        const bool accepted = groupBuy
            ? m_service->enqueueGroupBuyNotice(records, [&](ApiResult r) { outcome = r; })
            : m_service->enqueuePaymentNotice(readPaymentNotice(payment), [&](ApiResult r) { outcome = r; });
        QVERIFY(accepted);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(classify(*outcome), u"success"_s);

        const QList<RecordedRequest> requests = m_backend->requestsTo(path);
        QCOMPARE(requests.size(), 1);
        const RecordedRequest& request = requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.header("content-type").startsWith("application/json"));
        // Compared byte for byte, not as parsed JSON: the signature covers bytes, so the compact
        // form itself is part of the contract.
        QCOMPARE(request.body, QJsonDocument(expectedBody).toJson(QJsonDocument::Compact));

        const QByteArray timestamp = request.header("X-LM-Timestamp");
        // Thirteen digits without a leading zero is Unix time in milliseconds; a value in seconds
        // would have ten digits and fail here.
        QVERIFY2(QRegularExpression(u"^[1-9][0-9]{12}$"_s).match(QString::fromLatin1(timestamp)).hasMatch(),
            timestamp.constData());
        QVERIFY(timestamp.toLongLong() >= before && timestamp.toLongLong() <= after);
        const QByteArray nonce = request.header("X-LM-Nonce");
        QVERIFY2(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s)
                     .match(QString::fromLatin1(nonce))
                     .hasMatch(),
            nonce.constData());
        const QByteArray signature = request.header("X-LM-Signature");
        QCOMPARE(signature.size(), 64);
        // Recomputed from the headers and body as received, so the check fails if the service
        // signs one serialization and sends another. The comparison with a different key shows
        // that the key really enters the signature.
        QCOMPARE(signature, opensslHmacHex(secret, timestamp + '\n' + nonce + '\n' + request.body));
        QVERIFY(signature != opensslHmacHex("other-secret", timestamp + '\n' + nonce + '\n' + request.body));

        // Neither the secret nor the signature may reach a log line.
        QVERIFY(!log.lines().isEmpty());
        // The check for a non-empty log comes first because these two would pass trivially if
        // nothing had been captured.
        QVERIFY(!log.anyContains(QString::fromLatin1(secret)));
        QVERIFY(!log.anyContains(QString::fromLatin1(signature)));
    }

    // Three notices with identical content must still differ on the wire: the set drops
    // duplicates, so a size of 3 means that no nonce was reused. Each signature is also checked
    // against the nonce of its own request.
    void everyPushHasItsOwnNonce()
    {
        m_backend->setJsonRoute("POST", u"/hooks/api/external/payment-notice"_s, ok());
        int answered = 0;
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_service->enqueuePaymentNotice(
                readPaymentNotice(jsonFixture("{'id':1}")), [&](ApiResult) { ++answered; }));
        QTRY_COMPARE_WITH_TIMEOUT(answered, 3, 5000);
        QSet<QByteArray> nonces;
        for (const RecordedRequest& request : m_backend->requests()) {
            nonces.insert(request.header("X-LM-Nonce"));
            QCOMPARE(request.header("X-LM-Signature"),
                opensslHmacHex(secret,
                    request.header("X-LM-Timestamp") + '\n' + request.header("X-LM-Nonce") + '\n' + request.body));
        }
        QCOMPARE(nonces.size(), 3);
    }

    void endpointPathResolution_data()
    {
        // Every endpoint here ends in a slash, and the API path is appended below it: /a/b/ gives
        // /a/b/api/external/payment-notice.
        QTest::addColumn<QString>("endpointPath");
        QTest::addColumn<QString>("expectedPath");
        QTest::newRow("trailing slash keeps the prefix") << u"/hooks/"_s << u"/hooks/api/external/payment-notice"_s;
        QTest::newRow("nested prefix") << u"/a/b/"_s << u"/a/b/api/external/payment-notice"_s;
        QTest::newRow("root") << u"/"_s << u"/api/external/payment-notice"_s;
    }

    void endpointPathResolution()
    {
        QFETCH(QString, endpointPath);
        QFETCH(QString, expectedPath);
        // Replaces the /hooks/ service from init(). Only the expected path gets a route, and the
        // recorded path is compared as well.
        makeService(endpointPath);
        m_backend->setJsonRoute("POST", expectedPath, ok());
        std::optional<ApiResult> outcome;
        QVERIFY(m_service->enqueuePaymentNotice(
            readPaymentNotice(jsonFixture("{'id':5}")), [&](ApiResult r) { outcome = r; }));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
        QCOMPARE(m_backend->requests().size(), 1);
        QCOMPARE(m_backend->requests().first().path, expectedPath);
        QCOMPARE(classify(*outcome), u"success"_s);
    }

    void outcomes_data()
    {
        // An answer with HTTP 200 is final: a non-zero code, an empty body or non-JSON text means
        // failed, the latter two with code -1. HTTP 500 and a dropped connection are uncertain,
        // because there the caller cannot tell from the answer whether the notice took effect.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("dropConnection");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCode");
        QTest::newRow("success envelope") << 200 << QByteArray("{\"code\":0}") << false << u"success"_s << 0;
        QTest::newRow("business error") << 200 << QByteArray("{\"code\":1001,\"message\":\"sign bad\"}") << false
                                        << u"failed"_s << 1001;
        QTest::newRow("empty body") << 200 << QByteArray() << false << u"failed"_s << -1;
        QTest::newRow("not json") << 200 << QByteArray("<html>ok</html>") << false << u"failed"_s << -1;
        QTest::newRow("server error") << 500 << QByteArray("{\"code\":500}") << false << u"uncertain"_s << 500;
        QTest::newRow("connection dropped") << 200 << QByteArray() << true << u"uncertain"_s << -1;
    }

    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, dropConnection);
        QFETCH(QString, expected);
        QFETCH(int, expectedCode);
        FakeReply reply;
        reply.status = status;
        reply.body = body;
        reply.closeConnection = dropConnection;
        m_backend->setRoute("POST", u"/hooks/api/external/payment-notice"_s, reply);

        std::optional<ApiResult> outcome;
        QVERIFY(m_service->enqueuePaymentNotice(
            readPaymentNotice(jsonFixture("{'id':5}")), [&](ApiResult r) { outcome = r; }));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 5000);
        QCOMPARE(classify(*outcome), expected);
        QCOMPARE(outcome->code, expectedCode);
        // Two rows have an empty body; excluding the dropped connection leaves the row where the
        // server did answer, and there the unreadable-data message is expected.
        if (body.isEmpty() && !dropConnection)
            QCOMPARE(outcome->message, u"服务器返回的数据无法识别，请稍后重试"_s);
        // Neither the service nor the HTTP layer sends the notice again, not even when the peer
        // closes the connection without any answer.
        QTest::qWait(50);
        QCOMPARE(m_backend->requests().size(), 1);
        QVERIFY(!m_service->isSending());
    }

    void timeoutIsUncertainAndQueueMovesOn()
    {
        // The answer is delayed by 3000 ms against a limit of 1000 ms, so the first push must time
        // out. The group-buy notice behind it then has to go out and succeed, which shows that a
        // timeout frees the queue.
        m_service->setRequestTimeoutMs(1000);
        m_backend->setJsonRoute("POST", u"/hooks/api/external/payment-notice"_s, ok(), 200, 3000);
        m_backend->setJsonRoute("POST", u"/hooks/api/external/groupbuy-notice"_s, ok());
        QStringList outcomes;
        QVERIFY(m_service->enqueuePaymentNotice(
            readPaymentNotice(jsonFixture("{'id':1}")), [&](ApiResult r) { outcomes << classify(r); }));
        QVERIFY(m_service->enqueueGroupBuyNotice(
            QJsonArray { jsonFixture("{'Id':'2'}") }, [&](ApiResult r) { outcomes << classify(r); }));
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 8000);
        QCOMPARE(outcomes, (QStringList { u"uncertain"_s, u"success"_s }));
    }

    void sendsOneAtATimeInAcceptanceOrder()
    {
        // The delay of 100 ms leaves a wide gap in which a second request sent in parallel would
        // already be recorded when the first callback runs.
        m_backend->setJsonRoute("POST", u"/hooks/api/external/payment-notice"_s, ok(), 200, 100);
        QList<int> seenAtCallback;
        QStringList order;
        QVERIFY(m_service->enqueuePaymentNotice(readPaymentNotice(jsonFixture("{'id':11}")), [&](ApiResult) {
            order << u"first"_s;
            seenAtCallback << int(m_backend->requests().size());
        }));
        QVERIFY(m_service->enqueuePaymentNotice(readPaymentNotice(jsonFixture("{'id':22}")), [&](ApiResult) {
            order << u"second"_s;
            seenAtCallback << int(m_backend->requests().size());
        }));
        // Both notices still count as queued here, since the first is taken out only once the
        // event loop runs.
        QCOMPARE(m_service->queuedCount(), 2);
        QVERIFY(m_backend->requests().isEmpty()); // nothing leaves inside the accepting call chain
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 5000);
        QCOMPARE(order, (QStringList { u"first"_s, u"second"_s }));
        // The second request left only after the first one's callback had returned.
        QCOMPARE(seenAtCallback, (QList<int> { 1, 2 }));
        const QList<RecordedRequest> requests = m_backend->requests();
        QCOMPARE(requests.at(0).json().value(u"orderNo"_s).toString(), u"11"_s);
        QCOMPARE(requests.at(1).json().value(u"orderNo"_s).toString(), u"22"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->isSending(), 5000);
    }

    void failureDoesNotStopTheQueue()
    {
        int calls = 0;
        // The first request gets HTTP 503 and later ones succeed. A resend of the first notice
        // would push calls above 2, so the final count also shows one request per notice.
        m_backend->setHandler("POST", u"/hooks/api/external/payment-notice"_s, [&](const RecordedRequest&) {
            return ++calls == 1 ? FakeReply::json(QJsonObject { { "code", 503 } }, 503) : FakeReply::json(ok());
        });
        QStringList outcomes;
        for (int i = 0; i < 2; ++i)
            QVERIFY(m_service->enqueuePaymentNotice(
                readPaymentNotice(jsonFixture("{'id':3}")), [&](ApiResult r) { outcomes << classify(r); }));
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 5000);
        QCOMPARE(outcomes, (QStringList { u"uncertain"_s, u"success"_s }));
        QCOMPARE(calls, 2);
    }

    void queueHoldsAHundredBesidesTheOneInFlight()
    {
        // The delay of 400 ms keeps the first notice in flight while the loop below fills the
        // queue.
        m_backend->setJsonRoute("POST", u"/hooks/api/external/payment-notice"_s, ok(), 200, 400);
        int answered = 0;
        QVERIFY(m_service->enqueuePaymentNotice(
            readPaymentNotice(jsonFixture("{'id':1}")), [&](ApiResult) { ++answered; }));
        // Waiting until the backend has the first request makes sure it has left the queue;
        // otherwise it would take one of the hundred places.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requests().size(), 1, 5000);
        for (int i = 0; i < 100; ++i)
            QVERIFY(m_service->enqueuePaymentNotice(
                readPaymentNotice(jsonFixture("{'id':2}")), [&](ApiResult) { ++answered; }));
        QCOMPARE(m_service->queuedCount(), 100);

        // Created after the queue is full, so the one expected line belongs to the refused notice.
        // A refusal shows in the return value and the log, not in the callback.
        MessageCapture log;
        bool refusedCalled = false;
        QVERIFY(!m_service->enqueuePaymentNotice(
            readPaymentNotice(jsonFixture("{'id':3}")), [&](ApiResult) { refusedCalled = true; }));
        QCOMPARE(
            log.texts(u"cashier.push"_s), (QStringList { u"External push rejected before send: queueSize= 100"_s }));

        // Once the answer arrives and the next notice leaves the queue, there is room again.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->queuedCount(), 99, 5000);
        QCOMPARE(answered, 1);
        QVERIFY(m_service->enqueuePaymentNotice(
            readPaymentNotice(jsonFixture("{'id':4}")), [&](ApiResult) { ++answered; }));
        // Destroys the service with its queue full again, instead of waiting for about a hundred
        // delayed answers.
        m_service.reset();
        QVERIFY(!refusedCalled);
    }

    void refusals_data()
    {
        // The empty-secret row stays 1000 bytes below the limit, so the missing key is the only
        // reason left to refuse it.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("remarkPadding"); // added to the body's size limit
        QTest::addColumn<bool>("accepted");
        QTest::newRow("body exactly at the limit") << secret << 0 << true;
        QTest::newRow("body one byte over") << secret << 1 << false;
        QTest::newRow("empty secret") << QByteArray() << -1000 << false;
    }

    void refusals()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, remarkPadding);
        QFETCH(bool, accepted);
        makeService(u"/hooks/"_s, key);
        m_backend->setJsonRoute("POST", u"/hooks/api/external/payment-notice"_s, ok());

        // Size of the body when the remark is empty. Each added 'r' takes one byte and needs no
        // JSON escape, so the remark length sets the total exactly: with padding 1 the body is
        // MaxBodyBytes + 1 bytes.
        const qsizetype emptyRemarkSize
            = QJsonDocument(ExternalPushBodies::buildPaymentNoticeBody(readPaymentNotice(QJsonObject {})))
                  .toJson(QJsonDocument::Compact)
                  .size();
        const qsizetype remarkLength = ExternalPushService::MaxBodyBytes - emptyRemarkSize + remarkPadding;
        const QJsonObject payment { { "remark", QString(remarkLength, u'r') } };
        // Guards the arithmetic above: if the builder shortened or dropped the remark, the limit
        // rows would no longer test the limit.
        QCOMPARE(QJsonDocument(ExternalPushBodies::buildPaymentNoticeBody(readPaymentNotice(payment)))
                     .toJson(QJsonDocument::Compact)
                     .size(),
            ExternalPushService::MaxBodyBytes + remarkPadding);

        MessageCapture log;
        bool called = false;
        QCOMPARE(
            m_service->enqueuePaymentNotice(readPaymentNotice(payment), [&](ApiResult) { called = true; }), accepted);
        if (accepted) {
            QTRY_VERIFY_WITH_TIMEOUT(called, 5000);
            QCOMPARE(m_backend->requests().first().body.size(), ExternalPushService::MaxBodyBytes);
        } else {
            QCOMPARE(
                log.texts(u"cashier.push"_s), (QStringList { u"External push rejected before send: queueSize= 0"_s }));
            // Gives a wrongly scheduled request or callback time to show up before the checks for
            // nothing.
            QTest::qWait(50);
            QVERIFY(!called);
            QVERIFY(m_backend->requests().isEmpty());
            QVERIFY(!m_service->isSending());
        }
    }

    void groupBuyListsThatCannotBeRead_data()
    {
        // The first element decides: the second row is refused although a readable object follows
        // the string.
        QTest::addColumn<QJsonArray>("records");
        QTest::newRow("empty") << QJsonArray {};
        QTest::newRow("string first") << QJsonArray { u"x"_s, QJsonObject { { "Id", "1" } } };
        QTest::newRow("number first") << QJsonArray { 1 };
    }

    void groupBuyListsThatCannotBeRead()
    {
        QFETCH(QJsonArray, records);
        MessageCapture log;
        bool called = false;
        QVERIFY(!m_service->enqueueGroupBuyNotice(records, [&](ApiResult) { called = true; }));
        QTest::qWait(20);
        QVERIFY(!called);
        // Unlike a full queue, an oversized body or an empty key, these refusals leave no line in
        // the push category.
        QVERIFY(log.texts(u"cashier.push"_s).isEmpty());
        QVERIFY(m_backend->requests().isEmpty());
    }

    void destroyingWithWorkPendingCallsNoCallback()
    {
        m_backend->setJsonRoute("POST", u"/hooks/api/external/payment-notice"_s, ok(), 200, 300);
        int called = 0;
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_service->enqueuePaymentNotice(
                readPaymentNotice(jsonFixture("{'id':8}")), [&](ApiResult) { ++called; }));
        // From here one notice is in flight and two are queued, which gives the counts in the
        // expected log line.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requests().size(), 1, 5000);
        {
            MessageCapture log;
            m_service.reset();
            QCOMPARE(log.texts(u"cashier.push"_s),
                (QStringList { u"External push stopped: inFlightUncertain= true queuedCancelled= 2"_s }));
        }
        // The client and backend are still alive, so a late answer could still arrive; it must not
        // reach a callback of the destroyed service.
        QTest::qWait(600); // past the delayed answer
        QCOMPARE(called, 0);
        QCOMPARE(m_backend->requests().size(), 1);
    }

    void destroyingWhileScheduledReportsTheQueue()
    {
        // The event loop has not run since the notice was accepted, so no request has left. The
        // service still reports inFlightUncertain as true, because its send is already scheduled,
        // and counts the notice itself as cancelled.
        int called = 0;
        QVERIFY(
            m_service->enqueuePaymentNotice(readPaymentNotice(jsonFixture("{'id':8}")), [&](ApiResult) { ++called; }));
        MessageCapture log;
        m_service.reset();
        QCOMPARE(log.texts(u"cashier.push"_s),
            (QStringList { u"External push stopped: inFlightUncertain= true queuedCancelled= 1"_s }));
        QTest::qWait(50);
        QCOMPARE(called, 0);
        QVERIFY(m_backend->requests().isEmpty());
    }

    void destroyingAnIdleServiceLogsNothing()
    {
        m_backend->setJsonRoute("POST", u"/hooks/api/external/payment-notice"_s, ok());
        bool done = false;
        QVERIFY(m_service->enqueuePaymentNotice(
            readPaymentNotice(jsonFixture("{'id':8}")), [&](ApiResult) { done = true; }));
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        // Waits for the end of sending as well as for the callback, so that the service is truly
        // idle when it is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->isSending(), 5000);
        MessageCapture log;
        m_service.reset();
        QVERIFY(log.texts(u"cashier.push"_s).isEmpty());
    }

    // The service is deleted from inside its own callback, so nothing that runs after the callback
    // returns may touch it. The second notice is dropped with the queue: no request, no callback.
    void callbackMayDestroyTheService()
    {
        m_backend->setJsonRoute("POST", u"/hooks/api/external/payment-notice"_s, ok());
        int called = 0;
        QVERIFY(m_service->enqueuePaymentNotice(readPaymentNotice(jsonFixture("{'id':1}")), [&](ApiResult) {
            ++called;
            m_service.reset();
        }));
        QVERIFY(
            m_service->enqueuePaymentNotice(readPaymentNotice(jsonFixture("{'id':2}")), [&](ApiResult) { ++called; }));
        QTRY_VERIFY_WITH_TIMEOUT(!m_service, 5000);
        QTest::qWait(50);
        QCOMPARE(called, 1);
        QCOMPARE(m_backend->requests().size(), 1);
    }
};

// The guiless main creates a QCoreApplication, enough for the event loop and network used here.
// The .moc include is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_ExternalPushService)
#include "tst_ExternalPushService.moc"
