/*
 * Signs a merchant account in and out, keeps that session alive, and publishes the result to the
 * UI as change signals. Explicit logins, from the form or from a saved account, meet in
 * applyLoginResult, while loadUserInfo reads the store name and permissions and starts recovery
 * when the session has expired. Repository calls can let other code run while they wait, so m_busy
 * and m_loadingUserInfo refuse nested calls, and a session generation taken before a call tells
 * whether its answer still belongs to the current session. The saved account store is optional;
 * the repository is required.
 */
#include "LoginController.h"

#include "AuthRepository.h"
#include "BackendLogging.h"
#include "RefundGrant.h"
#include "core/JsonRead.h"
#include "settings/SavedAccountStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

const QString guardSwitchText = QStringLiteral("请先完成当前收款或核销，再切换账号");
const QString guardLogoutText = QStringLiteral("请先完成当前收款或核销，再退出账号");
const QString loginSucceededText = QStringLiteral("登录成功");
const QString sessionRestoredText = QStringLiteral("登录状态已恢复");
const QString noAccountManagementText = QStringLiteral("账号管理不可用");
constexpr int sessionExpiredCode = -101;

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

// The expiry code counts only when the transport reported no error. A result with code -101 and a
// network error is treated as an ordinary failure, so it never triggers a refresh or a re-login.
bool isCleanSessionExpiry(const ApiResult& result)
{
    return result.networkError.isEmpty() && result.code == sessionExpiredCode;
}

// Gathers permission codes from the shapes an answer may use: a separated string, an array, or an
// object that names one code. Codes are stored in upper case because hasPermission looks them up
// that way. Numbers, booleans, null and missing values add nothing.
void collectPermissions(const QJsonValue& value, QSet<QString>& into)
{
    if (value.isString()) {
        // A run of separators counts as one: "admin, refund;view" splits into three parts and
        // yields ADMIN, REFUND and VIEW.
        static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
        const QStringList parts = value.toString().split(separators, Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            // The pattern's \s does not cover wide Unicode spaces such as U+3000, so trimming
            // still matters at the ends of a part.
            const QString code = part.trimmed().toUpper();
            if (!code.isEmpty())
                into.insert(code);
        }
    } else if (value.isArray()) {
        const QJsonArray items = value.toArray();
        // Items may mix shapes, since each goes through the same function: ["a", {"code":"b"}]
        // gives A and B.
        for (const QJsonValue& item : items)
            collectPermissions(item, into);
    } else if (value.isObject()) {
        // An object adds one code at most, and its nested values are not searched.
        const QString code = JsonRead::readNonEmptyString(value.toObject(),
            { QLatin1StringView("permission"), QLatin1StringView("Permission"), QLatin1StringView("code"),
                QLatin1StringView("Code"), QLatin1StringView("name"), QLatin1StringView("Name"),
                QLatin1StringView("authority"), QLatin1StringView("Authority"), QLatin1StringView("role"),
                QLatin1StringView("Role") });
        if (!code.isEmpty())
            into.insert(code.toUpper());
    }
}

} // namespace

// Starts signed in when the repository already holds a token. Members are written directly here,
// without change signals, because nothing can be connected to this object yet.
LoginController::LoginController(AuthRepository* repository, SavedAccountStore* savedAccounts, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_savedAccounts(savedAccounts)
    , m_authenticated(repository->hasAccessToken())
{
    if (m_savedAccounts) {
        connect(m_savedAccounts, &SavedAccountStore::accountsChanged, this, &LoginController::savedAccountsChanged);
        connect(m_savedAccounts, &SavedAccountStore::currentAccountChanged, this,
            &LoginController::currentSavedAccountChanged);
        connect(m_savedAccounts, &SavedAccountStore::loginRememberOptionsChanged, this,
            &LoginController::copyRememberOptionsFromStore);

        m_rememberAccount = m_savedAccounts->rememberAccount();
        m_rememberPassword = m_savedAccounts->rememberPassword();
        const QString remembered = m_savedAccounts->rememberedAccount();
        // The password is looked up only when both options are on, so the form may start with a
        // name and an empty password.
        if (m_rememberAccount && !remembered.isEmpty()) {
            m_account = remembered;
            if (m_rememberPassword)
                m_password = m_savedAccounts->findByAccount(remembered).password;
        }
    }
    // Must follow the block above: it compares the remembered name with the account that owns the
    // stored session.
    adoptStoredSession();
}

// Makes m_account agree with the account that owns the stored session. With "A" remembered and a
// session of "B", the account becomes "B", and the password is B's saved one or empty, never A's.
// Without this, a later silent re-login could sign in the wrong account.
void LoginController::adoptStoredSession()
{
    if (!m_authenticated)
        return;
    const QString owner = m_repository->sessionAccount();
    if (owner.isEmpty()) {
        // An older session without its account: the remembered name stands for it as before; with
        // no name at all no identity check could pass, so the login is asked for instead.
        if (!m_account.trimmed().isEmpty())
            return;
        qCInfo(lcBackend, "Stored session without an account dropped");
        m_repository->clearSession();
        m_authenticated = false;
        return;
    }
    if (m_savedAccounts)
        m_savedAccounts->markSignedIn(owner);
    // The names match, so the remembered name and password stay as loaded, and
    // m_accountFromStoredSession stays false.
    if (sameMerchantAccount(m_account, owner))
        return;
    // The session's account wins over a remembered name that another login left behind.
    m_account = owner;
    m_password = m_savedAccounts && m_rememberPassword ? m_savedAccounts->findByAccount(owner).password : QString();
    m_accountFromStoredSession = true;
}

// Undoes the name taken over by adoptStoredSession: if "B" came from the session while "A" is
// remembered, the form returns to "A", or to an empty name when remembering is off. After an
// explicit login the flag is already false and the account stays as typed.
void LoginController::releaseStoredSessionAccount()
{
    // Once the session ends, only a remembered name may wait in the login form.
    if (!m_accountFromStoredSession)
        return;
    m_accountFromStoredSession = false;
    setAccount(m_savedAccounts && m_rememberAccount ? m_savedAccounts->rememberedAccount() : QString());
}

// Like the other setters here, returns without a signal when the value is unchanged, so listeners
// that write the same value back cause no loop.
void LoginController::setAccount(const QString& account)
{
    if (m_account == account)
        return;
    m_account = account;
    emit accountChanged();
}

void LoginController::setPassword(const QString& password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
}

// The codes come from a QSet, so their order in the array is arbitrary and may differ between
// runs.
QString LoginController::permissionsJson() const
{
    QJsonArray codes;
    for (const QString& code : m_permissions)
        codes.append(code);
    return QString::fromUtf8(QJsonDocument(codes).toJson(QJsonDocument::Compact));
}

QString LoginController::savedAccountsJson() const
{
    return m_savedAccounts ? m_savedAccounts->accountsJson() : QStringLiteral("[]");
}

QString LoginController::currentSavedAccountId() const
{
    return m_savedAccounts ? m_savedAccounts->currentAccountId() : QString();
}

// Together with setRememberPassword this keeps one rule: a password is remembered only along with
// its account. Turning the account off therefore turns the password off first, so no listener sees
// the forbidden pair in between.
void LoginController::setRememberAccount(bool remember)
{
    if (!remember && m_rememberPassword)
        applyRememberPassword(false);
    applyRememberAccount(remember);
}

// The same rule from the other side: asking to remember the password switches the account option
// on before it.
void LoginController::setRememberPassword(bool remember)
{
    if (remember && !m_rememberAccount)
        applyRememberAccount(true);
    applyRememberPassword(remember);
}

void LoginController::applyRememberAccount(bool remember)
{
    if (m_rememberAccount == remember)
        return;
    // The member goes first: the store's change signal copies its options back here.
    m_rememberAccount = remember;
    if (m_savedAccounts)
        m_savedAccounts->setRememberAccount(remember);
    emit rememberAccountChanged();
}

void LoginController::applyRememberPassword(bool remember)
{
    if (m_rememberPassword == remember)
        return;
    m_rememberPassword = remember;
    if (m_savedAccounts)
        m_savedAccounts->setRememberPassword(remember);
    emit rememberPasswordChanged();
}

// Brings changes made in the store to this object's listeners. When the change began in
// applyRememberAccount or applyRememberPassword, the member already holds the new value, so no
// second signal is sent for it here.
void LoginController::copyRememberOptionsFromStore()
{
    // Both options are read before either signal goes out, so a listener that changes the store
    // cannot mix old and new values in this pass.
    const bool rememberAccount = m_savedAccounts->rememberAccount();
    const bool rememberPassword = m_savedAccounts->rememberPassword();
    if (m_rememberAccount != rememberAccount) {
        m_rememberAccount = rememberAccount;
        emit rememberAccountChanged();
    }
    if (m_rememberPassword != rememberPassword) {
        m_rememberPassword = rememberPassword;
        emit rememberPasswordChanged();
    }
}

// The handler returns true once the session works again. When set, it replaces the built-in
// refresh and re-login in loadUserInfo; an empty function brings them back.
void LoginController::setSessionRecoveryHandler(std::function<bool()> handler)
{
    m_sessionRecoveryHandler = std::move(handler);
}

// The handler returns true when the account may change now; heldBy supplies a text placed before
// the refusal. Either may be empty: without a handler every switch is allowed, and without heldBy
// the refusal stands alone.
void LoginController::setAccountSwitchGuard(std::function<bool()> handler, std::function<QString()> heldBy)
{
    m_accountSwitchGuard = std::move(handler);
    m_accountSwitchHeldBy = std::move(heldBy);
}

QString LoginController::switchRefusedText(const QString& refusal) const
{
    const QString held = m_accountSwitchHeldBy ? m_accountSwitchHeldBy() : QString();
    return held.isEmpty() ? refusal : held + QStringLiteral("，") + refusal;
}

bool LoginController::switchAllowed() const
{
    return !m_accountSwitchGuard || m_accountSwitchGuard();
}

// Signs in with the account and password in the form. The guard is asked only when a session is
// already open, since a first login interrupts nothing. Empty input goes through failLogin like a
// refused login.
bool LoginController::login()
{
    if (m_authenticated && !switchAllowed()) {
        setErrorMessage(switchRefusedText(guardSwitchText));
        return false;
    }
    if (m_busy)
        return false;
    // The credentials are copied before the wait, because the form can change while the call runs;
    // the copies sent are the ones applied and remembered.
    const QString name = m_account.trimmed();
    const QString password = m_password;
    if (name.isEmpty() || password.isEmpty())
        return failLogin(QStringLiteral("请输入账号和密码"));

    setBusy(true);
    const quint64 generation = m_repository->sessionGeneration();
    const ApiResult result = m_repository->login(name, password, true);
    setBusy(false);
    // A success is applied even if the generation moved. A failure is applied only if it did not
    // move, because failLogin would otherwise end a session that was opened during the wait.
    if (result.isSuccess() || m_repository->sessionGeneration() == generation)
        return applyLoginResult(result, name, password, QString(), false, true);
    qCInfo(lcBackend, "Login answer dropped: session changed meanwhile");
    return false;
}

// Signs in with the given credentials and stores them only after the server accepts them. Refusals
// before the call only set the action message and leave the login form's error and the session as
// they were.
bool LoginController::addSavedAccount(const QString& account, const QString& password, const QString& remark)
{
    if (!switchAllowed()) {
        setAccountActionMessage(switchRefusedText(guardSwitchText));
        return false;
    }
    if (m_busy)
        return false;
    const QString name = account.trimmed();
    if (name.isEmpty() || password.isEmpty()) {
        setAccountActionMessage(QStringLiteral("请输入用户名和密码"));
        return false;
    }
    if (!m_savedAccounts) {
        setAccountActionMessage(noAccountManagementText);
        return false;
    }
    return loginAsSavedAccount(name, password, remark);
}

bool LoginController::switchSavedAccount(const QString& id)
{
    if (!switchAllowed()) {
        setAccountActionMessage(switchRefusedText(guardSwitchText));
        return false;
    }
    if (m_busy)
        return false;
    if (!m_savedAccounts) {
        setAccountActionMessage(noAccountManagementText);
        return false;
    }
    const SavedAccount record = m_savedAccounts->findById(id);
    // A record without an id means that the store has no such account.
    if (record.id.isEmpty()) {
        setAccountActionMessage(QStringLiteral("未找到要切换的账号"));
        return false;
    }
    // The stored remark is passed along because a successful login saves the account again.
    return loginAsSavedAccount(record.account, record.password, record.remark);
}

// Shared by adding and switching. It drops late failures as login() does, but a failure that is
// applied keeps the current session, so a mistyped password for another account does not sign the
// station out.
bool LoginController::loginAsSavedAccount(const QString& name, const QString& password, const QString& remark)
{
    setBusy(true);
    const quint64 generation = m_repository->sessionGeneration();
    const ApiResult result = m_repository->login(name, password, true);
    setBusy(false);
    if (result.isSuccess() || m_repository->sessionGeneration() == generation)
        return applyLoginResult(result, name, password, remark, true, false);
    qCInfo(lcBackend, "Saved account login answer dropped: session changed meanwhile");
    return false;
}

// Saves the credentials held in memory, without asking the server. The password is empty after
// logout, or when a stored session was adopted without a saved password, and then a new login is
// needed first.
bool LoginController::saveCurrentAccount(const QString& remark)
{
    if (!m_savedAccounts) {
        setAccountActionMessage(noAccountManagementText);
        return false;
    }
    const QString name = m_account.trimmed();
    if (name.isEmpty() || m_password.isEmpty()) {
        setAccountActionMessage(QStringLiteral("当前账号没有可保存的密码，请重新登录后再保存"));
        return false;
    }
    const QString id = m_savedAccounts->saveAccount(name, m_password, remark, true);
    if (id.isEmpty()) {
        setAccountActionMessage(m_savedAccounts->errorMessage());
        return false;
    }
    setAccountActionMessage(QStringLiteral("账号已保存"));
    return true;
}

// The account in use cannot be removed, because restoreSession looks up its saved password to sign
// in again. The id is trimmed before the comparison so that stray spaces do not get past this
// check.
bool LoginController::removeSavedAccount(const QString& id)
{
    if (!m_savedAccounts) {
        setAccountActionMessage(noAccountManagementText);
        return false;
    }
    const QString key = id.trimmed();
    if (!key.isEmpty() && key == m_savedAccounts->currentAccountId()) {
        setAccountActionMessage(QStringLiteral("当前登录账号不能删除，请先切换到其他账号后再删除"));
        return false;
    }
    if (m_savedAccounts->removeAccount(key)) {
        setAccountActionMessage(QStringLiteral("账号已删除"));
        return true;
    }
    setAccountActionMessage(m_savedAccounts->errorMessage());
    return false;
}

// Turns a login answer into controller state. Failures from the login screen end the session
// through failLogin; those from the account list only set messages. On success the account,
// password and store are updated before any session signal, so listeners read the new identity.
bool LoginController::applyLoginResult(const ApiResult& result, const QString& name, const QString& password,
    const QString& remark, bool saveAsAccount, bool fromLoginScreen)
{
    if (!result.isSuccess()) {
        const QString message = loginFailureMessage(result);
        qCInfo(lcBackend, "Login failed code=%d transportError=%s loginScreen=%s", result.code,
            boolText(!result.networkError.isEmpty()), boolText(fromLoginScreen));
        if (fromLoginScreen)
            return failLogin(message);
        setErrorMessage(message);
        setAccountActionMessage(message);
        return false;
    }

    // Read before anything changes: setAuthenticated(true) sends no signal when a session was
    // already open, so sessionIdentityChanged has to announce the takeover instead. It is sent
    // even if the same account signed in again.
    const bool wasAuthenticated = m_authenticated;
    setAccount(name);
    setPassword(password);
    m_accountFromStoredSession = false;
    if (m_savedAccounts) {
        if (fromLoginScreen)
            m_savedAccounts->rememberLogin(name, password, m_rememberPassword);
        else if (saveAsAccount)
            m_savedAccounts->saveAccount(name, password, remark, true);
        // The form may sign in a saved account without saving it again: the list still marks it.
        m_savedAccounts->markSignedIn(name);
    }
    setErrorMessage(QString());
    setAccountActionMessage(loginSucceededText);
    if (wasAuthenticated) {
        // Another account took over a running station: what was read for the old one is stale.
        setStoreName(QString());
        setPermissions({});
        emit sessionIdentityChanged();
    }
    setAuthenticated(true);
    qCInfo(lcBackend, "Login succeeded identityChanged=%s savedAccount=%s", boolText(wasAuthenticated),
        boolText(!fromLoginScreen && saveAsAccount));
    return true;
}

// Ends the session after a failed login or restore, and returns false so that callers can return
// its result directly. loginFailed goes out last, when the state and both messages are already
// final.
bool LoginController::failLogin(const QString& message)
{
    // A session that the UI shows as ended must not live on in the token store, where the next
    // start would silently open it again.
    if (m_authenticated && m_repository->hasAccessToken())
        m_repository->clearSession();
    // Before setAuthenticated, so that a form shown on that signal already has the right name.
    releaseStoredSessionAccount();
    setAuthenticated(false);
    setErrorMessage(message);
    setAccountActionMessage(message);
    emit loginFailed(message);
    return false;
}

// Picks the first text available: the server's message, a known code, the transport error, then
// any other code. Code 3 without a message gives the disabled-account text even if a network error
// is also set; code 9 with neither gives "登录失败（错误码 9）".
QString LoginController::loginFailureMessage(const ApiResult& result)
{
    if (!result.message.isEmpty())
        return result.message;
    switch (result.code) {
    case 1:
    case 5:
        return QStringLiteral("用户名或密码错误");
    case 3:
        return QStringLiteral("用户已被停用");
    case 4:
    case 6:
        return QStringLiteral("密码错误次数过多，请十分钟后再试");
    default:
        break;
    }
    if (!result.networkError.isEmpty())
        return result.networkError;
    if (result.code != 0)
        return QStringLiteral("登录失败（错误码 %1）").arg(result.code);
    return QStringLiteral("登录失败");
}

// Reads the store name and permissions, recovering an expired session once on the way. False means
// that nothing new was applied, which includes a load that was only deferred.
bool LoginController::loadUserInfo()
{
    if (!m_authenticated || m_loadingUserInfo)
        return false;
    // Requests made during one wait collapse into a single later load, since only the first
    // registers a callback.
    if (m_repository->isBlockingSendInFlight()) {
        // Asked from inside another call's wait (a timer during a payment): the client takes one
        // blocking call at a time, so the load follows that call instead of being refused.
        if (!m_userInfoLoadDeferred) {
            m_userInfoLoadDeferred = true;
            qCInfo(lcBackend, "User info load deferred until the call in flight ends");
            m_repository->whenBlockingSendEnds(this, [this] {
                // Cleared before the retry, so that the retry can defer itself again if another
                // call is in flight by then.
                m_userInfoLoadDeferred = false;
                loadUserInfo();
            });
        }
        return false;
    }
    m_loadingUserInfo = true;
    // Resets the flag on every return below; a path that missed it would block all later loads.
    const auto clearLoading = qScopeGuard([this] { m_loadingUserInfo = false; });

    const quint64 generation = m_repository->sessionGeneration();
    ApiResult result = m_repository->fetchUserInfo();
    // The answer belongs to a session that has since been replaced or closed, so it must not reach
    // the current one.
    if (m_repository->sessionGeneration() != generation)
        return false;

    bool restored = false;
    if (isCleanSessionExpiry(result)) {
        if (!m_authenticated)
            return false;
        if (m_sessionRecoveryHandler) {
            restored = m_sessionRecoveryHandler();
        } else {
            // A refresh is tried first. Only when it too reports a clean expiry is the password
            // used; any other failure, such as a lost connection, gives up this load and leaves
            // the session alone.
            const ApiResult refresh = m_repository->refreshSession();
            if (refresh.isSuccess()) {
                setErrorMessage(QString());
                setAccountActionMessage(sessionRestoredText);
                restored = true;
            } else if (isCleanSessionExpiry(refresh)) {
                restored = restoreSession();
            } else {
                return false;
            }
        }
        qCInfo(lcBackend, "User info session expired restored=%s", boolText(restored));
        if (!restored)
            return false;
        // The second and last try: if it reports an expiry again, it ends in the failure branch
        // below instead of starting another recovery.
        result = m_repository->fetchUserInfo();
    }

    // Compared with the generation from before the recovery, so a recovery that changes the
    // generation makes this load fail.
    if (!result.isSuccess() || m_repository->sessionGeneration() != generation) {
        qCInfo(lcBackend, "User info load failed code=%d transportError=%s", result.code,
            boolText(!result.networkError.isEmpty()));
        return false;
    }
    // An answer without an object still counts as success but leaves the previous store name and
    // permissions in place.
    if (result.data().isObject()) {
        const QJsonObject info = result.data().toObject();
        setStoreName(storeNameFromUserInfo(info));
        setPermissions(permissionsFromUserInfo(info));
    }
    // Sent only after the repeated load has been applied, so listeners find current permissions.
    if (restored)
        emit sessionRestored();
    return true;
}

// Signs in again with known credentials. A missing password or a refusal by the server ends the
// session; a transport error keeps it.
bool LoginController::restoreSession()
{
    if (!m_authenticated)
        return false;
    QString name = m_account.trimmed();
    QString password = m_password;
    if (m_savedAccounts) {
        const SavedAccount current = m_savedAccounts->findById(m_savedAccounts->currentAccountId());
        // The saved pair is used only if it is complete and belongs to the same account. If "A" is
        // signed in while the store marks "B" as current, A's own credentials stay in use, so
        // recovery cannot change the identity.
        if (!current.account.isEmpty() && !current.password.isEmpty()
            && (name.isEmpty() || sameMerchantAccount(name, current.account))) {
            name = current.account;
            password = current.password;
        }
    }
    if (name.isEmpty() || password.isEmpty()) {
        qCInfo(lcBackend, "Session restore impossible: no credentials");
        m_repository->clearSession();
        return failLogin(QStringLiteral("登录已过期，请重新登录"));
    }

    const quint64 generation = m_repository->sessionGeneration();
    const ApiResult result = m_repository->login(name, password, false);
    // Stricter than login(): even a success is dropped if the generation moved, because someone
    // logged out or in during the wait.
    if (m_repository->sessionGeneration() != generation)
        return false;

    if (result.isSuccess()) {
        setAccount(name);
        setPassword(password);
        setErrorMessage(QString());
        setAccountActionMessage(sessionRestoredText);
        setAuthenticated(true);
        qCInfo(lcBackend, "Session restored by re-login");
        return true;
    }
    const QString message = loginFailureMessage(result);
    if (result.networkError.isEmpty()) {
        qCInfo(lcBackend, "Session restore refused code=%d", result.code);
        m_repository->clearSession();
        return failLogin(message);
    }
    // Only the transport failed: the session may still be good once the network is back.
    qCInfo(lcBackend, "Session restore failed in transport");
    setErrorMessage(message);
    setAccountActionMessage(message);
    return false;
}

// Forgets the session and the password in memory, but leaves the saved accounts untouched. A typed
// account name stays in the form. The store name and permissions are emptied before
// authenticatedChanged, so no listener sees the old rights on a closed session.
void LoginController::logout()
{
    if (m_authenticated && !switchAllowed()) {
        setErrorMessage(switchRefusedText(guardLogoutText));
        return;
    }
    m_repository->clearSession();
    releaseStoredSessionAccount();
    m_password.clear();
    emit passwordChanged();
    setStoreName(QString());
    setPermissions({});
    setErrorMessage(QString());
    setAuthenticated(false);
    qCInfo(lcBackend, "Logged out");
}

// On success the new password replaces the one in memory and in the saved account, both of which
// restoreSession may use later. On failure neither changes and the session stays open.
bool LoginController::changePassword(const QString& oldPassword, const QString& newPassword)
{
    if (m_busy)
        return false;
    const QString old = oldPassword.trimmed();
    if (!m_authenticated) {
        setErrorMessage(QStringLiteral("请先登录"));
        return false;
    }
    if (old.isEmpty()) {
        setErrorMessage(QStringLiteral("请输入原密码"));
        return false;
    }
    if (newPassword.isEmpty()) {
        setErrorMessage(QStringLiteral("请输入新密码"));
        return false;
    }

    setBusy(true);
    const ApiResult result = m_repository->changePassword(old, newPassword);
    setBusy(false);
    if (!result.isSuccess()) {
        QString message;
        if (!result.message.isEmpty())
            message = result.message;
        else if (result.code == 1)
            message = QStringLiteral("原密码错误");
        else if (!result.networkError.isEmpty())
            message = result.networkError;
        else if (result.code != 0)
            message = QStringLiteral("修改密码失败（错误码 %1）").arg(result.code);
        else
            message = QStringLiteral("修改密码失败");
        qCInfo(lcBackend, "Password change failed code=%d", result.code);
        setErrorMessage(message);
        return false;
    }
    setErrorMessage(QString());
    setPassword(newPassword);
    keepSavedPasswordCurrent(m_account.trimmed(), newPassword);
    qCInfo(lcBackend, "Password changed");
    return true;
}

void LoginController::keepSavedPasswordCurrent(const QString& name, const QString& password)
{
    // The silent re-login prefers the saved password, so a stale one would end the session at the
    // next expiry; only an account already saved here is updated.
    if (!m_savedAccounts || name.isEmpty())
        return;
    const SavedAccount saved = m_savedAccounts->findByAccount(name);
    // An empty id means that the account was never saved, and changing a password must not start
    // saving it.
    if (saved.id.isEmpty() || saved.password == password)
        return;
    m_savedAccounts->saveAccount(saved.account, password, QString(), false);
}

// Checks the password by a login call for the current account without applying its result: a wrong
// password only sets messages and leaves m_authenticated as it is.
bool LoginController::verifyCurrentPassword(const QString& password)
{
    if (m_busy)
        return false;
    const QString name = m_account.trimmed();
    if (name.isEmpty()) {
        setErrorMessage(QStringLiteral("无法识别当前账号，请重新登录"));
        return false;
    }
    if (password.isEmpty()) {
        setErrorMessage(QStringLiteral("请输入当前账号密码"));
        return false;
    }

    setBusy(true);
    const ApiResult result = m_repository->login(name, password, false);
    setBusy(false);
    if (!result.isSuccess()) {
        const QString message = loginFailureMessage(result);
        setErrorMessage(message);
        setAccountActionMessage(message);
        return false;
    }
    // The grant is optional and is stamped with the account name only after the server has
    // accepted the password.
    if (m_refundGrant)
        m_refundGrant->stamp(name);
    setErrorMessage(QString());
    setAccountActionMessage(QStringLiteral("验证通过"));
    return true;
}

// Matches regardless of case and outer spaces: " refund " finds REFUND. A blank name is never
// granted.
bool LoginController::hasPermission(const QString& permission) const
{
    const QString key = permission.trimmed().toUpper();
    return !key.isEmpty() && m_permissions.contains(key);
}

// Unites the codes from all known keys at this level and inside nested user objects. For
// {"roles":["admin"],"user":{"permissions":"refund,view"}} the result is ADMIN, REFUND and VIEW.
// Missing keys add nothing.
QSet<QString> LoginController::permissionsFromUserInfo(const QJsonObject& info)
{
    QSet<QString> codes;
    static const QLatin1StringView listKeys[] = { QLatin1StringView("permissions"), QLatin1StringView("Permissions"),
        QLatin1StringView("permissionList"), QLatin1StringView("PermissionList"), QLatin1StringView("roles"),
        QLatin1StringView("Roles"), QLatin1StringView("authorities"), QLatin1StringView("Authorities"),
        QLatin1StringView("auths"), QLatin1StringView("Auths") };
    for (const QLatin1StringView key : listKeys)
        collectPermissions(info.value(key), codes);
    static const QLatin1StringView nestedKeys[]
        = { QLatin1StringView("user"), QLatin1StringView("User"), QLatin1StringView("userInfo"),
              QLatin1StringView("UserInfo"), QLatin1StringView("account"), QLatin1StringView("Account") };
    for (const QLatin1StringView key : nestedKeys) {
        const QJsonValue nested = info.value(key);
        // Only objects are followed: a plain string under "account" is a name, not a source of
        // permissions.
        if (nested.isObject())
            codes.unite(permissionsFromUserInfo(nested.toObject()));
    }
    return codes;
}

// Searches from the most specific to the broadest: store name keys at this level, then known
// wrapper objects, then everything nested. Returns an empty string if nothing is found.
QString LoginController::storeNameFromUserInfo(const QJsonObject& info)
{
    const QString direct = JsonRead::readNonEmptyString(info,
        { QLatin1StringView("shopName"), QLatin1StringView("ShopName"), QLatin1StringView("storeName"),
            QLatin1StringView("StoreName"), QLatin1StringView("merchantName"), QLatin1StringView("MerchantName"),
            QLatin1StringView("mchName"), QLatin1StringView("MchName"), QLatin1StringView("companyName"),
            QLatin1StringView("CompanyName"), QLatin1StringView("tenantName"), QLatin1StringView("TenantName"),
            QLatin1StringView("orgName"), QLatin1StringView("OrgName"), QLatin1StringView("deptName"),
            QLatin1StringView("DeptName") });
    if (!direct.isEmpty())
        return direct;

    // The general keys "name" and "title" count only inside these wrappers.
    // {"shop":{"name":"North"}} gives "North", while {"user":{"name":"X"}} gives nothing, so a
    // user's name is not shown as the store.
    static const QLatin1StringView wrapperKeys[] = { QLatin1StringView("shop"), QLatin1StringView("store"),
        QLatin1StringView("merchant"), QLatin1StringView("tenant"), QLatin1StringView("org"), QLatin1StringView("dept"),
        QLatin1StringView("company") };
    for (const QLatin1StringView key : wrapperKeys) {
        const QJsonValue wrapper = info.value(key);
        if (!wrapper.isObject())
            continue;
        const QString name = JsonRead::readNonEmptyString(wrapper.toObject(),
            { QLatin1StringView("name"), QLatin1StringView("Name"), QLatin1StringView("title"),
                QLatin1StringView("Title"), QLatin1StringView("shopName"), QLatin1StringView("storeName"),
                QLatin1StringView("merchantName") });
        if (!name.isEmpty())
            return name;
    }

    // Depth first, in the key order of QJsonObject, which is sorted; the first name found wins.
    // Objects inside an array are searched, but an array directly inside an array is not.
    for (auto it = info.constBegin(); it != info.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isObject()) {
            const QString name = storeNameFromUserInfo(value.toObject());
            if (!name.isEmpty())
                return name;
        } else if (value.isArray()) {
            const QJsonArray items = value.toArray();
            for (const QJsonValue& item : items) {
                if (!item.isObject())
                    continue;
                const QString name = storeNameFromUserInfo(item.toObject());
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    return {};
}

void LoginController::setAuthenticated(bool authenticated)
{
    if (m_authenticated == authenticated)
        return;
    m_authenticated = authenticated;
    emit authenticatedChanged();
}

void LoginController::setErrorMessage(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void LoginController::setAccountActionMessage(const QString& message)
{
    if (m_accountActionMessage == message)
        return;
    m_accountActionMessage = message;
    emit accountActionMessageChanged();
}

void LoginController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void LoginController::setStoreName(const QString& name)
{
    if (m_storeName == name)
        return;
    m_storeName = name;
    emit storeNameChanged();
}

// Compares sets, so the same codes in another order send no signal.
void LoginController::setPermissions(const QSet<QString>& permissions)
{
    if (m_permissions == permissions)
        return;
    m_permissions = permissions;
    emit permissionsChanged();
}
