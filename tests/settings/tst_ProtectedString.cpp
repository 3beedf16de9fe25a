/*
 * Checks the two text forms in which secrets are stored: "dpapi:", which goes through a data
 * protection object, and "localv1:", whose key comes from a profile, a salt and the machine id.
 * Known-answer cases pin the exact output, so a change that would make values already on disk
 * unreadable shows up. Round trips cover varied secrets with both profiles. The remaining cases
 * fix what unprotectStoredValue() reports: the plain text, empty text for a damaged or foreign
 * value, or unrecognised text handed back with the legacy flag set.
 */
#include "FakeDataProtection.h"
#include "FakeMachineIdentity.h"
#include "platform/LinuxDataProtection.h"
#include "settings/ProtectedString.h"

#include <QTemporaryDir>
#include <QTest>

// Expected texts were computed apart from this code (python3 hashlib/base64).
namespace {
// These 16 bytes reappear as the middle part of both pinned texts, AAECAwQFBgcICQoLDA0ODw.
const QByteArray fixedSalt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray fixedMachineId = "0123456789abcdef0123456789abcdef";
// Prefix, salt and cipher are joined by colons. The plain text is 23 bytes in UTF-8, which gives
// the 31 characters of unpadded Base64 in the last part.
const char* pinnedToken = "localv1:AAECAwQFBgcICQoLDA0ODw:bKRKFSgshnQncgnoIVI0RGAbUHw4N7I";
const char* pinnedTokenPlain = "收款员 token-ABC.123";
const char* pinnedVaultNoMachineId
    = "localv1:AAECAwQFBgcICQoLDA0ODw:Hw7F9UIFxY1JcbbHqai4JHy5taZ8GAHrhLTj2x-xgKttVSW7MgZiNW6BvPt_GjKH3JpQiirVbUc5xe2t_"
      "mCrg1u92TFDEuGfzkLN3J1n8F5EUf43rbY2pjVIWeflzvb44eOzn0VhfzSlfdc2WRmu1no1QbefdYocS0hOh35HrhiiMQ";
const char* pinnedVaultPlain = "{\"accounts\":[{\"account\":\"alice\",\"id\":\"0123456789abcdef0123456789abcdef\","
                               "\"password\":\"päss 密码\",\"remark\":\"前台\"}],\"version\":1}";
}

class tst_ProtectedString : public QObject {
    Q_OBJECT

private:
    FakeMachineIdentity m_machine { fixedMachineId };
    FakeDataProtection m_protection;
    // Passes pointers to the members, so the fakes must outlive whatever uses the result.
    ProtectionPlatform platform() { return { &m_protection, &m_machine }; }

private slots:
    void profilesAreFixed()
    {
        // Changing these texts affects whether stored values can be read again. Only the lengths
        // of label and fallback are compared here; the known answers below depend on the profiles'
        // content.
        QCOMPARE(tokenProtectionProfile().description, QStringLiteral("NorvalyCashier token"));
        QCOMPARE(tokenProtectionProfile().label.size(), 26);
        QCOMPARE(tokenProtectionProfile().fallbackMachineId.size(), 31);
        QCOMPARE(savedAccountProtectionProfile().description, QStringLiteral("NorvalyCashier saved accounts"));
        QCOMPARE(savedAccountProtectionProfile().label.size(), 29);
        QCOMPARE(savedAccountProtectionProfile().fallbackMachineId.size(), 34);
    }

    void localKeyKnownAnswer()
    {
        // The expected 64 hex digits are a 32-byte key.
        QCOMPARE(deriveLocalKey(tokenProtectionProfile(), fixedSalt, platform()).toHex(),
            QByteArray("d492c1f6c5da9910af1ab7020bdd43c79d277372c92a991b931aeefa077a7f63"));
        // With an empty machine id the profile's fallback id takes its place in the key.
        FakeMachineIdentity none { QByteArray() };
        QCOMPARE(deriveLocalKey(savedAccountProtectionProfile(), fixedSalt, { &m_protection, &none }).toHex(),
            QByteArray("310a50825d6ec4a89f2de81b08dc70a4d4cd8a124107ad44e51a7e9aec430328"));
    }

    void localFormKnownAnswers()
    {
        const QString plain = QString::fromUtf8(pinnedTokenPlain);
        // encodeLocalV1() takes the salt as an argument, which makes its output repeatable;
        // protectLocalV1() chooses its own.
        QCOMPARE(
            encodeLocalV1(tokenProtectionProfile(), plain, fixedSalt, platform()), QString::fromLatin1(pinnedToken));
        QCOMPARE(unprotectLocalV1(tokenProtectionProfile(), QString::fromLatin1(pinnedToken), platform()), plain);

        FakeMachineIdentity none { QByteArray() };
        const ProtectionPlatform noId { &m_protection, &none };
        QCOMPARE(encodeLocalV1(savedAccountProtectionProfile(), QString::fromUtf8(pinnedVaultPlain), fixedSalt, noId),
            QString::fromLatin1(pinnedVaultNoMachineId));
        const UnprotectedValue value
            = unprotectStoredValue(savedAccountProtectionProfile(), QString::fromLatin1(pinnedVaultNoMachineId), noId);
        QCOMPARE(value.text, QString::fromUtf8(pinnedVaultPlain));
        QVERIFY(!value.legacy);
        // Readable only while the id stays empty: the fallback is part of the key.
        QVERIFY(
            unprotectLocalV1(savedAccountProtectionProfile(), QString::fromLatin1(pinnedVaultNoMachineId), platform())
            != QString::fromUtf8(pinnedVaultPlain));
    }

    void localFormReadsLeniently_data()
    {
        QTest::addColumn<QString>("stored");
        const QString pinned = QString::fromLatin1(pinnedToken);
        // Padding after the salt is accepted although the writer leaves it out.
        QTest::newRow("padding") << QString(pinned).replace(QStringLiteral(":bKRK"), QStringLiteral("==:bKRK"));
        // Characters outside the Base64 alphabet are skipped, so the salt still decodes to the
        // same 16 bytes.
        QTest::newRow("foreign characters")
            << QString(pinned).replace(QStringLiteral("AAEC"), QStringLiteral("A*A.EC"));
        QTest::newRow("blanks around") << QStringLiteral("  ") + pinned + QStringLiteral("\n");
    }

    void localFormReadsLeniently()
    {
        QFETCH(QString, stored);
        const UnprotectedValue value = unprotectStoredValue(tokenProtectionProfile(), stored, platform());
        QCOMPARE(value.text, QString::fromUtf8(pinnedTokenPlain));
        QVERIFY(!value.legacy);
    }

    void bothFormsCarryAnySecret_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("ascii") << QStringLiteral("eyJhbGciOiJIUzI1NiJ9.payload.sig");
        QTest::newRow("chinese") << QStringLiteral("收银台密码：张三123");
        // The outer blanks belong to the secret and must come back. Trimming applies to the stored
        // text, not to what it protects.
        QTest::newRow("emoji and blanks") << QStringLiteral("  pässwörd 🔑  ");
        QTest::newRow("longer than a block") << QString(100, QLatin1Char('k'));
    }

    void bothFormsCarryAnySecret()
    {
        QFETCH(QString, plain);
        QTemporaryDir dir;
        // Uses the real Linux implementation with its key path in a temporary folder, so this
        // round trip does not depend on the fake.
        LinuxDataProtection real(dir.filePath(QStringLiteral("key")));
        const ProtectionPlatform realPlatform { &real, &m_machine };
        for (const ProtectionProfile* each : { &tokenProtectionProfile(), &savedAccountProtectionProfile() }) {
            const ProtectionProfile& profile = *each;
            const QString dpapi = protectWithDpapi(profile, plain, realPlatform);
            QVERIFY(dpapi.startsWith(QStringLiteral("dpapi:")));
            QVERIFY(!dpapi.contains(QLatin1Char('=')));
            QCOMPARE(unprotectDpapi(profile, dpapi, realPlatform), plain);
            QCOMPARE(unprotectStoredValue(profile, dpapi, realPlatform).text, plain);

            const QString local = protectLocalV1(profile, plain, realPlatform);
            QVERIFY(local.startsWith(QStringLiteral("localv1:")));
            // Skips the 8 characters of "localv1:".
            const QStringList parts = local.mid(8).split(QLatin1Char(':'));
            QCOMPARE(parts.size(), 2);
            // 16 salt bytes are 128 bits; at 6 bits per character that takes 22 characters without
            // padding.
            QCOMPARE(parts.at(0).size(), 22);
            // The cipher part has exactly as many bytes as the UTF-8 text.
            QCOMPARE(QByteArray::fromBase64(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding).size(),
                plain.toUtf8().size());
            QCOMPARE(unprotectStoredValue(profile, local, realPlatform).text, plain);
        }
    }

    void freshSaltEveryTime()
    {
        const QString a = protectLocalV1(tokenProtectionProfile(), QStringLiteral("same"), platform());
        const QString b = protectLocalV1(tokenProtectionProfile(), QStringLiteral("same"), platform());
        // Equal secrets must not give equal stored texts. Both can still be read because the salt
        // travels inside the value.
        QVERIFY(a != b);
        QCOMPARE(unprotectLocalV1(tokenProtectionProfile(), a, platform()), QStringLiteral("same"));
        QCOMPARE(unprotectLocalV1(tokenProtectionProfile(), b, platform()), QStringLiteral("same"));
    }

    void protectStoredValueFallsBackToLocalForm()
    {
        QVERIFY(protectStoredValue(tokenProtectionProfile(), QString(), platform()).isEmpty());
        // Empty text is returned before data protection is asked. m_protection is shared by the
        // whole class and functions run in declared order, so a function placed above this one
        // that protects through it would upset the count.
        QCOMPARE(m_protection.protectCalls, 0);

        const QString dpapi = protectStoredValue(tokenProtectionProfile(), QStringLiteral("t"), platform());
        QVERIFY(dpapi.startsWith(QStringLiteral("dpapi:")));
        QCOMPARE(m_protection.lastDescription, QStringLiteral("NorvalyCashier token"));

        // A separate fake, so the shared one is not left in its failing state for later functions.
        FakeDataProtection failing;
        failing.failProtect = true;
        const ProtectionPlatform broken { &failing, &m_machine };
        // The single-form call reports failure as empty text; protectStoredValue() turns that into
        // the local form.
        QVERIFY(protectWithDpapi(tokenProtectionProfile(), QStringLiteral("t"), broken).isEmpty());
        const QString local = protectStoredValue(tokenProtectionProfile(), QStringLiteral("令牌"), broken);
        QVERIFY(local.startsWith(QStringLiteral("localv1:")));
        QCOMPARE(unprotectStoredValue(tokenProtectionProfile(), local, broken).text, QStringLiteral("令牌"));
    }

    void malformedOrForeignValuesReadAsEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        // Needed only while the rows are built, since the protected text is copied into the table.
        FakeDataProtection otherUser(QByteArrayLiteral("user-b"));
        const ProtectionPlatform other { &otherUser, &m_machine };
        QTest::newRow("dpapi alone") << QStringLiteral("dpapi:");
        // None of these characters is in the Base64 alphabet, so nothing is left to unprotect.
        QTest::newRow("dpapi without bytes") << QStringLiteral("dpapi:!!*");
        QTest::newRow("dpapi garbage") << QStringLiteral("dpapi:Z2FyYmFnZQ");
        QTest::newRow("dpapi of another user")
            << protectWithDpapi(tokenProtectionProfile(), QStringLiteral("secret"), other);
        // Same user and machine but the other profile, so a value cannot be moved from one store
        // to the other.
        QTest::newRow("dpapi of another store")
            << protectWithDpapi(savedAccountProtectionProfile(), QStringLiteral("secret"), platform());
        QTest::newRow("local alone") << QStringLiteral("localv1:");
        QTest::newRow("local one part") << QStringLiteral("localv1:AAECAwQFBgcICQoLDA0ODw");
        QTest::newRow("local three parts") << QStringLiteral("localv1:AAECAwQFBgcICQoLDA0ODw:bKRK:bKRK");
        QTest::newRow("local empty salt") << QStringLiteral("localv1::bKRKFSgshnQ");
        QTest::newRow("local empty cipher") << QStringLiteral("localv1:AAECAwQFBgcICQoLDA0ODw:");
        QTest::newRow("blank") << QStringLiteral("   ");
    }

    void malformedOrForeignValuesReadAsEmpty()
    {
        QFETCH(QString, stored);
        const UnprotectedValue value = unprotectStoredValue(tokenProtectionProfile(), stored, platform());
        QVERIFY2(value.text.isEmpty(), qPrintable(value.text));
        // A known prefix, or nothing but blanks, rules out the legacy reading even when no text
        // comes back.
        QVERIFY(!value.legacy);
    }

    void otherTextIsLegacy_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain token") << QStringLiteral("abc123");
        // Legacy text comes back unchanged, whereas blanks around a prefixed value are ignored.
        QTest::newRow("blanks kept") << QStringLiteral("  abc 123 ");
        // Prefixes are matched by exact case, so this counts as ordinary text.
        QTest::newRow("upper-case prefix") << QStringLiteral("DPAPI:abc");
        QTest::newRow("other prefix") << QStringLiteral("localv2:abc:def");
        QTest::newRow("chinese") << QStringLiteral("旧令牌");
    }

    void otherTextIsLegacy()
    {
        QFETCH(QString, stored);
        const UnprotectedValue value = unprotectStoredValue(tokenProtectionProfile(), stored, platform());
        QCOMPARE(value.text, stored);
        QVERIFY(value.legacy);
        // The single-form readers do not take legacy text.
        QVERIFY(unprotectDpapi(tokenProtectionProfile(), stored, platform()).isEmpty());
        QVERIFY(unprotectLocalV1(tokenProtectionProfile(), stored, platform()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ProtectedString)
#include "tst_ProtectedString.moc"
