/*
 * Checks how SavedAccountStore keeps remembered logins and the login page's options in an INI
 * file. The accounts form one JSON document, protected as a single text under accounts/vault; the
 * current id and the login/ options are stored beside it in plain form. The store reads everything
 * in its constructor, so cases prepare the file with store() or storeVault() first and build the
 * object afterwards. A second store on newly opened settings then shows what was really saved.
 * Cases switch the fakes between failing and working, or with and without a machine id, and init()
 * puts them back.
 */
#include "FakeDataProtection.h"
#include "FakeMachineIdentity.h"
#include "FileModes.h"
#include "platform/LinuxDataProtection.h"
#include "settings/SavedAccountStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A vault in the local form, made apart from this code (python3) on a machine without an id.
const char* pinnedLocalVault
    = "localv1:AAECAwQFBgcICQoLDA0ODw:Hw7F9UIFxY1JcbbHqai4JHy5taZ8GAHrhLTj2x-xgKttVSW7MgZiNW6BvPt_GjKH3JpQiirVbUc5xe2t_"
      "mCrg1u92TFDEuGfzkLN3J1n8F5EUf43rbY2pjVIWeflzvb44eOzn0VhfzSlfdc2WRmu1no1QbefdYocS0hOh35HrhiiMQ";

// The three messages mark different outcomes: this one means that the vault was removed, the
// format message that it was left as it was, and the protection message that changes are in memory
// but could not be written.
const QString clearedMessage = QStringLiteral("已清理失效的记住密码记录，请重新登录后保存");
const QString accountFormatMessage = QStringLiteral("账号记录格式错误");
const QString protectMessage = QStringLiteral("账号记录加密失败");
}

// The remembered logins and the login page's remember options.
class tst_SavedAccountStore : public QObject {
    Q_OBJECT

private:
    QString iniPath() const { return m_dir.filePath(QStringLiteral("accounts.conf")); }
    QByteArray rawIni() const
    {
        // Reads the bytes past QSettings, so a case can search the file itself for a secret. A
        // file that cannot be opened gives an empty array.
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    ProtectionPlatform platform() { return { &m_protection, &m_machine }; }
    // The store receives a raw pointer, so the caller must keep the returned object alive for as
    // long as the store is used.
    std::unique_ptr<QSettings> openSettings() { return std::make_unique<QSettings>(iniPath(), QSettings::IniFormat); }
    void store(const QString& key, const QVariant& value)
    {
        // The local object writes its changes when it is destroyed, so the value is in the file
        // once this helper returns.
        QSettings settings(iniPath(), QSettings::IniFormat);
        settings.setValue(key, value);
    }
    // The plain vault inside the fake's blob.
    QByteArray vaultDocument(QSettings& settings)
    {
        // Undoes the two outer layers by hand: it cuts the 6 characters of "dpapi:", decodes the
        // rest and asks the fake for the plain bytes. The vault must have been written through
        // m_protection with the same label, because the result is dereferenced at once. Any other
        // form gives an empty array.
        const QString stored = settings.value(QStringLiteral("accounts/vault")).toString();
        if (!stored.startsWith(QStringLiteral("dpapi:")))
            return {};
        const QByteArray blob = QByteArray::fromBase64(stored.mid(6).toLatin1(), QByteArray::Base64UrlEncoding);
        return *m_protection.unprotect(blob, savedAccountProtectionProfile().label);
    }
    void storeVault(const QByteArray& json)
    {
        // Lets a case store documents that the store would not write itself, such as incomplete
        // entries. It must run while failProtect is false, since a failed protectWithDpapi()
        // returns empty text.
        store(QStringLiteral("accounts/vault"),
            protectWithDpapi(savedAccountProtectionProfile(), QString::fromUtf8(json), platform()));
    }

    // One folder serves the whole class, because Qt Test runs every function on the same object;
    // init() removes the INI file between cases.
    QTemporaryDir m_dir;
    FakeDataProtection m_protection;
    FakeMachineIdentity m_machine;

private slots:
    void init()
    {
        QFile::remove(iniPath());
        // Some cases leave the fake failing or clear the id, and a check that fails would skip any
        // reset at their end, so the starting state is set here.
        m_protection.failProtect = false;
        m_machine.id = QByteArrayLiteral("0123456789abcdef0123456789abcdef");
    }

    void accountsComeBackProtected()
    {
        // Declared outside the block because the id is needed after the first store and its
        // settings are gone. Leaving the block also flushes the file before rawIni() reads it.
        QString aliceId;
        {
            auto settings = openSettings();
            SavedAccountStore accounts(settings.get(), platform());
            // Blanks around the user name and remark are cut. The last argument makes the account
            // current; bob is saved with false below, so alice stays current.
            aliceId = accounts.saveAccount(
                QStringLiteral(" alice "), QStringLiteral("p@ss-alice-1"), QStringLiteral(" 前台 "), true);
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(aliceId).hasMatch());
            QVERIFY(!accounts.saveAccount(QStringLiteral("bob"), QStringLiteral("收银密码-bob"), QString(), false)
                         .isEmpty());
            QCOMPARE(accounts.currentAccountId(), aliceId);
            QVERIFY(accounts.errorMessage().isEmpty());
        }
        const QByteArray raw = rawIni();
        QVERIFY(raw.contains("vault=dpapi:"));
        QVERIFY(!raw.contains("p@ss-alice-1"));
        // User names are hidden along with passwords, because the whole document is protected and
        // not single fields.
        QVERIFY(!raw.contains("bob"));

        auto settings = openSettings();
        SavedAccountStore again(settings.get(), platform());
        QVERIFY(again.hasAccounts());
        QCOMPARE(again.currentAccountId(), aliceId);
        // A blank in front of the id is ignored in the lookup.
        const SavedAccount alice = again.findById(QStringLiteral(" ") + aliceId);
        QCOMPARE(alice.account, QStringLiteral("alice"));
        QCOMPARE(alice.password, QStringLiteral("p@ss-alice-1"));
        QCOMPARE(alice.remark, QStringLiteral("前台"));
        // User names match without regard to letter case or outer blanks.
        QCOMPARE(again.findByAccount(QStringLiteral("BOB ")).password, QStringLiteral("收银密码-bob"));
        // A failed lookup returns an account whose id is empty, which is how callers tell that
        // nothing was found.
        QVERIFY(again.findByAccount(QStringLiteral("carol")).id.isEmpty());
        QCOMPARE(m_protection.lastDescription, QStringLiteral("NorvalyCashier saved accounts"));
    }

    void vaultDocumentIsCompactSortedJson()
    {
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        const QString id
            = accounts.saveAccount(QStringLiteral("alice"), QStringLiteral(" pw "), QStringLiteral("r"), true);
        // Compared byte for byte: keys in alphabetical order, no blanks between tokens, and the
        // blanks of the password kept.
        QCOMPARE(vaultDocument(*settings),
            QByteArray("{\"accounts\":[{\"account\":\"alice\",\"id\":\"") + id.toLatin1()
                + QByteArray("\",\"password\":\" pw \",\"remark\":\"r\"}],\"version\":1}"));
        QCOMPARE(settings->value(QStringLiteral("accounts/currentId")).toString(), id);
    }

    void unreadableVaultIsCleared_data()
    {
        QTest::addColumn<QString>("vault");
        FakeDataProtection otherUser(QByteArrayLiteral("user-b"));
        // This would parse as a vault, but it is not protected. Text without a known prefix is
        // treated as unreadable here and not taken over.
        QTest::newRow("plain json") << QStringLiteral(
            "{\"accounts\":[{\"account\":\"a\",\"id\":\"1\",\"password\":\"p\",\"remark\":\"\"}],\"version\":1}");
        // Well formed, but protected for user-b, so this user's fake cannot open it.
        QTest::newRow("another user") << protectWithDpapi(
            savedAccountProtectionProfile(), QStringLiteral("{}"), { &otherUser, &m_machine });
        QTest::newRow("damaged") << QStringLiteral("dpapi:ZGFtYWdlZA");
        QTest::newRow("upper-case prefix") << QStringLiteral("DPAPI:abc");
        QTest::newRow("local form cut short") << QStringLiteral("localv1:AAECAwQFBgcICQoLDA0ODw");
    }

    void unreadableVaultIsCleared()
    {
        QFETCH(QString, vault);
        store(QStringLiteral("accounts/vault"), vault);
        // The related keys are filled as well, to show which of them go with the vault and which
        // stay.
        store(QStringLiteral("accounts/currentId"), QStringLiteral("1"));
        store(QStringLiteral("login/rememberAccount"), true);
        store(QStringLiteral("login/rememberPassword"), true);
        store(QStringLiteral("login/rememberedAccount"), QStringLiteral("a"));

        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QCOMPARE(accounts.errorMessage(), clearedMessage);
        QVERIFY(!accounts.hasAccounts());
        QVERIFY(accounts.currentAccountId().isEmpty());
        QVERIFY(!settings->contains(QStringLiteral("accounts/vault")));
        QVERIFY(!settings->contains(QStringLiteral("accounts/currentId")));
        // A remembered password has no meaning once the logins are gone, so that option is
        // switched off in the file too. The remembered user name does not depend on the vault and
        // survives.
        QCOMPARE(settings->value(QStringLiteral("login/rememberPassword")).toBool(), false);
        QVERIFY(!accounts.rememberPassword());
        QVERIFY(accounts.rememberAccount());
        QCOMPARE(accounts.rememberedAccount(), QStringLiteral("a"));
    }

    void vaultThatIsNoObjectIsKept()
    {
        // Unprotects correctly and is valid JSON, but it is an array. That is reported as a format
        // error, and the stored text must stay exactly as it was instead of being cleared.
        storeVault("[1,2,3]");
        const QString stored = openSettings()->value(QStringLiteral("accounts/vault")).toString();
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QCOMPARE(accounts.errorMessage(), accountFormatMessage);
        QVERIFY(!accounts.hasAccounts());
        QCOMPARE(settings->value(QStringLiteral("accounts/vault")).toString(), stored);
    }

    void localVaultMovesToDataProtection()
    {
        // The pinned vault was made without a machine id, so the id has to be empty before the
        // store is built or the vault would not decode.
        m_machine.id.clear();
        store(QStringLiteral("accounts/vault"), QString::fromLatin1(pinnedLocalVault));
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QVERIFY(accounts.errorMessage().isEmpty());
        const SavedAccount alice = accounts.findByAccount(QStringLiteral("alice"));
        QCOMPARE(alice.id, QStringLiteral("0123456789abcdef0123456789abcdef"));
        QCOMPARE(alice.password, QStringLiteral("päss 密码"));
        QCOMPARE(alice.remark, QStringLiteral("前台"));
        // No current id was stored, so the sole account becomes current, and the choice is written
        // back as well.
        QCOMPARE(accounts.currentAccountId(), alice.id);
        // Loading alone rewrites the vault in the other form; no save call is needed.
        QVERIFY(settings->value(QStringLiteral("accounts/vault")).toString().startsWith(QStringLiteral("dpapi:")));
        QCOMPARE(settings->value(QStringLiteral("accounts/currentId")).toString(), alice.id);

        auto reread = openSettings();
        QCOMPARE(SavedAccountStore(reread.get(), platform()).findById(alice.id).password, QStringLiteral("päss 密码"));
    }

    void localVaultIsKeptWhenItCannotBeMoved()
    {
        m_machine.id.clear();
        // Reading the local form does not need data protection, but writing the new form does. The
        // logins are therefore usable while the old text stays in the file.
        m_protection.failProtect = true;
        store(QStringLiteral("accounts/vault"), QString::fromLatin1(pinnedLocalVault));
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QCOMPARE(accounts.errorMessage(), protectMessage);
        QCOMPARE(accounts.findByAccount(QStringLiteral("alice")).password, QStringLiteral("päss 密码"));
        QCOMPARE(settings->value(QStringLiteral("accounts/vault")).toString(), QString::fromLatin1(pinnedLocalVault));

        // Once protection works again the next start moves it.
        m_protection.failProtect = false;
        // The constructor tries the move again on each load for as long as the stored text is in
        // the local form.
        auto later = openSettings();
        SavedAccountStore again(later.get(), platform());
        QVERIFY(again.errorMessage().isEmpty());
        QVERIFY(later->value(QStringLiteral("accounts/vault")).toString().startsWith(QStringLiteral("dpapi:")));
    }

    void failedProtectionKeepsTheStoredVaultAndSaysSo()
    {
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        const QString aliceId = accounts.saveAccount(QStringLiteral("alice"), QStringLiteral("a1"), QString(), true);
        const QString stored = settings->value(QStringLiteral("accounts/vault")).toString();

        // From here bob exists in memory only. The vault and the current id on disk both stay at
        // alice's state, so the stored id still points to an entry of the stored vault.
        m_protection.failProtect = true;
        QSignalSpy errors(&accounts, &SavedAccountStore::errorMessageChanged);
        const QString bobId = accounts.saveAccount(QStringLiteral("bob"), QStringLiteral("b1"), QString(), true);
        QVERIFY(!bobId.isEmpty());
        QCOMPARE(accounts.errorMessage(), protectMessage);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(accounts.currentAccountId(), bobId);
        QCOMPARE(settings->value(QStringLiteral("accounts/vault")).toString(), stored);
        QCOMPARE(settings->value(QStringLiteral("accounts/currentId")).toString(), aliceId);

        // A later successful write clears the error and stores both.
        m_protection.failProtect = false;
        // The same user name updates bob's entry, so bobId stays valid. The write covers the
        // complete list, which is why alice and bob are both found below.
        accounts.saveAccount(QStringLiteral("bob"), QStringLiteral("b2"), QString(), true);
        QVERIFY(accounts.errorMessage().isEmpty());
        auto reread = openSettings();
        SavedAccountStore again(reread.get(), platform());
        QCOMPARE(again.findById(aliceId).password, QStringLiteral("a1"));
        QCOMPARE(again.findById(bobId).password, QStringLiteral("b2"));
    }

    void sameUserInOtherCaseIsUpdated()
    {
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        // Connected before the first save so that both saves are counted: the list changes twice,
        // but the current account changes once because the second save keeps the same id.
        QSignalSpy changed(&accounts, &SavedAccountStore::accountsChanged);
        QSignalSpy current(&accounts, &SavedAccountStore::currentAccountChanged);
        const QString id
            = accounts.saveAccount(QStringLiteral("alice"), QStringLiteral("p1"), QStringLiteral("前台"), true);
        QCOMPARE(current.size(), 1);
        // An empty remark means that no new one was given, so the old remark stays, while user
        // name spelling and password are replaced.
        QCOMPARE(accounts.saveAccount(QStringLiteral("ALICE"), QStringLiteral("p2"), QString(), true), id);
        QCOMPARE(current.size(), 1);
        QCOMPARE(changed.size(), 2);
        SavedAccount entry = accounts.findById(id);
        QCOMPARE(entry.account, QStringLiteral("ALICE"));
        QCOMPARE(entry.password, QStringLiteral("p2"));
        QCOMPARE(entry.remark, QStringLiteral("前台"));
        accounts.saveAccount(QStringLiteral("alice"), QStringLiteral("p3"), QStringLiteral("后台"), false);
        QCOMPARE(accounts.findById(id).remark, QStringLiteral("后台"));
    }

    void incompleteLoginsAreRefused_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("no user name") << QStringLiteral("  ") << QStringLiteral("pw") << QStringLiteral("请输入用户名");
        QTest::newRow("no password") << QStringLiteral("alice") << QString() << QStringLiteral("请输入密码");
        // Three blanks are accepted because passwords are not trimmed. An empty expected error
        // marks the row as a login that must succeed.
        QTest::newRow("blank password is a password") << QStringLiteral("alice") << QStringLiteral("   ") << QString();
    }

    void incompleteLoginsAreRefused()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, error);
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QSignalSpy changed(&accounts, &SavedAccountStore::accountsChanged);
        const QString id = accounts.saveAccount(account, password, QString(), true);
        QCOMPARE(accounts.errorMessage(), error);
        // The expected error decides the other results too: without one there must be an id, one
        // change signal and a stored vault; with one, none of these.
        QCOMPARE(id.isEmpty(), !error.isEmpty());
        QCOMPARE(changed.size(), error.isEmpty() ? 1 : 0);
        QCOMPARE(settings->contains(QStringLiteral("accounts/vault")), error.isEmpty());
    }

    void accountsJsonNeverShowsPasswords()
    {
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        const QString a
            = accounts.saveAccount(QStringLiteral("alice"), QStringLiteral("secret-a"), QStringLiteral("x"), true);
        const QString b = accounts.saveAccount(QStringLiteral("bob"), QStringLiteral("secret-b"), QString(), false);
        const QString json = accounts.accountsJson();
        // Both passwords contain this word, so one search covers the two accounts.
        QVERIFY(!json.contains(QStringLiteral("secret")));
        QVERIFY(!json.contains(QStringLiteral("password")));
        // Works as a check for compact output because none of the saved values contains a blank.
        QVERIFY(!json.contains(QLatin1Char(' ')));
        const QJsonArray list = QJsonDocument::fromJson(json.toUtf8()).array();
        QCOMPARE(list.size(), 2);
        // The full object is compared, so any further field in the entry would fail here. Entries
        // keep the order in which they were saved.
        QCOMPARE(list.at(0).toObject(),
            (QJsonObject { { QStringLiteral("id"), a }, { QStringLiteral("account"), QStringLiteral("alice") },
                { QStringLiteral("remark"), QStringLiteral("x") }, { QStringLiteral("current"), true } }));
        QCOMPARE(list.at(1).toObject().value(QStringLiteral("id")).toString(), b);
        QCOMPARE(list.at(1).toObject().value(QStringLiteral("current")).toBool(), false);
    }

    void loadRepairsTheList()
    {
        // Of the six entries two survive. Those without a user name or password and the two that
        // are not objects are dropped. carol gets a new id because hers is absent, and erin's " x3
        // " is cut to "x3" while her password keeps its blanks.
        storeVault("{\"accounts\":[{\"account\":\" carol \",\"password\":\"c\",\"remark\":\" r \"},"
                   "{\"account\":\"\",\"id\":\"x1\",\"password\":\"p\"},"
                   "{\"account\":\"dave\",\"id\":\"x2\",\"password\":\"\"},"
                   "42,\"text\","
                   "{\"account\":\"erin\",\"id\":\" x3 \",\"password\":\" e \"}]}");
        // Matches no entry, so the first usable account, carol, becomes current.
        store(QStringLiteral("accounts/currentId"), QStringLiteral("gone"));
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        const QJsonArray list = QJsonDocument::fromJson(accounts.accountsJson().toUtf8()).array();
        QCOMPARE(list.size(), 2);
        const QString carolId = list.at(0).toObject().value(QStringLiteral("id")).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(carolId).hasMatch());
        QCOMPARE(accounts.findById(carolId).account, QStringLiteral("carol"));
        QCOMPARE(accounts.findById(carolId).remark, QStringLiteral("r"));
        QCOMPARE(accounts.findById(QStringLiteral("x3")).password, QStringLiteral(" e "));
        QCOMPARE(accounts.currentAccountId(), carolId);
        QVERIFY(accounts.errorMessage().isEmpty());
    }

    void emptyVaultListHasNoCurrentAccount()
    {
        // An empty list is a valid vault, and the stored id "x" must not remain as a current
        // account that does not exist.
        storeVault("{\"accounts\":[],\"version\":1}");
        store(QStringLiteral("accounts/currentId"), QStringLiteral("x"));
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QVERIFY(!accounts.hasAccounts());
        QVERIFY(accounts.currentAccountId().isEmpty());
    }

    void removingAccounts()
    {
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        const QString a = accounts.saveAccount(QStringLiteral("a"), QStringLiteral("1"), QString(), true);
        const QString b = accounts.saveAccount(QStringLiteral("b"), QStringLiteral("2"), QString(), false);
        const QString c = accounts.saveAccount(QStringLiteral("c"), QStringLiteral("3"), QString(), false);
        QSignalSpy changed(&accounts, &SavedAccountStore::accountsChanged);

        // The current account is protected from removal, and the id is trimmed before the
        // comparison, so the added blank does not get round the rule.
        QVERIFY(!accounts.removeAccount(QStringLiteral(" ") + a));
        QCOMPARE(accounts.errorMessage(), QStringLiteral("当前登录账号不能删除，请先切换到其他账号后再删除"));
        QVERIFY(!accounts.removeAccount(QStringLiteral("nope")));
        QCOMPARE(accounts.errorMessage(), QStringLiteral("未找到要删除的账号"));
        QVERIFY(!accounts.removeAccount(QString()));
        // Three refused removals must not announce a change of the list.
        QCOMPARE(changed.size(), 0);

        QVERIFY(accounts.removeAccount(b));
        QCOMPARE(changed.size(), 1);
        // A successful removal leaves the last message in place, while a successful saveAccount()
        // clears it.
        QCOMPARE(accounts.errorMessage(), QStringLiteral("未找到要删除的账号"));
        QCOMPARE(accounts.currentAccountId(), a);
        // A new reader confirms that the removal reached the file and that the order of the
        // remaining two is kept.
        auto reread = openSettings();
        const QJsonArray list
            = QJsonDocument::fromJson(SavedAccountStore(reread.get(), platform()).accountsJson().toUtf8()).array();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toObject().value(QStringLiteral("id")).toString(), a);
        QCOMPARE(list.at(1).toObject().value(QStringLiteral("id")).toString(), c);
    }

    void rememberLoginSavesTheAccount()
    {
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QSignalSpy options(&accounts, &SavedAccountStore::loginRememberOptionsChanged);
        accounts.rememberLogin(QStringLiteral(" alice "), QStringLiteral("pw"), true);
        // Both options and the name change in this call, yet listeners get a single signal.
        QCOMPARE(options.size(), 1);
        QVERIFY(accounts.rememberAccount());
        QVERIFY(accounts.rememberPassword());
        QCOMPARE(accounts.rememberedAccount(), QStringLiteral("alice"));
        QCOMPARE(accounts.currentAccountId(), accounts.findByAccount(QStringLiteral("alice")).id);
        QCOMPARE(settings->value(QStringLiteral("login/rememberedAccount")).toString(), QStringLiteral("alice"));
        QCOMPARE(settings->value(QStringLiteral("login/rememberPassword")).toBool(), true);

        // A blank user name is ignored, even with the remember flag set: no signal is sent.
        accounts.rememberLogin(QStringLiteral("  "), QStringLiteral("pw"), true);
        QCOMPARE(options.size(), 1);
    }

    void rememberLoginWithoutRememberingOnlyForgetsTheName()
    {
        // Starts with a stored name, so the case can tell a name that was removed from one that
        // was never there.
        store(QStringLiteral("login/rememberAccount"), false);
        store(QStringLiteral("login/rememberedAccount"), QStringLiteral("old"));
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QSignalSpy options(&accounts, &SavedAccountStore::loginRememberOptionsChanged);
        // Without the flag the login is not saved, the old name is deleted and both options are
        // written as false.
        accounts.rememberLogin(QStringLiteral("alice"), QStringLiteral("pw"), false);
        QCOMPARE(options.size(), 1);
        QVERIFY(!accounts.hasAccounts());
        QVERIFY(!settings->contains(QStringLiteral("login/rememberedAccount")));
        QCOMPARE(settings->value(QStringLiteral("login/rememberAccount")).toBool(), false);
        QCOMPARE(settings->value(QStringLiteral("login/rememberPassword")).toBool(), false);
    }

    void rememberOptionsKeepTheirRules()
    {
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QSignalSpy options(&accounts, &SavedAccountStore::loginRememberOptionsChanged);
        // Remembering the password implies remembering the account, so both are switched on with
        // one signal.
        accounts.setRememberPassword(true);
        QVERIFY(accounts.rememberAccount());
        QVERIFY(accounts.rememberPassword());
        QCOMPARE(options.size(), 1);
        accounts.setRememberPassword(true);
        QCOMPARE(options.size(), 1);

        // Works the other way too: forgetting the account also forgets the password option. This
        // path sends two signals, which takes the count from 1 to 3.
        accounts.setRememberAccount(false);
        QVERIFY(!accounts.rememberAccount());
        QVERIFY(!accounts.rememberPassword());
        QCOMPARE(options.size(), 3);
        QCOMPARE(settings->value(QStringLiteral("login/rememberPassword")).toBool(), false);
        // Setting the value it already has sends nothing.
        accounts.setRememberAccount(false);
        QCOMPARE(options.size(), 3);

        // Switching the password option off keeps the saved logins.
        accounts.saveAccount(QStringLiteral("alice"), QStringLiteral("pw"), QString(), true);
        accounts.setRememberPassword(true);
        accounts.setRememberPassword(false);
        QCOMPARE(accounts.findByAccount(QStringLiteral("alice")).password, QStringLiteral("pw"));
    }

    void storedOptionsAreNormalised()
    {
        // The stored pair contradicts itself. The password option wins and switches the account
        // option on, the same rule that setRememberPassword() follows.
        store(QStringLiteral("login/rememberAccount"), false);
        store(QStringLiteral("login/rememberPassword"), true);
        store(QStringLiteral("login/rememberedAccount"), QStringLiteral(" bob "));
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QVERIFY(accounts.rememberAccount());
        QVERIFY(accounts.rememberPassword());
        QCOMPARE(accounts.rememberedAccount(), QStringLiteral("bob"));
    }

    void optionsFollowTheCurrentAccountWhenNoneAreStored()
    {
        // With a usable current account and no login/ keys, the options are taken from that
        // account. The constructor also writes them back, as the settings checks below show.
        storeVault("{\"accounts\":[{\"account\":\"erin\",\"id\":\"e1\",\"password\":\"pw\",\"remark\":\"\"}]}");
        store(QStringLiteral("accounts/currentId"), QStringLiteral("e1"));
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QVERIFY(accounts.rememberAccount());
        QVERIFY(accounts.rememberPassword());
        QCOMPARE(accounts.rememberedAccount(), QStringLiteral("erin"));
        QCOMPARE(settings->value(QStringLiteral("login/rememberAccount")).toBool(), true);
        QCOMPARE(settings->value(QStringLiteral("login/rememberPassword")).toBool(), true);
        QCOMPARE(settings->value(QStringLiteral("login/rememberedAccount")).toString(), QStringLiteral("erin"));
    }

    void errorSignalsOnlyOnChange()
    {
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QSignalSpy errors(&accounts, &SavedAccountStore::errorMessageChanged);
        // There is no message yet, so clearing changes nothing and sends nothing.
        accounts.clearError();
        QCOMPARE(errors.size(), 0);
        accounts.saveAccount(QString(), QStringLiteral("x"), QString(), false);
        // The same error twice in a row counts as one change.
        accounts.saveAccount(QString(), QStringLiteral("x"), QString(), false);
        QCOMPARE(errors.size(), 1);
        accounts.clearError();
        QCOMPARE(errors.size(), 2);
        QVERIFY(accounts.errorMessage().isEmpty());
    }

    void vaultFileIsOwnerOnly()
    {
        // Makes the starting mode predictable: a file created with 0666 under mask 022 gets 0644.
        const ScopedUmask umask(022);
        store(QStringLiteral("login/rememberAccount"), true);
        // Confirms that others can read the file at first, so the later 0600 must come from saving
        // the account.
        QCOMPARE(fileMode(iniPath()), 0644);
        auto settings = openSettings();
        SavedAccountStore accounts(settings.get(), platform());
        QVERIFY(!accounts.saveAccount(QStringLiteral("cashier1"), QStringLiteral("pw-1"), {}, true).isEmpty());
        QCOMPARE(fileMode(iniPath()), 0600);
    }

    void damagedKeyFileStillRemembersThePassword()
    {
        const QString keyPath = m_dir.filePath(QStringLiteral("keys/data-protection.key"));
        // The key lies in a subfolder that has to exist before the damaged file can be written
        // into it.
        QVERIFY(QDir().mkpath(QFileInfo(keyPath).absolutePath()));
        {
            QFile key(keyPath);
            QVERIFY(key.open(QIODevice::WriteOnly));
            // These 40 bytes stand in for a damaged key; the warnings expected below show that it
            // is refused and replaced.
            key.write(QByteArray(40, 'x'));
        }
        LinuxDataProtection protection(keyPath);
        // Registered after construction but before first use, since the warnings come when the key
        // is needed. An expected message that does not arrive fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("data protection key unusable")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("data protection key replaced")));
        {
            auto settings = openSettings();
            SavedAccountStore accounts(settings.get(), { &protection, &m_machine });
            accounts.rememberLogin(QStringLiteral("cashier1"), QStringLiteral("pw-1"), true);
            QVERIFY(accounts.errorMessage().isEmpty());
        }
        // The vault must use data protection with the replaced key, not the local fallback form.
        QVERIFY(rawIni().contains("vault=dpapi:"));
        auto settings = openSettings();
        // Shares the protection object with the first store, so the vault is read back after the
        // key was replaced.
        SavedAccountStore again(settings.get(), { &protection, &m_machine });
        QVERIFY(again.hasAccounts());
        QVERIFY(again.rememberPassword());
    }

    void withoutSettingsEverythingStaysInMemory()
    {
        // A null settings pointer is allowed: saving, looking up and remembering work as usual
        // without an error, and the INI file is not created.
        SavedAccountStore accounts(nullptr, platform());
        const QString id = accounts.saveAccount(QStringLiteral("a"), QStringLiteral("p"), QString(), true);
        QVERIFY(!id.isEmpty());
        QCOMPARE(accounts.currentAccountId(), id);
        QVERIFY(accounts.errorMessage().isEmpty());
        accounts.rememberLogin(QStringLiteral("b"), QStringLiteral("q"), true);
        QCOMPARE(accounts.findByAccount(QStringLiteral("b")).password, QStringLiteral("q"));
        QVERIFY(!QFile::exists(iniPath()));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_SavedAccountStore)
#include "tst_SavedAccountStore.moc"
