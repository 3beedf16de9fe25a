#pragma once

#include "ProtectedString.h"

#include <QList>
#include <QObject>
#include <QString>

class QSettings;

// One remembered login; the password is plain in memory only.
struct SavedAccount {
    QString id;
    QString account;
    QString password;
    QString remark;
};

// 32 lowercase hex digits from 16 secure random bytes.
QString newSavedAccountId();

// One merchant account under two spellings: the backend takes a login name without its case or
// the spaces around it.
bool sameMerchantAccount(const QString& a, const QString& b);

// The logins the cashier chose to remember on this station, kept as one
// protected vault in the settings, and the login page's remember options.
class SavedAccountStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString accountsJson READ accountsJson NOTIFY accountsChanged)
    Q_PROPERTY(QString currentAccountId READ currentAccountId NOTIFY currentAccountChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    explicit SavedAccountStore(QSettings* settings, QObject* parent = nullptr);
    SavedAccountStore(QSettings* settings, const ProtectionPlatform& platform, QObject* parent = nullptr);

    // Compact JSON array of {id, account, remark, current}; never a password.
    QString accountsJson() const;
    QString currentAccountId() const { return m_currentAccountId; }
    QString errorMessage() const { return m_errorMessage; }

    Q_INVOKABLE bool hasAccounts() const { return !m_accounts.isEmpty(); }
    Q_INVOKABLE bool removeAccount(const QString& id);
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void setRememberAccount(bool rememberAccount);
    Q_INVOKABLE void setRememberPassword(bool rememberPassword);
    Q_INVOKABLE void rememberLogin(const QString& account, const QString& password, bool rememberPassword);

    // The id of the saved or updated entry; empty when the input is incomplete.
    QString saveAccount(const QString& account, const QString& password, const QString& remark, bool makeCurrent);
    // The saved entry of the account now signed in becomes the current one; none is current when
    // that account is not saved here.
    void markSignedIn(const QString& account);
    SavedAccount findById(const QString& id) const;
    SavedAccount findByAccount(const QString& account) const;
    bool rememberAccount() const { return m_rememberAccount; }
    bool rememberPassword() const { return m_rememberPassword; }
    QString rememberedAccount() const { return m_rememberedAccount; }

signals:
    void accountsChanged();
    void currentAccountChanged();
    void errorMessageChanged();
    void loginRememberOptionsChanged();

private:
    void load();
    void loadRememberOptions();
    // False when the vault could not be protected; the stored one is then kept.
    bool writeVault();
    void writeRememberOptions();
    void setErrorMessage(const QString& message);

    QSettings* m_settings = nullptr;
    ProtectionPlatform m_platform;
    QList<SavedAccount> m_accounts;
    QString m_currentAccountId;
    QString m_rememberedAccount;
    bool m_rememberAccount = false;
    bool m_rememberPassword = false;
    QString m_errorMessage;
};
