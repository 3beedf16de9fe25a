/*
 * The tests drive GroupBuyRepository against a fake store platform on a test clock. They check the
 * requests a call sets off and what its caller is told. A first call passes the sign-in gate:
 * login, an optional store switch and device registration come before the signed request itself,
 * while later calls wait behind it in a queue. The platform is scripted to reject, stall or hold
 * answers, so each test fixes the moment at which the session fails. Most tests first make one
 * successful call, then clear the recorded requests, so that only the behaviour under test is
 * counted.
 */
#include "ZelFixture.h"

#include <QSignalSpy>

namespace {

// Sends each write to one path twice and hands back the second answer, as a transport does that
// resends a write after its connection dropped: the platform did the first copy, the caller sees
// only what the second one got.
class RepeatingStoreClient : public HttpClient {
public:
    // The path is compared as a whole with request.path, so a request to the same route with a
    // query string attached is not repeated.
    RepeatingStoreClient(const QUrl& base, const QString& repeatedPath)
        : inner(base)
        , m_repeatedPath(repeatedPath)
    {
    }
    quint64 sessionGeneration() const override { return 0; }
    // Blocking sends pass straight through; the doubling exists only in sendAsync.
    ApiResult send(const ApiRequest& request) override { return inner.send(request); }
    void sendAsync(const ApiRequest& request, QObject* context, Callback callback) override
    {
        // Reads go out once, and so do the login and registration writes, because their paths
        // differ from the repeated one. That lets a test sign in normally over this transport.
        if (request.method == ApiRequest::Get || request.path != m_repeatedPath) {
            inner.sendAsync(request, context, std::move(callback));
            return;
        }
        // The request and callback are captured by value because the second send starts only when
        // the first answer arrives, long after sendAsync returned. The first ApiResult is dropped
        // unread. Both copies carry the same headers, so the signature and nonce are identical as
        // well.
        inner.sendAsync(request, context, [this, request, context, callback = std::move(callback)](ApiResult) {
            inner.sendAsync(request, context, callback);
        });
    }

    QtHttpClient inner;

private:
    QString m_repeatedPath;
};

} // namespace

class tst_ZelFrame : public QObject {
    Q_OBJECT

private slots:
    void firstCallLogsInSelectsStoreRegistersAndSigns()
    {
        // The fixture is declared before the repository in every test, so it is destroyed after
        // it. The repository works on the fixture's settings and must not outlive them.
        ZelFixture f;
        QVERIFY(f.isValid());
        auto repository = f.makeRepository();
        // Choosing a store is what adds the switch-store request; without it a first call goes
        // from login straight to registration.
        repository->setZelStoreId(QStringLiteral("store-9"));

        // The account is passed with spaces around it, and the login body checked below must carry
        // it trimmed.
        const ApiResult first = repository->sendZelAuthenticated(ZelFixture::get(), QStringLiteral(" alice "), "pw");
        QVERIFY2(first.isSuccess(), qPrintable(first.message + first.networkError));
        QCOMPARE(first.data().toObject().value(QStringLiteral("total")).toInt(), 3);
        // The order matters: switching the store needs the token from the login, and the orders
        // request needs the device that registration yields.
        QCOMPARE(seen(f.platform), QStringList({ "login", "switch-store", "register", "orders" }));

        const RecordedRequest login = f.platform.requestsTo(loginPath).at(0);
        QCOMPARE(login.json().value(QStringLiteral("account")).toString(), QStringLiteral("alice"));
        QCOMPARE(login.json().value(QStringLiteral("password")).toString(), QStringLiteral("pw"));
        QCOMPARE(login.json().value(QStringLiteral("clientId")).toString(), QStringLiteral("jglszzq-neijdbx"));
        const RecordedRequest switchStore = f.platform.requestsTo(switchPath).at(0);
        QCOMPARE(switchStore.json().value(QStringLiteral("storeId")).toString(), QStringLiteral("store-9"));
        QVERIFY(switchStore.header("authorization").startsWith("Bearer zel-token-"));
        const RecordedRequest registration = f.platform.requestsTo(registerPath).at(0);
        // Registration is sent unsigned, since the device that signs is only being created by it.
        QVERIFY(registration.header("x-zel-signature").isEmpty());
        // The push client id is kept in the settings, and registration must send exactly the
        // stored value. It is longer than the client id used for the login, which forms only its
        // prefix.
        QCOMPARE(registration.json().value(QStringLiteral("clientId")).toString(),
            f.settings->value(QStringLiteral("zel/pushClientId")).toString());
        QVERIFY(registration.json().value(QStringLiteral("clientId")).toString().startsWith("jglszzq-neijdbx-"));
        QCOMPARE(
            registration.json().value(QStringLiteral("name")).toString(), QStringLiteral("NorvalyTillmoro-till-7"));
        // Of the four requests only the orders call counts as signed.
        QCOMPARE(f.platform.acceptedSignatures(), 1);
        QVERIFY(f.platform.rejections().isEmpty());

        // The next call sends only itself, signed with a fresh nonce.
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "pw").isSuccess());
        // Four requests from the first call plus this one make five, so neither a login nor a
        // registration was repeated.
        QCOMPARE(seen(f.platform).size(), 5);
        QCOMPARE(f.platform.acceptedSignatures(), 2);

        // Another repository on the same settings logs in (the token is never stored) but signs at once.
        f.platform.backend().clearRequests();
        // Clearing the requests empties the list that seen() reads but leaves the signature count
        // alone, which is why it goes on from 2 to 3 below.
        auto second = f.makeRepository();
        QVERIFY(second->sendZelAuthenticated(ZelFixture::get(), "alice", "pw").isSuccess());
        QCOMPARE(seen(f.platform), QStringList({ "login", "orders" }));
        QCOMPARE(f.platform.acceptedSignatures(), 3);
    }

    // Each row scripts the answers to the first orders requests of one call, one rejection per
    // request; once they are used up, the platform answers normally. The expected requests leave
    // out the sign-in that replay() does beforehand.
    void replay_data()
    {
        QTest::addColumn<bool>("isPost");
        QTest::addColumn<bool>("withRequestId");
        QTest::addColumn<QStringList>("rejections"); // "<http status> <message>"
        QTest::addColumn<QString>("expectedError"); // empty: success
        QTest::addColumn<QStringList>("expectedRequests");

        const QString ok;
        // The first orders request is refused, the repository logs in again, and the second orders
        // request meets no further rejection.
        QTest::newRow("GET unauthorized once") << false << false << QStringList { "200 UNAUTHORIZED" } << ok
                                               << QStringList { "orders", "login", "orders" };
        // A call logs in again once at most. The second refusal goes back to the caller as it
        // came, so a platform that keeps refusing cannot cause an endless loop.
        QTest::newRow("GET unauthorized twice")
            << false << false << QStringList { "200 UNAUTHORIZED", "200 UNAUTHORIZED" } << "UNAUTHORIZED"
            << QStringList { "orders", "login", "orders" };
        // A write without a requestId is not sent again after a refusal, and no login follows
        // within the call. The user is asked to repeat the operation instead.
        QTest::newRow("POST without key not resent")
            << true << false << QStringList { "200 UNAUTHORIZED" }
            << "Zelmart认证状态已刷新，本次操作未自动重复提交，请重新操作" << QStringList { "orders" };
        // The requestId in the body is what allows a write to be resent; the sequence is then the
        // same as for a GET.
        QTest::newRow("POST with requestId resent")
            << true << true << QStringList { "200 UNAUTHORIZED" } << ok << QStringList { "orders", "login", "orders" };
        // A bad signature concerns the device and not the session, so the repair is a new
        // registration while the token is kept.
        QTest::newRow("signature invalid") << false << false << QStringList { "200 OPEN_DEVICE_SIGNATURE_INVALID" }
                                           << ok << QStringList { "orders", "register", "orders" };
        // The HTTP status comes first: with a 502 the UNAUTHORIZED text in the body triggers no
        // new login.
        QTest::newRow("HTTP 502 unauthorized")
            << false << false << QStringList { "502 UNAUTHORIZED" } << "502" << QStringList { "orders" };
        // The message speaks of a token, yet it must not be taken for a lost session. It reaches
        // the caller unchanged after a single request.
        QTest::newRow("token forbidden") << false << false << QStringList { "200 TOKEN 已过期 FORBIDDEN" }
                                         << "TOKEN 已过期 FORBIDDEN" << QStringList { "orders" };
        // The two repairs are counted separately, so one call may use both: register after the
        // first refusal, login after the second, and success on the third orders request.
        QTest::newRow("signature then authorization")
            << false << false << QStringList { "200 OPEN_DEVICE_SIGNATURE_INVALID", "200 UNAUTHORIZED" } << ok
            << QStringList { "orders", "register", "orders", "login", "orders" };
    }
    void replay()
    {
        QFETCH(bool, isPost);
        QFETCH(bool, withRequestId);
        QFETCH(QStringList, rejections);
        QFETCH(QString, expectedError);
        QFETCH(QStringList, expectedRequests);

        ZelFixture f;
        QVERIFY(f.isValid());
        auto repository = f.makeRepository();
        // This call performs the login and registration, so the call under test starts with a held
        // token and a known device and its first request is the orders one.
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "pw").isSuccess());
        const QString firstDevice = repository->zelDeviceId();
        f.platform.backend().clearRequests();

        // The row text is split at its first space: "200 TOKEN 已过期 FORBIDDEN" gives status 200 and
        // the message "TOKEN 已过期 FORBIDDEN", whose own spaces survive.
        for (const QString& rejection : rejections)
            f.platform.scriptRejection(
                ordersPath, rejection.section(QLatin1Char(' '), 1), rejection.section(' ', 0, 0).toInt());
        QJsonObject body { { QStringLiteral("amount"), 5 } };
        if (withRequestId)
            body.insert(QStringLiteral("requestId"), QStringLiteral("req-1"));
        const ApiRequest request = isPost ? ZelFixture::post(body) : ZelFixture::get();
        const ApiResult result = repository->sendZelAuthenticated(request, "alice", "pw");

        // The value "502" is a marker for the transport error case, where the status is compared
        // and the error text only has to exist. Other values are the exact text the caller gets.
        if (expectedError.isEmpty()) {
            QVERIFY2(result.isSuccess(), qPrintable(result.message + result.networkError));
        } else if (expectedError == QLatin1String("502")) {
            QCOMPARE(result.httpStatus, 502);
            QVERIFY(!result.networkError.isEmpty());
        } else {
            QVERIFY(!result.isSuccess());
            // A refusal worded by the platform arrives in message, one raised on the client side
            // in networkError, so whichever is filled is compared.
            QCOMPARE(result.networkError.isEmpty() ? result.message : result.networkError, expectedError);
        }
        QCOMPARE(seen(f.platform), expectedRequests);

        if (expectedRequests.contains(QStringLiteral("register"))) {
            // The rejected device is gone from the file; the new one took its place.
            QVERIFY(repository->zelDeviceId() != firstDevice);
            QCOMPARE(f.settings->value(QStringLiteral("zel/deviceId")).toString(), repository->zelDeviceId());
            QCOMPARE(f.platform.lastDeviceId(), repository->zelDeviceId());
        }
        if (isPost && !withRequestId) {
            // The token is gone: the next call logs in first.
            QVERIFY(!repository->hasZelToken());
            f.platform.backend().clearRequests();
            QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "pw").isSuccess());
            QCOMPARE(seen(f.platform), QStringList({ "login", "orders" }));
        }
    }

    // Whatever the platform sends that is not its JSON, the screen gets one Chinese text.
    void answerThatIsNotJson_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("html page") << QByteArray("<html><body>502 Bad Gateway</body></html>")
                                   << QByteArray("text/html");
        QTest::newRow("empty") << QByteArray() << QByteArray("application/json");
        // The text starts as a proper answer and stops before a value, so a check of the first
        // characters alone would accept it.
        QTest::newRow("cut short") << QByteArray(R"({"code":0,"data":{"total":)") << QByteArray("application/json");
        // The brackets balance, but 2000 nested arrays exceed the 1024 levels that Qt's JSON
        // parser accepts, so parsing fails on depth and not on syntax.
        QTest::newRow("nested too deep") << QByteArray(R"({"code":0,"data":)") + QByteArray(2000, '[')
                + QByteArray(2000, ']')
                + "}" << QByteArray("application/json");
    }

    void answerThatIsNotJson()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        ZelFixture f;
        QVERIFY(f.isValid());
        auto repository = f.makeRepository();
        // The sign-in is done before the reply is scripted, so that the unreadable answer meets an
        // orders request made with a valid session.
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "pw").isSuccess());
        FakeReply reply;
        reply.body = body;
        reply.contentType = contentType;
        f.platform.scriptReply(ordersPath, reply);
        const ApiResult result = repository->sendZelAuthenticated(ZelFixture::get(), "alice", "pw");
        QVERIFY(!result.isSuccess());
        QCOMPARE(result.message, QStringLiteral("服务器返回的数据无法识别，请稍后重试"));
        // An answer did arrive, so the failure belongs in message; a filled networkError would
        // report a broken connection instead.
        QVERIFY(result.networkError.isEmpty());
    }

    void usedNonceAfterARepeatedWriteIsAnUnknownOutcome()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        // The transport is declared before the repository that holds a pointer to it, so it is
        // destroyed later.
        RepeatingStoreClient transport(f.platform.apiBaseUrl(), ordersPath);
        auto repository = f.makeRepository(&transport);
        // This GET goes through the repeating transport only once and leaves the device registered
        // and the token held.
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "pw").isSuccess());
        const QString device = repository->zelDeviceId();
        f.platform.backend().clearRequests();

        // The first copy is accepted and its answer thrown away. The second brings a nonce the
        // platform has already seen and is rejected. The repository may not report a plain failure
        // here, because the write may well have been done.
        const ApiResult result
            = repository->sendZelAuthenticated(ZelFixture::post({ { QStringLiteral("amount"), 5 } }), "alice", "pw");

        // Both copies came from the transport; the frame itself sent the write once.
        QCOMPARE(seen(f.platform), QStringList({ "orders", "orders" }));
        // One rejection for two requests shows that the first copy was accepted.
        QCOMPARE(f.platform.rejections(), QStringList { QStringLiteral("OPEN_DEVICE_NONCE_REPLAY") });
        QVERIFY(result.isAnswerLost());
        QCOMPARE(result.networkError, QStringLiteral("网络中断，未收到Zelmart的应答，本次操作结果未知，请先核实"));
        // Nothing was wrong with the device or the session.
        QCOMPARE(repository->zelDeviceId(), device);
        QVERIFY(repository->hasZelToken());
    }

    // Only a write's own answer going missing leaves its outcome unknown: a sign-in whose answer
    // stalls ends the write, and the write waiting behind it, as never sent.
    void stalledAnswerLeavesOnlyTheWriteItselfUnknown_data()
    {
        // With the login stalled, no orders request is sent and no write is lost. With one orders
        // answer stalled, the sign-in is complete, both writes go out, and exactly one of them
        // ends with an unknown outcome.
        QTest::addColumn<QString>("stalledPath");
        QTest::addColumn<int>("writesSent");
        QTest::addColumn<int>("lost");
        QTest::newRow("the sign-in's answer") << loginPath << 0 << 0;
        QTest::newRow("one write's own answer") << ordersPath << 2 << 1;
    }

    void stalledAnswerLeavesOnlyTheWriteItselfUnknown()
    {
        QFETCH(QString, stalledPath);
        QFETCH(int, writesSent);
        QFETCH(int, lost);
        ZelFixture f;
        QVERIFY(f.isValid());
        RecordingStoreClient store(f.platform.apiBaseUrl());
        // Only the client's timeout ends a stalled answer: a short one, not its real minute.
        store.inner.setTimeoutLimitMs(1000);
        auto repository = f.makeRepository(&store);
        // The recorded paths are relative, while the backend is given the full path, hence the
        // conversion through apiPath.
        f.platform.backend().stallNextAnswer(FakeStorePlatform::apiPath(stalledPath));

        // The second waits at the sign-in gate behind the first.
        const QList<std::shared_ptr<CallOutcome>> writes { ZelFixture::start(*repository, ZelFixture::post()),
            ZelFixture::start(*repository, ZelFixture::post()) };
        // The wait of 10 seconds leaves ample room over the client's limit of 1 second. Each
        // callback must have run exactly once.
        QTRY_VERIFY_WITH_TIMEOUT(writes.at(0)->calls == 1 && writes.at(1)->calls == 1, 10000);

        QCOMPARE(f.platform.requestsTo(ordersPath).size(), writesSent);
        int lostWrites = 0;
        // The loop counts lost writes and does not name one, so the test does not depend on which
        // of the two orders requests reaches the platform first.
        for (const auto& write : writes) {
            if (write->result.isAnswerLost()) {
                ++lostWrites;
                QCOMPARE(write->result.networkError, QStringLiteral("请求超时，请检查网络后重试"));
            } else if (writesSent == 0) {
                // The error text is the same as for a lost write. Only isAnswerLost() tells the
                // caller whether the write may have been carried out.
                QCOMPARE(write->result.networkError, QStringLiteral("请求超时，请检查网络后重试"));
            } else {
                QVERIFY(write->result.isSuccess());
            }
        }
        QCOMPARE(lostWrites, lost);
    }

    void gateQueuesAtMost128InOrder()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        RecordingStoreClient store(f.platform.apiBaseUrl());
        auto repository = f.makeRepository(&store);
        // The login is held so that the gate stays closed while the queue is filled.
        f.platform.holdRoute(loginPath);

        QList<std::shared_ptr<CallOutcome>> calls;
        // The loop runs maxLoginWaiters + 1 times: call 0 owns the login and the others fill the
        // queue to its last place. The number n in each path makes the sending order visible
        // later.
        for (int i = 0; i <= GroupBuyRepository::maxLoginWaiters; ++i)
            calls.append(ZelFixture::start(*repository, ZelFixture::get(ordersPath + QStringLiteral("?n=%1").arg(i))));
        const auto refused = ZelFixture::start(*repository, ZelFixture::get(ordersPath + QStringLiteral("?n=x")));
        // The refusal comes before start() returns, without a turn of the event loop; the call is
        // neither queued nor sent.
        QCOMPARE(refused->calls, 1);
        QCOMPARE(refused->result.networkError, QStringLiteral("Zelmart登录正在恢复，请稍后重试"));
        QCOMPARE(refused->result.code, -1);
        // However many calls are waiting, only one login has reached the platform.
        QTRY_COMPARE(f.platform.heldCount(), 1);
        for (const auto& call : calls)
            QCOMPARE(call->calls, 0);

        f.platform.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(calls.cbegin(), calls.cend(), [](const auto& c) { return c->calls == 1; }), 20000);
        for (const auto& call : calls)
            QVERIFY(call->result.isSuccess());
        // The owner opens the gate just before its own request goes out, so the waiters go first.
        QStringList expected { loginPath, registerPath };
        for (int i = 1; i <= GroupBuyRepository::maxLoginWaiters; ++i)
            expected.append(ordersPath + QStringLiteral("?n=%1").arg(i));
        expected.append(ordersPath + QStringLiteral("?n=0"));
        QCOMPARE(store.sentPaths, expected);
        // One signature per accepted call, the owner included; the refused call adds none.
        QCOMPARE(f.platform.acceptedSignatures(), GroupBuyRepository::maxLoginWaiters + 1);
    }

    void failedLoginsBackOff()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        auto repository = f.makeRepository();
        const ApiResult failed = repository->sendZelAuthenticated(ZelFixture::get(), "alice", "wrong");
        QCOMPARE(failed.code, 1001);
        QCOMPARE(f.platform.requestsTo(loginPath).size(), 1);

        const QString paused = QStringLiteral("Zelmart登录恢复暂缓，请稍后重试");
        int logins = 1;
        // The pause grows with each failed login: 30, 60, 120, then 300 seconds, and the last
        // value repeats from then on. Each round tests both sides of the limit, for example 29999
        // ms, where the call is refused at once, and 30000 ms, where a login goes out.
        for (const int delayMs : { 30000, 60000, 120000, 300000, 300000 }) {
            f.clock.advanceMs(delayMs - 1);
            const auto early = ZelFixture::start(*repository, ZelFixture::get(), "alice", "wrong");
            QCOMPARE(early->calls, 1);
            QCOMPARE(early->result.networkError, paused);
            // A call refused during the pause sends no login. It does not lengthen the pause
            // either, since 1 ms later the next attempt is let through.
            QCOMPARE(f.platform.requestsTo(loginPath).size(), logins);
            f.clock.advanceMs(1);
            QCOMPARE(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "wrong").code, 1001);
            QCOMPARE(f.platform.requestsTo(loginPath).size(), ++logins);
        }
        // A successful turn ends the pause for good.
        f.clock.advanceMs(300000);
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "pw").isSuccess());
        // Without a token the next call has to log in, which gives it the chance to fail again.
        repository->clearZelToken();
        QCOMPARE(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "wrong").code, 1001);
        // After six failures in a row the pause had stood at 300 seconds. That 30 seconds are
        // enough now shows that the success put the list back to its start.
        f.clock.advanceMs(30000);
        QCOMPARE(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "wrong").code, 1001);
    }

    void backOffListIsInjectable()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        // The fixture's options are kept and only the pause list is replaced, so the repository
        // still follows the fixture's clock.
        GroupBuyRepository::Options options = f.options();
        options.loginBackoffMs = { 1000, 2000 };
        GroupBuyRepository repository(nullptr, f.settings.get(), nullptr, options);
        QCOMPARE(repository.sendZelAuthenticated(ZelFixture::get(), "alice", "wrong").code, 1001);
        int logins = 1;
        // The list has two entries and the third round stays at 2000 ms: past its end the last
        // entry is used again.
        for (const int delayMs : { 1000, 2000, 2000 }) {
            f.clock.advanceMs(delayMs - 1);
            QCOMPARE(ZelFixture::start(repository, ZelFixture::get(), "alice", "wrong")->result.networkError,
                QStringLiteral("Zelmart登录恢复暂缓，请稍后重试"));
            f.clock.advanceMs(1);
            QCOMPARE(repository.sendZelAuthenticated(ZelFixture::get(), "alice", "wrong").code, 1001);
            QCOMPARE(f.platform.requestsTo(loginPath).size(), ++logins);
        }
    }

    void invalidateEndsWaitingAndRunningCalls()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        f.platform.addAccount(QStringLiteral("bob"), QStringLiteral("pw2"));
        auto repository = f.makeRepository();
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "pw").isSuccess());

        // The hold is set only after the first call has succeeded; set earlier, it would catch
        // that call as well.
        f.platform.holdRoute(ordersPath);
        const auto running = ZelFixture::start(*repository, ZelFixture::get());
        QTRY_COMPARE(f.platform.heldCount(), 1);
        f.platform.holdRoute(loginPath);
        // Another account cannot use alice's token, so this call starts a login of its own,
        // although a token is held.
        const auto owner = ZelFixture::start(*repository, ZelFixture::get(), "bob", "pw2");
        const auto waiter = ZelFixture::start(*repository, ZelFixture::post(), "bob", "pw2");
        // The two held requests are alice's orders and bob's login. The waiter has sent nothing.
        QTRY_COMPARE(f.platform.heldCount(), 2);

        repository->invalidateZelSession();
        const QString changed = QStringLiteral("Zelmart登录会话已变更");
        // Calls at the gate end inside invalidateZelSession() itself, so their callbacks have run
        // by the time it returns.
        QCOMPARE(owner->calls, 1);
        QCOMPARE(owner->result.networkError, changed);
        QCOMPARE(waiter->calls, 1);
        QCOMPARE(waiter->result.networkError, changed);
        QVERIFY(!repository->hasPendingZelWrites());
        // A request already sent is not ended here. It ends when its answer comes in, and that
        // answer is then discarded in favour of the session error.
        QCOMPARE(running->calls, 0);

        f.platform.releaseHeld();
        QTRY_COMPARE(running->calls, 1);
        QCOMPARE(running->result.networkError, changed);
    }

    void loginAnsweredAfterDeadlineKeepsNoToken()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        RecordingStoreClient store(f.platform.apiBaseUrl());
        auto repository = f.makeRepository(&store);
        f.platform.holdRoute(loginPath);
        // The deadline of 300 ms covers the whole call, the login included, so it passes while the
        // login is still held.
        const auto call = ZelFixture::start(*repository, ZelFixture::get(ordersPath, 300));
        QTRY_COMPARE(call->calls, 1);
        QCOMPARE(call->result.networkError, QStringLiteral("Zelmart查询超时，请重试"));

        f.platform.releaseHeld();
        // Waiting for the transport to count the late answer makes sure the checks below run after
        // it arrived and not before.
        QTRY_COMPARE(store.answered, 1);
        QCOMPARE(call->calls, 1);
        QVERIFY(!repository->hasZelToken());
        // The passed deadline ended the gate's turn as failed: the pause applies first.
        const auto paused = ZelFixture::start(*repository, ZelFixture::get());
        QCOMPARE(paused->result.networkError, QStringLiteral("Zelmart登录恢复暂缓，请稍后重试"));
        f.clock.advanceMs(30000);
        f.platform.backend().clearRequests();
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "pw").isSuccess());
        // Registration appears as well, because the first call ended before it got that far.
        QCOMPARE(seen(f.platform), QStringList({ "login", "register", "orders" }));
    }

    void queriesEndOnTheirOwnDeadlines()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        const QString statsPath = QStringLiteral("api/open/v1/stats");
        f.platform.setOpenRoute("GET", statsPath, FakeReply::json(FakeStorePlatform::ok()));
        RecordingStoreClient store(f.platform.apiBaseUrl());
        auto repository = f.makeRepository(&store);
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), "alice", "pw").isSuccess());

        // The second query is due before the first, the third between the two.
        // Deadlines under a second: the transport's own time-out stays out of the way.
        f.platform.holdRoute(ordersPath);
        // The deadlines are 900, 300 and 400 ms in the order of starting. A timer that served only
        // the oldest or the newest query would end them in the wrong order.
        const auto later = ZelFixture::start(*repository, ZelFixture::get(ordersPath, 900));
        const auto answered = ZelFixture::start(*repository, ZelFixture::get(statsPath, 300));
        const auto earlier = ZelFixture::start(*repository, ZelFixture::get(ordersPath, 400));
        QTRY_COMPARE(answered->calls, 1);
        // The stats route is not held, so this query is answered in time, and its deadline must
        // not fire afterwards.
        QVERIFY(answered->result.isSuccess());
        QTRY_COMPARE(f.platform.heldCount(), 2);

        const QString timedOut = QStringLiteral("Zelmart查询超时，请重试");
        QTRY_COMPARE(earlier->calls, 1);
        QCOMPARE(earlier->result.networkError, timedOut);
        // When the 400 ms query ends, the 900 ms one must still be open: each deadline ends its
        // own query only.
        QCOMPARE(later->calls, 0);
        QTRY_COMPARE(later->calls, 1);
        QCOMPARE(later->result.networkError, timedOut);

        // Their answers, when they come at last, reach no one.
        const int answeredBefore = store.answered;
        f.platform.releaseHeld();
        // The rise by two proves that both held answers came in. The call counts that follow stay
        // at 1, so no callback ran a second time.
        QTRY_COMPARE(store.answered, answeredBefore + 2);
        QCOMPARE(earlier->calls, 1);
        QCOMPARE(later->calls, 1);
        QCOMPARE(answered->calls, 1);
    }

    void deadContextGetsNoCallback()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        auto repository = f.makeRepository();
        f.platform.holdRoute(loginPath);
        auto* context = new QObject;
        // The owner's callback is tied to a context that is deleted while its login is held. The
        // waiter has a context of its own and must still get an answer.
        const auto owner = ZelFixture::start(*repository, ZelFixture::post(), "alice", "pw", context);
        const auto waiter = ZelFixture::start(*repository, ZelFixture::get());
        QTRY_COMPARE(f.platform.heldCount(), 1);
        QVERIFY(repository->hasPendingZelWrites());
        delete context;

        f.platform.releaseHeld();
        QTRY_COMPARE(waiter->calls, 1);
        // The waiter does not take over the login. It ends with the session error and would have
        // to be started again by its caller.
        QCOMPARE(waiter->result.networkError, QStringLiteral("Zelmart登录会话已变更"));
        QCOMPARE(owner->calls, 0);
        // The write stops counting as pending although its callback never ran; otherwise one
        // closed screen would leave the repository busy for good.
        QVERIFY(!repository->hasPendingZelWrites());
        // The owner's end counts as a failed turn: the pause has begun.
        const auto next = ZelFixture::start(*repository, ZelFixture::get());
        QCOMPARE(next->result.networkError, QStringLiteral("Zelmart登录恢复暂缓，请稍后重试"));
    }

    void pendingWritesLastUntilTheCallbackReturned()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        auto repository = f.makeRepository();
        f.platform.holdRoute(loginPath);
        // The GET comes first and owns the login, so the POST started after it is the one waiting
        // at the gate.
        const auto read = ZelFixture::start(*repository, ZelFixture::get());
        QVERIFY(!repository->hasPendingZelWrites()); // a GET never counts
        const auto write = ZelFixture::start(*repository, ZelFixture::post());
        QVERIFY(repository->hasPendingZelWrites()); // also while it waits at the gate
        QTRY_COMPARE(f.platform.heldCount(), 1);
        f.platform.releaseHeld();
        QTRY_COMPARE(write->calls, 1);
        QVERIFY(write->result.isSuccess());
        // Inside the callback the write still counts as pending, and only after the callback has
        // returned does the count drop. A caller that checks from its own callback therefore still
        // sees its write.
        QVERIFY(write->pendingWritesInCallback);
        QVERIFY(!repository->hasPendingZelWrites());
        QTRY_COMPARE(read->calls, 1);
    }

    void sessionCheckWithHeldTokenSendsNothing()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        auto repository = f.makeRepository();
        // An empty path asks for a session only: the login is sent, and neither a registration nor
        // a further request follows.
        const ApiResult login = repository->sendZelAuthenticated(ZelFixture::get(QString()), "alice", "pw");
        QVERIFY(login.isSuccess());
        QCOMPARE(seen(f.platform), QStringList({ "login" }));
        const auto again = ZelFixture::start(*repository, ZelFixture::get(QString()));
        // With a token held the call is answered before start() returns, with code 0 and no data.
        QCOMPARE(again->calls, 1);
        QCOMPARE(again->result.code, 0);
        QVERIFY(again->result.data().isNull());
        QCOMPARE(seen(f.platform).size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ZelFrame)
#include "tst_ZelFrame.moc"
