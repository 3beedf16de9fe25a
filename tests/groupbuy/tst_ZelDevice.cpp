/*
 * Exercises the life of a device identity, from registration and protected storage to request
 * signing and replacement, by sending calls through a repository to a fake platform. Each test
 * builds its own fixture, so settings, clock and recorded traffic start fresh. Tests that need an
 * existing identity write its id, secret and account to the settings before making the repository.
 * The outcome is then read from both ends: the order of requests the platform saw, and what the
 * settings hold afterwards. A usable stored secret gives login then orders, while an unreadable or
 * absent one puts a registration between them.
 */
#include "ZelFixture.h"
#include "core/Crypto.h"
#include "groupbuy/ZelDeviceIdentity.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QMessageAuthenticationCode>

namespace {

const QString account = QStringLiteral("alice");
const QString knownDevice = QStringLiteral("device-known");
const QString knownSecret = QStringLiteral("known-secret-7f3a9c");

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class tst_ZelDevice : public QObject {
    Q_OBJECT

private slots:
    void registeredSecretIsProtectedAtRest()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        auto repository = f.makeRepository();
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), account, "pw").isSuccess());
        const QString secret = f.platform.issuedSecret(f.platform.lastDeviceId());
        // An empty byte array counts as contained in any other, so an empty secret would make the
        // search below fail for a misleading reason.
        QVERIFY(!secret.isEmpty());

        const QByteArray file = f.settingsFileText();
        // The search for the secret would pass trivially on an empty file, so there must be some
        // text to search.
        QVERIFY(!file.isEmpty());
        QVERIFY(!file.contains(secret.toUtf8()));
        QVERIFY(f.settings->value(QStringLiteral("zel/deviceSecret")).toString().startsWith(QStringLiteral("dpapi:")));
        QCOMPARE(f.settings->value(QStringLiteral("zel/deviceId")).toString(), f.platform.lastDeviceId());
        QCOMPARE(f.settings->value(QStringLiteral("zel/deviceAccount")).toString(), account);
    }

    void olderFormsAreRewrittenAtTheFirstAttempt_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("local form") << QStringLiteral("localv1");
        QTest::newRow("plain text") << QStringLiteral("plain");
    }
    void olderFormsAreRewrittenAtTheFirstAttempt()
    {
        QFETCH(QString, form);
        ZelFixture f;
        QVERIFY(f.isValid());
        // The platform must already know this id and secret, otherwise a signature made with the
        // stored secret could not be accepted without a new registration.
        f.platform.addDevice(account, knownDevice, knownSecret);
        const QString stored = form == QLatin1String("plain")
            ? knownSecret
            : encodeLocalV1(zelDeviceProtectionProfile(), knownSecret, secureRandomBytes(16), f.protectionPlatform());
        f.settings->setValue(QStringLiteral("zel/deviceId"), knownDevice);
        f.settings->setValue(QStringLiteral("zel/deviceSecret"), stored);
        f.settings->setValue(QStringLiteral("zel/deviceAccount"), account);

        auto repository = f.makeRepository();
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), account, "pw").isSuccess());
        // No "register" appears, which shows that the older form was read and used, not discarded
        // and replaced by a new device.
        QCOMPARE(seen(f.platform), QStringList({ "login", "orders" }));
        QCOMPARE(f.platform.acceptedSignatures(), 1);
        QVERIFY(f.settings->value(QStringLiteral("zel/deviceSecret")).toString().startsWith(QStringLiteral("dpapi:")));
        QVERIFY(!f.settingsFileText().contains(knownSecret.toUtf8()));
        // The prefix alone would also fit a wrongly rewritten value, so the new form is opened
        // again and must give back the same secret.
        QCOMPARE(unprotectZelDeviceSecret(
                     f.settings->value(QStringLiteral("zel/deviceSecret")).toString(), f.protectionPlatform()),
            knownSecret);
    }

    void unreadableSecretRegistersAgain_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("local form with three parts") << QStringLiteral("three-parts");
        QTest::newRow("damaged data-protection form") << QStringLiteral("damaged");
        QTest::newRow("another user's data-protection form") << QStringLiteral("foreign");
    }
    void unreadableSecretRegistersAgain()
    {
        QFETCH(QString, kind);
        ZelFixture f;
        QVERIFY(f.isValid());
        f.platform.addDevice(account, knownDevice, knownSecret);
        QString stored;
        if (kind == QLatin1String("three-parts")) {
            // The encoding itself is valid and made for this machine. Only the extra
            // colon-separated part makes the value unreadable.
            stored
                = encodeLocalV1(zelDeviceProtectionProfile(), knownSecret, QByteArray(16, 's'), f.protectionPlatform())
                + QStringLiteral(":AAAA");
        } else if (kind == QLatin1String("damaged")) {
            // The prefix and the base64url text are well formed, so the failure comes from the
            // decoded bytes, which are not a sealed secret.
            stored = QStringLiteral("dpapi:") + QString::fromLatin1(toBase64Url("not a sealed blob at all"));
        } else {
            // Only the key file differs here, as the machine identity is the fixture's own. The
            // value is intact but sealed under a key that the repository does not use.
            LinuxDataProtection otherUser(f.folders.root() + QStringLiteral("/other-user.key"));
            stored = protectZelDeviceSecret(knownSecret, { &otherUser, &f.machine });
            // Makes sure that sealing with the other key really produced this form; otherwise the
            // row would test a different kind of value.
            QVERIFY(stored.startsWith(QStringLiteral("dpapi:")));
        }
        f.settings->setValue(QStringLiteral("zel/deviceId"), knownDevice);
        f.settings->setValue(QStringLiteral("zel/deviceSecret"), stored);
        f.settings->setValue(QStringLiteral("zel/deviceAccount"), account);

        auto repository = f.makeRepository();
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), account, "pw").isSuccess());
        // Registration comes before the only orders request, and nothing is rejected below: the
        // unreadable secret is noticed locally and never used to sign.
        QCOMPARE(seen(f.platform), QStringList({ "login", "register", "orders" }));
        QVERIFY(f.platform.rejections().isEmpty());
        QCOMPARE(f.settings->value(QStringLiteral("zel/deviceId")).toString(), f.platform.lastDeviceId());
        QVERIFY(f.platform.lastDeviceId() != knownDevice);
    }

    void localFormFromAnotherMachineIsRejectedAndReplaced()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        f.platform.addDevice(account, knownDevice, knownSecret);
        // The data protection object stays the same and only the machine identity changes, so any
        // difference in the decoded secret comes from the machine.
        FakeMachineIdentity otherMachine(QByteArrayLiteral("another-machine-id"));
        f.settings->setValue(QStringLiteral("zel/deviceId"), knownDevice);
        f.settings->setValue(QStringLiteral("zel/deviceSecret"),
            encodeLocalV1(
                zelDeviceProtectionProfile(), knownSecret, QByteArray(16, 'm'), { &f.protection, &otherMachine }));
        f.settings->setValue(QStringLiteral("zel/deviceAccount"), account);

        auto repository = f.makeRepository();
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), account, "pw").isSuccess());
        // The wrong secret signs; the platform refuses it, the device is registered anew and the call resent.
        QCOMPARE(f.platform.rejections(), QStringList({ "OPEN_DEVICE_SIGNATURE_INVALID" }));
        // The first "orders" is the refused call and the second is its resend. Unlike a secret
        // that cannot be read, a wrongly decoded one is found out only by the platform's answer,
        // which costs one extra request.
        QCOMPARE(seen(f.platform), QStringList({ "login", "orders", "register", "orders" }));
        QCOMPARE(f.settings->value(QStringLiteral("zel/deviceId")).toString(), f.platform.lastDeviceId());
    }

    void platformRefusesReplayedAndAlteredRequests()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        auto repository = f.makeRepository();
        const ApiRequest post = ZelFixture::post({ { QStringLiteral("amount"), 5 } });
        QVERIFY(repository->sendZelAuthenticated(post, account, "pw").isSuccess());
        // The signed headers are taken from the recorded request because the timestamp, nonce and
        // signature are not in the ApiRequest that the test passed in.
        const RecordedRequest signedRequest = f.platform.requestsTo(QStringLiteral("api/open/v1/orders")).constLast();

        // The same headers again, from a plain client: once unchanged, once with another body.
        QtHttpClient plain(f.platform.apiBaseUrl());
        ApiRequest copy = post;
        for (const char* name : { "Authorization", "X-Zel-Device-Id", "X-Zel-Timestamp", "X-Zel-Nonce",
                 "X-Zel-Signature-Version", "X-Zel-Signature" })
            copy.headers.insert(QLatin1String(name), QString::fromUtf8(signedRequest.header(name)));
        // The signature still matches the unchanged body, so the used nonce is the reason for the
        // refusal.
        QCOMPARE(plain.send(copy).message, QStringLiteral("OPEN_DEVICE_NONCE_REPLAY"));
        // Changing 5 to 500 changes the body hash, and with it the signed text. The nonce is still
        // a used one, yet the answer names the signature, so the platform checks the signature
        // before the nonce.
        copy.body.insert(QStringLiteral("amount"), 500);
        QCOMPARE(plain.send(copy).message, QStringLiteral("OPEN_DEVICE_SIGNATURE_INVALID"));
        copy.headers.remove(QStringLiteral("X-Zel-Signature"));
        copy.headers.remove(QStringLiteral("X-Zel-Device-Id"));
        QCOMPARE(plain.send(copy).message, QStringLiteral("OPEN_DEVICE_SIGNATURE_REQUIRED"));
        // Only the repository's own call counts; none of the three copies was accepted.
        QCOMPARE(f.platform.acceptedSignatures(), 1);
    }

    void signedBodyGoesOutAsHashed_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("POST") << int(ApiRequest::Post);
        QTest::newRow("PATCH") << int(ApiRequest::Patch);
    }

    // The bytes on the wire are the very text whose hash was signed, whatever the body holds.
    void signedBodyGoesOutAsHashed()
    {
        QFETCH(int, method);
        ZelFixture f;
        QVERIFY(f.isValid());
        // The PATCH row needs an answer on the orders path for that method.
        f.platform.setOpenRoute(
            "PATCH", QStringLiteral("api/open/v1/orders"), FakeReply::json(FakeStorePlatform::ok()));
        auto repository = f.makeRepository();
        // The body collects values that a second serialization could write differently: non-ASCII
        // text, escaped quotes and a newline, nested and unsorted keys, fractions and a null. If
        // the hash were taken from other bytes than those sent, the signature check below would
        // fail.
        ApiRequest request = ZelFixture::post({ { QStringLiteral("zeta"), QStringLiteral("收款 \"ok\"\n") },
            { QStringLiteral("alpha"), QJsonObject { { QStringLiteral("y"), 12.5 }, { QStringLiteral("x"), 3 } } },
            { QStringLiteral("items"), QJsonArray { true, QJsonValue(), -0.25 } } });
        request.method = method;
        QVERIFY(repository->sendZelAuthenticated(request, account, "pw").isSuccess());
        const RecordedRequest sent = f.platform.requestsTo(QStringLiteral("api/open/v1/orders")).constLast();
        QCOMPARE(sent.json(), request.body);
        // Rebuilds the signed text independently: method, path with a leading slash, timestamp,
        // nonce and the lower-case hex SHA-256 of the body, joined by single newlines with none at
        // the end.
        const QByteArray text = sent.method + "\n/api/open/v1/orders\n" + sent.header("x-zel-timestamp") + '\n'
            + sent.header("x-zel-nonce") + '\n'
            + QCryptographicHash::hash(sent.body, QCryptographicHash::Sha256).toHex();
        const QByteArray secret = f.platform.issuedSecret(f.platform.lastDeviceId()).toUtf8();
        // The HMAC key is the UTF-8 text of the secret exactly as issued, with no decoding first.
        QCOMPARE(sent.header("x-zel-signature"),
            QMessageAuthenticationCode::hash(text, secret, QCryptographicHash::Sha256).toHex());
        QCOMPARE(f.platform.acceptedSignatures(), 1);
    }

    void deviceOfAnotherAccountIsReplaced()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        f.platform.addAccount(QStringLiteral("bob"), QStringLiteral("pw2"));
        auto repository = f.makeRepository();
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), account, "pw").isSuccess());
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), "bob", "pw2").isSuccess());
        // The settings hold one identity at a time, so the change of account brings a new login
        // and a new registration, and bob's call is not signed with the device of the first
        // account.
        QCOMPARE(seen(f.platform), QStringList({ "login", "register", "orders", "login", "register", "orders" }));
        QCOMPARE(f.settings->value(QStringLiteral("zel/deviceAccount")).toString(), QStringLiteral("bob"));
        QCOMPARE(f.platform.acceptedSignatures(), 2);
    }

    void registrationWithoutSigningDataSendsUnsigned()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        // Lets the platform answer unsigned orders; otherwise the calls without a signature could
        // not succeed.
        f.platform.requireSignature = false;
        // The reply reports success and has an id but no secret, so there is nothing to sign with.
        // It serves one registration only, and the next one gets the platform's normal answer.
        f.platform.scriptReply(QStringLiteral("api/open/v1/push/devices/register"),
            FakeReply::json(FakeStorePlatform::ok(QJsonObject { { QStringLiteral("deviceId"), "d-1" } })));
        auto repository = f.makeRepository();
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), account, "pw").isSuccess());
        const RecordedRequest sent = f.platform.requestsTo(QStringLiteral("api/open/v1/orders")).at(0);
        QVERIFY(sent.header("x-zel-signature").isEmpty());
        QVERIFY(sent.header("authorization").startsWith("Bearer "));
        // An id without a secret must not be stored, as it would look like a registered device.
        QVERIFY(!f.settings->contains(QStringLiteral("zel/deviceId")));
        // Until the pause ends, calls of this account go out unsigned without a new registration.
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), account, "pw").isSuccess());
        QCOMPARE(f.platform.requestsTo(QStringLiteral("api/open/v1/push/devices/register")).size(), 1);
        // Moves the fixture's clock by 30 seconds, which is enough to end the pause without really
        // waiting.
        f.clock.advanceMs(30000);
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), account, "pw").isSuccess());
        QCOMPARE(f.platform.requestsTo(QStringLiteral("api/open/v1/push/devices/register")).size(), 2);
        // Of the three calls only the last is signed, after the second registration returned a
        // full identity.
        QCOMPARE(f.platform.acceptedSignatures(), 1);
    }

    void idAndSecretAliasesRegister()
    {
        ZelFixture f;
        QVERIFY(f.isValid());
        // The scripted reply bypasses the platform's own registration, so the device is added by
        // hand to let the platform verify its signature.
        f.platform.addDevice(account, QStringLiteral("alias-device"), QStringLiteral("alias-secret"));
        f.platform.scriptReply(QStringLiteral("api/open/v1/push/devices/register"),
            FakeReply::json(FakeStorePlatform::ok(QJsonObject {
                { QStringLiteral("id"), "alias-device" }, { QStringLiteral("secret"), "alias-secret" } })));
        auto repository = f.makeRepository();
        QVERIFY(repository->sendZelAuthenticated(ZelFixture::get(), account, "pw").isSuccess());
        QCOMPARE(repository->zelDeviceId(), QStringLiteral("alias-device"));
        // The id check above covers only one alias; an accepted signature shows that the secret
        // was also read from its alias.
        QCOMPARE(f.platform.acceptedSignatures(), 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_ZelDevice)
#include "tst_ZelDevice.moc"
