/*
 * Keeps remembered logins in memory and mirrors them into the settings as one protected JSON
 * vault, with the current id and the login page's options under keys of their own. The constructor
 * loads everything; after that each change is made in memory first, then written, then signalled.
 * Two rules tie the state together: remembering the password implies remembering the account, and
 * no saved entry has an empty id, account or password. Without settings the store works in memory
 * only.
 */
#include "SavedAccountStore.h"

#include "OwnerOnlyFiles.h"

#include "core/Crypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>

namespace {

// These names are the stored layout; a renamed key leaves the existing value behind, and load()
// treats it as absent.
const QString vaultKey = QStringLiteral("accounts/vault");
const QString currentIdKey = QStringLiteral("accounts/currentId");
const QString rememberAccountKey = QStringLiteral("login/rememberAccount");
const QString rememberPasswordKey = QStringLiteral("login/rememberPassword");
const QString rememberedAccountKey = QStringLiteral("login/rememberedAccount");

} // namespace

QString newSavedAccountId()
{
    return QString::fromLatin1(secureRandomBytes(16).toHex());
}

bool sameMerchantAccount(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

SavedAccountStore::SavedAccountStore(QSettings* settings, QObject* parent)
    : SavedAccountStore(settings, ProtectionPlatform {}, parent)
{
}

// The settings and the platform's services are held as plain pointers and used again at later
// writes, so they must outlive the store.
SavedAccountStore::SavedAccountStore(QSettings* settings, const ProtectionPlatform& platform, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_platform(platform)
{
    // Nothing can be connected to the signals yet, so an error met here is only seen by reading
    // errorMessage.
    load();
}

QString SavedAccountStore::accountsJson() const
{
    QJsonArray list;
    // The current flag is computed from m_currentAccountId on each call, which is why a change of
    // the current account has to emit accountsChanged too.
    for (const SavedAccount& entry : m_accounts) {
        list.append(QJsonObject { { QStringLiteral("id"), entry.id }, { QStringLiteral("account"), entry.account },
            { QStringLiteral("remark"), entry.remark },
            { QStringLiteral("current"), entry.id == m_currentAccountId } });
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Resets the state, then reads the current id, the vault and the remember options, in that order.
// Each return after the settings check still goes through loadRememberOptions(), so the login page
// gets its options even when the vault is absent or unreadable.
void SavedAccountStore::load()
{
    m_accounts.clear();
    m_currentAccountId.clear();
    m_rememberedAccount.clear();
    m_rememberAccount = false;
    m_rememberPassword = false;
    if (!m_settings)
        return;

    m_currentAccountId = m_settings->value(currentIdKey).toString().trimmed();
    const QString stored = m_settings->value(vaultKey).toString();
    const QString trimmed = stored.trimmed();
    if (trimmed.isEmpty()) {
        loadRememberOptions();
        return;
    }

    const ProtectionProfile& profile = savedAccountProtectionProfile();
    QString plain;
    // Only the two protected forms count here: a plain vault is never trusted.
    if (trimmed.startsWith(QLatin1String("dpapi:")))
        plain = unprotectDpapi(profile, trimmed, m_platform);
    else if (trimmed.startsWith(QLatin1String("localv1:")))
        plain = unprotectLocalV1(profile, trimmed, m_platform);
    // A vault with neither prefix ends here too, because plain was never filled. The password
    // option is stored as false before loadRememberOptions() reads it, while a remembered account
    // name survives if account remembering was on.
    if (plain.isEmpty()) {
        m_settings->remove(vaultKey);
        m_settings->remove(currentIdKey);
        m_settings->setValue(rememberPasswordKey, false);
        syncOwnerOnly(*m_settings);
        m_currentAccountId.clear();
        setErrorMessage(QStringLiteral("已清理失效的记住密码记录，请重新登录后保存"));
        loadRememberOptions();
        return;
    }

    const QJsonDocument document = QJsonDocument::fromJson(plain.toUtf8());
    // Unlike an undecodable vault, one that decodes to something other than an object stays
    // stored.
    if (!document.isObject()) {
        setErrorMessage(QStringLiteral("账号记录格式错误"));
        loadRememberOptions();
        return;
    }
    const QJsonArray list = document.object().value(QStringLiteral("accounts")).toArray();
    for (const QJsonValue& value : list) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        SavedAccount entry;
        entry.id = object.value(QStringLiteral("id")).toString().trimmed();
        entry.account = object.value(QStringLiteral("account")).toString().trimmed();
        entry.password = object.value(QStringLiteral("password")).toString();
        entry.remark = object.value(QStringLiteral("remark")).toString().trimmed();
        // The new id reaches the settings only when the vault is next written.
        if (entry.id.isEmpty())
            entry.id = newSavedAccountId();
        // An entry without account or password could not be used to sign in; left out here, it
        // also disappears from the vault at the next write.
        if (!entry.account.isEmpty() && !entry.password.isEmpty())
            m_accounts.append(entry);
    }

    // A stored id must name a loaded entry. With accounts "a" and "b" and a stored id "c", the id
    // is cleared here and the next step makes "a" current.
    if (!m_currentAccountId.isEmpty() && findById(m_currentAccountId).id.isEmpty())
        m_currentAccountId.clear();
    if (m_currentAccountId.isEmpty() && !m_accounts.isEmpty())
        m_currentAccountId = m_accounts.first().id;

    // Move a machine-bound vault to the user-bound form; if that fails the
    // readable local vault stays stored as it is.
    if (stored.startsWith(QLatin1String("localv1:")))
        writeVault();
    // Comes last because, with no options stored, they are derived from the current account
    // settled above.
    loadRememberOptions();
}

void SavedAccountStore::loadRememberOptions()
{
    if (!m_settings)
        return;
    // One stored key is enough to count as a choice, so an option switched off stays off and is
    // not derived again from the saved account.
    if (m_settings->contains(rememberAccountKey) || m_settings->contains(rememberPasswordKey)
        || m_settings->contains(rememberedAccountKey)) {
        m_rememberAccount = m_settings->value(rememberAccountKey, false).toBool();
        m_rememberPassword = m_settings->value(rememberPasswordKey, false).toBool();
        m_rememberedAccount = m_settings->value(rememberedAccountKey).toString().trimmed();
        // The password option wins over a stored account option: true for the password and false
        // for the account load as true for both.
        if (m_rememberPassword)
            m_rememberAccount = true;
        if (!m_rememberAccount) {
            m_rememberPassword = false;
            m_rememberedAccount.clear();
        }
        return;
    }
    // No option was ever stored: the current account supplies them, and writing them makes the
    // next load take the branch above.
    const SavedAccount current = findById(m_currentAccountId);
    if (current.account.isEmpty())
        return;
    m_rememberAccount = true;
    m_rememberPassword = !current.password.isEmpty();
    m_rememberedAccount = current.account;
    writeRememberOptions();
}

// Writes accounts and current id together, so callers that change both need one call.
bool SavedAccountStore::writeVault()
{
    if (!m_settings)
        return true;
    // An empty list is stored as no vault at all; the current id goes with it, as it would name
    // nothing.
    if (m_accounts.isEmpty()) {
        m_settings->remove(vaultKey);
        m_settings->remove(currentIdKey);
        syncOwnerOnly(*m_settings);
        return true;
    }
    QJsonArray list;
    for (const SavedAccount& entry : m_accounts) {
        list.append(QJsonObject { { QStringLiteral("account"), entry.account }, { QStringLiteral("id"), entry.id },
            { QStringLiteral("password"), entry.password }, { QStringLiteral("remark"), entry.remark } });
    }
    const QJsonObject vault { { QStringLiteral("accounts"), list }, { QStringLiteral("version"), 1 } };
    const QString plain = QString::fromUtf8(QJsonDocument(vault).toJson(QJsonDocument::Compact));
    // Only the data-protection form is written, never the local fallback of protectStoredValue(),
    // so a failure here has to be handled.
    const ProtectedString protectedVault = protectWithDpapi(savedAccountProtectionProfile(), plain, m_platform);
    if (protectedVault.isEmpty()) {
        // Keep what is stored: dropping it would lose every remembered login
        // because of a passing failure; the list stays in memory for this run.
        setErrorMessage(QStringLiteral("账号记录加密失败"));
        return false;
    }
    m_settings->setValue(vaultKey, protectedVault);
    if (m_currentAccountId.isEmpty())
        m_settings->remove(currentIdKey);
    else
        m_settings->setValue(currentIdKey, m_currentAccountId);
    syncOwnerOnly(*m_settings);
    return true;
}

// Brings the options into line before writing them. A switched-off account option wins here and
// clears the password option and the name, so a caller that wants the password remembered must set
// m_rememberAccount first.
void SavedAccountStore::writeRememberOptions()
{
    if (!m_settings)
        return;
    if (!m_rememberAccount) {
        m_rememberPassword = false;
        m_rememberedAccount.clear();
    }
    if (m_rememberPassword)
        m_rememberAccount = true;
    m_settings->setValue(rememberAccountKey, m_rememberAccount);
    m_settings->setValue(rememberPasswordKey, m_rememberPassword);
    if (m_rememberedAccount.isEmpty())
        m_settings->remove(rememberedAccountKey);
    else
        m_settings->setValue(rememberedAccountKey, m_rememberedAccount);
    syncOwnerOnly(*m_settings);
}

// Updates the entry of the same merchant account or adds a new one. Saving "shop01" over "Shop01"
// keeps the id, so a current id pointing to it stays valid, and takes the new spelling and
// password. The id is returned even when the vault could not be written.
QString SavedAccountStore::saveAccount(
    const QString& account, const QString& password, const QString& remark, bool makeCurrent)
{
    const QString name = account.trimmed();
    if (name.isEmpty()) {
        setErrorMessage(QStringLiteral("请输入用户名"));
        return {};
    }
    if (password.isEmpty()) {
        setErrorMessage(QStringLiteral("请输入密码"));
        return {};
    }
    const QString note = remark.trimmed();

    QString id;
    for (SavedAccount& entry : m_accounts) {
        if (sameMerchantAccount(entry.account, name)) {
            entry.account = name;
            entry.password = password;
            // An empty remark keeps the old one; rememberLogin() passes none and would otherwise
            // wipe it at each sign-in.
            if (!note.isEmpty())
                entry.remark = note;
            id = entry.id;
            break;
        }
    }
    if (id.isEmpty()) {
        id = newSavedAccountId();
        m_accounts.append(SavedAccount { id, name, password, note });
    }

    bool currentChanged = false;
    // Set before writeVault(), which stores the current id along with the vault.
    if (makeCurrent && id != m_currentAccountId) {
        m_currentAccountId = id;
        currentChanged = true;
    }
    // A failed write keeps its error: the login is remembered for this run only.
    if (writeVault())
        setErrorMessage(QString());
    emit accountsChanged();
    if (currentChanged)
        emit currentAccountChanged();
    return id;
}

void SavedAccountStore::markSignedIn(const QString& account)
{
    // An account that is not saved gives an empty entry, and its empty id then clears the current
    // one.
    const QString id = findByAccount(account).id;
    if (id == m_currentAccountId)
        return;
    m_currentAccountId = id;
    // Only the id is stored; the vault has not changed and needs no new encryption.
    if (m_settings) {
        if (id.isEmpty())
            m_settings->remove(currentIdKey);
        else
            m_settings->setValue(currentIdKey, id);
        syncOwnerOnly(*m_settings);
    }
    emit accountsChanged();
    emit currentAccountChanged();
}

SavedAccount SavedAccountStore::findById(const QString& id) const
{
    // Saved ids are trimmed and not empty, so an empty id matches nothing, and callers can take an
    // empty id in the result as "not found".
    const QString wanted = id.trimmed();
    for (const SavedAccount& entry : m_accounts) {
        if (entry.id == wanted)
            return entry;
    }
    return {};
}

SavedAccount SavedAccountStore::findByAccount(const QString& account) const
{
    for (const SavedAccount& entry : m_accounts) {
        if (sameMerchantAccount(entry.account, account))
            return entry;
    }
    return {};
}

// Applies the login page's choice to a login: stores the options and, when the password is to be
// remembered, the account itself. Turning only the password option off leaves an already saved
// entry in the vault.
void SavedAccountStore::rememberLogin(const QString& account, const QString& password, bool rememberPassword)
{
    const QString name = account.trimmed();
    if (name.isEmpty())
        return;
    // Neither is wanted, so a name left from an earlier login is dropped as well.
    if (!m_rememberAccount && !rememberPassword) {
        m_rememberedAccount.clear();
        writeRememberOptions();
        emit loginRememberOptionsChanged();
        return;
    }
    m_rememberAccount = true;
    m_rememberPassword = rememberPassword;
    m_rememberedAccount = name;
    writeRememberOptions();
    emit loginRememberOptionsChanged();
    // With an empty password the options stay as set, but nothing goes into the vault.
    if (m_rememberPassword && !password.isEmpty())
        saveAccount(name, password, QString(), true);
}

bool SavedAccountStore::removeAccount(const QString& id)
{
    const QString wanted = id.trimmed();
    // Checked before the search, so the current id never loses its entry through a removal.
    if (!wanted.isEmpty() && wanted == m_currentAccountId) {
        setErrorMessage(QStringLiteral("当前登录账号不能删除，请先切换到其他账号后再删除"));
        return false;
    }
    const auto it = std::find_if(
        m_accounts.begin(), m_accounts.end(), [&](const SavedAccount& entry) { return entry.id == wanted; });
    if (wanted.isEmpty() || it == m_accounts.end()) {
        setErrorMessage(QStringLiteral("未找到要删除的账号"));
        return false;
    }
    m_accounts.erase(it);
    // If this was the last entry, the write removes the vault and the current id from the
    // settings.
    writeVault();
    emit accountsChanged();
    return true;
}

void SavedAccountStore::clearError()
{
    setErrorMessage(QString());
}

void SavedAccountStore::setRememberAccount(bool rememberAccount)
{
    // The password option goes first, as it cannot stand without the account option. Switching off
    // with both on therefore writes and signals twice: listeners first see the password off with
    // the account still on, then both off and the name cleared.
    if (!rememberAccount && m_rememberPassword) {
        m_rememberPassword = false;
        writeRememberOptions();
        emit loginRememberOptionsChanged();
    }
    if (rememberAccount == m_rememberAccount)
        return;
    m_rememberAccount = rememberAccount;
    if (!m_rememberAccount)
        m_rememberedAccount.clear();
    writeRememberOptions();
    emit loginRememberOptionsChanged();
}

void SavedAccountStore::setRememberPassword(bool rememberPassword)
{
    // Has to precede the write, since writeRememberOptions() would reset the password option while
    // the account option is off.
    if (rememberPassword && !m_rememberAccount)
        m_rememberAccount = true;
    // No signal is needed: a password option that was already on means the account option was on
    // too, so nothing has changed. The write still stores the choice, so that the next load does
    // not derive it from the saved account.
    if (rememberPassword == m_rememberPassword) {
        writeRememberOptions();
        return;
    }
    m_rememberPassword = rememberPassword;
    writeRememberOptions();
    emit loginRememberOptionsChanged();
}

void SavedAccountStore::setErrorMessage(const QString& message)
{
    // Repeating the same message emits nothing, so clearing an already empty error is silent.
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}
