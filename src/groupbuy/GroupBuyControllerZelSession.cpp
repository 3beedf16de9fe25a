// The store-platform session: password, WeChat and remembered login, logout, permissions, the
// admin address, and the stores with the store switch.
#include "GroupBuyController.h"

#include "GroupBuyLogging.h"
#include "GroupBuyRepository.h"
#include "ZelAddresses.h"
#include "ZelRememberedPassword.h"
#include "backend/ApiResultJson.h"
#include "backend/TolerantJson.h"

#include <QJsonDocument>
#include <QSettings>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString signInFirstText = u"请先登录Zelmart账号"_s;
const QString rememberAccountKey = u"zel/rememberAccount"_s;
const QString rememberPasswordKey = u"zel/rememberPassword"_s;
const QString rememberedAccountKey = u"zel/rememberedAccount"_s;
const QString rememberedPasswordKey = u"zel/rememberedPassword"_s;
// The chosen store is kept together with the account that chose it. refreshZelStores reuses the
// stored id when the stored account equals the signed-in one, so a second account on the same
// machine does not start from the first one's choice.
const QString selectedStoreAccountKey = u"zel/selectedStoreAccount"_s;
const QString selectedStoreIdKey = u"zel/selectedStoreId"_s;

// Each list holds the accepted spellings of one field, since answers may write it in different
// cases or with a longer name.
constexpr std::array storeIdKeys { "id"_L1, "storeId"_L1, "StoreId"_L1 };
constexpr std::array storeNameKeys { "name"_L1, "storeName"_L1, "StoreName"_L1 };
constexpr std::array storeStatusKeys { "status"_L1, "Status"_L1 };
constexpr std::array currentStoreKeys { "currentStoreId"_L1, "CurrentStoreId"_L1 };
constexpr std::array defaultStoreKeys { "defaultStoreId"_L1, "DefaultStoreId"_L1 };
constexpr std::array urlKeys { "url"_L1 };
constexpr std::array statusKeys { "status"_L1 };
constexpr std::array accountKeys { "account"_L1 };

QString zelStoreIdOf(const QJsonObject& store)
{
    return jsonValueText(firstJsonValue(store, storeIdKeys));
}

QString zelStoreNameOf(const QJsonObject& store)
{
    return jsonValueText(firstJsonValue(store, storeNameKeys));
}

// A store needs an id to be selectable. The status is compared trimmed and in lower case, so "
// Disabled " is refused, while a store without a status or with an unfamiliar one counts as
// usable.
bool isUsableStore(const QJsonObject& store)
{
    if (zelStoreIdOf(store).isEmpty())
        return false;
    const QString status = jsonValueText(firstJsonValue(store, storeStatusKeys)).trimmed().toLower();
    return status != "disabled"_L1 && status != "inactive"_L1;
}

// Returns an empty object when no store has the id. switchZelStore takes that as "not available",
// and zelStoreName then gets its text from a record without a name.
QJsonObject findZelStore(const QString& storesJson, const QString& storeId)
{
    const QString id = storeId.trimmed();
    for (const QJsonValue& element : recordsArrayFromJsonText(storesJson)) {
        if (element.isObject() && zelStoreIdOf(element.toObject()) == id)
            return element.toObject();
    }
    return {};
}

} // namespace

// --- session ------------------------------------------------------------------

bool GroupBuyController::zelAccountOperationBlocked() const
{
    // An account change has to wait for two things: a running account operation, shown by the busy
    // flag, and writes the repository has not finished. Without a repository there are no pending
    // writes.
    return m_zelOperationBusy || (m_repository && m_repository->hasPendingZelWrites());
}

// Sets the sign-in flag, account and password as one unit. Passing false ignores the other two
// arguments and stores them empty. zelSessionChanged goes out after the three fields are in place,
// and only if one of them differs.
void GroupBuyController::setZelSession(bool authenticated, const QString& account, const QString& password)
{
    const QString newAccount = authenticated ? account.trimmed() : QString();
    const QString newPassword = authenticated ? password : QString();
    // This runs before the equality check below, so store, permission and business data are wiped
    // even when nobody was signed in and the method then returns without zelSessionChanged.
    if (!authenticated) {
        m_zelStoreId.clear();
        m_zelStoresJson = u"[]"_s;
        m_zelStoreScopesJson.clear();
        m_zelPermissionsJson = u"[]"_s;
        m_zelPasswordChangeRequired = false;
        clearZelBusinessState();
        emit zelStoresChanged();
    }
    if (m_zelAuthenticated == authenticated && m_zelAccount == newAccount && m_zelPassword == newPassword)
        return;
    m_zelAuthenticated = authenticated;
    m_zelAccount = newAccount;
    m_zelPassword = newPassword;
    emit zelSessionChanged();
}

// Takes permissions and the password-change flag from a login answer. It emits nothing itself:
// both logins call it just before setZelSession(true, ...), so listeners of zelSessionChanged
// already find the new permissions. A setZelSession(false, ...) after it would wipe them again.
void GroupBuyController::applyZelSession(const QJsonObject& data)
{
    // The user record may sit under "user" or, when that is missing or empty, under "account".
    // Permissions inside the user record win over a list beside it.
    QJsonObject user = data.value("user"_L1).toObject();
    if (user.isEmpty())
        user = data.value("account"_L1).toObject();
    QJsonArray permissions = user.value("permissions"_L1).toArray();
    if (permissions.isEmpty())
        permissions = data.value("permissions"_L1).toArray();
    m_zelPermissionsJson = compactJsonArrayText(permissions);
    const QJsonValue ownFlag = data.value("passwordChangeRequired"_L1);
    const QJsonValue userFlag = user.value("passwordChangeRequired"_L1);
    // A boolean beside the user record decides even when it is false: false there and true in the
    // user record gives false. The user's flag counts when the outer one is missing or not a
    // boolean, and with neither the result is false.
    m_zelPasswordChangeRequired = ownFlag.isBool() ? ownFlag.toBool() : userFlag.isBool() && userFlag.toBool();
}

void GroupBuyController::setZelWechatLoginJson(const QString& value)
{
    if (m_zelWechatLoginJson == value)
        return;
    m_zelWechatLoginJson = value;
    emit zelBusinessJsonChanged();
}

void GroupBuyController::clearZelBusinessState()
{
    // Every business answer of the ended session goes back to "{}".
    setZelWechatLoginJson(u"{}"_s);
    // The loop runs over addresses rather than values, because a list of QStrings would hold
    // copies and the members would keep their old text.
    for (QString* json :
        { &m_zelAfterSalesJson, &m_zelSelectedAfterSaleJson, &m_zelAppointmentsJson, &m_zelSelectedAppointmentJson,
            &m_zelBusinessActionJson, &m_zelRefundPreviewJson, &m_zelRefundVerificationJson, &m_zelRefundsJson })
        setZelBusinessJson(*json, u"{}"_s);
    if (m_zelRetailRightsJson != u"{}"_s) {
        m_zelRetailRightsJson = u"{}"_s;
        emit zelBusinessJsonChanged();
    }
}

// Puts paging, filters, summary and selection back to the state before the first query. Logout and
// a real change of store come here, so that page numbers and totals of one store are not continued
// for another.
void GroupBuyController::resetZelOrderList()
{
    // A load still running for the old session or store finishes without touching the list; a
    // query waiting behind it would only ask for the old store again.
    m_queuedZelOrdersRequest.reset();
    m_zelOrderPage = 0;
    m_zelOrderTotal = 0;
    m_zelOrderHasMore = false;
    m_zelLastFilters = QJsonObject();
    setZelHistoryJson(u"[]"_s);
    setZelSummaryJson(u"{}"_s);
    setZelSelectedOrderJson(QString());
}

// Signs in with a password and succeeds only if the store list can be loaded as well. Blank input
// is refused before the old session is touched, so a half-filled form does not sign anyone out.
// Once the request starts, the previous session is gone, whatever the outcome.
bool GroupBuyController::loginZel(const QString& account, const QString& password)
{
    if (zelAccountOperationBlocked()) {
        setErrorMessage(u"请先完成当前Zelmart操作，再切换账号"_s);
        return false;
    }
    // Shares its flag with zelAccountOperationBlocked, which turns away a second login, a logout
    // or a WeChat poll meanwhile. refreshZelStores and switchZelStore do not test the flag, so the
    // login can call them while holding it.
    ZelOperationBusyGuard busy(m_zelOperationBusy);
    setErrorMessage(QString());
    const QString trimmed = account.trimmed();
    if (trimmed.isEmpty() || password.isEmpty()) {
        setErrorMessage(u"请输入Zelmart账号和密码"_s);
        return false;
    }
    setZelSession(false, QString(), QString());
    const ApiResult result = m_repository->loginZel(trimmed, password);
    if (!result.isSuccess()) {
        setZelSession(false, QString(), QString());
        setErrorMessage(apiErrorText(result, u"Zelmart登录失败"_s));
        qCInfo(lcGroupBuy).noquote() << "ZEL login failed: account=" + trimmed;
        return false;
    }
    applyZelSession(result.data().toObject());
    // The new account starts without a store, so refreshZelStores has no earlier selection to
    // prefer and the first switch counts as a change that resets the order list.
    m_zelStoreId.clear();
    m_zelStoresJson = u"[]"_s;
    m_zelStoreScopesJson = u"[]"_s;
    emit zelStoresChanged();
    setZelSession(true, trimmed, password);
    qCInfo(lcGroupBuy).noquote() << "ZEL login succeeded: account=" + trimmed;
    // Must come after setZelSession(true, ...), because refreshZelStores refuses to run without a
    // session and sends the account and password stored there. The login is remembered after both
    // steps worked, so a rejected password does not replace a remembered one.
    if (refreshZelStores()) {
        rememberZelLogin(trimmed, password);
        return true;
    }
    // Without stores the login is undone on the platform and here. The reason is copied first and
    // set last, so it is what remains after the cleanup.
    const QString message = m_errorMessage;
    m_repository->logoutZel();
    setZelSession(false, QString(), QString());
    setErrorMessage(message.isEmpty() ? u"Zelmart门店列表获取失败"_s : message);
    return false;
}

// Signs in with the remembered data and returns false without a message when a flag or value is
// absent. If that account is already signed in, it returns true without a new request; a session
// of another account is replaced through loginZel.
bool GroupBuyController::autoLoginZel()
{
    if (!m_zelRememberAccount || !m_zelRememberPassword)
        return false;
    const QString account = m_zelRememberedAccount.trimmed();
    if (account.isEmpty() || m_zelRememberedPassword.isEmpty())
        return false;
    if (m_zelAuthenticated && m_zelAccount == account)
        return true;
    return loginZel(account, m_zelRememberedPassword);
}

void GroupBuyController::logoutZel()
{
    if (zelAccountOperationBlocked()) {
        setErrorMessage(u"请先完成当前Zelmart操作，再退出账号"_s);
        return;
    }
    ZelOperationBusyGuard busy(m_zelOperationBusy);
    // The local session ends before the platform is called, so the account and password are
    // already gone from the members whatever the call returns.
    setZelSession(false, QString(), QString());
    // A failed platform logout still ends the session here.
    m_repository->logoutZel();
    resetZelOrderList();
    clearZelBusinessState();
    clearZelRetailState();
    clearCoupon();
    qCInfo(lcGroupBuy) << "ZEL logout done";
}

// Compares whole permission names, with case, against the list applyZelSession stored. A blank
// name or a list that does not parse as an array means no permission.
bool GroupBuyController::zelHasPermission(const QString& permission) const
{
    const QString wanted = permission.trimmed();
    if (wanted.isEmpty())
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(m_zelPermissionsJson.toUtf8());
    if (!document.isArray())
        return false;
    for (const QJsonValue& element : document.array()) {
        if (element.isString() && element.toString() == wanted)
            return true;
    }
    return false;
}

// An empty return value means failure, with the reason in the error message. A successful answer
// without an address is treated as a failure too. After a WeChat login the password passed on is
// empty.
QString GroupBuyController::zelAdminLoginUrl(const QString& redirect)
{
    setErrorMessage(QString());
    if (!m_zelAuthenticated) {
        setErrorMessage(signInFirstText);
        return {};
    }
    const ApiResult result = m_repository->zelAdminLoginUrl(redirect, m_zelAccount, m_zelPassword);
    if (!result.isSuccess()) {
        setErrorMessage(apiErrorText(result, u"Zelmart后台入口获取失败"_s));
        return {};
    }
    const QString address = jsonValueText(firstJsonValue(result.data().toObject(), urlKeys));
    if (address.isEmpty())
        setErrorMessage(u"Zelmart后台入口获取失败"_s);
    return address;
}

QString GroupBuyController::zelStorePlatformHost() const
{
    return zelStoreOrigin().host();
}

// --- WeChat login -------------------------------------------------------------

bool GroupBuyController::startZelWechatLogin()
{
    setErrorMessage(QString());
    const ApiResult result = m_repository->startZelWechatLogin();
    if (!result.isSuccess()) {
        setErrorMessage(apiErrorText(result, u"Zelmart微信登录二维码获取失败"_s));
        return false;
    }
    // A failed request leaves the previous login data in place, since only a successful answer is
    // stored.
    setZelWechatLoginJson(apiResultDataJson(result));
    return true;
}

// The return value tells whether the poll went through, not whether someone is signed in: a code
// still waiting to be scanned also gives true. False means blocked, failed, an answer without an
// account, or stores that could not be loaded.
bool GroupBuyController::pollZelWechatLogin(const QString& challengeId)
{
    // A timer tick during another account operation is refused silently.
    if (zelAccountOperationBlocked())
        return false;
    ZelOperationBusyGuard busy(m_zelOperationBusy);
    setErrorMessage(QString());
    const ApiResult result = m_repository->pollZelWechatLogin(challengeId);
    if (!result.isSuccess()) {
        setErrorMessage(apiErrorText(result, u"Zelmart微信登录状态查询失败"_s));
        return false;
    }
    // Stored before the status is judged, so the page sees each successful answer, including one
    // that leads to no sign-in.
    setZelWechatLoginJson(apiResultDataJson(result));
    const QJsonObject data = result.data().toObject();
    // Only a status that signs in changes the session; the page reads every other one from
    // zelWechatLoginJson and decides on zelAuthenticated.
    if (!isZelWechatSignIn(data))
        return true;
    const QString account = jsonValueText(firstJsonValue(data.value("user"_L1).toObject(), accountKeys));
    if (account.isEmpty()) {
        setErrorMessage(u"Zelmart微信登录未返回账号信息"_s);
        return false;
    }
    // Same order as in loginZel: permissions first, then the session, then the stores, which need
    // the session.
    applyZelSession(data);
    // There is no password in this flow, so later store and admin requests go out with an empty
    // one. rememberZelLogin is not called either, which leaves a remembered password login
    // untouched.
    setZelSession(true, account, QString());
    qCInfo(lcGroupBuy).noquote() << "ZEL wechat login succeeded: account=" + account.trimmed();
    if (refreshZelStores())
        return true;
    const QString message = m_errorMessage;
    m_repository->logoutZel();
    // Ending the session also sets zelWechatLoginJson back to "{}", so the sign-in answer stored
    // above is gone by the time the error is shown.
    setZelSession(false, QString(), QString());
    setErrorMessage(message);
    return false;
}

// --- stores -------------------------------------------------------------------

QString GroupBuyController::zelStoreName() const
{
    return zelStoreNameOf(findZelStore(m_zelStoresJson, m_zelStoreId));
}

// Loads the stores, keeps the usable ones and picks one. True can also mean that several stores
// came back and none was picked; zelStoreId is then empty and a choice is still needed. A failed
// request keeps the old list, whereas an empty list clears the selection and fails.
bool GroupBuyController::refreshZelStores()
{
    setErrorMessage(QString());
    if (!m_zelAuthenticated) {
        setErrorMessage(signInFirstText);
        return false;
    }
    const ApiResult result = m_repository->fetchZelStores(m_zelAccount, m_zelPassword);
    if (!result.isSuccess()) {
        setErrorMessage(apiErrorText(result, u"Zelmart门店列表获取失败"_s));
        return false;
    }
    const QJsonObject dataObject = result.data().toObject();
    const QString currentId = jsonValueText(firstJsonValue(dataObject, currentStoreKeys));
    const QString defaultId = jsonValueText(firstJsonValue(dataObject, defaultStoreKeys));
    QJsonArray stores;
    QJsonArray ids;
    QStringList idTexts;
    // The three lists stay parallel: whole records for names and lookups, ids for the scopes, and
    // id texts for the candidate check and the log.
    for (const QJsonValue& element : recordsArray(result.data())) {
        if (!element.isObject() || !isUsableStore(element.toObject()))
            continue;
        stores.append(element);
        ids.append(zelStoreIdOf(element.toObject()));
        idTexts.append(zelStoreIdOf(element.toObject()));
    }
    m_zelStoresJson = compactJsonArrayText(stores);
    m_zelStoreScopesJson = compactJsonArrayText(ids);
    qCInfo(lcGroupBuy).noquote() << "ZEL stores fetched:" << u"account="_s + m_zelAccount
                                 << u"count="_s + QString::number(stores.size())
                                 << u"storeIds="_s + idTexts.join(QLatin1Char(','));
    emit zelStoresChanged();
    if (stores.isEmpty()) {
        m_zelStoreId.clear();
        // The signal above went out while the old store id was still set, so listeners are told
        // again once it is empty.
        emit zelStoresChanged();
        setErrorMessage(u"Zelmart已登录，但服务端未返回可管理门店，请重新登录后重试"_s);
        return false;
    }

    // Candidates in order of preference: the store in use, the one saved for this account, the
    // platform's current one, its default, and a sole store. With "7" in use but no longer listed,
    // "5" saved and listed, and "9" current, the result is "5".
    QStringList candidates { m_zelStoreId };
    if (m_settings && m_settings->value(selectedStoreAccountKey).toString().trimmed() == m_zelAccount)
        candidates.append(m_settings->value(selectedStoreIdKey).toString().trimmed());
    candidates.append(currentId);
    candidates.append(defaultId);
    if (stores.size() == 1)
        candidates.append(idTexts.constFirst());
    // The first listed candidate decides. If switching to it fails, that failure is returned and
    // later candidates are not tried. When the store in use is still listed, the platform is asked
    // again, but switchZelStore sees no change and keeps the loaded orders.
    for (const QString& candidate : std::as_const(candidates)) {
        if (!candidate.isEmpty() && idTexts.contains(candidate))
            return switchZelStore(candidate);
    }
    m_zelStoreId.clear();
    emit zelStoresChanged();
    return true;
}

// Accepts only a store from the loaded list, so refreshZelStores has to run first. The platform is
// asked before anything changes here; after a refusal the old store, its orders and the saved
// choice remain.
bool GroupBuyController::switchZelStore(const QString& storeId)
{
    setErrorMessage(QString());
    if (!m_zelAuthenticated) {
        setErrorMessage(signInFirstText);
        return false;
    }
    const QString id = storeId.trimmed();
    if (findZelStore(m_zelStoresJson, id).isEmpty()) {
        setErrorMessage(u"所选Zelmart门店不可用，请刷新门店列表"_s);
        return false;
    }
    const ApiResult result = m_repository->switchZelStore(id, m_zelAccount, m_zelPassword);
    if (!result.isSuccess()) {
        setErrorMessage(apiErrorText(result, u"Zelmart门店切换失败"_s));
        return false;
    }
    // Has to be worked out before the next line overwrites the old id.
    const bool changed = id != m_zelStoreId;
    m_zelStoreId = id;
    if (m_settings) {
        m_settings->setValue(selectedStoreAccountKey, m_zelAccount);
        m_settings->setValue(selectedStoreIdKey, id);
        m_settings->sync();
    }
    if (!changed) {
        emit zelStoresChanged();
        return true;
    }
    // Data of the old store is dropped before the signals, so a listener that reads the order list
    // finds it empty rather than filled with the other store's orders.
    resetZelOrderList();
    clearZelRetailState();
    clearCoupon();
    emit zelStoresChanged();
    emit zelStoreChanged();
    return true;
}

// --- remembered login ---------------------------------------------------------

void GroupBuyController::loadZelRememberedLogin()
{
    if (!m_settings)
        return;
    m_zelRememberAccount = m_settings->value(rememberAccountKey, false).toBool();
    m_zelRememberPassword = m_settings->value(rememberPasswordKey, false).toBool();
    m_zelRememberedAccount
        = m_zelRememberAccount ? m_settings->value(rememberedAccountKey).toString().trimmed() : QString();
    if (m_zelRememberPassword) {
        const ProtectionPlatform platform = m_repository ? m_repository->protectionPlatform() : ProtectionPlatform {};
        m_zelRememberedPassword
            = recoverZelRememberedPassword(m_settings->value(rememberedPasswordKey).toString().trimmed(), platform);
        // A value this user and machine cannot read turns remembering off instead of keeping it.
        if (m_zelRememberedPassword.isEmpty()) {
            m_zelRememberPassword = false;
            m_settings->remove(rememberedPasswordKey);
            qCInfo(lcGroupBuy) << "ZEL remembered password unreadable: remembering turned off";
        } else {
            // A remembered password is of no use without its account, so the account option
            // follows it here, as in setZelRememberPassword and rememberZelLogin.
            m_zelRememberAccount = true;
        }
    }
    // Writes the outcome back: a dropped password stays dropped at the next start, and a recovered
    // one is protected anew.
    saveZelRememberedLogin();
}

// Brings the settings in line with the members. A value that is off or empty has its key removed,
// so no old account or password stays behind a cleared option.
void GroupBuyController::saveZelRememberedLogin()
{
    if (!m_settings)
        return;
    m_settings->setValue(rememberAccountKey, m_zelRememberAccount);
    m_settings->setValue(rememberPasswordKey, m_zelRememberPassword);
    const QString account = m_zelRememberedAccount.trimmed();
    if (m_zelRememberAccount && !account.isEmpty())
        m_settings->setValue(rememberedAccountKey, account);
    else
        m_settings->remove(rememberedAccountKey);
    // If protection yields nothing, the key is removed; there is no fallback to the plain
    // password.
    const ProtectedString stored = m_zelRememberPassword && !m_zelRememberedPassword.isEmpty()
        ? protectZelRememberedPassword(
            m_zelRememberedPassword, m_repository ? m_repository->protectionPlatform() : ProtectionPlatform {})
        : ProtectedString();
    if (!stored.isEmpty())
        m_settings->setValue(rememberedPasswordKey, stored);
    else
        m_settings->remove(rememberedPasswordKey);
    m_settings->sync();
}

// Turning the account off also turns the password off and forgets both values, because a password
// may not be remembered without its account. The settings are written on each call, the signal
// follows only a real change.
void GroupBuyController::setZelRememberAccount(bool value)
{
    bool changed = false;
    if (!value && m_zelRememberPassword) {
        m_zelRememberPassword = false;
        m_zelRememberedPassword.clear();
        changed = true;
    }
    if (value != m_zelRememberAccount) {
        m_zelRememberAccount = value;
        changed = true;
    }
    if (!value && !m_zelRememberedAccount.isEmpty()) {
        m_zelRememberedAccount.clear();
        changed = true;
    }
    saveZelRememberedLogin();
    if (changed)
        emit zelRememberOptionsChanged();
}

// Turning this on brings the account option with it, but takes no password from the running
// session. The password is filled in by the next successful loginZel, and until then autoLoginZel
// finds it empty and does nothing.
void GroupBuyController::setZelRememberPassword(bool value)
{
    bool changed = false;
    if (value && !m_zelRememberAccount) {
        m_zelRememberAccount = true;
        changed = true;
    }
    if (value != m_zelRememberPassword) {
        m_zelRememberPassword = value;
        changed = true;
    }
    if (!value && !m_zelRememberedPassword.isEmpty()) {
        m_zelRememberedPassword.clear();
        changed = true;
    }
    saveZelRememberedLogin();
    if (changed)
        emit zelRememberOptionsChanged();
}

// Called after a complete password login. With both options off it forgets what was remembered;
// otherwise it stores the account, and the password only if that option is on.
void GroupBuyController::rememberZelLogin(const QString& account, const QString& password)
{
    const QString trimmed = account.trimmed();
    if (!m_zelRememberAccount && !m_zelRememberPassword) {
        const bool changed = !m_zelRememberedAccount.isEmpty() || !m_zelRememberedPassword.isEmpty();
        m_zelRememberedAccount.clear();
        m_zelRememberedPassword.clear();
        saveZelRememberedLogin();
        if (changed)
            emit zelRememberOptionsChanged();
        return;
    }
    bool changed = false;
    if (m_zelRememberPassword && !m_zelRememberAccount) {
        m_zelRememberAccount = true;
        changed = true;
    }
    if (trimmed != m_zelRememberedAccount) {
        m_zelRememberedAccount = trimmed;
        changed = true;
    }
    // With just the account option on, this is empty and so clears a password left from earlier.
    const QString kept = m_zelRememberPassword ? password : QString();
    if (kept != m_zelRememberedPassword) {
        m_zelRememberedPassword = kept;
        changed = true;
    }
    saveZelRememberedLogin();
    if (changed)
        emit zelRememberOptionsChanged();
}
