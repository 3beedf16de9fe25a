/*
 * Drives the session-aware client against a fake HTTP backend and checks what callers receive, how
 * many requests reach the server and which tokens they carry. Before each test the store holds t1
 * and r1 while the server accepts t2, so a call to the protected route draws -101 unless the test
 * changes m_serverToken. The protected route and the refresh handler share that field: answering a
 * refresh switches the accepted token, which is what lets a replay succeed. Blocking and
 * asynchronous sends run through the same checks in many data-driven tests. Requests recorded by
 * the backend prove what was sent, and counted callbacks prove what was delivered.
 */
#include "BackendSession.h"
#include "LogCapture.h"
#include "backend/AuthRepository.h"
#include "backend/AuthenticatedHttpClient.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>
#include <QTimer>

// The session-aware client over a real HTTP peer: tokens, expiry recovery, replay rules,
// session generations and write counting.
class tst_AuthenticatedHttpClient : public QObject {
    Q_OBJECT

private:
    // Counts the callbacks as well as keeping the last result, so that an answer delivered twice
    // shows up as calls == 2 instead of silently overwriting the first.
    struct Answer {
        int calls = 0;
        ApiResult result;
    };

    // Leaves method at the default of ApiRequest, which goes out as GET. post() and the
    // data-driven tests start from this and change only what differs.
    static ApiRequest get(const QString& path)
    {
        ApiRequest request;
        request.path = path;
        // Well above the longest scripted reply delay of 2000 ms, so a deliberately slow answer
        // does not turn into a timeout.
        request.timeoutMs = 10000;
        return request;
    }

    // The headers matter for the replay rules: a test makes a POST replayable by passing an
    // Idempotency-Key here or a requestId in the body.
    static ApiRequest post(
        const QString& path, const QJsonObject& body = {}, const QMap<QString, QString>& headers = {})
    {
        ApiRequest request = get(path);
        request.method = ApiRequest::Post;
        request.body = body;
        request.headers = headers;
        return request;
    }

    // The callback holds its own reference to the Answer, so a late callback writes to valid
    // memory even when the test has let go of it. With a null context there is no object whose
    // death could drop the answer.
    std::shared_ptr<Answer> sendAsync(const ApiRequest& request, QObject* context = nullptr)
    {
        auto answer = std::make_shared<Answer>();
        m_client->sendAsync(request, context, [answer](ApiResult result) {
            ++answer->calls;
            answer->result = result;
        });
        return answer;
    }

    // Lets one test body cover both ways of sending. The asynchronous branch spins the event loop
    // until the callback has run, for at most 10 seconds.
    ApiResult call(const ApiRequest& request, bool async)
    {
        if (!async)
            return m_client->send(request);
        const auto answer = sendAsync(request);
        if (!QTest::qWaitFor([&] { return answer->calls > 0; }, 10000))
            return ApiResult();
        // A callback that has already run twice yields an empty result instead of the answer. One
        // that repeats only after the wait has ended is not seen here; tests that must rule it out
        // compare calls themselves after waitForPlainRoundTrip.
        return answer->calls == 1 ? answer->result : ApiResult();
    }

    FakeBackend& backend() { return m_session->backend; }
    TokenStore& tokens() { return *m_session->tokens; }
    // Counting these is how the tests prove that several expired requests share one refresh, or
    // that none was sent while recovery is deferred.
    QList<RecordedRequest> refreshCalls() const
    {
        return m_session->backend.requestsTo(BackendSession::apiPath(QStringLiteral("user/refresh-token")));
    }
    // Replays are included: a GET that expired once and then succeeded counts as 2, first with the
    // old token and then with the new one.
    QList<RecordedRequest> callsTo(const QString& path) const
    {
        return m_session->backend.requestsTo(BackendSession::apiPath(path));
    }

    // A merchant route that accepts only the server's current token and answers -101 to any other.
    void serveProtected(const QString& path)
    {
        // The wildcard covers GET, POST and PATCH on the same path. The handler reads
        // m_serverToken when a request arrives, so a test may change the accepted token after
        // registering the route.
        backend().setHandler("*", BackendSession::apiPath(path), [this](const RecordedRequest& request) {
            const QByteArray token = request.header("authorization");
            // The header must be exactly the token, with no scheme word in front of it.
            if (token != m_serverToken.toUtf8())
                return FakeReply::json(BackendSession::expired());
            // Echoes the token back, so a test can tell from the result alone which token the
            // successful attempt carried.
            return FakeReply::json(BackendSession::ok(QJsonObject {
                { "token", QString::fromUtf8(token) }, { "method", QString::fromLatin1(request.method) } }));
        });
    }

    // The refresh endpoint: hands out the given data and from then on accepts newToken.
    void serveRefresh(const QJsonValue& data, const QString& newToken, int delayMs = 0)
    {
        // Replaces whatever the refresh endpoint answered before, so a test can switch from
        // rejected to accepted refreshes midway.
        backend().setHandler("POST", BackendSession::apiPath(QStringLiteral("user/refresh-token")),
            [this, data, newToken, delayMs](const RecordedRequest&) {
                // The switch happens when the refresh request is handled, not when its delayed
                // reply goes out. With a delay of 200 ms the server already accepts t2 while the
                // client still holds t1 for those 200 ms.
                m_serverToken = newToken;
                return FakeReply::json(BackendSession::ok(data), 200, delayMs);
            });
    }

    // The usual successful refresh: t2 and r2 are handed out and t2 is accepted from then on. A
    // delay keeps the recovery open long enough for a test to act during it.
    void serveRefreshTokens(int delayMs = 0)
    {
        serveRefresh(QJsonObject { { "accessToken", "t2" }, { "refreshToken", "r2" } }, QStringLiteral("t2"), delayMs);
    }

    // Waits for a call on the plain client that answers after delayMs: every answer already on
    // its way back has arrived by then.
    void waitForPlainRoundTrip(int delayMs)
    {
        // Written through a reference by the callback below, so this function has to stay on the
        // stack until the marker answer is in.
        bool done = false;
        backend().setJsonRoute(
            "GET", BackendSession::apiPath(QStringLiteral("marker")), BackendSession::ok(), 200, delayMs);
        // Goes past the client under test, so the marker needs no token, starts no recovery and
        // still works after m_client has been destroyed. The delay passed in must exceed what is
        // left of the awaited reply, for example 600 ms for a refresh that answers after 400 ms.
        m_session->client->sendAsync(get(QStringLiteral("marker")), nullptr, [&done](ApiResult) { done = true; });
        QVERIFY(QTest::qWaitFor([&done] { return done; }, 10000));
    }

    // Keeps the order in which the lines were logged; the deferral test relies on it when it
    // compares the whole sequence and reads the last entry.
    static QStringList backendLines(const LogCapture& log, const QString& prefix)
    {
        QStringList found;
        for (const QString& line : log.allText()) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }

    // Declared before m_client and therefore destroyed after it, since the client holds raw
    // pointers to the plain client and the token store owned by the session.
    std::unique_ptr<BackendSession> m_session;
    std::unique_ptr<AuthenticatedHttpClient> m_client;
    // What the fake server accepts right now, as opposed to what the token store holds. A test
    // sets it to t1 when it wants no expiry at all.
    QString m_serverToken;

private slots:
    // Qt Test runs this before every test function and every data row, so no tokens, routes,
    // recorded requests or deferrals carry over. Storing the tokens here brings the session
    // generation to 1, the value later tests count from.
    void init()
    {
        m_session = std::make_unique<BackendSession>();
        QVERIFY(m_session->isValid());
        // The stored token has expired; the refresh hands out t2.
        m_session->tokens->setTokens(QStringLiteral("t1"), QStringLiteral("r1"));
        // Differs from the stored t1 on purpose, which makes the first protected call expire.
        m_serverToken = QStringLiteral("t2");
        // Both pointers are borrowed; the session has to outlive this client.
        m_client = std::make_unique<AuthenticatedHttpClient>(m_session->client.get(), m_session->tokens.get());
        serveProtected(QStringLiteral("orders"));
    }

    // The client goes first because it still refers to the session's plain client and token store.
    // Resetting it is harmless when a test has already destroyed it.
    void cleanup()
    {
        m_client.reset();
        m_session.reset();
    }

    // Pins down the results the client makes up itself. Recovery pending and session changed look
    // like transport failures, with code -1 and a networkError, while a write that was not
    // replayed looks like a backend answer, with a code and a message.
    void resultsOfItsOwn()
    {
        const ApiResult pending = AuthenticatedHttpClient::recoveryPendingResult();
        QCOMPARE(pending.code, -1);
        QCOMPARE(pending.networkError, QStringLiteral("登录状态正在恢复，请稍后重试"));
        QVERIFY(pending.data().isNull());

        const ApiResult changed = AuthenticatedHttpClient::sessionChangedResult();
        QCOMPARE(changed.code, -1);
        QCOMPARE(changed.networkError, QStringLiteral("登录会话已变更，本次请求已结束"));

        const ApiResult notReplayed = AuthenticatedHttpClient::notReplayedResult();
        // An empty networkError sets this apart from a failed connection, and httpStatus 0 shows
        // that it does not come from an HTTP reply.
        QCOMPARE(notReplayed.code, -102);
        QCOMPARE(notReplayed.message, QStringLiteral("登录状态已刷新，本次操作未自动重复提交，请重新操作"));
        QVERIFY(notReplayed.networkError.isEmpty());
        QVERIFY(notReplayed.data().isNull());
        QCOMPARE(notReplayed.httpStatus, 0);
        QVERIFY(!notReplayed.isSuccess());

        // The default waits in milliseconds after successive failed recoveries. The first entry is
        // the 30000 that failedRecoveryIsDeferred expects in the log.
        QCOMPARE(m_client->deferralScheduleMs(),
            (AuthenticatedHttpClient::DeferralSchedule { 30000, 60000, 120000, 300000 }));
        QCOMPARE(m_client->sessionGeneration(), quint64(tokens().generation()));
    }

    void addsTheRawTokenButKeepsACallersOwn()
    {
        // Makes the stored token valid, so the first send succeeds without a recovery and the only
        // -101 comes from the caller's own header.
        m_serverToken = QStringLiteral("t1");
        QVERIFY(m_client->send(get(QStringLiteral("orders"))).isSuccess());

        ApiRequest own = get(QStringLiteral("orders"));
        // A caller that supplies this header takes over authentication: the client neither
        // replaces the value nor treats the resulting -101 as the expiry of its own session.
        own.headers.insert(QStringLiteral("Authorization"), QStringLiteral("caller-token"));
        const ApiResult answer = m_client->send(own);
        QCOMPARE(answer.code, -101); // passed through, no recovery

        const auto sent = callsTo(QStringLiteral("orders"));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).header("authorization"), QByteArray("t1"));
        QCOMPARE(sent.at(1).header("authorization"), QByteArray("caller-token"));
        QVERIFY(refreshCalls().isEmpty());
    }

    // Each kind is a reason not to start a recovery, and each runs both ways because the blocking
    // and the asynchronous send must agree.
    void answersThatAreNoExpiryPassThrough_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<QString>("kind");
        for (const bool async : { false, true }) {
            const char* mode = async ? "async" : "sync";
            QTest::addRow("%s caller's header", mode) << async << QStringLiteral("header");
            QTest::addRow("%s refresh path", mode) << async << QStringLiteral("refresh");
            QTest::addRow("%s with network error", mode) << async << QStringLiteral("network");
            QTest::addRow("%s other code", mode) << async << QStringLiteral("code");
        }
    }

    // Only a -101 that came without a network error, for a request carrying the client's own
    // token, on a path other than the refresh itself, counts as an expired session. Each kind
    // breaks one of these conditions, and t1 must still be stored afterwards.
    void answersThatAreNoExpiryPassThrough()
    {
        QFETCH(bool, async);
        QFETCH(QString, kind);

        ApiRequest request = get(QStringLiteral("orders"));
        int expectedCode = -101;
        if (kind == QLatin1String("header")) {
            request.headers.insert(QStringLiteral("Authorization"), QStringLiteral("other"));
        } else if (kind == QLatin1String("refresh")) {
            // A rejected refresh must not ask for another refresh, or recovery would feed on
            // itself.
            request = post(QStringLiteral("user/refresh-token"), { { "refreshToken", "x" } });
            backend().setJsonRoute(
                "POST", BackendSession::apiPath(QStringLiteral("user/refresh-token")), BackendSession::expired());
        } else if (kind == QLatin1String("network")) {
            // The body still says -101 but arrives with HTTP status 500. The result then carries
            // both the code and a networkError, and the networkError wins.
            backend().setJsonRoute(
                "GET", BackendSession::apiPath(QStringLiteral("orders")), BackendSession::expired(), 500);
        } else {
            expectedCode = -100;
            backend().setJsonRoute("GET", BackendSession::apiPath(QStringLiteral("orders")),
                QJsonObject { { "code", -100 }, { "message", "denied" } });
        }

        const ApiResult answer = call(request, async);
        QCOMPARE(answer.code, expectedCode);
        QCOMPARE(answer.networkError.isEmpty(), kind != QLatin1String("network"));
        // The one call in the refresh case is the request under test, not a recovery.
        QCOMPARE(refreshCalls().size(), kind == QLatin1String("refresh") ? 1 : 0);
        QCOMPARE(tokens().accessToken(), QStringLiteral("t1"));
    }

    // Reads are replayed freely. POST and PATCH are replayed only when they carry an idempotency
    // key, because the client cannot otherwise tell whether repeating a write is harmless.
    void expiredSessionIsRefreshedAndReplayedWhereSafe_data()
    {
        QTest::addColumn<bool>("async");
        // Holds the numeric ApiRequest method: 0 for GET, 1 for POST, 2 for PATCH.
        QTest::addColumn<int>("method");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("replayed");

        for (const bool async : { false, true }) {
            const char* mode = async ? "async" : "sync";
            QTest::addRow("%s GET", mode) << async << 0 << QJsonObject() << QString() << true;
            QTest::addRow("%s POST", mode) << async << 1 << QJsonObject { { "amount", 1.5 } } << QString() << false;
            QTest::addRow("%s PATCH", mode) << async << 2 << QJsonObject() << QString() << false;
            QTest::addRow("%s POST Idempotency-Key", mode) << async << 1 << QJsonObject() << "Idempotency-Key" << true;
            QTest::addRow("%s PATCH X-Idempotency-Key", mode)
                << async << 2 << QJsonObject() << "X-Idempotency-Key" << true;
            // The header name is matched by exact case, so this spelling does not make the write
            // replayable.
            QTest::addRow("%s POST lower-case header key", mode)
                << async << 1 << QJsonObject() << "idempotency-key" << false;
            // Blanks around the text do not matter as long as something remains after trimming: "
            // r-9 " counts as a key.
            QTest::addRow("%s POST requestId text", mode)
                << async << 1 << QJsonObject { { "requestId", " r-9 " } } << QString() << true;
            // Only text counts as a key; the number 9 is ignored and the write is not repeated.
            QTest::addRow("%s POST requestId number", mode)
                << async << 1 << QJsonObject { { "requestId", 9 } } << QString() << false;
            QTest::addRow("%s POST idempotencyKey text", mode)
                << async << 1 << QJsonObject { { "idempotencyKey", "k-1" } } << QString() << true;
            // Two blanks trim to nothing, so this is treated like a missing key.
            QTest::addRow("%s POST idempotencyKey blank", mode)
                << async << 1 << QJsonObject { { "idempotencyKey", "  " } } << QString() << false;
        }
    }

    // The refresh happens and the new tokens are stored in every row, whether or not the request
    // is replayed. Only the fate of the original request differs: a second attempt with t2, or
    // code -102 after a single attempt.
    void expiredSessionIsRefreshedAndReplayedWhereSafe()
    {
        QFETCH(bool, async);
        QFETCH(int, method);
        QFETCH(QJsonObject, body);
        QFETCH(QString, header);
        QFETCH(bool, replayed);

        serveRefreshTokens();
        ApiRequest request = get(QStringLiteral("orders"));
        request.method = method;
        request.body = body;
        if (!header.isEmpty())
            request.headers.insert(header, QStringLiteral("key-1"));
        // A renewal continues the same session, so this number must be unchanged afterwards. If it
        // moved, requests waiting for the refresh would be taken for those of an earlier session.
        const quint64 generation = m_client->sessionGeneration();

        const ApiResult answer = call(request, async);

        const auto refresh = refreshCalls();
        QCOMPARE(refresh.size(), 1);
        // The refresh request still carries the expired access token in its header, while the
        // refresh token travels in the body.
        QCOMPARE(refresh.first().header("authorization"), QByteArray("t1"));
        QCOMPARE(refresh.first().json(), QJsonObject({ { "refreshToken", "r1" } }));
        QCOMPARE(tokens().accessToken(), QStringLiteral("t2"));
        QCOMPARE(tokens().refreshToken(), QStringLiteral("r2"));
        QCOMPARE(m_client->sessionGeneration(), generation);
        // A renewal reaches the file off the calling thread.
        QTRY_COMPARE(m_session->persistedTokens(), std::make_pair(QStringLiteral("t2"), QStringLiteral("r2")));

        // A replayed request shows up twice with an identical body, so the backend sees the same
        // idempotency key again and can recognise the repeat.
        const auto sent = callsTo(QStringLiteral("orders"));
        if (replayed) {
            QVERIFY2(answer.isSuccess(), qPrintable(answer.networkError + answer.message));
            QCOMPARE(answer.data().toObject().value("token"), QJsonValue("t2"));
            QCOMPARE(sent.size(), 2);
            QCOMPARE(sent.at(1).header("authorization"), QByteArray("t2"));
            QCOMPARE(sent.at(1).body, sent.at(0).body);
        } else {
            QCOMPARE(answer.code, -102);
            QCOMPARE(answer.message, QStringLiteral("登录状态已刷新，本次操作未自动重复提交，请重新操作"));
            QVERIFY(answer.networkError.isEmpty());
            QCOMPARE(sent.size(), 1);
        }
        QCOMPARE(m_client->pendingWriteCount(), 0);
    }

    // The refresh answer may be a bare string or an object. The expected columns are what ends up
    // in the store; empty ones mean that no usable token was found and the recovery fails.
    void refreshAnswerShapes_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");

        // Trimmed to s2, which then serves as both the access and the refresh token.
        QTest::newRow("plain string") << QJsonValue(" s2 ") << "s2"
                                      << "s2";
        // An empty accessToken is passed over in favour of token, and with no refreshToken given,
        // k2 fills both places.
        QTest::newRow("token only") << QJsonValue(QJsonObject { { "accessToken", "" }, { "token", "k2" } }) << "k2"
                                    << "k2";
        QTest::newRow("access without refresh") << QJsonValue(QJsonObject { { "accessToken", " a2 " } }) << "a2"
                                                << "a2";
        QTest::newRow("no tokens") << QJsonValue(QJsonObject { { "expiresIn", 7200 } }) << ""
                                   << "";
        QTest::newRow("number") << QJsonValue(42) << ""
                                << "";
    }

    void refreshAnswerShapes()
    {
        QFETCH(QJsonValue, data);
        QFETCH(QString, access);
        QFETCH(QString, refresh);

        serveRefresh(data, access);
        const ApiResult answer = m_client->send(get(QStringLiteral("orders")));
        // A successful reply without a token counts as a failed recovery, and the old pair t1 and
        // r1 stays in place rather than being overwritten with nothing.
        if (access.isEmpty()) {
            QCOMPARE(answer.networkError, AuthenticatedHttpClient::recoveryPendingResult().networkError);
            QCOMPARE(tokens().accessToken(), QStringLiteral("t1"));
            QCOMPARE(tokens().refreshToken(), QStringLiteral("r1"));
        } else {
            QVERIFY(answer.isSuccess());
            QCOMPARE(tokens().accessToken(), access);
            QCOMPARE(tokens().refreshToken(), refresh);
        }
    }

    // All three requests go out with t1 and expire while one refresh is under way. They queue
    // behind it and are then settled one by one according to the replay rules.
    void concurrentExpiriesShareOneRefresh()
    {
        serveRefreshTokens(200);
        const auto plainGet = sendAsync(get(QStringLiteral("orders")));
        const auto keyedPost
            = sendAsync(post(QStringLiteral("orders"), {}, { { QStringLiteral("Idempotency-Key"), "pay-1" } }));
        const auto plainPost = sendAsync(post(QStringLiteral("orders"), { { "amount", 12.5 } }));
        // Checked before the event loop has run again: sendAsync counts a write at once, and the
        // GET is not counted.
        QCOMPARE(m_client->pendingWriteCount(), 2);

        QTRY_VERIFY_WITH_TIMEOUT(plainGet->calls && keyedPost->calls && plainPost->calls, 10000);
        QCOMPARE(refreshCalls().size(), 1);
        QVERIFY(plainGet->result.isSuccess());
        QVERIFY(keyedPost->result.isSuccess());
        QCOMPARE(keyedPost->result.data().toObject().value("token"), QJsonValue("t2"));
        QCOMPARE(plainPost->result.code, -102);
        QCOMPARE(plainPost->result.message, QStringLiteral("登录状态已刷新，本次操作未自动重复提交，请重新操作"));
        // Three first attempts plus two replays, for the GET and the keyed POST. The plain POST is
        // answered with -102 instead.
        QCOMPARE(callsTo(QStringLiteral("orders")).size(), 5);
        QCOMPARE(m_client->pendingWriteCount(), 0);
        // Gives a stray second callback time to arrive before the calls are added up.
        waitForPlainRoundTrip(50);
        QCOMPARE(plainGet->calls + keyedPost->calls + plainPost->calls, 3);
    }

    // The two slow rejections belong to t1, but by the time they arrive the store already holds
    // t2. The client must notice that the token has moved on and go straight to the replay rules
    // instead of spending another refresh.
    void lateExpiryAfterAFinishedRecoveryIsReplayedWithoutASecondRefresh()
    {
        serveRefreshTokens();
        backend().setHandler("*", BackendSession::apiPath(QStringLiteral("slow")), [this](const RecordedRequest& r) {
            return r.header("authorization") == m_serverToken.toUtf8()
                ? FakeReply::json(BackendSession::ok(QStringLiteral("fresh")))
                : FakeReply::json(BackendSession::expired(), 200, 300);
        });
        const auto slowGet = sendAsync(get(QStringLiteral("slow")));
        const auto slowPost = sendAsync(post(QStringLiteral("slow")));
        // Both requests must have reached the server first; their rejections are then 300 ms away
        // while the blocking recovery below completes.
        QTRY_COMPARE(callsTo(QStringLiteral("slow")).size(), 2);
        QVERIFY(m_client->recoverSession());
        QCOMPARE(refreshCalls().size(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(slowGet->calls && slowPost->calls, 10000);
        QCOMPARE(slowGet->result.data(), QJsonValue("fresh"));
        QCOMPARE(slowPost->result.code, -102);
        QCOMPARE(refreshCalls().size(), 1);
    }

    void refreshRejectedFallsBackToCredentialRecovery_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<bool>("withRefreshToken");
        QTest::newRow("sync") << false << true;
        QTest::newRow("async") << true << true;
        QTest::newRow("sync without refresh token") << false << false;
        QTest::newRow("async without refresh token") << true << false;
    }

    // When the refresh is rejected, or there is no refresh token to send, the client asks the
    // installed handler to log in again. A handler that returns true counts as a finished
    // recovery, and the expired requests are replayed with the token it stored.
    void refreshRejectedFallsBackToCredentialRecovery()
    {
        QFETCH(bool, async);
        QFETCH(bool, withRefreshToken);

        // Starts as a running station would: the stored tokens, the same session.
        tokens().updateTokens(QStringLiteral("t1"), withRefreshToken ? QStringLiteral("r1") : QString());
        // Taken after the tokens are in place and compared at the end: even a complete login
        // during recovery has to stay within the same session, or the waiting requests would be
        // ended instead of replayed.
        const quint64 generation = m_client->sessionGeneration();
        backend().setJsonRoute(
            "POST", BackendSession::apiPath(QStringLiteral("user/refresh-token")), BackendSession::expired());
        backend().setHandler(
            "POST", BackendSession::apiPath(QStringLiteral("user/login/client")), [this](const RecordedRequest&) {
                m_serverToken = QStringLiteral("t3");
                return FakeReply::json(
                    BackendSession::ok(QJsonObject { { "accessToken", "t3" }, { "refreshToken", "r3" } }));
            });
        AuthRepository repository(m_session->client.get(), m_session->tokens.get());
        int handlerCalls = 0;
        // The login runs through the plain client, so it cannot get caught in the recovery it is
        // part of. The handler refers to locals of this test, hence every request has to settle
        // before the test returns.
        m_client->setCredentialRecoveryHandler([&] {
            ++handlerCalls;
            return repository.login(QStringLiteral("demo"), QStringLiteral("pw"), false).isSuccess();
        });
        LogCapture log;

        std::shared_ptr<Answer> second;
        ApiResult first;
        if (async) {
            const auto a = sendAsync(get(QStringLiteral("orders")));
            // Sent while the first request is still open, so both wait for the same recovery;
            // handlerCalls must still be 1.
            second = sendAsync(get(QStringLiteral("orders")));
            QTRY_VERIFY_WITH_TIMEOUT(a->calls && second->calls, 10000);
            first = a->result;
            QVERIFY(second->result.isSuccess());
        } else {
            first = m_client->send(get(QStringLiteral("orders")));
        }

        QVERIFY2(first.isSuccess(), qPrintable(first.networkError));
        QCOMPARE(first.data().toObject().value("token"), QJsonValue("t3"));
        QCOMPARE(handlerCalls, 1);
        // Without a refresh token the endpoint is skipped altogether and the handler is asked
        // directly.
        QCOMPARE(refreshCalls().size(), withRefreshToken ? 1 : 0);
        QCOMPARE(tokens().accessToken(), QStringLiteral("t3"));
        QCOMPARE(m_client->sessionGeneration(), generation);
        QCOMPARE(backendLines(log, QStringLiteral("Session credential recovery started")).size(), 1);
        QCOMPARE(backendLines(log, QStringLiteral("Session credential recovery finished")),
            QStringList { QStringLiteral("Session credential recovery finished: success= true") });
    }

    void failedRecoveryIsDeferred_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<bool>("handlerInstalled");
        QTest::newRow("sync, no handler") << false << false;
        QTest::newRow("async, no handler") << true << false;
        QTest::newRow("sync, handler fails") << false << true;
        QTest::newRow("async, handler fails") << true << true;
    }

    // After a failed recovery the client stops trying for a while. Until the wait is over, each
    // further expiry gets the pending result immediately, with neither a refresh nor a handler
    // call.
    void failedRecoveryIsDeferred()
    {
        QFETCH(bool, async);
        QFETCH(bool, handlerInstalled);

        backend().setJsonRoute(
            "POST", BackendSession::apiPath(QStringLiteral("user/refresh-token")), BackendSession::expired());
        int handlerCalls = 0;
        // Counts the call and always reports failure, since the incremented count is never below
        // zero.
        if (handlerInstalled)
            m_client->setCredentialRecoveryHandler([&] { return ++handlerCalls < 0; });
        LogCapture log;

        // The requestId would allow a replay, which shows that the pending result comes from the
        // failed recovery and not from the replay rules.
        const ApiResult answer = call(post(QStringLiteral("orders"), { { "requestId", "r-1" } }), async);
        QCOMPARE(answer.networkError, QStringLiteral("登录状态正在恢复，请稍后重试"));
        QCOMPARE(handlerCalls, handlerInstalled ? 1 : 0);
        QCOMPARE(backendLines(log, QStringLiteral("Session recovery deferred")),
            QStringList { QStringLiteral("Session recovery deferred; retryAfterMs= 30000") });
        QCOMPARE(tokens().accessToken(), QStringLiteral("t1"));

        // Deferred: the next expiry fails at once, nothing more is sent to refresh.
        QCOMPARE(call(get(QStringLiteral("orders")), async).networkError,
            AuthenticatedHttpClient::recoveryPendingResult().networkError);
        QVERIFY(!m_client->recoverSession());
        QCOMPARE(refreshCalls().size(), 1);
        QCOMPARE(handlerCalls, handlerInstalled ? 1 : 0);
        QCOMPARE(m_client->pendingWriteCount(), 0);
    }

    // Each failure in a row moves one step along the schedule and the last step repeats: five
    // failures wait 40, 80, 120, 160 and 160 ms. A success returns to the first step.
    void deferralsGrowAndASuccessResetsThem()
    {
        // Milliseconds instead of the default half minute and more, so the test can sit through
        // every wait.
        m_client->setDeferralScheduleMs({ 40, 80, 120, 160 });
        backend().setJsonRoute(
            "POST", BackendSession::apiPath(QStringLiteral("user/refresh-token")), BackendSession::expired());
        LogCapture log;

        // The comma expression polls recoverSession and ignores its result; the number of refresh
        // calls tells when an attempt really went out.
        for (int failures = 1; failures <= 5; ++failures) {
            // recoverSession returns false at once while deferred and tries again once the wait is over.
            QTRY_VERIFY_WITH_TIMEOUT((m_client->recoverSession(), refreshCalls().size() == failures), 5000);
        }
        QCOMPARE(backendLines(log, QStringLiteral("Session recovery deferred")),
            (QStringList { "Session recovery deferred; retryAfterMs= 40", "Session recovery deferred; retryAfterMs= 80",
                "Session recovery deferred; retryAfterMs= 120", "Session recovery deferred; retryAfterMs= 160",
                "Session recovery deferred; retryAfterMs= 160" }));

        serveRefreshTokens();
        // Polled because the 160 ms wait of the fifth failure may still be running.
        QTRY_VERIFY_WITH_TIMEOUT(m_client->recoverSession(), 5000);
        QCOMPARE(tokens().accessToken(), QStringLiteral("t2"));

        backend().setJsonRoute(
            "POST", BackendSession::apiPath(QStringLiteral("user/refresh-token")), BackendSession::expired());
        // No polling needed here: the success has ended the deferral, so this attempt goes out at
        // once and its failure is logged with 40 again.
        QVERIFY(!m_client->recoverSession());
        QCOMPARE(backendLines(log, QStringLiteral("Session recovery deferred")).last(),
            QStringLiteral("Session recovery deferred; retryAfterMs= 40"));
    }

    // The refresh hands out t2 while the server accepts something else, so the replay expires too.
    // The caller gets the backend's own -101 after exactly two attempts, and the deferral keeps
    // the next request from starting the same round again.
    void expiryAgainOnTheReplayDefers()
    {
        serveRefresh(QStringLiteral("t2"), QStringLiteral("never-accepted"));
        LogCapture log;
        const ApiResult answer = m_client->send(get(QStringLiteral("orders")));
        QCOMPARE(answer.code, -101);
        QVERIFY(answer.networkError.isEmpty());
        QCOMPARE(callsTo(QStringLiteral("orders")).size(), 2);
        QCOMPARE(backendLines(log, QStringLiteral("Session recovery deferred")).size(), 1);
        QCOMPARE(m_client->send(get(QStringLiteral("orders"))).networkError,
            AuthenticatedHttpClient::recoveryPendingResult().networkError);
        QCOMPARE(refreshCalls().size(), 1);
    }

    void refreshNetworkFailureReachesWaitingRequests_data()
    {
        QTest::addColumn<bool>("async");
        QTest::newRow("sync") << false;
        QTest::newRow("async") << true;
    }

    // A refresh that fails on the network says nothing about the credentials, so the handler is
    // not asked for a login and the stored tokens stay as they are.
    void refreshNetworkFailureReachesWaitingRequests()
    {
        QFETCH(bool, async);
        FakeReply dropped;
        dropped.closeConnection = true;
        backend().setRoute("POST", BackendSession::apiPath(QStringLiteral("user/refresh-token")), dropped);
        int handlerCalls = 0;
        // Would report success if it were called, so a call count of 0 cannot be put down to a
        // failing handler.
        m_client->setCredentialRecoveryHandler([&] { return ++handlerCalls > 0; });

        const ApiResult answer = call(get(QStringLiteral("orders")), async);
        // The blocking path reports "recovering"; the waiting requests learn the refresh call's own failure.
        if (async) {
            QVERIFY(!answer.networkError.isEmpty());
            QVERIFY(answer.networkError != AuthenticatedHttpClient::recoveryPendingResult().networkError);
        } else {
            QCOMPARE(answer.networkError, AuthenticatedHttpClient::recoveryPendingResult().networkError);
        }
        QCOMPARE(handlerCalls, 0);
        QCOMPARE(tokens().accessToken(), QStringLiteral("t1"));
    }

    // A blocking send that meets an asynchronous recovery must not wait for it. It gets the
    // pending result, recoverSession returns false, and the request already waiting is replayed
    // later as usual.
    void blockingSendDuringAsynchronousRecoveryFailsAtOnce()
    {
        serveRefreshTokens(1500);
        const auto waiting = sendAsync(get(QStringLiteral("orders")));
        // Makes sure the 1500 ms refresh is under way before the blocking call begins.
        QTRY_COMPARE(refreshCalls().size(), 1);

        QElapsedTimer timer;
        timer.start();
        const ApiResult blocked = m_client->send(get(QStringLiteral("orders")));
        QCOMPARE(blocked.networkError, QStringLiteral("登录状态正在恢复，请稍后重试"));
        // Below the refresh delay, so passing means the call returned without waiting for the
        // refresh answer.
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!m_client->recoverSession());
        QCOMPARE(waiting->calls, 0);

        QTRY_COMPARE_WITH_TIMEOUT(waiting->calls, 1, 10000);
        QVERIFY(waiting->result.isSuccess());
        QCOMPARE(refreshCalls().size(), 1);
    }

    void theQueueHoldsAtMost128Requests()
    {
        // Long enough for all the expiries to come in while the single refresh is still open.
        serveRefreshTokens(2000);
        QList<std::shared_ptr<Answer>> answers;
        // The inclusive bound sends one request more than the queue can take, 129 for a limit of
        // 128.
        for (int i = 0; i <= AuthenticatedHttpClient::maxWaitingRequests; ++i)
            answers.append(sendAsync(get(QStringLiteral("orders?page=%1").arg(i))));

        // Adds up callbacks rather than answered requests, so one delivered twice would push the
        // sum past 129.
        auto settled = [&answers] {
            int count = 0;
            for (const auto& answer : answers)
                count += answer->calls;
            return count;
        };
        // Counts the requests turned away with the pending result. It stays at 1 to the end, as
        // the 128 queued ones finish differently.
        auto pending = [&answers] {
            int count = 0;
            for (const auto& answer : answers)
                count += answer->calls == 1
                    && answer->result.networkError == AuthenticatedHttpClient::recoveryPendingResult().networkError;
            return count;
        };
        // The 129th expiry is answered at once; the other 128 still wait for the refresh.
        QTRY_COMPARE_WITH_TIMEOUT(pending(), 1, 10000);
        QCOMPARE(settled(), 1);

        QTRY_COMPARE_WITH_TIMEOUT(settled(), 129, 20000);
        QCOMPARE(pending(), 1);
        QCOMPARE(refreshCalls().size(), 1);
    }

    // Three requests wait for a refresh when the user logs out: one with a living context, one
    // whose context is deleted first, and one without any. The first and the last get the
    // session-changed result, the second gets no callback, and the write count still returns to 0.
    void logoutWhileRequestsWaitEndsThem()
    {
        serveRefreshTokens(400);
        QObject alive;
        auto* dying = new QObject;
        const auto kept = sendAsync(get(QStringLiteral("orders")), &alive);
        const auto dropped = sendAsync(post(QStringLiteral("orders"), { { "requestId", "r-2" } }), dying);
        const auto noContext = sendAsync(post(QStringLiteral("orders")));
        QTRY_COMPARE(refreshCalls().size(), 1);
        QTRY_COMPARE(callsTo(QStringLiteral("orders")).size(), 3);
        delete dying;

        tokens().clear();
        // The next send notices the logout at once and ends every waiting request.
        m_client->sendAsync(get(QStringLiteral("ping")), nullptr, [](ApiResult) {});
        // The request whose context was deleted is left out, because its callback must not run at
        // all.
        QTRY_VERIFY_WITH_TIMEOUT(kept->calls && noContext->calls, 5000);
        QCOMPARE(kept->result.networkError, QStringLiteral("登录会话已变更，本次请求已结束"));
        QCOMPARE(noContext->result.networkError, QStringLiteral("登录会话已变更，本次请求已结束"));
        // The backend refused the waiting write with the expiry: it was not done.
        QVERIFY(!noContext->result.isAnswerLost());

        // The refresh answer that arrives afterwards changes nothing.
        waitForPlainRoundTrip(600);
        // The refresh delivers t2 after the logout. Storing it would log the user back in, so the
        // store has to stay empty.
        QCOMPARE(tokens().accessToken(), QString());
        QCOMPARE(kept->calls, 1);
        QCOMPARE(noContext->calls, 1);
        QCOMPARE(dropped->calls, 0);
        QCOMPARE(m_client->pendingWriteCount(), 0);
    }

    // Here nothing is sent after the logout, so the change comes to light only when the refresh
    // answers after 300 ms. That answer must end the waiting request and leave both the store and
    // the persisted tokens empty.
    void logoutSettlesWaitingRequestsWhenTheRefreshAnswers()
    {
        serveRefreshTokens(300);
        const auto waiting = sendAsync(get(QStringLiteral("orders")));
        QTRY_COMPARE(refreshCalls().size(), 1);
        tokens().clear();
        QTRY_COMPARE_WITH_TIMEOUT(waiting->calls, 1, 5000);
        QCOMPARE(waiting->result.networkError, QStringLiteral("登录会话已变更，本次请求已结束"));
        QCOMPARE(tokens().accessToken(), QString());
        QCOMPARE(m_session->persistedTokens(), std::make_pair(QString(), QString()));
    }

    void sessionChangeDuringACallEndsIt_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<bool>("logout"); // else another account logs in
        QTest::newRow("sync, other account") << false << false;
        QTest::newRow("async, other account") << true << false;
        QTest::newRow("sync, logout") << false << true;
        QTest::newRow("async, logout") << true << true;
    }

    // The answer belongs to a session that ended while the call was open. Its data must not reach
    // the caller, who may by now be working under another account.
    void sessionChangeDuringACallEndsIt()
    {
        QFETCH(bool, async);
        QFETCH(bool, logout);
        m_serverToken = QStringLiteral("t1");
        // Accepts any token and answers after 300 ms, so the change at 30 ms falls into the middle
        // of the call.
        backend().setHandler("*", BackendSession::apiPath(QStringLiteral("slow")), [](const RecordedRequest&) {
            return FakeReply::json(BackendSession::ok(QStringLiteral("old session data")), 200, 300);
        });
        TokenStore* store = m_session->tokens.get();
        // In the blocking rows this fires only because send keeps processing events on this thread
        // while it waits.
        QTimer::singleShot(30, [store, logout] {
            if (logout)
                store->clear();
            else
                store->setTokens(QStringLiteral("b1"), QStringLiteral("rb1"));
        });

        const ApiResult answer = call(post(QStringLiteral("slow"), { { "requestId", "r-3" } }), async);
        QCOMPARE(answer.networkError, QStringLiteral("登录会话已变更，本次请求已结束"));
        QVERIFY(answer.data().isNull());
        // The backend took the write and may have done it: its outcome is unknown, not failed.
        QVERIFY(answer.isAnswerLost());
        QCOMPARE(m_client->pendingWriteCount(), 0);
        // One for the tokens stored in init and one for the change. Logging out and storing
        // another account's tokens each raise the generation by one.
        QCOMPARE(m_client->sessionGeneration(), quint64(2));
    }

    // Recovery can also be asked for directly, without an expired request. It renews the tokens
    // within generation 1, and with an empty store it returns false without calling the backend.
    void recoverSession()
    {
        serveRefreshTokens();
        QVERIFY(m_client->recoverSession());
        QCOMPARE(tokens().accessToken(), QStringLiteral("t2"));
        QCOMPARE(m_client->sessionGeneration(), quint64(1));
        QVERIFY(m_client->send(get(QStringLiteral("orders"))).isSuccess());

        tokens().clear();
        QVERIFY(!m_client->recoverSession()); // nothing to recover without a token
        QCOMPARE(refreshCalls().size(), 1);
    }

    // Only POST and PATCH are expected to count as pending writes; the GET rows expect 0
    // throughout.
    void writeRequestsAreCountedUntilSettled_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("counted");
        QTest::newRow("async POST") << true << 1 << 1;
        QTest::newRow("async PATCH") << true << 2 << 1;
        QTest::newRow("async GET") << true << 0 << 0;
        QTest::newRow("sync POST") << false << 1 << 1;
        QTest::newRow("sync GET") << false << 0 << 0;
    }

    // Looks at the count at several moments: right after an asynchronous send, while the request
    // is open, inside the callback and after completion.
    void writeRequestsAreCountedUntilSettled()
    {
        QFETCH(bool, async);
        QFETCH(int, method);
        QFETCH(int, counted);
        m_serverToken = QStringLiteral("t1");
        backend().setJsonRoute("*", BackendSession::apiPath(QStringLiteral("pay")), BackendSession::ok(), 200, 150);
        ApiRequest request = get(QStringLiteral("pay"));
        request.method = method;

        // Starts at -1 so that a probe that did not run cannot pass for a count of 0 in the GET
        // rows.
        int seenWhileRunning = -1;
        AuthenticatedHttpClient* client = m_client.get();
        // Fires 30 ms into a reply that takes 150 ms, while the request is still open.
        QTimer::singleShot(30, [&seenWhileRunning, client] { seenWhileRunning = client->pendingWriteCount(); });
        if (async) {
            int seenInCallback = -1;
            int calls = 0;
            m_client->sendAsync(request, nullptr, [&](ApiResult) {
                ++calls;
                seenInCallback = client->pendingWriteCount();
            });
            QCOMPARE(m_client->pendingWriteCount(), counted);
            QTRY_COMPARE(calls, 1);
            // The write is still counted during its own callback and is released only after the
            // callback returns, so code run from there sees the operation as unfinished.
            QCOMPARE(seenInCallback, counted);
        } else {
            QVERIFY(m_client->send(request).isSuccess());
        }
        QCOMPARE(seenWhileRunning, counted);
        QCOMPARE(m_client->pendingWriteCount(), 0);
    }

    // The backend has already answered the first attempt with an expiry, but the caller has no
    // outcome yet. The write therefore stays counted through the whole recovery and during the
    // callback that delivers -102.
    void aWriteWaitingForRecoveryStaysCounted()
    {
        serveRefreshTokens(300);
        int seenInCallback = -1;
        ApiResult result;
        AuthenticatedHttpClient* client = m_client.get();
        m_client->sendAsync(post(QStringLiteral("orders")), nullptr, [&](ApiResult answer) {
            seenInCallback = client->pendingWriteCount();
            result = answer;
        });
        QTRY_COMPARE(refreshCalls().size(), 1);
        QCOMPARE(m_client->pendingWriteCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(seenInCallback, 1, 5000);
        QCOMPARE(result.code, -102);
        QCOMPARE(m_client->pendingWriteCount(), 0);
    }

    // Without a callback the request is neither sent nor counted.
    void emptyCallbackSendsNothing()
    {
        m_client->sendAsync(post(QStringLiteral("orders")), nullptr, {});
        QCOMPARE(m_client->pendingWriteCount(), 0);
        // A later request on the same client marks that nothing went out before it.
        m_serverToken = QStringLiteral("t1");
        // With t1 accepted there is no refresh and no replay, so this GET accounts for exactly one
        // recorded request and any POST before it would stand out.
        QVERIFY(m_client->send(get(QStringLiteral("orders"))).isSuccess());
        const auto sent = backend().requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
    }

    void dyingContextDropsTheAnswer_data()
    {
        QTest::addColumn<bool>("whileWaiting"); // dies in the recovery queue, else before the first answer
        QTest::newRow("before the answer") << false;
        QTest::newRow("while waiting for the recovery") << true;
    }

    // Deleting the context suppresses the callback, but the write must still leave the pending
    // count. While waiting, the backend sees three calls: two first attempts and the replay of the
    // GET. Otherwise it sees just the two first attempts.
    void dyingContextDropsTheAnswer()
    {
        QFETCH(bool, whileWaiting);
        serveRefreshTokens(300);
        if (!whileWaiting) {
            m_serverToken = QStringLiteral("t1");
            backend().setJsonRoute(
                "*", BackendSession::apiPath(QStringLiteral("orders")), BackendSession::ok(), 200, 200);
        }
        auto* context = new QObject;
        // The requestId would normally earn a replay, so its absence is due to the deleted context
        // alone.
        const auto dropped = sendAsync(post(QStringLiteral("orders"), { { "requestId", "r-4" } }), context);
        const auto other = sendAsync(get(QStringLiteral("orders")));
        // Only the POST counts; the GET beside it does not.
        QCOMPARE(m_client->pendingWriteCount(), 1);
        if (whileWaiting)
            QTRY_COMPARE(refreshCalls().size(), 1);
        delete context;

        QTRY_COMPARE_WITH_TIMEOUT(other->calls, 1, 5000);
        QVERIFY(other->result.isSuccess());
        QTRY_COMPARE(m_client->pendingWriteCount(), 0);
        QCOMPARE(dropped->calls, 0);
        // A waiting request whose caller is gone is not replayed.
        QCOMPARE(callsTo(QStringLiteral("orders")).size(), whileWaiting ? 3 : 2);
    }

    void destroyedClientCallsNobody_data()
    {
        QTest::addColumn<bool>("whileWaiting");
        QTest::newRow("request in flight") << false;
        QTest::newRow("waiting for the recovery") << true;
    }

    // Destroying the client with a request open, or queued behind a refresh, must silence the
    // callback even though the plain client underneath lives on and still receives the reply.
    void destroyedClientCallsNobody()
    {
        QFETCH(bool, whileWaiting);
        serveRefreshTokens(200);
        if (!whileWaiting) {
            m_serverToken = QStringLiteral("t1");
            backend().setJsonRoute(
                "*", BackendSession::apiPath(QStringLiteral("orders")), BackendSession::ok(), 200, 200);
        }
        const auto lost = sendAsync(get(QStringLiteral("orders")));
        if (whileWaiting)
            QTRY_COMPARE(refreshCalls().size(), 1);
        else
            QTRY_COMPARE(callsTo(QStringLiteral("orders")).size(), 1);
        // Done once the server has seen the relevant request, so its reply is still up to 200 ms
        // away. The marker afterwards takes 400 ms and therefore arrives later.
        m_client.reset();

        // The plain client outlives it and marks when the lost answer has come back.
        waitForPlainRoundTrip(400);
        QCOMPARE(lost->calls, 0);
    }
};

// Sets up a QCoreApplication without a GUI, which supplies the event loop the asynchronous calls
// and timers need. The moc include after it is required because the class with Q_OBJECT is defined
// in this source file.
QTEST_GUILESS_MAIN(tst_AuthenticatedHttpClient)
#include "tst_AuthenticatedHttpClient.moc"
