/*
 * Exercises the login controller through its public calls and signals and then checks the effects
 * in three places: the controller itself, the requests the scripted backend recorded, and the
 * tokens and settings left on disk. A fresh session, repository and account store are built before
 * each test, and most tests then make their own controller from them. Login answers are computed
 * from a table of user names and passwords and carry numbered tokens, so an expected token such as
 * "a-bob-2" also tells how many logins were accepted. The controller's calls block while the event
 * loop keeps running, which lets timers start overlapping operations in the middle of a request.
 */
#include "BackendSession.h"
#include "MessageCapture.h"
#include "backend/AuthRepository.h"
#include "backend/LoginController.h"
#include "settings/SavedAccountStore.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The same full paths are used to install an answer and to look up the recorded requests, so a
// test counts exactly the route it scripted.
const QString loginPath = BackendSession::apiPath(QStringLiteral("user/login/client"));
const QString infoPath = BackendSession::apiPath(QStringLiteral("user/info/client"));
const QString refreshPath = BackendSession::apiPath(QStringLiteral("user/refresh-token"));
const QString passwordPath = BackendSession::apiPath(QStringLiteral("user/password"));

// The texts must match the controller's wording exactly. This one is expected when the guard
// refuses a login over an open session, an added account or a switch; the next one belongs to a
// refused logout.
const QString guardSwitchText = QStringLiteral("请先完成当前收款或核销，再切换账号");
const QString guardLogoutText = QStringLiteral("请先完成当前收款或核销，再退出账号");
const QString loginSucceededText = QStringLiteral("登录成功");
const QString restoredText = QStringLiteral("登录状态已恢复");
const QString unavailableText = QStringLiteral("账号管理不可用");

// Builds a reply without a "data" member, which suits refusals. With an empty message the
// controller has to pick its own text from the code.
QJsonObject envelope(int code, const QString& message)
{
    return { { QStringLiteral("code"), code }, { QStringLiteral("message"), message } };
}

// Malformed text gives an undefined value here, and toObject() turns that into an empty object. A
// typo in a data row therefore shows up as missing names or codes, not as a parse error.
QJsonValue jsonValue(const QByteArray& text)
{
    // Wrapped in an array so that any value parses.
    return QJsonDocument::fromJson("[" + text + "]").array().first();
}

} // namespace

// The login controller against a scripted merchant backend on a real socket, with the token store
// and the saved-account vault in an INI file inside temporary user folders.
class tst_LoginController : public QObject {
    Q_OBJECT

private:
    // Owns the backend, settings, token store and client that the repository and account store
    // receive as raw pointers. It is declared first, so it is destroyed last even without
    // cleanup().
    std::unique_ptr<BackendSession> m_session;
    std::unique_ptr<AuthRepository> m_repository;
    std::unique_ptr<SavedAccountStore> m_store;
    // The backend's accounts: user name -> password; a login of one of them gets fresh tokens.
    QHash<QString, QString> m_passwords;
    // Counts accepted logins of all users together. After alice and then bob the tokens are
    // "a-alice-1" and "a-bob-2"; a rejected login leaves the number alone.
    int m_issued = 0;

    // The station's own data protection, so the vault on disk is what a real run writes.
    void openStore() { m_store = std::make_unique<SavedAccountStore>(m_session->settings.get()); }

    // The controller gets plain pointers and owns neither object, so it has to be gone before the
    // repository and store are torn down. Tests keep it in a local variable, which ends before
    // cleanup() runs. Passing false gives it no account store at all.
    std::unique_ptr<LoginController> makeController(bool withStore = true)
    {
        return std::make_unique<LoginController>(m_repository.get(), withStore ? m_store.get() : nullptr);
    }

    // The handler reads the password table when a request arrives, so a test can change a password
    // later without installing the handler again. Calling this again puts the normal login back
    // after a test has scripted another answer for the same path.
    void serveAccounts()
    {
        m_session->backend.setHandler("POST", loginPath, [this](const RecordedRequest& request) {
            const QJsonObject body = request.json();
            const QString user = body.value(QStringLiteral("username")).toString();
            // The contains() test matters for unknown users: value() would return an empty string
            // for them, which would match an empty password. The empty message in the refusal
            // makes the controller supply its own text for code 1.
            if (!m_passwords.contains(user) || m_passwords.value(user) != body.value(QStringLiteral("password")))
                return FakeReply::json(envelope(1, QString()));
            // Raised before the tokens are built, so the first accepted login of a test is number
            // 1.
            ++m_issued;
            return FakeReply::json(BackendSession::ok(
                QJsonObject { { QStringLiteral("accessToken"), QStringLiteral("a-%1-%2").arg(user).arg(m_issued) },
                    { QStringLiteral("refreshToken"), QStringLiteral("r-%1-%2").arg(user).arg(m_issued) } }));
        });
    }

    // Logged in as the given account through the login form.
    void logIn(LoginController& controller, const QString& user)
    {
        // login() takes its credentials from the form properties, so both must be set first. The
        // password comes from the backend's own table and therefore matches whatever the test has
        // put there.
        controller.setAccount(user);
        controller.setPassword(m_passwords.value(user));
        // A failing QVERIFY returns from this helper, not from the calling test. The test is
        // marked as failed, but its remaining lines still run until one of its own checks returns.
        QVERIFY(controller.login());
        QVERIFY(controller.isAuthenticated());
    }

    // The answer stays in place for later requests until a test sets another one for this path.
    void serveUserInfo(const QJsonObject& info)
    {
        m_session->backend.setJsonRoute("GET", infoPath, BackendSession::ok(info));
    }

    // QSettings writes with a delay, so sync() has to come first or the file could lack the latest
    // values. An unreadable file gives an empty array, so a caller that checks for absent text
    // also needs a check for something that must be present.
    QByteArray rawIni()
    {
        m_session->settings->sync();
        QFile file(m_session->iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Counts every request that reached the login path since the last clearRequests(), accepted or
    // not. Adding, switching, silent re-login and the password check all use this path too.
    int loginRequests() const { return int(m_session->backend.requestsTo(loginPath).size()); }

    // The next start of the station: every store read again from the settings file.
    void restart()
    {
        // Taken down in order of use: the stores and the repository go before the settings they
        // were built on. The backend and the client live on, so recorded requests and scripted
        // answers survive a restart until a test clears them. A controller made earlier was given
        // the old objects, so tests make a new one afterwards.
        m_store.reset();
        m_repository.reset();
        m_session->tokens.reset();
        // Pending values must be on disk before the file is opened again, otherwise the next start
        // would read an older state.
        m_session->settings->sync();
        m_session->settings = std::make_unique<QSettings>(m_session->iniPath(), QSettings::IniFormat);
        m_session->tokens = std::make_unique<TokenStore>(m_session->settings.get(), m_session->platform());
        m_repository = std::make_unique<AuthRepository>(m_session->client.get(), m_session->tokens.get());
        openStore();
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so rows cannot
    // influence one another.
    void init()
    {
        m_session = std::make_unique<BackendSession>();
        // Stops here when the session could not be set up, before anything is built on top of it.
        QVERIFY(m_session->isValid());
        m_repository = std::make_unique<AuthRepository>(m_session->client.get(), m_session->tokens.get());
        openStore();
        m_passwords = { { QStringLiteral("alice"), QStringLiteral("alice-pw") },
            { QStringLiteral("bob"), QStringLiteral("bob-pw") } };
        // One test object serves all tests, so the counter has to go back to zero for expectations
        // such as "a-alice-1" to hold in each of them.
        m_issued = 0;
        serveAccounts();
    }

    void cleanup()
    {
        // Reverse order of init(): the store and the repository hold pointers into the session, so
        // the session goes last.
        m_store.reset();
        m_repository.reset();
        m_session.reset();
    }

    // A start is built from local data alone: stored tokens make the controller authenticated, and
    // the remembered login fills the form. The tokens are stored here without an account name, so
    // the remembered login is what tells whose session it is. The account is saved as "Alice" and
    // then remembered as "alice", and the form shows the later spelling.
    void startsLoggedInWithTheStoredSessionAndTheRememberedForm()
    {
        m_session->tokens->setTokens(QStringLiteral("prev-a"), QStringLiteral("prev-r"));
        m_store->saveAccount(QStringLiteral("Alice"), QStringLiteral("alice-pw"), QString(), true);
        m_store->rememberLogin(QStringLiteral("alice"), QStringLiteral("alice-pw"), true);

        const auto controller = makeController();
        QVERIFY(controller->isAuthenticated());
        QVERIFY(controller->rememberAccount());
        QVERIFY(controller->rememberPassword());
        QCOMPARE(controller->account(), QStringLiteral("alice"));
        QCOMPARE(controller->password(), QStringLiteral("alice-pw"));
        // Creating a controller must not contact the backend, not even to check the stored tokens.
        QVERIFY(m_session->backend.requests().isEmpty());

        // Remember-account alone fills only the name.
        m_store->setRememberPassword(false);
        const auto nameOnly = makeController();
        QCOMPARE(nameOnly->account(), QStringLiteral("alice"));
        QVERIFY(nameOnly->password().isEmpty());

        // The remembered form is still there, so this shows that the tokens decide about being
        // logged in and the remembered name does not.
        m_session->tokens->clear();
        QVERIFY(!makeController()->isAuthenticated());
    }

    void loginOpensTheSession()
    {
        const auto controller = makeController();
        QList<bool> busyValues;
        // Reads busy() inside the slot rather than just counting signals, so the list also proves
        // that the property already has its new value when the signal is sent.
        connect(controller.get(), &LoginController::busyChanged, this, [&] { busyValues.append(controller->busy()); });
        QSignalSpy authenticated(controller.get(), &LoginController::authenticatedChanged);
        QSignalSpy failed(controller.get(), &LoginController::loginFailed);
        QSignalSpy identity(controller.get(), &LoginController::sessionIdentityChanged);

        // The spaces around the name must be gone both in the form and in the request, as the
        // checks on account() and on the sent username show.
        controller->setAccount(QStringLiteral("  alice "));
        controller->setPassword(QStringLiteral("alice-pw"));
        QVERIFY(controller->login());

        QCOMPARE(busyValues, (QList<bool> { true, false }));
        QCOMPARE(authenticated.count(), 1);
        QVERIFY(controller->isAuthenticated());
        QCOMPARE(failed.count(), 0);
        // The first login opens a session but replaces none, so the identity signal stays silent.
        // Compare addSavedAccountLogsInAndSavesIt, where bob takes over from alice and it is sent
        // once.
        QCOMPARE(identity.count(), 0);
        QCOMPARE(controller->account(), QStringLiteral("alice"));
        QVERIFY(controller->errorMessage().isEmpty());
        QCOMPARE(controller->accountActionMessage(), loginSucceededText);
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("a-alice-1"));
        // The generation is the repository's number for the current session. The first login makes
        // it 1, switching raises it to 2, while renewing the tokens of the same session leaves it
        // alone.
        QCOMPARE(m_repository->sessionGeneration(), quint64(1));
        const auto sent = m_session->backend.requestsTo(loginPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json().value("username"), QJsonValue("alice"));
    }

    // Each row pairs a raw answer with the text the user must see. A non-empty server message is
    // shown as it is; otherwise the code decides, with 1 and 5 sharing a text, 4 and 6 sharing
    // another, and unlisted codes shown by number, as with 7. The last row has the success code 0
    // but no access token, which still counts as a failed login, and its "ok" must not be shown.
    void loginFailureTexts_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");

        QTest::newRow("server text wins")
            << QByteArray("{\"code\":1,\"message\":\"账号不存在\"}") << QStringLiteral("账号不存在");
        QTest::newRow("code 1") << QByteArray("{\"code\":1,\"message\":\"\"}") << QStringLiteral("用户名或密码错误");
        QTest::newRow("code 5") << QByteArray("{\"code\":5}") << QStringLiteral("用户名或密码错误");
        QTest::newRow("code 3") << QByteArray("{\"code\":3}") << QStringLiteral("用户已被停用");
        QTest::newRow("code 4") << QByteArray("{\"code\":4}") << QStringLiteral("密码错误次数过多，请十分钟后再试");
        QTest::newRow("code 6") << QByteArray("{\"code\":6,\"message\":\"\"}")
                                << QStringLiteral("密码错误次数过多，请十分钟后再试");
        QTest::newRow("other code") << QByteArray("{\"code\":7,\"message\":\"\"}")
                                    << QStringLiteral("登录失败（错误码 7）");
        QTest::newRow("success without token") << QByteArray("{\"code\":0,\"message\":\"ok\",\"data\":{}}")
                                               << QStringLiteral("登录响应缺少访问令牌，请稍后重试");
    }

    void loginFailureTexts()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        FakeReply reply;
        reply.body = answer;
        // Replaces the account handler from init(), so the credentials below do not matter and the
        // scripted answer decides.
        m_session->backend.setRoute("POST", loginPath, reply);

        const auto controller = makeController();
        QSignalSpy failed(controller.get(), &LoginController::loginFailed);
        controller->setAccount(QStringLiteral("alice"));
        controller->setPassword(QStringLiteral("pw"));
        QVERIFY(!controller->login());

        QVERIFY(!controller->isAuthenticated());
        QCOMPARE(controller->errorMessage(), expected);
        QCOMPARE(controller->accountActionMessage(), expected);
        // The same text has to arrive in three places: the error message, the account action
        // message and the argument of the signal, which is sent exactly once.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), expected);
        QVERIFY(!controller->busy());
        QVERIFY(m_session->tokens->accessToken().isEmpty());
    }

    // The connection is closed without a reply, so there is no code to translate. The wording
    // comes from the network side and may vary, so the test asks only for a non-empty text that is
    // the same in both message properties.
    void loginWithoutAnswerShowsTheTransportText()
    {
        FakeReply drop;
        drop.closeConnection = true;
        m_session->backend.setRoute("POST", loginPath, drop);

        const auto controller = makeController();
        QSignalSpy failed(controller.get(), &LoginController::loginFailed);
        controller->setAccount(QStringLiteral("alice"));
        controller->setPassword(QStringLiteral("alice-pw"));
        QVERIFY(!controller->login());
        QVERIFY(!controller->errorMessage().isEmpty());
        QCOMPARE(controller->accountActionMessage(), controller->errorMessage());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!controller->busy());
    }

    // A name made of spaces counts as missing, just like an empty password, and both cases share
    // one text.
    void incompleteFormFailsWithoutRequest_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::newRow("blank account") << QStringLiteral("   ") << QStringLiteral("pw");
        QTest::newRow("empty password") << QStringLiteral("alice") << QString();
    }

    void incompleteFormFailsWithoutRequest()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        const auto controller = makeController();
        QSignalSpy failed(controller.get(), &LoginController::loginFailed);
        controller->setAccount(account);
        controller->setPassword(password);
        QVERIFY(!controller->login());
        QCOMPARE(controller->errorMessage(), QStringLiteral("请输入账号和密码"));
        QCOMPARE(failed.count(), 1);
        // The form is checked before anything is sent, so the backend must not see the attempt.
        QCOMPARE(loginRequests(), 0);
    }

    // A form login that the backend refuses closes the session that was open before it. This
    // differs from a refused switch to a saved account, which leaves the open session untouched
    // (see refusedSwitchLosesNothing).
    void failedFormLoginOverAnOpenSessionEndsItEverywhere()
    {
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        QSignalSpy authenticated(controller.get(), &LoginController::authenticatedChanged);

        controller->setAccount(QStringLiteral("bob"));
        controller->setPassword(QStringLiteral("wrong"));
        QVERIFY(!controller->login());
        QVERIFY(!controller->isAuthenticated());
        QCOMPARE(authenticated.count(), 1);
        // Shown as logged out, so the next start must not reopen alice's session.
        QVERIFY(m_session->tokens->accessToken().isEmpty());
        // Looks at what is stored on disk, not just at the token store in memory. Both the access
        // and the refresh token must be gone, since either could revive the session after a
        // restart.
        QCOMPARE(m_session->persistedTokens(), std::make_pair(QString(), QString()));
    }

    // The guard answers false to refuse. It is consulted by a form login only when a session is
    // open: the counter stays 0 for alice's first login and becomes 1 for bob's attempt.
    void guardRefusesLoginOnlyOverAnOpenSession()
    {
        const auto controller = makeController();
        int asked = 0;
        controller->setAccountSwitchGuard([&] {
            ++asked;
            return false;
        });
        // Nobody logged in: the guard has nothing to protect.
        logIn(*controller, QStringLiteral("alice"));
        QCOMPARE(asked, 0);

        controller->setAccount(QStringLiteral("bob"));
        controller->setPassword(QStringLiteral("bob-pw"));
        QVERIFY(!controller->login());
        QCOMPARE(asked, 1);
        QCOMPARE(controller->errorMessage(), guardSwitchText);
        QVERIFY(controller->isAuthenticated());
        // The single request is alice's own login; bob's attempt was stopped before it was sent,
        // so alice's token is still the current one.
        QCOMPARE(loginRequests(), 1);
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("a-alice-1"));
    }

    // The blocking calls run an event loop while they wait, so a timer or a click can start a
    // second account operation in the middle of the first. Each of them must then return false at
    // once instead of mixing two logins.
    void accountOperationsDoNotOverlap()
    {
        m_store->saveAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), QString(), false);
        // switchSavedAccount() takes the id and not the name, so it is looked up after saving.
        const QString bobId = m_store->findByAccount(QStringLiteral("bob")).id;
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        m_session->backend.clearRequests();

        // A slow answer keeps the first switch blocked while the others are tried.
        m_session->backend.setHandler("POST", loginPath, [](const RecordedRequest&) {
            // The data here is a plain string instead of an object with token members, and the
            // switch still succeeds with it, so the controller's login accepts both forms.
            FakeReply reply = FakeReply::json(BackendSession::ok(QStringLiteral("slow-token")));
            reply.delayMs = 300;
            return reply;
        });
        QList<bool> nested;
        // Fires after 50 ms, while the answer is held back for 300 ms, so all six calls run inside
        // the outer switch. Operands of << are evaluated from left to right, which gives the
        // expected list: busy is true, then five refusals.
        QTimer::singleShot(50, this, [&] {
            nested << controller->busy() << controller->login() << controller->switchSavedAccount(bobId)
                   << controller->addSavedAccount(QStringLiteral("carol"), QStringLiteral("pw"), QString())
                   << controller->changePassword(QStringLiteral("a"), QStringLiteral("b"))
                   << controller->verifyCurrentPassword(QStringLiteral("alice-pw"));
        });
        QVERIFY(controller->switchSavedAccount(bobId));
        QCOMPARE(nested, (QList<bool> { true, false, false, false, false, false }));
        // The recorded requests were cleared after alice's login, so the one left is the outer
        // switch. The nested login, switch, add and password check sent nothing to this path.
        QCOMPARE(loginRequests(), 1);
        QCOMPARE(controller->account(), QStringLiteral("bob"));
        QVERIFY(!controller->busy());
    }

    // Logout is accepted while a switch is waiting, unlike the operations in the previous test.
    // The logout comes at 50 ms and the login answer at 300 ms; the late token must then be
    // dropped, or the station would be logged in again after the user had left.
    void loginOvertakenByLogoutAppliesNothing()
    {
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        m_session->backend.setHandler("POST", loginPath, [](const RecordedRequest&) {
            FakeReply reply = FakeReply::json(BackendSession::ok(QStringLiteral("late-token")));
            reply.delayMs = 300;
            return reply;
        });
        m_store->saveAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), QString(), false);
        const QString bobId = m_store->findByAccount(QStringLiteral("bob")).id;
        QTimer::singleShot(50, this, [&] { controller->logout(); });
        // The timer is already set but cannot have fired, since no event loop has run since then.
        // The text is therefore the one from before the switch, and neither the logout nor the
        // dropped answer may change it.
        const QString messageBefore = controller->accountActionMessage();
        QSignalSpy identity(controller.get(), &LoginController::sessionIdentityChanged);

        QVERIFY(!controller->switchSavedAccount(bobId));
        QCOMPARE(identity.count(), 0);
        QVERIFY(!controller->isAuthenticated());
        // The name of the switch target is taken over only on success, so the form still shows
        // alice.
        QCOMPARE(controller->account(), QStringLiteral("alice"));
        QVERIFY(m_session->tokens->accessToken().isEmpty());
        QCOMPARE(controller->accountActionMessage(), messageBefore);
        QVERIFY(m_store->currentAccountId().isEmpty());
    }

    // User information is loaded first so that the logout has a store name and permissions to
    // clear. The spies are created after that and so count only what the logout itself sends.
    void logoutClosesTheSession()
    {
        serveUserInfo(QJsonObject { { QStringLiteral("shopName"), QStringLiteral("Corner Shop") },
            { QStringLiteral("permissions"), QStringLiteral("MANAGER") } });
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        QVERIFY(controller->loadUserInfo());
        // The backend listed "MANAGER", and the lower-case question is answered with yes:
        // permission codes are compared without regard to case.
        QVERIFY(controller->hasPermission(QStringLiteral("manager")));
        const quint64 generation = m_repository->sessionGeneration();

        QSignalSpy password(controller.get(), &LoginController::passwordChanged);
        QSignalSpy permissions(controller.get(), &LoginController::permissionsChanged);
        QSignalSpy storeName(controller.get(), &LoginController::storeNameChanged);
        QSignalSpy authenticated(controller.get(), &LoginController::authenticatedChanged);
        controller->logout();

        QVERIFY(!controller->isAuthenticated());
        QCOMPARE(authenticated.count(), 1);
        QCOMPARE(password.count(), 1);
        QVERIFY(controller->password().isEmpty());
        // The name stays in the form while the password is removed, although no option to remember
        // the account was switched on.
        QCOMPARE(controller->account(), QStringLiteral("alice"));
        QVERIFY(controller->storeName().isEmpty());
        QCOMPARE(storeName.count(), 1);
        QCOMPARE(permissions.count(), 1);
        QVERIFY(!controller->hasPermission(QStringLiteral("MANAGER")));
        // Ending the session raises the generation, so work that noted the old number can tell
        // that its session is over.
        QCOMPARE(m_repository->sessionGeneration(), generation + 1);
        QCOMPARE(m_session->persistedTokens(), std::make_pair(QString(), QString()));

        // A second logout still tells the form that the password is gone.
        controller->logout();
        QCOMPARE(password.count(), 2);
        // The repeated logout changes nothing about being logged in, so this signal stays at one
        // while the password signal went up to two.
        QCOMPARE(authenticated.count(), 1);
    }

    // A refused logout must be complete: the session, the token and even the password in the form
    // stay, because a silent re-login during the running payment may still need them.
    void guardRefusesLogout()
    {
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        controller->setAccountSwitchGuard([] { return false; });
        controller->logout();
        QVERIFY(controller->isAuthenticated());
        QCOMPARE(controller->errorMessage(), guardLogoutText);
        QCOMPARE(controller->password(), QStringLiteral("alice-pw"));
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("a-alice-1"));
    }

    // Each row gives a raw answer, the expected store name and the expected codes. The codes are
    // written in upper case and sorted, since the test sorts what it gets before comparing.
    void userInfoGivesStoreNameAndPermissions_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QStringList>("codes");

        // "shopName" wins over "storeName" although it comes second in the text, so the order of
        // the aliases decides and not the order in the answer. The spaces around " First " are
        // removed.
        QTest::newRow("direct name, first alias wins")
            << QByteArray("{\"storeName\":\" Second \",\"shopName\":\" First \",\"deptName\":\"x\"}")
            << QStringLiteral("First") << QStringList();
        // A name made of spaces counts as absent, so the search goes on to the next alias,
        // "merchantName".
        QTest::newRow("blank direct name falls through")
            << QByteArray("{\"shopName\":\"  \",\"merchantName\":\"Merchant\"}") << QStringLiteral("Merchant")
            << QStringList();
        QTest::newRow("title of a store object") << QByteArray("{\"store\":{\"title\":\"Titled Store\"}}")
                                                 << QStringLiteral("Titled Store") << QStringList();
        // No known name stands at the top level, so the search descends into the array, passes the
        // number 1 and the object without a known name, and finds the name in the third element.
        QTest::newRow("member walk into an array")
            << QByteArray("{\"items\":[1,{\"other\":2},{\"shopName\":\"Deep Shop\"}]}") << QStringLiteral("Deep Shop")
            << QStringList();
        // Both ";" and "," separate codes, and each part is trimmed and put in upper case: "
        // order_query ; manager, refund " becomes ORDER_QUERY, MANAGER and REFUND.
        QTest::newRow("permission string with mixed separators")
            << QByteArray("{\"permissions\":\" order_query ; manager, refund \"}") << QString()
            << QStringList { "MANAGER", "ORDER_QUERY", "REFUND" };
        // A list entry may be an object that carries its code under "code" or "name". The number 7
        // and the null add nothing, and the list inside "user" is joined to the outer one.
        QTest::newRow("roles objects and nested authorities")
            << QByteArray("{\"roles\":[{\"code\":\"gdpk_revoke\"},{\"name\":\"cashier\"},7,null],"
                          "\"user\":{\"authorities\":\"gdpk_ext_revoke\"}}")
            << QString() << QStringList { "CASHIER", "GDPK_EXT_REVOKE", "GDPK_REVOKE" };
        // Codes from all lists are joined rather than taken from the first one found: "a" and the
        // nested "b" from "permissions", "c" from "Auths" despite its capital letter, and "d" from
        // the roles two objects down. The empty "Code" next to "d" adds no entry.
        QTest::newRow("every list key counts")
            << QByteArray("{\"permissions\":[\"a\",[\"b\"]],\"Auths\":\"c\",\"userInfo\":{\"account\":{\"roles\":"
                          "[{\"role\":\"d\",\"Code\":\"\"}]}}}")
            << QString() << QStringList { "A", "B", "C", "D" };
        QTest::newRow("nothing listed") << QByteArray("{\"id\":5}") << QString() << QStringList();
    }

    void userInfoGivesStoreNameAndPermissions()
    {
        QFETCH(QByteArray, info);
        QFETCH(QString, storeName);
        QFETCH(QStringList, codes);
        serveUserInfo(jsonValue(info).toObject());

        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        QVERIFY(controller->loadUserInfo());
        QCOMPARE(controller->storeName(), storeName);
        // Sorted here because the comparison is about which codes are present, not about their
        // order. The JSON form below is checked against the same list, so the two views cannot
        // drift apart.
        QStringList got = controller->permissions().values();
        got.sort();
        QCOMPARE(got, codes);
        QStringList listed;
        for (const QJsonValue& value : QJsonDocument::fromJson(controller->permissionsJson().toUtf8()).array())
            listed << value.toString();
        listed.sort();
        QCOMPARE(listed, codes);
        // Each code is asked for in lower case with spaces around it, for example "  manager " for
        // MANAGER, so callers need not normalise their question.
        for (const QString& code : codes)
            QVERIFY(controller->hasPermission(QStringLiteral("  %1 ").arg(code.toLower())));
        // Reads as "if MANAGER is granted, it must be in the expected codes", which makes the line
        // valid for every row, with or without that code. The blank question below must be refused
        // in each row.
        QVERIFY(!controller->hasPermission(QStringLiteral("MANAGER")) || codes.contains("MANAGER"));
        QVERIFY(!controller->hasPermission(QStringLiteral("  ")));

        const auto sent = m_session->backend.requestsTo(infoPath);
        QCOMPARE(sent.size(), 1);
        // The access token is sent as the whole header value, without a scheme word in front of
        // it.
        QCOMPARE(sent.first().header("authorization"), QByteArray("a-alice-1"));
    }

    // Without a session the call returns false and sends nothing. After a successful load, a
    // failing one must keep the old store name and stay silent, so a passing server problem does
    // not blank the display.
    void userInfoNotLoadedWithoutSessionOrOnFailure()
    {
        const auto controller = makeController();
        QVERIFY(!controller->loadUserInfo());
        QVERIFY(m_session->backend.requestsTo(infoPath).isEmpty());

        serveUserInfo(QJsonObject { { QStringLiteral("shopName"), QStringLiteral("Kept") } });
        logIn(*controller, QStringLiteral("alice"));
        QVERIFY(controller->loadUserInfo());
        m_session->backend.setJsonRoute("GET", infoPath, envelope(500, QStringLiteral("boom")));
        QSignalSpy storeName(controller.get(), &LoginController::storeNameChanged);
        QVERIFY(!controller->loadUserInfo());
        QCOMPARE(controller->storeName(), QStringLiteral("Kept"));
        QCOMPARE(storeName.count(), 0);
    }

    void userInfoIsNotReloadedFromInsideItself()
    {
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        // Starts as true so that the check below also fails if the handler was never called. The
        // handler runs in the middle of the outer load, and its nested load must be refused,
        // otherwise an expired answer could start loads within loads without end.
        bool nested = true;
        m_session->backend.setJsonRoute("GET", infoPath, envelope(-101, QStringLiteral("expired")));
        controller->setSessionRecoveryHandler([&] {
            nested = controller->loadUserInfo();
            return false;
        });
        QVERIFY(!controller->loadUserInfo());
        QVERIFY(!nested);
        QCOMPARE(m_session->backend.requestsTo(infoPath).size(), 1);
    }

    // A timer asks for the user information while a payment waits for its blocking answer on the
    // same client, which takes one blocking call at a time: the load follows the payment, once,
    // instead of being refused.
    void userInfoLoadFollowsTheBlockingCallInFlight()
    {
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        serveUserInfo(QJsonObject { { QStringLiteral("shopName"), QStringLiteral("West") } });
        const QString payPath = BackendSession::apiPath(QStringLiteral("payment/barcode"));
        m_session->backend.setJsonRoute("POST", payPath, BackendSession::ok(), 200, 300);
        // Created after the login, so it collects just the messages from the payment onwards.
        MessageCapture capture;
        // An empty optional means that the timer never fired, which a plain bool could not tell
        // apart from a load that returned false.
        std::optional<bool> loadedDuringPayment;
        QTimer::singleShot(50, controller.get(), [&] {
            loadedDuringPayment = controller->loadUserInfo();
            // A second timer meanwhile adds no second load.
            controller->loadUserInfo();
        });
        ApiRequest pay;
        pay.method = ApiRequest::Post;
        // The client takes the path relative to the API root, while the backend is scripted and
        // asked with the full path from apiPath().
        pay.path = QStringLiteral("payment/barcode");
        const ApiResult paid = m_session->client->send(pay);
        // Counted directly after the payment returns, before the event loop runs again. The
        // waiting load must not have been sent yet, so the number is 0.
        const qsizetype loadsDuringPayment = m_session->backend.requestsTo(infoPath).size();

        QVERIFY2(paid.isSuccess(), qPrintable(paid.networkError));
        QCOMPARE(loadedDuringPayment, std::optional<bool>(false));
        QCOMPARE(loadsDuringPayment, 0);
        // The postponed load needs a running event loop, which the waiting comparison provides.
        // The timer asked twice, yet exactly one request may follow.
        QTRY_COMPARE(controller->storeName(), QStringLiteral("West"));
        QCOMPARE(m_session->backend.requestsTo(infoPath).size(), 1);
        QCOMPARE(m_session->backend.requestsTo(payPath).size(), 1);
        // Postponing is normal operation, so it must leave neither a warning nor a busy rejection
        // in the log.
        for (const MessageCapture::Line& line : capture.lines()) {
            QVERIFY2(line.type != QtWarningMsg, qPrintable(line.text));
            QVERIFY2(!line.text.contains(QLatin1String("rejected_busy")), qPrintable(line.text));
        }
        // The client takes the next blocking call as before.
        QVERIFY(controller->loadUserInfo());
        QCOMPARE(m_session->backend.requestsTo(infoPath).size(), 2);
    }

    // Covers the two stages of the built-in recovery. In the first row the refresh token brings
    // new tokens; in the second the refresh is refused and the controller logs in again with the
    // credentials it holds.
    void expiredSessionRecoveredWhileLoadingUserInfo_data()
    {
        QTest::addColumn<bool>("refreshWorks");
        QTest::newRow("refresh token") << true;
        QTest::newRow("silent re-login") << false;
    }

    void expiredSessionRecoveredWhileLoadingUserInfo()
    {
        QFETCH(bool, refreshWorks);
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        const quint64 generation = m_repository->sessionGeneration();

        int infoCalls = 0;
        m_session->backend.setHandler("GET", infoPath, [&](const RecordedRequest&) {
            // The first request gets the "expired" answer and later ones succeed, so the load can
            // return true only if the controller recovers and then asks again. The counter is a
            // local captured by reference, which works because the requests end before the test
            // does.
            return FakeReply::json(++infoCalls == 1
                    ? BackendSession::expired()
                    : BackendSession::ok(QJsonObject { { QStringLiteral("shopName"), QStringLiteral("Shop") } }));
        });
        if (refreshWorks)
            m_session->backend.setJsonRoute("POST", refreshPath,
                BackendSession::ok(QJsonObject { { QStringLiteral("accessToken"), QStringLiteral("fresh-a") },
                    { QStringLiteral("refreshToken"), QStringLiteral("fresh-r") } }));
        else
            m_session->backend.setJsonRoute("POST", refreshPath, BackendSession::expired());

        QSignalSpy restored(controller.get(), &LoginController::sessionRestored);
        QSignalSpy identity(controller.get(), &LoginController::sessionIdentityChanged);
        QVERIFY(controller->loadUserInfo());
        QCOMPARE(restored.count(), 1);
        QCOMPARE(identity.count(), 0);
        QCOMPARE(controller->storeName(), QStringLiteral("Shop"));
        QCOMPARE(controller->accountActionMessage(), restoredText);
        QVERIFY(controller->isAuthenticated());
        // Renewed, not replaced: work of this session stays valid.
        QCOMPARE(m_repository->sessionGeneration(), generation);
        // In the refresh case the token is the scripted "fresh-a". In the re-login case it is
        // "a-alice-2", as alice's first login was number 1 and the silent one is number 2; the
        // request count below follows the same split.
        QCOMPARE(
            m_session->tokens->accessToken(), refreshWorks ? QStringLiteral("fresh-a") : QStringLiteral("a-alice-2"));
        QCOMPARE(loginRequests(), refreshWorks ? 1 : 2);
        // The repeated request has to carry the new token. Sending the first request again
        // unchanged would only meet the same expiry on a real backend.
        QCOMPARE(m_session->backend.requestsTo(infoPath).last().header("authorization"),
            m_session->tokens->accessToken().toUtf8());
    }

    void recoveryHandlerReplacesTheBuiltInRecovery_data()
    {
        QTest::addColumn<bool>("handlerAnswer");
        QTest::newRow("recovered") << true;
        QTest::newRow("not recovered") << false;
    }

    // With a handler installed, the controller does not try the refresh path or its own re-login
    // and relies on the handler's answer. On true it reports the session as restored and asks
    // again, giving 2 information requests; on false it gives up after the first.
    void recoveryHandlerReplacesTheBuiltInRecovery()
    {
        QFETCH(bool, handlerAnswer);
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        int infoCalls = 0;
        m_session->backend.setHandler("GET", infoPath, [&](const RecordedRequest&) {
            return FakeReply::json(++infoCalls == 1 ? BackendSession::expired() : BackendSession::ok(QJsonObject {}));
        });
        int handlerCalls = 0;
        controller->setSessionRecoveryHandler([&] {
            ++handlerCalls;
            return handlerAnswer;
        });
        QSignalSpy restored(controller.get(), &LoginController::sessionRestored);

        QCOMPARE(controller->loadUserInfo(), handlerAnswer);
        QCOMPARE(handlerCalls, 1);
        QCOMPARE(restored.count(), handlerAnswer ? 1 : 0);
        QCOMPARE(infoCalls, handlerAnswer ? 2 : 1);
        QVERIFY(m_session->backend.requestsTo(refreshPath).isEmpty());
    }

    void refusedReloginEndsTheSession()
    {
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        m_session->backend.setJsonRoute("GET", infoPath, BackendSession::expired());
        m_session->backend.setJsonRoute("POST", refreshPath, BackendSession::expired());
        // The backend now knows another password than the one in the form. The refresh is refused
        // as well, so the silent re-login with "alice-pw" gets code 1. Such a definite refusal
        // ends the session, whereas a lost connection does not (see restoreSessionPaths).
        m_passwords.insert(QStringLiteral("alice"), QStringLiteral("changed elsewhere"));
        QSignalSpy failed(controller.get(), &LoginController::loginFailed);

        QVERIFY(!controller->loadUserInfo());
        QVERIFY(!controller->isAuthenticated());
        QCOMPARE(controller->errorMessage(), QStringLiteral("用户名或密码错误"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(m_session->persistedTokens(), std::make_pair(QString(), QString()));
    }

    // Goes through three outcomes in turn: nothing to restore, a connection that breaks, and a
    // successful silent login. The order matters because the second part must leave the session in
    // a state from which the third can still recover.
    void restoreSessionPaths()
    {
        const auto controller = makeController();
        QVERIFY(!controller->restoreSession()); // nobody logged in
        QCOMPARE(loginRequests(), 0);

        logIn(*controller, QStringLiteral("alice"));
        const quint64 generation = m_repository->sessionGeneration();

        // Transport failure: the session stays open for a later try.
        FakeReply drop;
        drop.closeConnection = true;
        m_session->backend.setRoute("POST", loginPath, drop);
        QSignalSpy failed(controller.get(), &LoginController::loginFailed);
        QVERIFY(!controller->restoreSession());
        QVERIFY(controller->isAuthenticated());
        QVERIFY(!controller->errorMessage().isEmpty());
        QCOMPARE(controller->accountActionMessage(), controller->errorMessage());
        // The failure is reported in the message properties, but the signal for a failed login is
        // kept back because the session has not ended.
        QCOMPARE(failed.count(), 0);
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("a-alice-1"));

        // Removes the broken connection by installing the normal login handler again.
        serveAccounts();
        QSignalSpy authenticated(controller.get(), &LoginController::authenticatedChanged);
        QVERIFY(controller->restoreSession());
        QVERIFY(controller->errorMessage().isEmpty());
        QCOMPARE(controller->accountActionMessage(), restoredText);
        // The session was open all the time, so neither the login state nor the generation may
        // change; open views and running work carry on.
        QCOMPARE(authenticated.count(), 0);
        QCOMPARE(m_repository->sessionGeneration(), generation);
        QCOMPARE(m_session->backend.requestsTo(loginPath).last().json().value("password"), QJsonValue("alice-pw"));
    }

    // What the last run left: "form:<name>" a login through the form, "add:<name>" another account
    // added on top, "nameless" the session as older versions stored it, without its account.
    void aRestartedSessionKnowsItsAccount_data()
    {
        // The account column is the one shown right after the restart, and the last column is the
        // one shown after a logout and again after another restart. They differ when the signed-in
        // account is not the remembered one: bob was added on top of alice, so the form goes back
        // to alice.
        QTest::addColumn<bool>("rememberAccount");
        QTest::addColumn<QStringList>("lastRun");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("formAfterLogout");
        QTest::newRow("account not remembered")
            << false << QStringList { u"form:alice"_s } << true << u"alice"_s << QString();
        QTest::newRow("account remembered")
            << true << QStringList { u"form:alice"_s } << true << u"alice"_s << u"alice"_s;
        QTest::newRow("another account added under the remembered one")
            << true << QStringList { u"form:alice"_s, u"add:bob"_s } << true << u"bob"_s << u"alice"_s;
        QTest::newRow("older session, account remembered")
            << true << QStringList { u"form:alice"_s, u"nameless"_s } << true << u"alice"_s << u"alice"_s;
        // Nothing could prove who is at the counter: the station asks for the login.
        QTest::newRow("older session, nothing remembered")
            << false << QStringList { u"nameless"_s } << false << QString() << QString();
    }

    void aRestartedSessionKnowsItsAccount()
    {
        QFETCH(bool, rememberAccount);
        QFETCH(QStringList, lastRun);
        QFETCH(bool, authenticated);
        QFETCH(QString, account);
        QFETCH(QString, formAfterLogout);
        {
            // Lives inside its own block so that it is destroyed before restart() removes the
            // stores it was given.
            const auto before = makeController();
            before->setRememberAccount(rememberAccount);
            for (const QString& step : lastRun) {
                // Takes everything after the first colon, so "form:alice" gives "alice". The step
                // "nameless" has no colon and gives an empty name, which its branch does not use.
                const QString name = step.section(u':', 1);
                if (step.startsWith(u"form:"_s))
                    logIn(*before, name);
                else if (step.startsWith(u"add:"_s))
                    QVERIFY(before->addSavedAccount(name, m_passwords.value(name), QString()));
                else
                    m_session->tokens->setTokens(u"old-a"_s, u"old-r"_s);
            }
        }
        restart();
        // Forgets the logins of the last run, so the check for an empty request list below speaks
        // about the new start alone.
        m_session->backend.clearRequests();

        const auto controller = makeController();
        QCOMPARE(controller->isAuthenticated(), authenticated);
        QCOMPARE(controller->account(), account);
        // An unidentified session is not just hidden: its access token must be gone from the token
        // store as well.
        QCOMPARE(m_session->tokens->accessToken().isEmpty(), !authenticated);
        QVERIFY(m_session->backend.requests().isEmpty());
        if (authenticated) {
            // The identity check before a refund: the account's own password is accepted.
            QVERIFY2(
                controller->verifyCurrentPassword(m_passwords.value(account)), qPrintable(controller->errorMessage()));
            QCOMPARE(m_session->backend.requestsTo(loginPath).last().json().value("username"), QJsonValue(account));
            // Logging out returns the form to the remembered account, or empties it when none is
            // remembered, instead of leaving the name of the session that just ended.
            controller->logout();
        } else {
            QCOMPARE(m_session->persistedTokens(), std::make_pair(QString(), QString()));
        }
        QCOMPARE(controller->account(), formAfterLogout);

        // The start after the logout fills the form the same way.
        restart();
        // Repeats the start to prove that the logout itself was stored: the session stays closed,
        // and the form shows the same name as directly after the logout.
        const auto next = makeController();
        QVERIFY(!next->isAuthenticated());
        QCOMPARE(next->account(), formAfterLogout);
    }

    void restoreWithoutCredentialsLogsOut()
    {
        // Alice's session from the last run; her password is known neither here nor in the store.
        m_session->tokens->setTokens(QStringLiteral("prev-a"), QStringLiteral("prev-r"), QStringLiteral("alice"));
        const auto controller = makeController();
        QVERIFY(controller->isAuthenticated());
        QSignalSpy failed(controller.get(), &LoginController::loginFailed);

        // Without a password there is nothing to send, so the session is closed at once with the
        // "expired" text and no login request is made. The signal is sent here because the user
        // now has to log in by hand.
        QVERIFY(!controller->restoreSession());
        QVERIFY(!controller->isAuthenticated());
        QCOMPARE(controller->errorMessage(), QStringLiteral("登录已过期，请重新登录"));
        QCOMPARE(controller->accountActionMessage(), QStringLiteral("登录已过期，请重新登录"));
        QCOMPARE(failed.count(), 1);
        QVERIFY(m_session->tokens->accessToken().isEmpty());
        QCOMPARE(loginRequests(), 0);
    }

    void restoreUsesTheCurrentSavedAccount()
    {
        // Started on bob's stored session without his password in memory: the saved current account
        // supplies it.
        m_session->tokens->setTokens(QStringLiteral("prev-a"), QStringLiteral("prev-r"), QStringLiteral("bob"));
        m_store->saveAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), QString(), true);
        const auto controller = makeController();
        QCOMPARE(controller->account(), QStringLiteral("bob"));
        // A stored session brings back the name but not the password. The password is fetched from
        // the saved account when the session has to be restored.
        QVERIFY(controller->password().isEmpty());

        QVERIFY(controller->restoreSession());
        QCOMPARE(controller->account(), QStringLiteral("bob"));
        QCOMPARE(controller->password(), QStringLiteral("bob-pw"));
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("a-bob-1"));

        // Another name in the form keeps its own credentials.
        controller->setAccount(QStringLiteral("alice"));
        controller->setPassword(QStringLiteral("alice-pw"));
        // The form now differs from the saved current account, so its own name and password are
        // sent. Mixing alice's name with bob's saved password would be refused by the backend.
        QVERIFY(controller->restoreSession());
        QCOMPARE(m_session->backend.requestsTo(loginPath).last().json().value("username"), QJsonValue("alice"));
    }

    // Alice's store name and permissions are loaded first so that the test can prove they do not
    // leak into bob's session.
    void addSavedAccountLogsInAndSavesIt()
    {
        serveUserInfo(QJsonObject { { QStringLiteral("shopName"), QStringLiteral("Alice Shop") },
            { QStringLiteral("permissions"), QStringLiteral("MANAGER") } });
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        QVERIFY(controller->loadUserInfo());
        QSignalSpy identity(controller.get(), &LoginController::sessionIdentityChanged);
        QSignalSpy saved(controller.get(), &LoginController::savedAccountsChanged);
        QSignalSpy current(controller.get(), &LoginController::currentSavedAccountChanged);
        QSignalSpy authenticated(controller.get(), &LoginController::authenticatedChanged);

        QVERIFY(
            controller->addSavedAccount(QStringLiteral(" bob "), QStringLiteral("bob-pw"), QStringLiteral(" Late ")));
        QCOMPARE(controller->account(), QStringLiteral("bob"));
        QCOMPARE(controller->accountActionMessage(), loginSucceededText);
        // One account replaces another without a logged-out state in between, so the identity
        // signal is sent once and the authentication signal not at all.
        QCOMPARE(identity.count(), 1);
        QCOMPARE(authenticated.count(), 0);
        QVERIFY(controller->storeName().isEmpty());
        QVERIFY(controller->permissions().isEmpty());
        // How often the list is announced is left open; at least once is enough for a view to
        // reload it.
        QVERIFY(saved.count() >= 1);
        QCOMPARE(current.count(), 1);
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("a-bob-2"));

        const SavedAccount bob = m_store->findByAccount(QStringLiteral("bob"));
        QCOMPARE(controller->currentSavedAccountId(), bob.id);
        QCOMPARE(bob.remark, QStringLiteral("Late"));
        const QJsonArray list = QJsonDocument::fromJson(controller->savedAccountsJson().toUtf8()).array();
        // Only bob is listed. Alice logged in through the form without the password being
        // remembered, which does not save an account.
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().toObject().value("account"), QJsonValue("bob"));
        QCOMPARE(list.first().toObject().value("current"), QJsonValue(true));
        // The list is meant for display and must not carry any password.
        QVERIFY(!controller->savedAccountsJson().contains(QStringLiteral("bob-pw")));
    }

    // The refusals are tested in the order in which the controller applies them: first the guard,
    // then the two fields, then the backend's answer. In contrast to a form login, the guard is
    // asked even without an open session.
    void addSavedAccountRefusals()
    {
        const auto controller = makeController();
        int asked = 0;
        bool allow = false;
        controller->setAccountSwitchGuard([&] {
            ++asked;
            return allow;
        });
        // Asked even with nobody logged in.
        QVERIFY(!controller->addSavedAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), QString()));
        QCOMPARE(asked, 1);
        QCOMPARE(controller->accountActionMessage(), guardSwitchText);

        allow = true;
        QVERIFY(!controller->addSavedAccount(QStringLiteral("  "), QStringLiteral("pw"), QString()));
        QCOMPARE(controller->accountActionMessage(), QStringLiteral("请输入用户名和密码"));
        QVERIFY(!controller->addSavedAccount(QStringLiteral("bob"), QString(), QString()));
        QCOMPARE(controller->accountActionMessage(), QStringLiteral("请输入用户名和密码"));

        QVERIFY(!controller->addSavedAccount(QStringLiteral("bob"), QStringLiteral("wrong"), QString()));
        QCOMPARE(controller->accountActionMessage(), QStringLiteral("用户名或密码错误"));
        QCOMPARE(controller->errorMessage(), QStringLiteral("用户名或密码错误"));
        // An account is saved only after the backend has accepted it, so the wrong password leaves
        // the store empty. The one login request counted below is this attempt; the earlier
        // refusals sent nothing.
        QVERIFY(!m_store->hasAccounts());
        QCOMPARE(loginRequests(), 1);
    }

    void switchSavedAccountReplacesTheSession()
    {
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        QVERIFY(controller->saveCurrentAccount(QString()));
        const QString bobId = m_store->saveAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), QString(), false);
        QSignalSpy identity(controller.get(), &LoginController::sessionIdentityChanged);
        QSignalSpy account(controller.get(), &LoginController::accountChanged);
        QList<bool> busyValues;
        connect(controller.get(), &LoginController::busyChanged, this, [&] { busyValues.append(controller->busy()); });

        // The id is passed with spaces around it, which must be trimmed before the lookup.
        QVERIFY(controller->switchSavedAccount(QStringLiteral(" %1 ").arg(bobId)));
        QCOMPARE(busyValues, (QList<bool> { true, false }));
        QCOMPARE(controller->account(), QStringLiteral("bob"));
        QCOMPARE(controller->password(), QStringLiteral("bob-pw"));
        QCOMPARE(account.count(), 1);
        QCOMPARE(identity.count(), 1);
        QCOMPARE(controller->currentSavedAccountId(), bobId);
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("a-bob-2"));
        // Alice's login was generation 1 and the switch makes 2, so work begun for alice can be
        // recognised as belonging to another session.
        QCOMPARE(m_repository->sessionGeneration(), quint64(2));
    }

    void refusedSwitchLosesNothing_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("payment under way") << QStringLiteral("guard");
        QTest::newRow("saved password rejected") << QStringLiteral("rejected");
        QTest::newRow("unknown id") << QStringLiteral("unknown");
    }

    // Takes a snapshot of the session before a refused switch and compares all of it afterwards.
    // Of the three reasons only the rejected password gets as far as the backend; the guard and
    // the unknown id stop the switch before it starts.
    void refusedSwitchLosesNothing()
    {
        QFETCH(QString, reason);
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        QVERIFY(controller->saveCurrentAccount(QStringLiteral("morning")));
        const QString aliceId = controller->currentSavedAccountId();
        const QString bobId = m_store->saveAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), QString(), false);
        m_session->backend.clearRequests();
        const quint64 generation = m_repository->sessionGeneration();
        const auto tokensBefore = m_session->persistedTokens();
        // The stored vault is compared as raw text, so even rewriting it with equal content in
        // another form would be noticed.
        const QString vaultBefore = m_session->settings->value(QStringLiteral("accounts/vault")).toString();

        QString target = bobId;
        QString expected;
        if (reason == QLatin1String("guard")) {
            controller->setAccountSwitchGuard([] { return false; });
            expected = guardSwitchText;
        } else if (reason == QLatin1String("rejected")) {
            m_session->backend.setJsonRoute("POST", loginPath, envelope(1, QStringLiteral("密码已被修改")));
            expected = QStringLiteral("密码已被修改");
        } else {
            target = QStringLiteral("no-such-id");
            expected = QStringLiteral("未找到要切换的账号");
        }
        QSignalSpy authenticated(controller.get(), &LoginController::authenticatedChanged);
        QSignalSpy identity(controller.get(), &LoginController::sessionIdentityChanged);
        QSignalSpy failed(controller.get(), &LoginController::loginFailed);
        QList<bool> busyValues;
        connect(controller.get(), &LoginController::busyChanged, this, [&] { busyValues.append(controller->busy()); });

        QVERIFY(!controller->switchSavedAccount(target));
        QCOMPARE(controller->accountActionMessage(), expected);
        if (reason == QLatin1String("rejected")) {
            QCOMPARE(controller->errorMessage(), expected);
            // Only a switch that sends a request turns busy on and off. The two early refusals
            // must not touch it, or the view would flicker for nothing.
            QCOMPARE(busyValues, (QList<bool> { true, false }));
        } else {
            QVERIFY(busyValues.isEmpty());
            QCOMPARE(loginRequests(), 0);
        }
        QVERIFY(controller->isAuthenticated());
        QCOMPARE(authenticated.count(), 0);
        QCOMPARE(identity.count(), 0);
        // The signal for a failed login stands for a login the user has to repeat. Alice is still
        // logged in, so the refusal is reported through the message alone.
        QCOMPARE(failed.count(), 0);
        QCOMPARE(controller->account(), QStringLiteral("alice"));
        QCOMPARE(controller->password(), QStringLiteral("alice-pw"));
        QCOMPARE(controller->currentSavedAccountId(), aliceId);
        QCOMPARE(m_repository->sessionGeneration(), generation);
        QCOMPARE(m_session->persistedTokens(), tokensBefore);
        QCOMPARE(m_session->settings->value(QStringLiteral("accounts/vault")).toString(), vaultBefore);
        // Even after the backend rejected bob's password, the saved entry keeps it; the switch
        // does not edit the store when it fails.
        QCOMPARE(m_store->findById(bobId).password, QStringLiteral("bob-pw"));
    }

    // Names are compared without regard to case, so saving "ALICE" updates the entry of "alice"
    // instead of adding a second one, and the entry takes the latest spelling. An empty remark
    // keeps the old "front desk", while "back office" replaces it.
    void saveCurrentAccountKeepsOneEntryPerName()
    {
        const auto controller = makeController();
        QVERIFY(!controller->saveCurrentAccount(QString()));
        QCOMPARE(controller->accountActionMessage(), QStringLiteral("当前账号没有可保存的密码，请重新登录后再保存"));

        logIn(*controller, QStringLiteral("alice"));
        QVERIFY(controller->saveCurrentAccount(QStringLiteral("front desk")));
        QCOMPARE(controller->accountActionMessage(), QStringLiteral("账号已保存"));
        controller->setAccount(QStringLiteral("ALICE"));
        QVERIFY(controller->saveCurrentAccount(QString()));
        QCOMPARE(m_store->findByAccount(QStringLiteral("alice")).remark, QStringLiteral("front desk"));
        QVERIFY(controller->saveCurrentAccount(QStringLiteral("back office")));

        const QJsonArray list = QJsonDocument::fromJson(controller->savedAccountsJson().toUtf8()).array();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().toObject().value("remark"), QJsonValue("back office"));
        QCOMPARE(list.first().toObject().value("account"), QJsonValue("ALICE"));
    }

    void removeSavedAccount()
    {
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        QVERIFY(controller->saveCurrentAccount(QString()));
        const QString aliceId = controller->currentSavedAccountId();
        const QString bobId = m_store->saveAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), QString(), false);
        QSignalSpy saved(controller.get(), &LoginController::savedAccountsChanged);

        // The refusal must also hold with spaces around the id: if the raw text were compared with
        // the current id, the signed-in account would slip past this check.
        QVERIFY(!controller->removeSavedAccount(QStringLiteral(" %1 ").arg(aliceId)));
        QCOMPARE(
            controller->accountActionMessage(), QStringLiteral("当前登录账号不能删除，请先切换到其他账号后再删除"));
        QVERIFY(!controller->removeSavedAccount(QStringLiteral("missing")));
        QCOMPARE(controller->accountActionMessage(), QStringLiteral("未找到要删除的账号"));
        QCOMPARE(saved.count(), 0);

        QVERIFY(controller->removeSavedAccount(bobId));
        QCOMPARE(controller->accountActionMessage(), QStringLiteral("账号已删除"));
        QCOMPARE(saved.count(), 1);
        // A lookup without a match returns an entry whose id is empty, which is how a removed
        // account is recognised.
        QVERIFY(m_store->findById(bobId).id.isEmpty());
        QVERIFY(!m_store->findById(aliceId).id.isEmpty());
    }

    // A remembered password is useless without its name, so switching it on switches on the
    // account option too, and switching the account option off clears both. The signal counts
    // follow from that: 1 and 1 after the first step, 2 and 2 after the clearing, 3 and 2 once the
    // store turns the account option on alone.
    void rememberOptionsFollowEachOther()
    {
        const auto controller = makeController();
        QSignalSpy account(controller.get(), &LoginController::rememberAccountChanged);
        QSignalSpy password(controller.get(), &LoginController::rememberPasswordChanged);

        controller->setRememberPassword(true);
        QVERIFY(controller->rememberAccount());
        QVERIFY(controller->rememberPassword());
        QCOMPARE(account.count(), 1);
        QCOMPARE(password.count(), 1);
        m_session->settings->sync();
        // Reads the file through a separate settings object, so the check covers what was stored
        // under these keys and not just the controller's own state.
        QSettings reread(m_session->iniPath(), QSettings::IniFormat);
        QCOMPARE(reread.value(QStringLiteral("login/rememberAccount")).toBool(), true);
        QCOMPARE(reread.value(QStringLiteral("login/rememberPassword")).toBool(), true);

        // Setting the value it already has must not send the signal again, so the count stays at
        // 1.
        controller->setRememberPassword(true);
        QCOMPARE(password.count(), 1);

        controller->setRememberAccount(false);
        QVERIFY(!controller->rememberAccount());
        QVERIFY(!controller->rememberPassword());
        QCOMPARE(account.count(), 2);
        QCOMPARE(password.count(), 2);
        QVERIFY(!m_store->rememberAccount());
        QVERIFY(!m_store->rememberPassword());

        // The store's own changes reach the controller.
        m_store->setRememberAccount(true);
        QVERIFY(controller->rememberAccount());
        QCOMPARE(account.count(), 3);
        QCOMPARE(password.count(), 2);
    }

    void rememberedPasswordIsStoredProtected()
    {
        // Mixes ASCII and Chinese characters, so the way back through the vault is also tested for
        // text outside ASCII.
        const QString secret = QStringLiteral("S3cret-密码-xyz");
        m_passwords.insert(QStringLiteral("carol"), secret);
        {
            const auto controller = makeController();
            controller->setRememberPassword(true);
            controller->setAccount(QStringLiteral("carol"));
            controller->setPassword(secret);
            QVERIFY(controller->login());
            QCOMPARE(m_store->rememberedAccount(), QStringLiteral("carol"));
        }

        const QByteArray raw = rawIni();
        // Proves that the file was read and that the vault is in it. Without this, an empty result
        // from rawIni() would pass all the checks for absent text below.
        QVERIFY(raw.contains("accounts/vault") || raw.contains("[accounts]"));
        QVERIFY(!raw.contains(secret.toUtf8()));
        // The ASCII beginning is searched for on its own, since it would still match if the file
        // wrote the Chinese characters in another encoding. The hex and base64 searches then rule
        // out a password that was merely encoded.
        QVERIFY(!raw.contains(QStringLiteral("S3cret").toUtf8()));
        QVERIFY(!raw.contains(secret.toUtf8().toHex()));
        QVERIFY(!raw.contains(secret.toUtf8().toBase64()));
        QVERIFY(!raw.contains("a-carol-1")); // tokens are protected too

        // The next start fills the form from the vault.
        m_store.reset();
        // The reset before this line matters: assigning the new store directly would build it
        // while the old one still existed. Now it has to read the vault from the settings again.
        openStore();
        const auto next = makeController();
        QCOMPARE(next->account(), QStringLiteral("carol"));
        QCOMPARE(next->password(), secret);
    }

    // The list marks the account that is signed in, whichever way it signed in: a form login
    // without remembering the password does not save it, yet it is the current one.
    void currentAccountIsTheSignedInOne()
    {
        // Alice is saved as the current account and bob is not, so the mark has to move when bob
        // logs in through the form. The ids are kept because the checks below compare by id.
        const QString aliceId
            = m_store->saveAccount(QStringLiteral("alice"), QStringLiteral("alice-pw"), QString(), true);
        const QString bobId = m_store->saveAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), QString(), false);
        const auto controller = makeController();
        controller->setRememberPassword(false);
        logIn(*controller, QStringLiteral("bob"));
        QCOMPARE(controller->currentSavedAccountId(), bobId);
        const QJsonArray list = QJsonDocument::fromJson(controller->savedAccountsJson().toUtf8()).array();
        QCOMPARE(list.size(), 2);
        for (const QJsonValue& entry : list) {
            const QJsonObject object = entry.toObject();
            // Compares the mark of each entry with "is this bob", so it fails both when bob lacks
            // the mark and when alice still has it.
            QCOMPARE(object.value(QStringLiteral("current")).toBool(), object.value(QStringLiteral("id")) == bobId);
        }
        // The current account is the one that cannot be removed.
        QVERIFY(!controller->removeSavedAccount(bobId));
        QVERIFY(controller->removeSavedAccount(aliceId));

        // An account that is not saved here leaves none current, and the next start agrees.
        m_passwords.insert(QStringLiteral("carol"), QStringLiteral("carol-pw"));
        // Carol replaces bob through the form without being saved, so the mark may not stay on
        // bob's entry.
        logIn(*controller, QStringLiteral("carol"));
        QVERIFY(controller->currentSavedAccountId().isEmpty());
        QVERIFY(!controller->savedAccountsJson().contains(QStringLiteral("\"current\":true")));
        restart();
        QVERIFY(makeController()->currentSavedAccountId().isEmpty());
        // The temporary controller lives until the end of this statement, so it is gone before the
        // restart removes the stores. Bob's entry survived the removals above, which lets the mark
        // return to him.
        logIn(*makeController(), QStringLiteral("bob"));
        restart();
        QCOMPARE(makeController()->currentSavedAccountId(), bobId);
    }

    void formLoginWithoutRememberingForgetsTheName()
    {
        // Stores a login with the password option off and no account option set, after which no
        // name may be remembered. The form login below has to respect the same choice and leave
        // the store empty.
        m_store->rememberLogin(QStringLiteral("alice"), QString(), false);
        QVERIFY(m_store->rememberedAccount().isEmpty());
        const auto controller = makeController();
        logIn(*controller, QStringLiteral("alice"));
        QVERIFY(!controller->rememberAccount());
        QVERIFY(m_store->rememberedAccount().isEmpty());
        QVERIFY(!m_store->hasAccounts());
    }

    // An empty error text marks the row that must succeed. The first two rows fail on the fields
    // themselves, so no answer is scripted for them. For the others the rule is the same as for
    // logins: the server's text first, then a text for the code, then the bare number.
    void changePassword_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");

        QTest::newRow("blank old") << QStringLiteral("  ") << QStringLiteral("n") << QByteArray()
                                   << QStringLiteral("请输入原密码");
        QTest::newRow("empty new") << QStringLiteral("alice-pw") << QString() << QByteArray()
                                   << QStringLiteral("请输入新密码");
        QTest::newRow("server text") << QStringLiteral("x") << QStringLiteral("n")
                                     << QByteArray("{\"code\":2,\"message\":\"新密码太短\"}")
                                     << QStringLiteral("新密码太短");
        QTest::newRow("code 1") << QStringLiteral("x") << QStringLiteral("n") << QByteArray("{\"code\":1}")
                                << QStringLiteral("原密码错误");
        QTest::newRow("other code") << QStringLiteral("x") << QStringLiteral("n") << QByteArray("{\"code\":9}")
                                    << QStringLiteral("修改密码失败（错误码 9）");
        // The two passwords are treated differently: the old one is trimmed to "alice-pw", while
        // the new one keeps its spaces, since they may be a wanted part of it.
        QTest::newRow("success") << QStringLiteral(" alice-pw ") << QStringLiteral(" new pw ")
                                 << QByteArray("{\"code\":0}") << QString();
    }

    void changePassword()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        FakeReply reply;
        reply.body = answer;
        m_session->backend.setRoute("POST", passwordPath, reply);

        const auto controller = makeController();
        // Tried before anyone logs in: the missing session is reported first, whatever the two
        // passwords are.
        QVERIFY(!controller->changePassword(QStringLiteral("a"), QStringLiteral("b")));
        QCOMPARE(controller->errorMessage(), QStringLiteral("请先登录"));

        logIn(*controller, QStringLiteral("alice"));
        // Saves alice so that the test can later check whether her stored password follows the
        // change.
        QVERIFY(controller->saveCurrentAccount(QString()));
        QCOMPARE(controller->changePassword(oldPassword, newPassword), error.isEmpty());
        QCOMPARE(controller->errorMessage(), error);
        if (!error.isEmpty()) {
            // A refused change must keep the old password in the form, because the backend still
            // expects it for a silent re-login.
            QCOMPARE(controller->password(), QStringLiteral("alice-pw"));
            return;
        }
        const auto sent = m_session->backend.requestsTo(passwordPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json().value("oldPassword"), QJsonValue("alice-pw"));
        QCOMPARE(sent.first().json().value("password"), QJsonValue(" new pw "));
        QCOMPARE(controller->password(), QStringLiteral(" new pw "));
        // The saved copy follows, so a later silent re-login does not use the old password.
        QCOMPARE(m_store->findByAccount(QStringLiteral("alice")).password, QStringLiteral(" new pw "));
        // The scripted answer reports success but changes nothing in the backend's table, so the
        // new password is entered by hand. The restore then logs in with what the controller
        // remembers and works only if that is the new password.
        m_passwords.insert(QStringLiteral("alice"), QStringLiteral(" new pw "));
        QVERIFY(controller->restoreSession());
    }

    // Checks a password by sending a real login for the signed-in account. A wrong one is reported
    // but leaves the session open, which is the difference from a failed form login.
    void verifyCurrentPassword()
    {
        const auto controller = makeController();
        QVERIFY(!controller->verifyCurrentPassword(QStringLiteral("x")));
        QCOMPARE(controller->errorMessage(), QStringLiteral("无法识别当前账号，请重新登录"));

        logIn(*controller, QStringLiteral("alice"));
        const quint64 generation = m_repository->sessionGeneration();
        QVERIFY(!controller->verifyCurrentPassword(QString()));
        QCOMPARE(controller->errorMessage(), QStringLiteral("请输入当前账号密码"));

        QVERIFY(!controller->verifyCurrentPassword(QStringLiteral("wrong")));
        QCOMPARE(controller->errorMessage(), QStringLiteral("用户名或密码错误"));
        QCOMPARE(controller->accountActionMessage(), QStringLiteral("用户名或密码错误"));
        QVERIFY(controller->isAuthenticated());

        QVERIFY(controller->verifyCurrentPassword(QStringLiteral("alice-pw")));
        QVERIFY(controller->errorMessage().isEmpty());
        QCOMPARE(controller->accountActionMessage(), QStringLiteral("验证通过"));
        QCOMPARE(m_repository->sessionGeneration(), generation);
        // The successful check brings new tokens, and these replace the old ones. The number is 2
        // because the wrong attempt was not counted, and the unchanged generation above shows that
        // it is still the same session.
        QCOMPARE(m_session->tokens->accessToken(), QStringLiteral("a-alice-2"));
    }

    // Without an account store the saved-account calls must fail with one fixed text and send
    // nothing, while logging in through the form keeps working.
    void withoutStoreAccountManagementIsUnavailable()
    {
        const auto controller = makeController(false);
        QCOMPARE(controller->savedAccountsJson(), QStringLiteral("[]"));
        QVERIFY(controller->currentSavedAccountId().isEmpty());
        QVERIFY(!controller->addSavedAccount(QStringLiteral("bob"), QStringLiteral("bob-pw"), QString()));
        QCOMPARE(controller->accountActionMessage(), unavailableText);
        QVERIFY(!controller->switchSavedAccount(QStringLiteral("x")));
        QVERIFY(!controller->removeSavedAccount(QStringLiteral("x")));
        QVERIFY(!controller->saveCurrentAccount(QString()));
        QCOMPARE(controller->accountActionMessage(), unavailableText);
        QCOMPARE(loginRequests(), 0);

        QSignalSpy account(controller.get(), &LoginController::rememberAccountChanged);
        // The two options still follow each other, but just in the controller's memory. The check
        // on the settings below shows that nothing is written, so they would be lost at the next
        // start.
        controller->setRememberPassword(true);
        QVERIFY(controller->rememberAccount());
        QCOMPARE(account.count(), 1);
        m_session->settings->sync();
        QVERIFY(!m_session->settings->contains(QStringLiteral("login/rememberAccount")));

        logIn(*controller, QStringLiteral("alice"));
        QCOMPARE(controller->accountActionMessage(), loginSucceededText);
    }
};

// Creates a core application without a graphical interface, which is enough for the event loop,
// timers and sockets used here. The include after it brings in the generated meta-object code,
// which is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_LoginController)
#include "tst_LoginController.moc"
