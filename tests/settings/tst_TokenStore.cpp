/*
 * Drives a TokenStore over QSettings objects that open one INI file in a temporary folder, and
 * checks both what the store answers and which bytes reach the disk. A restart is played by
 * letting a store and its settings object go out of scope and building new ones on the same path.
 * The fakes for data protection and machine identity are shared by the test functions, so init()
 * deletes the file and resets the fake's switches before each run. Two tests leave the fake
 * protection aside: one uses a key file on disk, the other lets the store choose for itself.
 */
#include "FakeDataProtection.h"
#include "FakeMachineIdentity.h"
#include "FileModes.h"
#include "TestFolders.h"
#include "platform/LinuxDataProtection.h"
#include "settings/TokenStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The session tokens: in memory, and protected in the settings file.
class tst_TokenStore : public QObject {
    Q_OBJECT

private:
    QString iniPath() const { return m_dir.filePath(QStringLiteral("NorvalyTillmoroPro.conf")); }
    // Reads the bytes past QSettings, so that a test sees the form on disk. A file that cannot be
    // opened gives an empty array, for which a "does not contain" check passes by itself; such a
    // check says more beside a positive one.
    QByteArray rawIni() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hands out pointers to the two member fakes, which outlive the local stores built on them.
    ProtectionPlatform platform() { return { &m_protection, &m_machine }; }
    // What the next start reads.
    QString storedRefreshToken()
    {
        // Settings object and store are built anew on each call, so the answer comes from what was
        // stored and not from the fields of the store under test. That also makes the call fit for
        // polling with QTRY_COMPARE.
        QSettings reader(iniPath(), QSettings::IniFormat);
        return TokenStore(&reader, platform()).refreshToken();
    }

    // One folder serves the whole run, so the file would carry over from test to test if init()
    // did not remove it.
    QTemporaryDir m_dir;
    FakeDataProtection m_protection;
    FakeMachineIdentity m_machine;

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see each other's file either.
    void init()
    {
        // With no file there yet, remove() just returns false, which is why the result is not
        // looked at.
        QFile::remove(iniPath());
        // withoutDataProtectionTheLocalFormIsUsed() sets this and does not set it back; left on,
        // the tests that look for "dpapi:" would fail.
        m_protection.failProtect = false;
        m_protection.protectCalls = 0;
    }

    void firstStartWritesNothing()
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        TokenStore store(&settings, platform());
        QVERIFY(store.accessToken().isEmpty());
        QVERIFY(store.refreshToken().isEmpty());
        QVERIFY(!store.hasRefreshToken());
        QCOMPARE(store.generation(), 0);
        // allKeys() also shows values that are set but not yet flushed, while the exists() check
        // below looks at the disk. Together they rule out a write that is only pending.
        QVERIFY(settings.allKeys().isEmpty());
        QVERIFY(!QFile::exists(iniPath()));
    }

    void tokensSurviveARestartProtected()
    {
        {
            // The settings object is declared before the store, so it is destroyed after it, and
            // its destructor flushes what is still unsaved to the file.
            QSettings settings(iniPath(), QSettings::IniFormat);
            TokenStore store(&settings, platform());
            store.setTokens(QStringLiteral("ACCESS-abc123"), QStringLiteral("REFRESH-xyz789"));
            QCOMPARE(store.generation(), 1);
        }
        const QByteArray raw = rawIni();
        // The INI format turns the "auth/" part of a key into an [auth] section, so the line
        // itself starts with the bare key name.
        QVERIFY(raw.contains("accessToken=dpapi:"));
        QVERIFY(raw.contains("refreshToken=dpapi:"));
        QVERIFY(!raw.contains("ACCESS-abc123"));
        QVERIFY(!raw.contains("REFRESH-xyz789"));

        QSettings again(iniPath(), QSettings::IniFormat);
        TokenStore restored(&again, platform());
        QCOMPARE(restored.accessToken(), QStringLiteral("ACCESS-abc123"));
        QCOMPARE(restored.refreshToken(), QStringLiteral("REFRESH-xyz789"));
        // The generation is not stored: it reached 1 above, yet a store built from the same file
        // starts at 0 again.
        QCOMPARE(restored.generation(), 0);
    }

    void legacyPlainTokensAreProtectedOnLoad()
    {
        {
            // Writes the values without any prefix, as plain text, and leaves the block so that
            // they are in the file before the store looks at it.
            QSettings settings(iniPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("auth/accessToken"), QStringLiteral("legacy-access-1"));
            settings.setValue(QStringLiteral("auth/refreshToken"), QStringLiteral("legacy-refresh-2"));
        }
        QSettings settings(iniPath(), QSettings::IniFormat);
        TokenStore store(&settings, platform());
        QCOMPARE(store.accessToken(), QStringLiteral("legacy-access-1"));
        QCOMPARE(store.refreshToken(), QStringLiteral("legacy-refresh-2"));
        // Read while store and settings object are both alive: the protected form must be on disk
        // by now, not only once they are destroyed.
        const QByteArray raw = rawIni();
        QVERIFY(!raw.contains("legacy-access-1"));
        QVERIFY(!raw.contains("legacy-refresh-2"));
        QVERIFY(raw.contains("accessToken=dpapi:"));
    }

    void withoutDataProtectionTheLocalFormIsUsed()
    {
        // From here on protect() fails, which must lead to the "localv1:" form and neither to
        // plain text nor to a lost token.
        m_protection.failProtect = true;
        {
            QSettings settings(iniPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("auth/accessToken"), QStringLiteral("plain-old"));
        }
        QSettings settings(iniPath(), QSettings::IniFormat);
        TokenStore store(&settings, platform());
        QVERIFY(rawIni().contains("accessToken=localv1:"));
        QVERIFY(!rawIni().contains("plain-old"));
        // Only the token that was found is rewritten; loading must not create an entry for the
        // missing one.
        QVERIFY(!settings.contains(QStringLiteral("auth/refreshToken")));

        // The local form has to open again in a new store while protect() still fails.
        QSettings again(iniPath(), QSettings::IniFormat);
        QCOMPARE(TokenStore(&again, platform()).accessToken(), QStringLiteral("plain-old"));
    }

    void emptyRefreshTokenRemovesItsKey()
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        TokenStore store(&settings, platform());
        store.setTokens(QStringLiteral("a1"), QStringLiteral("r1"));
        // An empty refresh token means that the session has none. The key must go, or the next
        // start would pair a2 with the old r1.
        store.setTokens(QStringLiteral("a2"), QString());
        QVERIFY(!store.hasRefreshToken());
        QVERIFY(settings.contains(QStringLiteral("auth/accessToken")));
        QVERIFY(!settings.contains(QStringLiteral("auth/refreshToken")));
        QCOMPARE(store.generation(), 2);
    }

    // Traces the counter: clear() gives 1, setTokens() 2, updateTokens() leaves it at 2 as the
    // session goes on, and the last clear() gives 3.
    void generationCountsSessions()
    {
        QSettings settings(iniPath(), QSettings::IniFormat);
        TokenStore store(&settings, platform());
        // Counts although there was no session to end.
        store.clear();
        QCOMPARE(store.generation(), 1);
        store.setTokens(QStringLiteral("a"), QStringLiteral("r"));
        store.updateTokens(QStringLiteral("a2"), QStringLiteral("r2"));
        QCOMPARE(store.generation(), 2);
        QCOMPARE(store.accessToken(), QStringLiteral("a2"));
        // A renewal is written off the calling thread.
        QTRY_COMPARE(storedRefreshToken(), QStringLiteral("r2"));
        store.clear();
        QCOMPARE(store.generation(), 3);
        QVERIFY(store.accessToken().isEmpty());
        QVERIFY(!settings.contains(QStringLiteral("auth/accessToken")));
        QVERIFY(!settings.contains(QStringLiteral("auth/refreshToken")));
    }

    // A renewal still being written when a new session or a logout is saved never lands after it.
    void writesReachTheFileInTheirOrder_data()
    {
        // Names the call made after the fifty renewals; the second column is what the file must
        // hold in the end.
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("refreshToken");
        QTest::newRow("renewals") << u"update"_s << u"r50"_s;
        QTest::newRow("new session") << u"set"_s << u"r-new"_s;
        QTest::newRow("logout") << u"clear"_s << QString();
    }

    void writesReachTheFileInTheirOrder()
    {
        QFETCH(QString, last);
        QFETCH(QString, refreshToken);
        {
            QSettings settings(iniPath(), QSettings::IniFormat);
            TokenStore store(&settings, platform());
            store.setTokens(u"a0"_s, u"r0"_s, u"alice"_s);
            // Fifty renewals without a pause leave writes pending when the last call comes. They
            // end with a50 and r50.
            for (int i = 1; i <= 50; ++i)
                store.updateTokens(u"a%1"_s.arg(i), u"r%1"_s.arg(i));
            // In the "renewals" row, last is "update", which matches neither branch, so r50 has to
            // be the final value.
            if (last == u"set"_s)
                store.setTokens(u"a-new"_s, u"r-new"_s, u"bob"_s);
            else if (last == u"clear"_s)
                store.clear();
        }
        // The store waits for its writes as it goes, as the station's does at its exit.
        QCOMPARE(storedRefreshToken(), refreshToken);
    }

    // Each step is "set:<token>:<account>", "update:<token>:<account>" or "clear".
    void accountNameFollowsTheSession_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("account");
        // Blanks around the name are dropped before it is kept.
        QTest::newRow("new session") << QStringList { u"set:a1: Alice "_s } << u"Alice"_s;
        // A renewal without a name keeps the one already known, whereas a new session without a
        // name, two rows below, drops it.
        QTest::newRow("renewed by a refresh") << QStringList { u"set:a1:alice"_s, u"update:a2:"_s } << u"alice"_s;
        QTest::newRow("renewed by a re-login") << QStringList { u"set:a1:alice"_s, u"update:a2:bob"_s } << u"bob"_s;
        QTest::newRow("new session without a name") << QStringList { u"set:a1:alice"_s, u"set:a2:"_s } << QString();
        QTest::newRow("logout") << QStringList { u"set:a1:alice"_s, u"clear"_s } << QString();
    }

    void accountNameFollowsTheSession()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, account);
        {
            QSettings settings(iniPath(), QSettings::IniFormat);
            TokenStore store(&settings, platform());
            for (const QString& step : steps) {
                // split() keeps empty parts: "update:a2:" gives three, the last one empty. "clear"
                // gives a single part, so at(1) and at(2) are read only in the branches that have
                // them.
                const QStringList parts = step.split(QLatin1Char(':'));
                if (parts.first() == u"set"_s)
                    store.setTokens(parts.at(1), u"r"_s, parts.at(2));
                else if (parts.first() == u"update"_s)
                    store.updateTokens(parts.at(1), u"r"_s, parts.at(2));
                else
                    store.clear();
            }
            QCOMPARE(store.accountName(), account);
        }
        // Kept like the tokens: protected, and read back by the next start.
        const QByteArray raw = rawIni();
        // One comparison covers both cases: with an account the key must be there in protected
        // form, and without one it must be absent.
        QCOMPARE(raw.contains("accountName=dpapi:"), !account.isEmpty());
        QVERIFY(!raw.contains("alice") && !raw.contains("bob"));
        QSettings again(iniPath(), QSettings::IniFormat);
        QCOMPARE(TokenStore(&again, platform()).accountName(), account);
    }

    void unreadableValueStaysUntilTheNextSave()
    {
        // Protects under another identity than m_protection, so what is written with it cannot be
        // opened by the store built later.
        FakeDataProtection otherUser(QByteArrayLiteral("user-b"));
        {
            QSettings settings(iniPath(), QSettings::IniFormat);
            TokenStore store(&settings, { &otherUser, &m_machine });
            store.setTokens(QStringLiteral("theirs"), QStringLiteral("theirs-r"));
        }
        QSettings settings(iniPath(), QSettings::IniFormat);
        // Kept as stored, before the second store loads, to prove below that failing to read a
        // value does not overwrite or remove it.
        const QString stored = settings.value(QStringLiteral("auth/accessToken")).toString();
        TokenStore store(&settings, platform());
        QVERIFY(store.accessToken().isEmpty());
        QVERIFY(store.refreshToken().isEmpty());
        QCOMPARE(settings.value(QStringLiteral("auth/accessToken")).toString(), stored);
        // Logging out removes the entry even though this store could not read it.
        store.clear();
        QVERIFY(!settings.contains(QStringLiteral("auth/accessToken")));
    }

    void settingsFileIsOwnerOnly_data()
    {
        // Octal file mode, written as a number; the 0 row skips the step that creates the file
        // beforehand.
        QTest::addColumn<int>("existingMode"); // 0: no file yet
        QTest::newRow("new file") << 0;
        QTest::newRow("readable file of an older build") << 0644;
    }

    void settingsFileIsOwnerOnly()
    {
        QFETCH(int, existingMode);
        // Fixes the mask so that the result does not depend on who runs the test: 0666 without 022
        // gives the 0644 checked below.
        const ScopedUmask umask(022);
        if (existingMode != 0) {
            {
                QSettings settings(iniPath(), QSettings::IniFormat);
                settings.setValue(QStringLiteral("ui/firstRun"), false);
            }
            QCOMPARE(fileMode(iniPath()), existingMode);
        }
        QSettings settings(iniPath(), QSettings::IniFormat);
        TokenStore store(&settings, platform());
        store.setTokens(QStringLiteral("a1"), QStringLiteral("r1"));
        // Checked right after setTokens() with the settings object still open, so the file must be
        // both written and restricted by the time the call returns.
        QCOMPARE(fileMode(iniPath()), 0600);

        // Other writers of the same file keep its mode.
        QSettings other(iniPath(), QSettings::IniFormat);
        other.setValue(QStringLiteral("payment/terminalId"), 7);
        // Writes now rather than on a later return to the event loop, so the mode and content can
        // be read at once.
        other.sync();
        QCOMPARE(fileMode(iniPath()), 0600);
        QVERIFY(rawIni().contains("terminalId=7"));
        // The second writer must merge its key into the file and leave the tokens in place.
        QVERIFY(rawIni().contains("accessToken=dpapi:"));
    }

    void damagedKeyFileNeverFallsBackToTheMachineKey()
    {
        const QString keyPath = m_dir.filePath(QStringLiteral("keys/data-protection.key"));
        QVERIFY(QDir().mkpath(QFileInfo(keyPath).absolutePath()));
        {
            QFile key(keyPath);
            QVERIFY(key.open(QIODevice::WriteOnly));
            key.write("cut");
        }
        LinuxDataProtection protection(keyPath);
        // ignoreMessage() also fails the test if the message does not come, so both warnings are
        // required: the key is found unusable, then replaced.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("data protection key unusable")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("data protection key replaced")));
        {
            QSettings settings(iniPath(), QSettings::IniFormat);
            TokenStore(&settings, { &protection, &m_machine }).setTokens(QStringLiteral("A-1"), QStringLiteral("R-1"));
        }
        QVERIFY(rawIni().contains("accessToken=dpapi:"));
        QVERIFY(!rawIni().contains("localv1:"));
        QSettings settings(iniPath(), QSettings::IniFormat);
        // Reading back through the same protection object shows that the replacement key really
        // opens what it protected.
        QCOMPARE(TokenStore(&settings, { &protection, &m_machine }).refreshToken(), QStringLiteral("R-1"));
    }

    void withoutSettingsEverythingStaysInMemory()
    {
        // A null settings object is allowed and means that nothing is stored.
        TokenStore store(nullptr, platform());
        store.setTokens(QStringLiteral("a"), QStringLiteral("r"));
        QCOMPARE(store.accessToken(), QStringLiteral("a"));
        QCOMPARE(store.generation(), 1);
        // With nothing to write there is nothing to protect; init() set the counter to zero.
        QCOMPARE(m_protection.protectCalls, 0);
    }

    void machineOwnProtectionByDefault()
    {
        TestFolders folders;
        // Both names become folders in the key path checked below, so they are set before the
        // store is built.
        QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
        QCoreApplication::setApplicationName(QStringLiteral("NorvalyTillmoroPro"));
        {
            QSettings settings(iniPath(), QSettings::IniFormat);
            // The one-argument constructor picks the protection itself. The non-ASCII text shows
            // that tokens survive the way to bytes and back.
            TokenStore(&settings).setTokens(QStringLiteral("令牌-access"), QStringLiteral("令牌-refresh"));
        }
        QVERIFY(
            QFile::exists(folders.configHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/data-protection.key")));
        QVERIFY(rawIni().contains("accessToken=dpapi:"));
        QSettings settings(iniPath(), QSettings::IniFormat);
        QCOMPARE(TokenStore(&settings).accessToken(), QStringLiteral("令牌-access"));
    }
};

QTEST_GUILESS_MAIN(tst_TokenStore)
#include "tst_TokenStore.moc"
