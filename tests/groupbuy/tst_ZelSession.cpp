/*
 * Drives GroupBuyController from outside through sign-in, store choice, remembered logins, WeChat
 * polling, logout and the admin address, with the fixture's store platform answering the requests.
 * A test scripts the platform and sometimes the settings, calls the controller, then compares
 * three views of the result: the controller's getters and signals, the stored settings, and the
 * requests the platform recorded. The platform has to be given its stores before a login, because
 * the login picks a store from what it returns. Each test builds its own SessionStation, so
 * sessions, settings and request counts do not carry over from one test or data row to the next.
 */
#include "MessageCapture.h"
#include "StorePlatformSession.h"
#include "ZelFixture.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/ZelRememberedPassword.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace {

// An undefined status leaves the key out of the record altogether, which is a different case from
// a status that is present but null or blank.
QJsonObject store(const QString& id, const QString& name, const QJsonValue& status = QJsonValue::Undefined)
{
    QJsonObject record { { u"id"_s, id }, { u"name"_s, name } };
    if (!status.isUndefined())
        record.insert(u"status"_s, status);
    return record;
}

// Two stores that both count as usable: s-1 has no status at all and s-2 says "active". With two
// of them the sole-store rule cannot apply, so a test has to name a current, default or remembered
// store if it wants one selected.
QJsonArray twoStores()
{
    return { store(u"s-1"_s, u"一店"_s), store(u"s-2"_s, u"二店"_s, u"active"_s) };
}

// Text that does not parse, or whose top level is not an array, gives an empty array, just as "[]"
// does. Where the exact text matters, the tests compare the string itself.
QJsonArray jsonArray(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// Gives the whole header value with its scheme, so callers either compare against "Bearer " plus
// the token or cut off the first 7 characters.
QString bearerOf(const RecordedRequest& request)
{
    return QString::fromUtf8(request.header("authorization"));
}

// The store platform, a repository over it, the settings file and the controller, which a
// restart builds again over the same file.
struct SessionStation {
    // The order of these members matters. The controller is built on raw pointers to the
    // repository and the settings, and members are destroyed in reverse order, so it goes before
    // either of them.
    ZelFixture zel;
    std::unique_ptr<GroupBuyRepository> repository;
    std::unique_ptr<GroupBuyController> controller;

    SessionStation() { start(); }
    // Expects both pointers to be empty. Called over a live controller, the first assignment would
    // destroy the repository that controller still points to.
    void start()
    {
        repository = zel.makeRepository();
        controller = std::make_unique<GroupBuyController>(repository.get(), zel.settings.get());
    }
    // Takes the controller down before the repository and settings it points to, then opens a new
    // QSettings on the same path, so the new controller knows just what was stored. The platform
    // in the fixture lives on: its accounts, scripted stores and recorded requests carry over, and
    // request counts continue across a restart.
    void restart()
    {
        controller.reset();
        repository.reset();
        zel.settings = std::make_unique<QSettings>(zel.settingsPath(), QSettings::IniFormat);
        start();
    }
    GroupBuyController& c() { return *controller; }
    // The raw text of the file, for checks that a secret or a key name appears nowhere in it,
    // which asking QSettings for single keys could not show.
    QString settingsText() { return QString::fromUtf8(zel.settingsFileText()); }
};

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data fills the
// table for its namesake, which then runs once per row. Apart from the logging rules set in
// initTestCase, no slot relies on another having run.
class tst_ZelSession : public QObject {
    Q_OBJECT

private slots:
    // Every level of the station's own categories; the fake platform's server lines are not the station's.
    void initTestCase() { QLoggingCategory::setFilterRules(u"cashier.*.debug=true"_s); }

    void loginChoosesStore_data();
    void loginChoosesStore();
    void loginWithoutUsableStoreSignsOut();
    void failedLoginEndsPreviousSession();
    void blankAccountKeepsSession();
    void sessionDataReadsPermissionsAndFlag();
    void switchStoreResetsOrderList();

    void rememberedLoginSurvivesRestart();
    void rememberedPasswordForms_data();
    void rememberedPasswordForms();
    void untickingRememberAccountRemovesBothKeys();
    void refusedAutoLoginOnlyAsksOncePerAttempt();

    void wechatPoll_data();
    void wechatPoll();
    void wechatSessionHasNoPassword();

    void logoutRefusedDuringPendingWrite();
    void logoutClearsDeviceAndSession();
    void adminLoginUrl_data();
    void adminLoginUrl();
    void adminLoginUrlSignedOut();

    void demoPlatform();
};

// --- sign-in and stores -----------------------------------------------------------

void tst_ZelSession::loginChoosesStore_data()
{
    // The current and default ids are what the platform reports, while the remembered pair is
    // written to the settings beforehand. An empty expectedStore means the login succeeds with no
    // store selected.
    QTest::addColumn<QJsonArray>("stores");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("defaultId");
    QTest::addColumn<QString>("rememberedAccount");
    QTest::addColumn<QString>("rememberedStore");
    QTest::addColumn<QString>("expectedStore");
    QTest::addColumn<QStringList>("expectedScopes");

    // Of four records only s-1 is usable. The odd blanks and capitals in " DISABLED " and
    // "Inactive" show that the status is compared trimmed and without regard to case, and the last
    // record drops out for want of an id.
    const QJsonArray withDisabled { store(u"s-1"_s, u"一店"_s), store(u"s-2"_s, u"二店"_s, u" DISABLED "_s),
        store(u"s-3"_s, u"三店"_s, u"Inactive"_s), QJsonObject { { u"name"_s, u"无编号"_s } } };
    QTest::newRow("disabled, inactive and id-less stores dropped, the only one chosen")
        << withDisabled << QString() << QString() << QString() << QString() << u"s-1"_s << QStringList { u"s-1"_s };
    // The platform names s-1 as both current and default, so the expected s-2 can come only from
    // the remembered store, which ranks above both.
    QTest::newRow("remembered store of this account") << twoStores() << u"s-1"_s << u"s-1"_s << u"alice"_s << u"s-2"_s
                                                      << u"s-2"_s << QStringList { u"s-1"_s, u"s-2"_s };
    // The login is for alice, so bob's s-2 must not count. The platform names no store either,
    // which leaves nothing selected.
    QTest::newRow("remembered store of another account ignored")
        << twoStores() << QString() << QString() << u"bob"_s << u"s-2"_s << QString()
        << QStringList { u"s-1"_s, u"s-2"_s };
    // The remembered s-9 is not in the list, so the choice falls through to the current s-2, which
    // ranks above the default s-1.
    QTest::newRow("remembered store gone: the platform's current")
        << twoStores() << u"s-2"_s << u"s-1"_s << u"alice"_s << u"s-9"_s << u"s-2"_s
        << QStringList { u"s-1"_s, u"s-2"_s };
    // Here the current store is the one not in the list, so the choice moves one step further, to
    // the default s-1.
    QTest::newRow("then the default") << twoStores() << u"s-9"_s << u"s-1"_s << QString() << QString() << u"s-1"_s
                                      << QStringList { u"s-1"_s, u"s-2"_s };
    QTest::newRow("two stores, no rule: none selected") << twoStores() << QString() << QString() << QString()
                                                        << QString() << QString() << QStringList { u"s-1"_s, u"s-2"_s };
}

void tst_ZelSession::loginChoosesStore()
{
    QFETCH(QJsonArray, stores);
    QFETCH(QString, current);
    QFETCH(QString, defaultId);
    QFETCH(QString, rememberedAccount);
    QFETCH(QString, rememberedStore);
    QFETCH(QString, expectedStore);
    QFETCH(QStringList, expectedScopes);

    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(stores, current, defaultId);
    // Written after the controller was built and without a restart, so the rows with a remembered
    // store rely on the controller reading these two keys during the login.
    if (!rememberedAccount.isEmpty()) {
        s.zel.settings->setValue(u"zel/selectedStoreAccount"_s, rememberedAccount);
        s.zel.settings->setValue(u"zel/selectedStoreId"_s, rememberedStore);
    }
    QSignalSpy storeChanged(&s.c(), &GroupBuyController::zelStoreChanged);

    // The blanks around the name must be gone before it is shown, stored, or matched with the
    // remembered account; otherwise the remembered-store rows would not find alice.
    QVERIFY(s.c().loginZel(u" alice "_s, u"pw"_s));
    QVERIFY(s.c().zelAuthenticated());
    QCOMPARE(s.c().zelAccount(), u"alice"_s);
    QCOMPARE(s.c().errorMessage(), QString());
    QCOMPARE(s.c().zelStoreId(), expectedStore);
    QStringList scopes;
    for (const QJsonValue& id : jsonArray(s.c().zelStoreScopesJson()))
        scopes.append(id.toString());
    QCOMPARE(scopes, expectedScopes);
    QCOMPARE(jsonArray(s.c().zelStoresJson()).size(), expectedScopes.size());
    // The platform session follows the choice; without a choice nothing is switched.
    QCOMPARE(s.zel.platform.selectedStore(), expectedStore);
    QCOMPARE(s.zel.platform.requestsTo(switchPath).size(), expectedStore.isEmpty() ? 0 : 1);
    QCOMPARE(storeChanged.count(), expectedStore.isEmpty() ? 0 : 1);
    if (!expectedStore.isEmpty()) {
        QCOMPARE(s.c().zelStoreName(), s.c().zelStoreId() == u"s-1"_s ? u"一店"_s : u"二店"_s);
        // The choice is written back as a pair of account and store. In the row where s-9 was
        // remembered, the settings hold s-2 after the login.
        QCOMPARE(s.zel.settings->value(u"zel/selectedStoreAccount"_s).toString(), u"alice"_s);
        QCOMPARE(s.zel.settings->value(u"zel/selectedStoreId"_s).toString(), expectedStore);
    }
}

void tst_ZelSession::loginWithoutUsableStoreSignsOut()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    // The platform accepts the credentials, but its one store is disabled, so the list is empty
    // after filtering. That must end as a full sign-out and not as a session without a store.
    s.zel.platform.setStores({ store(u"s-1"_s, u"一店"_s, u"disabled"_s) });

    QVERIFY(!s.c().loginZel(u"alice"_s, u"pw"_s));
    QCOMPARE(s.c().errorMessage(), u"Zelmart已登录，但服务端未返回可管理门店，请重新登录后重试"_s);
    QVERIFY(!s.c().zelAuthenticated());
    QCOMPARE(s.c().zelAccount(), QString());
    QCOMPARE(s.c().zelStoreId(), QString());
    QCOMPARE(s.c().zelStoresJson(), u"[]"_s);
    QCOMPARE(s.c().zelStoreScopesJson(), QString());
    // The platform hears the logout, with the token of the login that found no store.
    const QList<RecordedRequest> logouts = s.zel.platform.requestsTo(logoutPath);
    QCOMPARE(logouts.size(), 1);
    const QString bearer = bearerOf(logouts.constFirst());
    QVERIFY(bearer.startsWith(u"Bearer zel-token-"_s));
    // "Bearer " is 7 characters long, so mid(7) is the bare token. The platform no longer knowing
    // it shows that the logout took effect there as well.
    QVERIFY(!s.zel.platform.hasToken(bearer.mid(7)));
    QVERIFY(!s.zel.settings->contains(u"zel/rememberedAccount"_s));
}

void tst_ZelSession::failedLoginEndsPreviousSession()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    QVERIFY(s.c().loginZel(u"alice"_s, u"pw"_s));
    // Attached after the first login, so the count of 1 below belongs to the end of alice's
    // session alone.
    QSignalSpy session(&s.c(), &GroupBuyController::zelSessionChanged);

    QVERIFY(!s.c().loginZel(u"bob"_s, u"wrong"_s));
    QCOMPARE(s.c().errorMessage(), u"账号或密码错误"_s);
    QVERIFY(!s.c().zelAuthenticated());
    QCOMPARE(s.c().zelStoreId(), QString());
    QCOMPARE(session.count(), 1);
    QCOMPARE(s.c().zelWechatLoginJson(), u"{}"_s);
}

void tst_ZelSession::blankAccountKeepsSession()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    QVERIFY(s.c().loginZel(u"alice"_s, u"pw"_s));
    const int logins = int(s.zel.platform.requestsTo(loginPath).size());

    // Blank input is turned down before a request goes out. That is why the session survives here,
    // while a login the platform refuses ends it.
    QVERIFY(!s.c().loginZel(u"   "_s, u"pw"_s));
    QCOMPARE(s.c().errorMessage(), u"请输入Zelmart账号和密码"_s);
    QVERIFY(s.c().zelAuthenticated());
    QCOMPARE(s.c().zelStoreId(), u"s-1"_s);
    QCOMPARE(s.zel.platform.requestsTo(loginPath).size(), logins);
}

void tst_ZelSession::sessionDataReadsPermissionsAndFlag()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    // The data's own flag wins over the user record's; the user record's permissions come first.
    s.zel.platform.setLoginData(u"alice"_s,
        { { u"passwordChangeRequired"_s, true }, { u"permissions"_s, QJsonArray { u"product.manage"_s } },
            { u"user"_s,
                QJsonObject { { u"account"_s, u"alice"_s }, { u"passwordChangeRequired"_s, false },
                    { u"permissions"_s, QJsonArray { u"order.read"_s, u"verify.revoke"_s, 7 } } } } });
    QVERIFY(s.c().loginZel(u"alice"_s, u"pw"_s));

    QVERIFY(s.c().zelPasswordChangeRequired());
    // The asked name is trimmed but matched with its case, so " order.read " is found and
    // "ORDER.READ" is not.
    QVERIFY(s.c().zelHasPermission(u" order.read "_s));
    QVERIFY(s.c().zelHasPermission(u"verify.revoke"_s));
    QVERIFY(!s.c().zelHasPermission(u"ORDER.READ"_s));
    // The two permission lists are not merged: once the user record brings its own, the data's
    // product.manage does not count. The number 7 in that list is not a string and is not turned
    // into the permission "7".
    QVERIFY(!s.c().zelHasPermission(u"product.manage"_s));
    QVERIFY(!s.c().zelHasPermission(u"7"_s));

    s.c().logoutZel();
    QCOMPARE(s.c().zelPermissionsJson(), u"[]"_s);
    QVERIFY(!s.c().zelPasswordChangeRequired());
    QVERIFY(!s.c().zelHasPermission(u"order.read"_s));
}

void tst_ZelSession::switchStoreResetsOrderList()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    QVERIFY(s.c().loginZel(u"alice"_s, u"pw"_s));
    QSignalSpy stores(&s.c(), &GroupBuyController::zelStoresChanged);
    QSignalSpy storeChanged(&s.c(), &GroupBuyController::zelStoreChanged);
    QSignalSpy history(&s.c(), &GroupBuyController::zelHistoryJsonChanged);
    // The list alone: a loaded page also brings its summary, whose reset is announced as well.
    GroupBuyControllerTestAccess::setZelHistoryJson(s.c(), u"[{\"id\":\"o-1\"}]"_s);

    // s-9 is not among the stores of this login. The counts of 1 after the next switch also prove
    // that this refused call announced neither a new store nor a new order list.
    QVERIFY(!s.c().switchZelStore(u"s-9"_s));
    QCOMPARE(s.c().errorMessage(), u"所选Zelmart门店不可用，请刷新门店列表"_s);

    QVERIFY(s.c().switchZelStore(u" s-2 "_s));
    QCOMPARE(s.c().zelStoreId(), u"s-2"_s);
    QCOMPARE(s.zel.platform.selectedStore(), u"s-2"_s);
    QCOMPARE(storeChanged.count(), 1);
    // The orders shown belong to the store that was left, so a switch has to empty the list and
    // announce it; otherwise the page would show s-1's order under s-2.
    QCOMPARE(history.count(), 1);
    QCOMPARE(s.c().zelHistoryJson(), u"[]"_s);
    QCOMPARE(s.zel.settings->value(u"zel/selectedStoreId"_s).toString(), u"s-2"_s);

    // The same store again is posted again but changes nothing else.
    stores.clear();
    const int switches = int(s.zel.platform.requestsTo(switchPath).size());
    QVERIFY(s.c().switchZelStore(u"s-2"_s));
    QCOMPARE(s.zel.platform.requestsTo(switchPath).size(), switches + 1);
    // The store list is announced again even for an unchanged store. The storeChanged spy was not
    // cleared, so its count of 1 still stems from the first switch to s-2.
    QCOMPARE(stores.count(), 1);
    QCOMPARE(storeChanged.count(), 1);

    // A refusal keeps the selection here and in the repository.
    s.zel.platform.scriptRejection(switchPath, u"门店已停用"_s);
    QVERIFY(!s.c().switchZelStore(u"s-1"_s));
    QCOMPARE(s.c().errorMessage(), u"门店已停用"_s);
    QCOMPARE(s.c().zelStoreId(), u"s-2"_s);
    // The controller and the repository each report a store id. If only one of them moved on a
    // refusal, the page would show one store while the repository stood at the other.
    QCOMPARE(s.repository->zelStoreId(), u"s-2"_s);
}

// --- remembered login -------------------------------------------------------------

void tst_ZelSession::rememberedLoginSurvivesRestart()
{
    const QString password = u"Zel-secret-4471"_s;
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.addAccount(u"carol"_s, password);
    s.zel.platform.setStores(twoStores(), u"s-2"_s);
    QSignalSpy options(&s.c(), &GroupBuyController::zelRememberOptionsChanged);
    // A remembered password is of no use without its account, so ticking the password ticks the
    // account too, and both changes go out in a single signal.
    s.c().setZelRememberPassword(true);
    QVERIFY(s.c().zelRememberAccount());
    QCOMPARE(options.count(), 1);
    QVERIFY(s.c().loginZel(u"carol"_s, password));
    QCOMPARE(s.c().zelRememberedAccount(), u"carol"_s);

    const QString file = s.settingsText();
    QVERIFY(!file.contains(password));
    // Base64 is searched for as well, since merely encoding the password would pass the check
    // above while leaving it readable to whoever opens the file.
    QVERIFY(!file.contains(QString::fromLatin1(password.toUtf8().toBase64())));
    const QString stored = s.zel.settings->value(u"zel/rememberedPassword"_s).toString();
    QVERIFY2(stored.startsWith(u"dpapi:"_s), qPrintable(stored));

    s.restart();
    QVERIFY(s.c().zelRememberAccount());
    QVERIFY(s.c().zelRememberPassword());
    QCOMPARE(s.c().zelRememberedAccount(), u"carol"_s);
    QVERIFY(!s.c().zelAuthenticated());
    const int logins = int(s.zel.platform.requestsTo(loginPath).size());
    QVERIFY(s.c().autoLoginZel());
    QVERIFY(s.c().zelAuthenticated());
    QCOMPARE(s.c().zelAccount(), u"carol"_s);
    QCOMPARE(s.c().zelStoreId(), u"s-2"_s);
    QCOMPARE(s.zel.platform.requestsTo(loginPath).size(), logins + 1);
    // Compares the password that reached the platform, which proves that the stored form was
    // turned back into the exact original after the restart.
    QCOMPARE(s.zel.platform.requestsTo(loginPath).constLast().json().value(u"password"_s).toString(), password);
    // Signed in as the remembered account, a second call asks nothing.
    QVERIFY(s.c().autoLoginZel());
    QCOMPARE(s.zel.platform.requestsTo(loginPath).size(), logins + 1);
    QVERIFY(!s.settingsText().contains(password));
}

void tst_ZelSession::rememberedPasswordForms_data()
{
    QTest::addColumn<QString>("form");
    // Whether the stored value can be turned back into the password. It decides the rest of the
    // row: a readable one logs in and stays remembered, an unreadable one is discarded.
    QTest::addColumn<bool>("readable");
    QTest::newRow("data protection") << u"dpapi"_s << true;
    QTest::newRow("legacy local form") << u"local"_s << true;
    QTest::newRow("plain text") << u"plain"_s << false;
    QTest::newRow("damaged local form") << u"damaged"_s << false;
    QTest::newRow("another user's data protection") << u"foreign"_s << false;
}

void tst_ZelSession::rememberedPasswordForms()
{
    QFETCH(QString, form);
    QFETCH(bool, readable);
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    const ProtectionPlatform platform = s.zel.protectionPlatform();
    QString stored;
    if (form == u"dpapi"_s)
        stored = protectZelRememberedPassword(u"pw"_s, platform);
    else if (form == u"local"_s)
        stored = protectLocalV1(zelRememberedPasswordProfile(), u"pw"_s, platform);
    else if (form == u"plain"_s)
        stored = u"pw"_s;
    else if (form == u"damaged"_s)
        stored = u"localv1:abc"_s;
    else {
        // Keeps the profile and machine identity and changes only the key file, so a failure to
        // read this value comes from the key alone.
        LinuxDataProtection other(s.zel.folders.root() + u"/other.key"_s);
        stored = protectWithDpapi(zelRememberedPasswordProfile(), u"pw"_s, { &other, platform.machineIdentity });
    }
    // Ends the row here if protecting gave nothing, so that a later mismatch speaks about the
    // controller and not about the preparation.
    QVERIFY(!stored.isEmpty());
    s.zel.settings->setValue(u"zel/rememberAccount"_s, true);
    s.zel.settings->setValue(u"zel/rememberPassword"_s, true);
    s.zel.settings->setValue(u"zel/rememberedAccount"_s, u" alice "_s);
    s.zel.settings->setValue(u"zel/rememberedPassword"_s, stored);

    // The remembered login is taken up when a controller is built, so the keys above have to be in
    // place before this call. The stored " alice " comes back trimmed.
    s.restart();
    QCOMPARE(s.c().zelRememberedAccount(), u"alice"_s);
    QCOMPARE(s.c().zelRememberAccount(), true);
    QCOMPARE(s.c().zelRememberPassword(), readable);
    // An unreadable password also switches its option off in the settings, while the account and
    // its own tick stay, so the user has just the password left to type.
    QCOMPARE(s.zel.settings->value(u"zel/rememberPassword"_s).toBool(), readable);
    QCOMPARE(s.c().autoLoginZel(), readable);
    QCOMPARE(s.c().zelAuthenticated(), readable);
    if (readable) {
        // Whatever form it came in, it is kept in the data-protection form from now on.
        QVERIFY(s.zel.settings->value(u"zel/rememberedPassword"_s).toString().startsWith(u"dpapi:"_s));
    } else {
        QVERIFY(!s.zel.settings->contains(u"zel/rememberedPassword"_s));
        // The login is given up before anything is sent: the platform sees no request at all, not
        // even one with an empty password.
        QCOMPARE(s.zel.platform.requestsTo(loginPath).size(), 0);
    }
}

void tst_ZelSession::untickingRememberAccountRemovesBothKeys()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    s.c().setZelRememberPassword(true);
    QVERIFY(s.c().loginZel(u"alice"_s, u"pw"_s));
    QVERIFY(s.zel.settings->contains(u"zel/rememberedAccount"_s));
    QVERIFY(s.zel.settings->contains(u"zel/rememberedPassword"_s));
    QSignalSpy options(&s.c(), &GroupBuyController::zelRememberOptionsChanged);

    // The reverse of ticking the password: dropping the account drops the password with it, again
    // with one signal for both options.
    s.c().setZelRememberAccount(false);
    QCOMPARE(options.count(), 1);
    QVERIFY(!s.c().zelRememberAccount());
    QVERIFY(!s.c().zelRememberPassword());
    QCOMPARE(s.c().zelRememberedAccount(), QString());
    const QString file = s.settingsText();
    // The option keys are spelled rememberAccount and rememberPassword, without the "ed", so they
    // may stay in the file and do not trip these two searches.
    QVERIFY(!file.contains(u"rememberedAccount"_s));
    QVERIFY(!file.contains(u"rememberedPassword"_s));
    QVERIFY(!s.c().autoLoginZel());

    // The same value again saves but tells nobody.
    s.c().setZelRememberAccount(false);
    QCOMPARE(options.count(), 1);
}

void tst_ZelSession::refusedAutoLoginOnlyAsksOncePerAttempt()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    s.c().setZelRememberPassword(true);
    QVERIFY(s.c().loginZel(u"alice"_s, u"pw"_s));
    s.c().logoutZel();
    // The password changed on the platform since it was remembered.
    s.zel.platform.addAccount(u"alice"_s, u"changed"_s);
    s.restart();

    // Each of the page's attempts is one login request that fails; the remembered login stays.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QVERIFY(!s.c().autoLoginZel());
        // The 1 is the successful login before the restart, which the platform still has on
        // record. After the third attempt the total is 4, so an attempt neither retries nor skips
        // its request.
        QCOMPARE(s.zel.platform.requestsTo(loginPath).size(), 1 + attempt);
        QVERIFY(!s.c().zelAuthenticated());
    }
    QVERIFY(s.c().zelRememberPassword());
    QCOMPARE(s.c().zelRememberedAccount(), u"alice"_s);
}

// --- WeChat login -----------------------------------------------------------------

void tst_ZelSession::wechatPoll_data()
{
    QTest::addColumn<QString>("status");
    // Being signed in depends on status and session together: "success" and "logged_in" count only
    // when the answer carries a session, and "confirmed" is matched without regard to case.
    QTest::addColumn<QString>("account"); // non-empty: the answer carries a session
    QTest::addColumn<bool>("signsIn");

    QTest::newRow("confirmed") << u"confirmed"_s << u"alice"_s << true;
    QTest::newRow("confirmed in capitals") << u"CONFIRMED"_s << u"alice"_s << true;
    QTest::newRow("success carrying a session") << u"success"_s << u"alice"_s << true;
    QTest::newRow("logged_in carrying a session") << u"logged_in"_s << u"alice"_s << true;
    QTest::newRow("success without a session") << u"success"_s << QString() << false;
    QTest::newRow("logged_in without a session") << u"logged_in"_s << QString() << false;
    QTest::newRow("scanned") << u"scanned"_s << QString() << false;
    QTest::newRow("expired") << u"expired"_s << QString() << false;
}

void tst_ZelSession::wechatPoll()
{
    QFETCH(QString, status);
    QFETCH(QString, account);
    QFETCH(bool, signsIn);

    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    QVERIFY(s.c().startZelWechatLogin());
    const QJsonObject challenge = QJsonDocument::fromJson(s.c().zelWechatLoginJson().toUtf8()).object();
    const QString id = challenge.value(u"challengeId"_s).toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(challenge.value(u"qrText"_s).toString(), u"zelmart-login:"_s + id);

    s.zel.platform.setWechatStatus(id, status, account);
    QSignalSpy session(&s.c(), &GroupBuyController::zelSessionChanged);
    // A true result means that the poll got its answer, not that anyone is signed in; "scanned"
    // and "expired" return true as well. Callers have to look at zelAuthenticated or the status.
    QVERIFY(s.c().pollZelWechatLogin(id));
    QCOMPARE(s.c().errorMessage(), QString());
    const QJsonObject answer = QJsonDocument::fromJson(s.c().zelWechatLoginJson().toUtf8()).object();
    // The status is passed on as the platform spelled it, so "CONFIRMED" stays in capitals even
    // though it is treated like "confirmed".
    QCOMPARE(answer.value(u"status"_s).toString(), status);
    QCOMPARE(s.c().zelAuthenticated(), signsIn);
    QCOMPARE(session.count(), signsIn ? 1 : 0);
    if (signsIn) {
        QCOMPARE(s.c().zelAccount(), u"alice"_s);
        QCOMPARE(s.c().zelStoreId(), u"s-1"_s);
        return;
    }
    // An expired challenge is final, so this row ends with its message and does not go on to the
    // second poll below.
    if (status == u"expired"_s) {
        QCOMPARE(answer.value(u"message"_s).toString(), u"二维码已失效，请重新获取"_s);
        return;
    }
    // Still waiting: the next poll that confirms signs in.
    s.zel.platform.setWechatStatus(id, u"confirmed"_s, u"alice"_s);
    QVERIFY(s.c().pollZelWechatLogin(id));
    QVERIFY(s.c().zelAuthenticated());
    QCOMPARE(s.c().zelAccount(), u"alice"_s);
}

void tst_ZelSession::wechatSessionHasNoPassword()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    // With remembering switched on, the empty account further down is due to the kind of login and
    // not to the option being off.
    s.c().setZelRememberAccount(true);
    QVERIFY(s.c().startZelWechatLogin());
    const QString id = s.zel.platform.lastWechatChallenge();
    s.zel.platform.setWechatStatus(id, u"confirmed"_s, u"alice"_s);
    QVERIFY(s.c().pollZelWechatLogin(id));
    QVERIFY(s.c().zelAuthenticated());
    // Nothing of a WeChat login is remembered.
    QCOMPARE(s.c().zelRememberedAccount(), QString());
    QVERIFY(!s.zel.settings->contains(u"zel/rememberedPassword"_s));

    // Without a password the session cannot log in again once its token is gone.
    s.zel.platform.expireTokens();
    const int logins = int(s.zel.platform.requestsTo(loginPath).size());
    // The platform turns the old token down, and with no password to log in with, the refresh
    // fails with a message and sends no login request. The session is still reported as signed in
    // afterwards.
    QVERIFY(!s.c().refreshZelStores());
    QCOMPARE(s.c().errorMessage(), u"请先登录后再使用Zelmart订单"_s);
    QCOMPARE(s.zel.platform.requestsTo(loginPath).size(), logins);
    QVERIFY(s.c().zelAuthenticated());
}

// --- logout and the admin address ------------------------------------------------

void tst_ZelSession::logoutRefusedDuringPendingWrite()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    QVERIFY(s.c().loginZel(u"alice"_s, u"pw"_s));
    // Holding the answer keeps the order write pending for as long as the test needs. The wait
    // below lets the event loop run until the request has reached the platform.
    s.zel.platform.holdRoute(u"api/open/v1/orders"_s);
    const auto write = ZelFixture::start(*s.repository, ZelFixture::post({ { u"requestId"_s, u"r-1"_s } }));
    QTRY_COMPARE(s.zel.platform.heldCount(), 1);
    QVERIFY(s.repository->hasPendingZelWrites());

    // Returns nothing, so a refusal shows only in errorMessage and in the session still standing.
    // Leaving now would drop the token and store while the write's outcome is still open.
    s.c().logoutZel();
    QCOMPARE(s.c().errorMessage(), u"请先完成当前Zelmart操作，再退出账号"_s);
    QVERIFY(s.c().zelAuthenticated());
    // Refused even for the same account and the right password, because a new login would replace
    // the session under the pending write. The message differs from the logout's.
    QVERIFY(!s.c().loginZel(u"alice"_s, u"pw"_s));
    QCOMPARE(s.c().errorMessage(), u"请先完成当前Zelmart操作，再切换账号"_s);
    QVERIFY(s.c().zelAuthenticated());
    QCOMPARE(s.zel.platform.requestsTo(logoutPath).size(), 0);

    s.zel.platform.releaseHeld();
    // The write counts as finished once its callback has run, so the second logout has to wait for
    // that and not just for the release.
    QTRY_COMPARE(write->calls, 1);
    s.c().logoutZel();
    QVERIFY(!s.c().zelAuthenticated());
    QCOMPARE(s.c().errorMessage(), QString());
}

void tst_ZelSession::logoutClearsDeviceAndSession()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    QVERIFY(s.c().loginZel(u"alice"_s, u"pw"_s));
    // Started while already signed in, so that there is an open challenge for the logout to clear.
    QVERIFY(s.c().startZelWechatLogin());
    QVERIFY(s.c().zelWechatLoginJson() != u"{}"_s);
    // Shows that the device data was in the file beforehand; without this, the checks that it is
    // gone after the logout would prove nothing.
    QVERIFY(s.settingsText().contains(u"deviceSecret"_s));
    const QStringList tokens = s.zel.platform.issuedTokens();
    QCOMPARE(tokens.size(), 1);
    QSignalSpy session(&s.c(), &GroupBuyController::zelSessionChanged);

    s.c().logoutZel();
    QCOMPARE(session.count(), 1);
    QVERIFY(!s.c().zelAuthenticated());
    QCOMPARE(s.c().zelAccount(), QString());
    QCOMPARE(s.c().zelStoreId(), QString());
    QCOMPARE(s.c().zelWechatLoginJson(), u"{}"_s);
    QCOMPARE(s.c().errorMessage(), QString());
    const QString file = s.settingsText();
    QVERIFY(!file.contains(u"deviceId"_s));
    QVERIFY(!file.contains(u"deviceSecret"_s));
    QVERIFY(!file.contains(u"deviceAccount"_s));
    const QList<RecordedRequest> logouts = s.zel.platform.requestsTo(logoutPath);
    QCOMPARE(logouts.size(), 1);
    QCOMPARE(logouts.constFirst().method, QByteArray("POST"));
    QCOMPARE(bearerOf(logouts.constFirst()), u"Bearer "_s + tokens.constFirst());
    QCOMPARE(logouts.constFirst().json(), QJsonObject());
    QVERIFY(!s.zel.platform.hasToken(tokens.constFirst()));

    // Signed out already: no token, so no request.
    s.c().logoutZel();
    QCOMPARE(s.zel.platform.requestsTo(logoutPath).size(), 1);
}

void tst_ZelSession::adminLoginUrl_data()
{
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<QString>("encodedRedirect"); // empty: refused
    QTest::newRow("default page") << QString() << u"%2Fproducts"_s;
    QTest::newRow("blanks") << u"  "_s << u"%2Fproducts"_s;
    // The characters ?, &, = and the blank are all percent-encoded, so the whole page address
    // stays one value. A bare & would end it after day=1 and start another parameter.
    QTest::newRow("page with query") << u"/orders?day=1&x=a b"_s << u"%2Forders%3Fday%3D1%26x%3Da%20b"_s;
    QTest::newRow("no leading slash") << u"products"_s << QString();
    // Begins with a slash like a valid page, but two slashes make it an address relative to the
    // scheme, which a browser would read as the host x.
    QTest::newRow("another host") << u"//x"_s << QString();
}

void tst_ZelSession::adminLoginUrl()
{
    QFETCH(QString, redirect);
    QFETCH(QString, encodedRedirect);
    // Set up before the station, so the lines from building the controller and from the login,
    // where the token first appears, are captured as well.
    MessageCapture log;
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(twoStores(), u"s-1"_s);
    QVERIFY(s.c().loginZel(u"alice"_s, u"pw"_s));
    // value(0) gives an empty string if no token was issued. The next check stops there, since
    // every string contains the empty one and the searches below would mean nothing.
    const QString token = s.zel.platform.issuedTokens().value(0);
    QVERIFY(!token.isEmpty());

    const QString address = s.c().zelAdminLoginUrl(redirect);
    if (encodedRedirect.isEmpty()) {
        QCOMPARE(address, QString());
        QCOMPARE(s.c().errorMessage(), u"Zelmart后台页面地址无效"_s);
    } else {
        QCOMPARE(s.c().errorMessage(), QString());
        const QString expected = s.zel.platform.origin().toString() + u"/zel-admin/open-login#token="_s + token
            + u"&redirect="_s + encodedRedirect;
        QCOMPARE(address, expected);
        // The token and the page follow the #, a part that browsers do not send to the server. The
        // encoded ? of "/orders?day=1" must not turn into a query of the outer address.
        QVERIFY(!QUrl(address).hasQuery());
    }
    // The token is handed to the caller only: no property holds it and no log line shows it.
    const QMetaObject* meta = s.c().metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        QVERIFY(!meta->property(i).read(&s.c()).toString().contains(token));
    QStringList stationLines;
    for (const MessageCapture::Line& line : log.lines()) {
        if (line.category.startsWith(u"cashier."_s))
            stationLines.append(line.text);
    }
    // Without at least one station line the loop below would pass without having looked at
    // anything.
    QVERIFY(!stationLines.isEmpty());
    for (const QString& line : std::as_const(stationLines))
        QVERIFY2(!line.contains(token), qPrintable(line));
    // Compares a whole line, so the logged address has to stop before the fragment, and with it
    // before the token.
    if (!encodedRedirect.isEmpty())
        QVERIFY(stationLines.contains(u"ZEL admin address issued: http://127.0.0.1/zel-admin/open-login"_s));
}

void tst_ZelSession::adminLoginUrlSignedOut()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    // An empty page would normally stand for the default one, so the refusal here comes from the
    // missing session. It is decided locally, without a request.
    QCOMPARE(s.c().zelAdminLoginUrl(QString()), QString());
    QCOMPARE(s.c().errorMessage(), u"请先登录Zelmart账号"_s);
    QCOMPARE(s.zel.platform.requestedApiPaths(), QStringList());
}

// What scripts/run.sh starts beside the demo backend.
void tst_ZelSession::demoPlatform()
{
    SessionStation s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.installDemo();
    QVERIFY(s.c().loginZel(
        QString::fromLatin1(FakeStorePlatform::demoAccount), QString::fromLatin1(FakeStorePlatform::demoPassword)));
    QCOMPARE(jsonArray(s.c().zelStoresJson()).size(), 2);
    // The demo has two stores and neither is chosen at login, so its user has to switch to one
    // explicitly, as the test does next.
    QCOMPARE(s.c().zelStoreId(), QString());
    QVERIFY(s.c().zelHasPermission(u"order.read"_s));
    QVERIFY(s.c().switchZelStore(u"demo-store-1"_s));
    QCOMPARE(s.c().zelStoreName(), u"演示一店"_s);
    s.c().logoutZel();

    // The demo's WeChat challenge confirms the demo account on its third poll.
    QVERIFY(s.c().startZelWechatLogin());
    const QString id = s.zel.platform.lastWechatChallenge();
    QVERIFY(s.c().pollZelWechatLogin(id));
    QVERIFY(s.c().pollZelWechatLogin(id));
    QVERIFY(!s.c().zelAuthenticated());
    QVERIFY(s.c().pollZelWechatLogin(id));
    QVERIFY(s.c().zelAuthenticated());
    QCOMPARE(s.c().zelAccount(), u"demo"_s);
}

// Runs on a QCoreApplication without a GUI: the signals, waits and local network traffic need an
// event loop but no display.
QTEST_GUILESS_MAIN(tst_ZelSession)
#include "tst_ZelSession.moc"
