/*
 * Runs AuthRepository against a fake backend and checks the requests it sends, the tokens that end
 * up in memory and in the persisted copy, and the session generation. A test sets up the reply
 * route first, then calls the repository, then reads the recorded requests. Storing tokens for a
 * new session or clearing them raises the generation, while a refresh or silent login keeps it. An
 * answer that arrives after the session has changed must not touch the tokens.
 */
#include "BackendSession.h"
#include "backend/AuthRepository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>

// The account endpoints over a real HTTP peer: what is sent and which tokens end up stored.
class tst_AuthRepository : public QObject {
    Q_OBJECT

private:
    static QJsonValue jsonValue(const QByteArray& text)
    {
        // Wrapped in an array so that bare strings and numbers parse too.
        return QJsonDocument::fromJson("[" + text + "]").array().first();
    }

    // Declared before the repository, which holds raw pointers to this session's client and token
    // store. Members are destroyed in reverse order, so the session outlives it.
    std::unique_ptr<BackendSession> m_session;
    std::unique_ptr<AuthRepository> m_repository;

private slots:
    void init()
    {
        // A new session for each row makes the generation start at 0 and leaves no requests or
        // tokens from an earlier row.
        m_session = std::make_unique<BackendSession>();
        QVERIFY(m_session->isValid());
        m_repository = std::make_unique<AuthRepository>(m_session->client.get(), m_session->tokens.get());
    }

    void cleanup()
    {
        // The repository goes first, because its pointers lead into the session.
        m_repository.reset();
        m_session.reset();
    }

    // access and refresh are the tokens expected in the store afterwards, already trimmed. Empty
    // strings mean that nothing may have been stored.
    void loginStoresTheTokensOfEveryAnswerShape_data()
    {
        QTest::addColumn<QByteArray>("envelope");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<bool>("success");

        // A lone token serves as both access and refresh token, so a later refresh still has
        // something to send.
        QTest::newRow("bare string") << QByteArray("{\"code\":0,\"data\":\"  tok-1 \"}") << "tok-1"
                                     << "tok-1" << true;
        QTest::newRow("access and refresh")
            << QByteArray("{\"code\":0,\"data\":{\"accessToken\":\" a-1 \",\"refreshToken\":\" r-1 \"}}") << "a-1"
            << "r-1" << true;
        QTest::newRow("token only") << QByteArray("{\"code\":0,\"data\":{\"token\":\"t-1\"}}") << "t-1"
                                    << "t-1" << true;
        // A blank accessToken counts as absent, so token takes its place while the refresh token
        // is read as usual.
        QTest::newRow("empty accessToken falls back to token")
            << QByteArray("{\"code\":0,\"data\":{\"accessToken\":\"  \",\"token\":\"t-2\",\"refreshToken\":\"r-2\"}}")
            << "t-2"
            << "r-2" << true;
        QTest::newRow("blank refresh falls back to access")
            << QByteArray("{\"code\":0,\"data\":{\"accessToken\":\"a-3\",\"refreshToken\":\" \"}}") << "a-3"
            << "a-3" << true;
        // Values that are not strings are passed over like blank ones: 12 gives way to token, and
        // 34 to the access token, so t-4 fills both places.
        QTest::newRow("numbers are no tokens")
            << QByteArray("{\"code\":0,\"data\":{\"accessToken\":12,\"token\":\"t-4\",\"refreshToken\":34}}") << "t-4"
            << "t-4" << true;
        // A success without a token stores nothing and is not reported as a login.
        QTest::newRow("no token in object") << QByteArray("{\"code\":0,\"data\":{\"user\":\"demo\"}}") << ""
                                            << "" << false;
        QTest::newRow("array data") << QByteArray("{\"code\":0,\"data\":[\"a\"]}") << ""
                                    << "" << false;
        QTest::newRow("blank string") << QByteArray("{\"code\":0,\"data\":\"   \"}") << ""
                                      << "" << false;
        // Tokens in a refused answer are ignored, whether the code or the success flag says no.
        QTest::newRow("refused") << QByteArray("{\"code\":1,\"message\":\"bad\",\"data\":{\"token\":\"t\"}}") << ""
                                 << "" << false;
        QTest::newRow("success flag false")
            << QByteArray("{\"code\":0,\"success\":false,\"data\":{\"token\":\"t\"}}") << ""
            << "" << false;
    }

    void loginStoresTheTokensOfEveryAnswerShape()
    {
        QFETCH(QByteArray, envelope);
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        QFETCH(bool, success);

        FakeReply reply;
        reply.body = envelope;
        m_session->backend.setRoute("POST", BackendSession::apiPath("user/login/client"), reply);

        const ApiResult result = m_repository->login(QStringLiteral("demo"), QStringLiteral("pw"), true);
        QCOMPARE(result.isSuccess(), success);
        QCOMPARE(m_session->tokens->accessToken(), access);
        QCOMPARE(m_session->tokens->refreshToken(), refresh);
        QCOMPARE(m_repository->hasAccessToken(), !access.isEmpty());
        // Compared at once and not with QTRY_COMPARE: the tokens of a new session must be
        // persisted by the time login() returns.
        QCOMPARE(m_session->persistedTokens(), std::make_pair(access, refresh));
        // A stored login takes the generation from 0 to 1, and a failed one must leave it at 0.
        QCOMPARE(m_repository->sessionGeneration(), quint64(access.isEmpty() ? 0 : 1));
        QCOMPARE(m_repository->sessionAccount(), access.isEmpty() ? QString() : QStringLiteral("demo"));
    }

    void successfulLoginWithoutTokenKeepsThePreviousSession()
    {
        // setTokens() itself begins a session, which puts the generation at 1. The failed login
        // must leave it there.
        m_session->tokens->setTokens(QStringLiteral("old-a"), QStringLiteral("old-r"));
        m_session->backend.setJsonRoute("POST", BackendSession::apiPath("user/login/client"),
            BackendSession::ok(QJsonObject { { QStringLiteral("user"), QStringLiteral("other") } }));

        const ApiResult result = m_repository->login(QStringLiteral("other"), QStringLiteral("pw"), true);
        QVERIFY(!result.isSuccess());
        // The code stays 0 as received, so the failure rests on networkError, which isSuccess()
        // checks as well.
        QCOMPARE(result.code, 0);
        QVERIFY(result.message.isEmpty()); // "ok" is no text for a failed login
        QCOMPARE(result.networkError, QStringLiteral("登录响应缺少访问令牌，请稍后重试"));
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("old-a"));
        QCOMPARE(m_repository->sessionGeneration(), quint64(1));
    }

    void loginSendsTheAccountWithoutCredentials()
    {
        // An earlier session is in place on purpose: without a stored token, a login that wrongly
        // sent the authorization header would go unnoticed.
        m_session->tokens->setTokens(QStringLiteral("old-a"), QStringLiteral("old-r"));
        m_session->backend.setJsonRoute(
            "POST", BackendSession::apiPath("user/login/client"), BackendSession::ok(QStringLiteral("new")));

        QVERIFY(m_repository->login(QStringLiteral("cashier01"), QStringLiteral("s3cret"), true).isSuccess());

        const auto sent = m_session->backend.requestsTo(BackendSession::apiPath("user/login/client"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(!sent.first().headers.contains("authorization"));
        QCOMPARE(sent.first().header("content-type"), QByteArray("application/json"));
        const QJsonObject body = sent.first().json();
        // The count catches extra fields. ticket must be sent as an explicit null and code as an
        // empty string; neither may be left out.
        QCOMPARE(body.size(), 4);
        QCOMPARE(body.value("username"), QJsonValue("cashier01"));
        QCOMPARE(body.value("password"), QJsonValue("s3cret"));
        QVERIFY(body.contains("ticket"));
        QVERIFY(body.value("ticket").isNull());
        QCOMPARE(body.value("code"), QJsonValue(QString()));
    }

    // The test's setTokens() call accounts for generation 1. An interactive login adds one, while
    // a silent one renews the session that is already there.
    void newSessionFlagDecidesTheGeneration_data()
    {
        QTest::addColumn<bool>("newSession");
        QTest::addColumn<quint64>("generation");
        QTest::newRow("interactive login") << true << quint64(2);
        QTest::newRow("silent re-login") << false << quint64(1);
    }

    void newSessionFlagDecidesTheGeneration()
    {
        QFETCH(bool, newSession);
        QFETCH(quint64, generation);

        m_session->tokens->setTokens(QStringLiteral("a-0"), QStringLiteral("r-0"), QStringLiteral("previous"));
        m_session->backend.setJsonRoute("POST", BackendSession::apiPath("user/login/client"),
            BackendSession::ok(QJsonObject { { "accessToken", "a-1" }, { "refreshToken", "r-1" } }));

        QVERIFY(m_repository->login(QStringLiteral("demo"), QStringLiteral("pw"), newSession).isSuccess());
        QCOMPARE(m_repository->sessionGeneration(), generation);
        // Either way the session now belongs to the account that logged in.
        QCOMPARE(m_repository->sessionAccount(), QStringLiteral("demo"));
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("a-1"));
        // A renewal reaches the file off the calling thread.
        QTRY_COMPARE(m_session->persistedTokens(), std::make_pair(QStringLiteral("a-1"), QStringLiteral("r-1")));
    }

    void sessionChangeDuringLoginDropsTheAnswer_data()
    {
        QTest::addColumn<bool>("otherLogin"); // else a logout
        QTest::addColumn<QString>("access");
        QTest::newRow("logout") << false << QString();
        QTest::newRow("another account") << true << QStringLiteral("other-a");
    }

    void sessionChangeDuringLoginDropsTheAnswer()
    {
        QFETCH(bool, otherLogin);
        QFETCH(QString, access);

        m_session->backend.setJsonRoute("POST", BackendSession::apiPath("user/login/client"),
            BackendSession::ok(QJsonObject { { "accessToken", "late-a" } }), 200, 300);
        TokenStore* tokens = m_session->tokens.get();
        // login() blocks but keeps the event loop running, so this timer can change the session at
        // 20 ms, while the delayed answer is still on its way.
        QTimer::singleShot(20, [tokens, otherLogin] {
            if (otherLogin)
                tokens->setTokens(QStringLiteral("other-a"), QStringLiteral("other-r"));
            else
                tokens->clear();
        });

        // newSession is false, so even a silent login, which would otherwise keep the session, has
        // to give way to the change.
        const ApiResult result = m_repository->login(QStringLiteral("demo"), QStringLiteral("pw"), false);
        QCOMPARE(result.networkError, QStringLiteral("登录会话已变更，请重新操作"));
        QCOMPARE(result.code, 0); // the answer itself stays as received
        QCOMPARE(result.data().toObject().value("accessToken"), QJsonValue("late-a"));
        // The store holds nothing after the logout and other-a after the other login. The late
        // token must reach neither memory nor the persisted copy.
        QCOMPARE(m_session->tokens->accessToken(), access);
        QCOMPARE(m_session->persistedTokens().first, access);
    }

    void userInfoCarriesTheTokenOnlyWhenThereIsOne_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("logged in") << QStringLiteral("a-1");
        QTest::newRow("no token") << QString();
    }

    void userInfoCarriesTheTokenOnlyWhenThereIsOne()
    {
        QFETCH(QString, token);
        // Skipped for the empty row, so that the request is made with a store that was never
        // filled.
        if (!token.isEmpty())
            m_session->tokens->setTokens(token, QStringLiteral("r-1"));
        m_session->backend.setJsonRoute("GET", BackendSession::apiPath("user/info/client"),
            BackendSession::ok(QJsonObject { { "storeName", "Corner shop" } }));

        const ApiResult result = m_repository->fetchUserInfo();
        QVERIFY(result.isSuccess());
        QCOMPARE(result.data().toObject().value("storeName"), QJsonValue("Corner shop"));

        const auto sent = m_session->backend.requestsTo(BackendSession::apiPath("user/info/client"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        // Presence is checked apart from the value, since a header sent empty would also compare
        // equal to an empty token.
        QCOMPARE(sent.first().headers.contains("authorization"), !token.isEmpty());
        QCOMPARE(sent.first().header("authorization"), token.toUtf8()); // raw, no scheme word
    }

    void refreshWithoutRefreshTokenSendsNothing()
    {
        // The repository gives up by itself here. The code is -1, as in a result that never had an
        // answer, and the backend must have recorded no request.
        const ApiResult result = m_repository->refreshSession();
        QCOMPARE(result.code, -1);
        QCOMPARE(result.networkError, QStringLiteral("Missing refresh token"));
        QVERIFY(m_session->backend.requests().isEmpty());
    }

    // The refresh token alone is enough for a renewal. Without an access token the request must go
    // out with no authorization header at all.
    void refreshRenewsTheSameSession_data()
    {
        QTest::addColumn<QString>("access");
        QTest::newRow("with access token") << QStringLiteral("a-1");
        QTest::newRow("refresh token only") << QString();
    }

    void refreshRenewsTheSameSession()
    {
        QFETCH(QString, access);
        m_session->tokens->setTokens(access, QStringLiteral("r-1"), QStringLiteral("demo"));
        m_session->backend.setJsonRoute("POST", BackendSession::apiPath("user/refresh-token"),
            BackendSession::ok(QJsonObject { { "accessToken", "a-2" }, { "refreshToken", "r-2" } }));

        QVERIFY(m_repository->refreshSession().isSuccess());
        // A refresh swaps the tokens within one session, so the generation and the account stay as
        // they were.
        QCOMPARE(m_repository->sessionGeneration(), quint64(1));
        QCOMPARE(m_repository->sessionAccount(), QStringLiteral("demo"));
        // A renewal reaches the file off the calling thread.
        QTRY_COMPARE(m_session->persistedTokens(), std::make_pair(QStringLiteral("a-2"), QStringLiteral("r-2")));

        const auto sent = m_session->backend.requestsTo(BackendSession::apiPath("user/refresh-token"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().headers.contains("authorization"), !access.isEmpty());
        QCOMPARE(sent.first().header("authorization"), access.toUtf8());
        // Comparing the whole object also rules out extra fields. The token sent is r-1, the one
        // stored before the answer brought r-2.
        QCOMPARE(sent.first().json(), QJsonObject({ { "refreshToken", "r-1" } }));
    }

    void sessionChangeDuringRefreshKeepsTheNewSession()
    {
        m_session->tokens->setTokens(QStringLiteral("a-1"), QStringLiteral("r-1"));
        // A bare string would normally be stored as both tokens, so an answer accepted by mistake
        // would overwrite b-1 and rb-1.
        m_session->backend.setJsonRoute("POST", BackendSession::apiPath("user/refresh-token"),
            BackendSession::ok(QStringLiteral("late")), 200, 300);
        TokenStore* tokens = m_session->tokens.get();
        // The other session begins while refreshSession() is still waiting for its answer.
        QTimer::singleShot(20, [tokens] { tokens->setTokens(QStringLiteral("b-1"), QStringLiteral("rb-1")); });

        const ApiResult result = m_repository->refreshSession();
        QCOMPARE(result.networkError, QStringLiteral("登录会话已变更，请重新操作"));
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("b-1"));
        QCOMPARE(m_session->tokens->refreshToken(), QStringLiteral("rb-1"));
    }

    void changePasswordNeedsAToken()
    {
        // With no access token the call must end before anything is sent, so neither password
        // leaves the client.
        const ApiResult result = m_repository->changePassword(QStringLiteral("old"), QStringLiteral("new"));
        QCOMPARE(result.code, -1);
        QCOMPARE(result.networkError, QStringLiteral("Missing token"));
        QVERIFY(m_session->backend.requests().isEmpty());
    }

    void changePasswordSendsBothPasswordsAndStoresNothing()
    {
        m_session->tokens->setTokens(QStringLiteral("a-1"), QStringLiteral("r-1"));
        // The answer carries a string that login() would store as a token. Here it must be
        // ignored, so a-1 and generation 1 remain.
        m_session->backend.setJsonRoute(
            "POST", BackendSession::apiPath("user/password"), BackendSession::ok(QStringLiteral("ignored-token")));

        // Blanks around the new password belong to it and must arrive unchanged, whereas tokens
        // are trimmed.
        QVERIFY(m_repository->changePassword(QStringLiteral("old pw"), QStringLiteral(" new pw ")).isSuccess());
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("a-1"));
        QCOMPARE(m_repository->sessionGeneration(), quint64(1));

        const auto sent = m_session->backend.requestsTo(BackendSession::apiPath("user/password"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().header("authorization"), QByteArray("a-1"));
        QCOMPARE(sent.first().json(), QJsonObject({ { "oldPassword", "old pw" }, { "password", " new pw " } }));
    }

    void clearSessionStartsANewGeneration()
    {
        m_session->tokens->setTokens(QStringLiteral("a-1"), QStringLiteral("r-1"));
        m_repository->clearSession();
        QVERIFY(!m_repository->hasAccessToken());
        // setTokens() made this 1 and clearing makes it 2, so code that remembered 1 can tell that
        // its session is over.
        QCOMPARE(m_repository->sessionGeneration(), quint64(2));
        // Read without waiting: the persisted tokens must be gone when clearSession() returns, or
        // a later start could pick them up again.
        QCOMPARE(m_session->persistedTokens(), std::make_pair(QString(), QString()));
    }
};

// The QCoreApplication created here is also what the network calls and QTimer need for their event
// handling.
QTEST_GUILESS_MAIN(tst_AuthRepository)
#include "tst_AuthRepository.moc"
