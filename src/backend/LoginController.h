#pragma once

#include "ApiResult.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class AuthRepository;
class RefundGrant;
class SavedAccountStore;

// Logs cashier accounts in and out, keeps the session alive by silent re-login, and manages the
// accounts remembered on this station for the login and account screens.
class LoginController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool authenticated READ isAuthenticated NOTIFY authenticatedChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString storeName READ storeName NOTIFY storeNameChanged)
    Q_PROPERTY(QString permissionsJson READ permissionsJson NOTIFY permissionsChanged)
    Q_PROPERTY(QString savedAccountsJson READ savedAccountsJson NOTIFY savedAccountsChanged)
    Q_PROPERTY(QString currentSavedAccountId READ currentSavedAccountId NOTIFY currentSavedAccountChanged)
    Q_PROPERTY(QString accountActionMessage READ accountActionMessage NOTIFY accountActionMessageChanged)
    Q_PROPERTY(bool rememberAccount READ rememberAccount WRITE setRememberAccount NOTIFY rememberAccountChanged)
    Q_PROPERTY(bool rememberPassword READ rememberPassword WRITE setRememberPassword NOTIFY rememberPasswordChanged)

public:
    // Neither is owned; without a saved-account store account management is unavailable.
    explicit LoginController(
        AuthRepository* repository, SavedAccountStore* savedAccounts = nullptr, QObject* parent = nullptr);

    QString account() const { return m_account; }
    void setAccount(const QString& account);
    QString password() const { return m_password; }
    void setPassword(const QString& password);
    bool isAuthenticated() const { return m_authenticated; }
    QString errorMessage() const { return m_errorMessage; }
    bool busy() const { return m_busy; }
    QString storeName() const { return m_storeName; }
    QSet<QString> permissions() const { return m_permissions; }
    QString permissionsJson() const;
    QString savedAccountsJson() const;
    QString currentSavedAccountId() const;
    QString accountActionMessage() const { return m_accountActionMessage; }
    bool rememberAccount() const { return m_rememberAccount; }
    void setRememberAccount(bool remember);
    bool rememberPassword() const { return m_rememberPassword; }
    void setRememberPassword(bool remember);

    // Run by loadUserInfo when the backend reports the session expired; true when it was recovered.
    void setSessionRecoveryHandler(std::function<bool()> handler);
    // Stamped by a successful check of the current password; not owned, may be null.
    void setRefundGrant(RefundGrant* grant) { m_refundGrant = grant; }
    // Asked before a login over an open session, a logout and an account change; false refuses.
    // `heldBy` names what holds the account ("有一笔 2.00 元的商品收款结果未知"), said before the
    // refusal so that the cashier knows which payment to settle.
    void setAccountSwitchGuard(std::function<bool()> handler, std::function<QString()> heldBy = {});

    Q_INVOKABLE bool login();
    Q_INVOKABLE bool addSavedAccount(const QString& account, const QString& password, const QString& remark);
    Q_INVOKABLE bool saveCurrentAccount(const QString& remark);
    Q_INVOKABLE bool switchSavedAccount(const QString& id);
    Q_INVOKABLE bool removeSavedAccount(const QString& id);
    Q_INVOKABLE bool verifyCurrentPassword(const QString& password);
    Q_INVOKABLE bool changePassword(const QString& oldPassword, const QString& newPassword);
    Q_INVOKABLE bool loadUserInfo();
    Q_INVOKABLE bool hasPermission(const QString& permission) const;
    Q_INVOKABLE void logout();

    // Silent re-login with the session's (or the current saved) credentials, keeping the session.
    bool restoreSession();

    // The user's text for a refused or failed login.
    static QString loginFailureMessage(const ApiResult& result);
    // Permission codes, trimmed and upper case, from every place the user information may list them.
    static QSet<QString> permissionsFromUserInfo(const QJsonObject& info);
    static QString storeNameFromUserInfo(const QJsonObject& info);

signals:
    void accountChanged();
    void passwordChanged();
    void authenticatedChanged();
    void errorMessageChanged();
    void loginFailed(const QString& message);
    void busyChanged();
    void storeNameChanged();
    void permissionsChanged();
    void savedAccountsChanged();
    void currentSavedAccountChanged();
    void accountActionMessageChanged();
    void rememberAccountChanged();
    void rememberPasswordChanged();
    void sessionRestored();
    void sessionIdentityChanged();

private:
    bool applyLoginResult(const ApiResult& result, const QString& name, const QString& password, const QString& remark,
        bool saveAsAccount, bool fromLoginScreen);
    bool failLogin(const QString& message);
    bool switchAllowed() const;
    QString switchRefusedText(const QString& refusal) const;
    // Interactive login for add and switch: the guard and busy are checked by the caller.
    bool loginAsSavedAccount(const QString& name, const QString& password, const QString& remark);
    void keepSavedPasswordCurrent(const QString& name, const QString& password);
    void copyRememberOptionsFromStore();
    void adoptStoredSession();
    void releaseStoredSessionAccount();

    void setAuthenticated(bool authenticated);
    void setErrorMessage(const QString& message);
    void setAccountActionMessage(const QString& message);
    void setBusy(bool busy);
    void setStoreName(const QString& name);
    void setPermissions(const QSet<QString>& permissions);
    void applyRememberAccount(bool remember);
    void applyRememberPassword(bool remember);

    AuthRepository* m_repository = nullptr;
    RefundGrant* m_refundGrant = nullptr;
    SavedAccountStore* m_savedAccounts = nullptr;
    QString m_account;
    QString m_password;
    bool m_authenticated = false;
    QString m_errorMessage;
    bool m_busy = false;
    QString m_storeName;
    QSet<QString> m_permissions;
    QString m_accountActionMessage;
    bool m_rememberAccount = false;
    bool m_rememberPassword = false;
    bool m_loadingUserInfo = false;
    // A load asked for while another blocking call waited, run once that call has ended.
    bool m_userInfoLoadDeferred = false;
    // The form holds the stored session's account rather than a name typed or remembered here.
    bool m_accountFromStoredSession = false;
    std::function<bool()> m_sessionRecoveryHandler;
    std::function<bool()> m_accountSwitchGuard;
    std::function<QString()> m_accountSwitchHeldBy;
};
