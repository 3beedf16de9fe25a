/*
 * Checks how store requests are signed, how the device secret is stored, and the small helpers
 * around both: push client id, device name, service addresses, error sorting and idempotency keys.
 * Expected signatures are built step by step from a body text, its SHA-256 taken straight from
 * OpenSSL, the lines to sign and an HMAC. Fakes take the place of the system's data protection and
 * machine identity, and settings live in a temporary directory, so results do not depend on the
 * computer. A slot whose name ends in _data fills the table for its namesake, which Qt Test then
 * runs once per row.
 */
#include "BuildConfig.h"
#include "FakeDataProtection.h"
#include "FakeMachineIdentity.h"
#include "FakeStorePlatform.h"
#include "core/Crypto.h"
#include "groupbuy/GroupBuyRepository.h"
#include "groupbuy/ZelAddresses.h"
#include "groupbuy/ZelDeviceIdentity.h"
#include "groupbuy/ZelSigning.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/sha.h>

namespace {

// Text that is not valid JSON gives an empty object rather than an error, so a typo in a literal
// shows up later as a wrong hash.
QJsonObject parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Returns the 32 raw bytes; callers add toHex() where the signature needs text. The explicit
// length matters because a digest may contain zero bytes, which would end a C string early.
QByteArray opensslSha256(const QByteArray& data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), digest);
    return QByteArray(reinterpret_cast<const char*>(digest), SHA256_DIGEST_LENGTH);
}

ApiRequest request(int method, const QString& path, const QJsonObject& body = {})
{
    ApiRequest r;
    r.method = method;
    r.path = path;
    r.body = body;
    return r;
}

} // namespace

// The class has no fields: each slot builds what it needs, so slots can be run singly. The one
// thing shared between them is the process environment, which addresses() changes.
class tst_ZelSigning : public QObject {
    Q_OBJECT

private slots:
    void canonicalJson_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("nested, sorted at every depth") << QByteArray("{\"b\":1,\"a\":{\"d\":[2,\"x\"],\"c\":null}}")
                                                       << QByteArray("{\"a\":{\"c\":null,\"d\":[2,\"x\"]},\"b\":1}");
        // Keys sort by character code, not alphabetically: B is 0x42 and a is 0x61.
        QTest::newRow("upper case sorts first") << QByteArray("{\"a\":1,\"B\":2}") << QByteArray("{\"B\":2,\"a\":1}");
        QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}");
        // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold, and 1e20
        // is beyond 64-bit integers. The digits written therefore depend on how Qt stores each
        // number, so the expectation comes from the fake platform instead of a literal.
        QTest::newRow("numbers at the edges")
            << QByteArray("{\"a\":[1e20,-3,0.1,1e-7,9007199254740993,-0.5,123456789012,1.5e300,true,null]}")
            << FakeStorePlatform::canonical(QJsonDocument::fromJson(
                   "{\"a\":[1e20,-3,0.1,1e-7,9007199254740993,-0.5,123456789012,1.5e300,true,null]}")
                                                .object());
        // U+001F is the last control character JSON requires to be escaped. U+007F and U+2028 may
        // legally stand unescaped, so here two writers could differ while both produce valid JSON.
        QTest::newRow("control and non-ASCII text")
            << QByteArray("{\"k\\u007f\":\"\\u001f\\u007f\\u2028😀\"}")
            << FakeStorePlatform::canonical(
                   QJsonDocument::fromJson("{\"k\\u007f\":\"\\u001f\\u007f\\u2028😀\"}").object());
        QTest::newRow("escapes and numbers")
            << QByteArray("{\"t\":\"q\\\"\\\\\\n\\u0001é\",\"n\":12.5,\"i\":3,\"f\":false,\"e\":[]}")
            << QByteArray("{\"e\":[],\"f\":false,\"i\":3,\"n\":12.5,\"t\":\"q\\\"\\\\\\n\\u0001\xc3\xa9\"}");
        // The emoji U+1F600 is stored in UTF-16 as a surrogate pair starting with D83D, so it
        // sorts before the full-width ！ (U+FF01) although its code point is higher. Sorting by
        // UTF-8 bytes would swap these two keys.
        QTest::newRow("keys in UTF-16 order, beyond ASCII")
            << QByteArray("{\"中\":1,\"😀\":2,\"z\":3,\"é\":4,\"！\":5,\"ab\":6,\"a\":7}")
            << QByteArray("{\"a\":7,\"ab\":6,\"z\":3,\"é\":4,\"中\":1,\"😀\":2,\"！\":5}");
        QTest::newRow("escapes after the first non-ASCII character")
            << QByteArray("{\"t\":\"a中\\n\\\"\\u0001\\\\b\"}") << QByteArray("{\"t\":\"a中\\n\\\"\\u0001\\\\b\"}");
        // Covers the limits of a double: 5e-324 is the smallest positive value,
        // 1.7976931348623157e308 the largest, and 4503599627370495.5 (2^52 - 0.5) the largest that
        // still has a fraction.
        const QByteArray fractions(
            "{\"a\":[0.30000000000000004,1e21,5e-324,1.7976931348623157e308,-1e-300,123.456,"
            "-2.5e-8,4503599627370495.5,9007199254740992,-9223372036854775807,1e15,0.1e-5,{\"x\":66.6}]}");
        QTest::newRow("fractions and large numbers as Qt writes them")
            << fractions << FakeStorePlatform::canonical(QJsonDocument::fromJson(fractions).object());
    }
    void canonicalJson()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const QJsonObject object = QJsonDocument::fromJson(input).object();
        // The leading :: selects the free function. Without it the name would find this slot,
        // which takes no arguments.
        QCOMPARE(::canonicalJson(object), expected);
        QCOMPARE(FakeStorePlatform::canonical(object), expected); // the peer agrees
    }

    void bodyHashes_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("hashedText");
        // The method decides only when the body is empty: GET then hashes the four characters
        // null, while POST hashes {}. The int casts match the column type, which Qt Test checks at
        // run time.
        QTest::newRow("GET without body hashes null") << int(ApiRequest::Get) << QByteArray("{}") << QByteArray("null");
        QTest::newRow("empty POST hashes {}") << int(ApiRequest::Post) << QByteArray("{}") << QByteArray("{}");
        // A body on a GET is hashed like any other, in canonical form: b,a in the input becomes
        // a,b in the hashed text.
        QTest::newRow("GET with body hashes it")
            << int(ApiRequest::Get) << QByteArray("{\"b\":1,\"a\":2}") << QByteArray("{\"a\":2,\"b\":1}");
        QTest::newRow("PATCH") << int(ApiRequest::Patch) << QByteArray("{\"z\":[1]}") << QByteArray("{\"z\":[1]}");
    }
    void bodyHashes()
    {
        QFETCH(int, method);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, hashedText);
        const ApiRequest r = request(method, QStringLiteral("api/open/v1/x"), QJsonDocument::fromJson(body).object());
        QCOMPARE(zelSignatureBodyHash(r).toLatin1(), opensslSha256(hashedText).toHex());
    }

    // The signed path has one leading slash however many came in, loses blanks at both ends and
    // keeps its query. The slash inside ?x=/b stays as it is.
    void signedPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two leading slashes") << "//api/open/v1/orders?page=1"
                                             << "/api/open/v1/orders?page=1";
        QTest::newRow("none") << "api/open/v1/orders"
                              << "/api/open/v1/orders";
        QTest::newRow("blanks") << "  /api/open/v1/a?x=/b "
                                << "/api/open/v1/a?x=/b";
    }
    void signedPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(zelSignaturePath(path), expected);
    }

    void signatureHeaders()
    {
        ApiRequest r = request(ApiRequest::Post, QStringLiteral("//api/open/v1/orders?page=1"), parse("{\"b\":1}"));
        // A request may already carry a signature from an earlier signing; it must be replaced, or
        // the HMAC comparison below fails.
        r.headers.insert(QStringLiteral("X-Zel-Signature"), QStringLiteral("stale"));
        const QString nonce = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        addZelSignatureHeaders(r, QStringLiteral("dev-1"), QStringLiteral("s3cret"), 1765600000123, nonce);
        QCOMPARE(r.headers.value(QStringLiteral("X-Zel-Device-Id")), QStringLiteral("dev-1"));
        QCOMPARE(r.headers.value(QStringLiteral("X-Zel-Timestamp")), QStringLiteral("1765600000123"));
        QCOMPARE(r.headers.value(QStringLiteral("X-Zel-Nonce")), nonce);
        QCOMPARE(r.headers.value(QStringLiteral("X-Zel-Signature-Version")), QStringLiteral("2"));
        // Five lines joined by newlines, with none at the end: method, path, timestamp, nonce and
        // the hex hash of the body. The path line has one slash although the request was given
        // two. Device id and signature version travel as headers only and are not part of this
        // text.
        const QByteArray expectedText = "POST\n/api/open/v1/orders?page=1\n1765600000123\n" + nonce.toLatin1() + '\n'
            + opensslSha256("{\"b\":1}").toHex();
        // Compared before the HMAC, so a wrong line shows up as readable text instead of two
        // unlike hashes.
        QCOMPARE(zelStringToSign(r, QStringLiteral("1765600000123"), nonce), expectedText);
        // Pinned with python3: hmac.new(b"s3cret", text, sha256).hexdigest()
        QCOMPARE(r.headers.value(QStringLiteral("X-Zel-Signature")).toLatin1(), hmacSha256Hex("s3cret", expectedText));
        QCOMPARE(r.headers.value(QStringLiteral("X-Zel-Signature")).size(), 64);
    }

    // One signer, one key set up: each request in turn is signed as if it were the only one.
    void oneSignerSignsRequestsInTurn()
    {
        struct Row {
            int method;
            const char* path;
            const char* body;
            QByteArray signedPrefix; // method and path lines
            QByteArray hashedText;
            qint64 timestampMs;
        };
        // Requests with and without a body alternate, so anything the signer kept from the POST
        // would spoil the GET after it. Those two also share a timestamp and must still get their
        // own signatures.
        const Row rows[] = {
            { ApiRequest::Get, "api/open/v1/orders", "{}", "GET\n/api/open/v1/orders", "null", 1765600000123 },
            { ApiRequest::Post, "/api/open/v1/orders", "{\"b\":1,\"a\":\"中\"}", "POST\n/api/open/v1/orders",
                "{\"a\":\"中\",\"b\":1}", 1765600000124 },
            { ApiRequest::Get, "api/open/v1/orders?page=2", "{}", "GET\n/api/open/v1/orders?page=2", "null",
                1765600000124 },
            { ApiRequest::Patch, "api/open/v1/after-sales/7", "{\"z\":[1]}", "PATCH\n/api/open/v1/after-sales/7",
                "{\"z\":[1]}", 1765600009999 },
        };
        const ZelRequestSigner signer(QStringLiteral("dev-1"), QStringLiteral("s3cret"));
        QVERIFY(signer.isFor(QStringLiteral("dev-1"), QStringLiteral("s3cret")));
        // A new secret for the same device id must not match, otherwise a signer set up with the
        // old key would go on being used.
        QVERIFY(!signer.isFor(QStringLiteral("dev-1"), QStringLiteral("other")));
        int n = 0;
        for (const Row& row : rows) {
            ApiRequest r = request(row.method, QString::fromUtf8(row.path), parse(row.body));
            const QString nonce = QStringLiteral("nonce-%1").arg(++n);
            signer.sign(r, row.timestampMs, nonce);
            const QByteArray text = row.signedPrefix + '\n' + QByteArray::number(row.timestampMs) + '\n'
                + nonce.toLatin1() + '\n' + opensslSha256(row.hashedText).toHex();
            QCOMPARE(r.headers.value(QStringLiteral("X-Zel-Signature")).toLatin1(), hmacSha256Hex("s3cret", text));
            QCOMPARE(r.headers.value(QStringLiteral("X-Zel-Device-Id")), QStringLiteral("dev-1"));
            QCOMPARE(r.headers.value(QStringLiteral("X-Zel-Timestamp")), QString::number(row.timestampMs));
        }
    }

    void keyStreamBlocks_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("blocks");
        QTest::newRow("0 bytes") << 0 << 0;
        QTest::newRow("32 bytes") << 32 << 1;
        QTest::newRow("33 bytes") << 33 << 2;
        QTest::newRow("64 bytes") << 64 << 2;
        // The number of blocks is the length divided by 32, rounded up: 330 bytes need ten full
        // blocks (320 bytes) and 10 bytes of an eleventh. This is the row where the block counter
        // reaches two digits.
        QTest::newRow("330 bytes") << 330 << 11;
    }
    void keyStreamBlocks()
    {
        QFETCH(int, length);
        QFETCH(int, blocks);
        const QByteArray key = "zel-key";
        QByteArray stream;
        // Block n is the SHA-256 of the key followed by n in decimal digits, counted from 0.
        for (int n = 0; n < blocks; ++n)
            stream += opensslSha256(key + QByteArray::number(n));
        const QByteArray zeros(length, '\0');
        // XOR with zero bytes leaves the key stream itself, which makes it directly comparable.
        QCOMPARE(xorKeyStream(zeros, key), stream.left(length));
        // Encrypting and decrypting are the same operation: a second XOR with the same stream
        // cancels the first.
        QCOMPARE(xorKeyStream(xorKeyStream("secret text", key), key), QByteArray("secret text"));
        if (length == 330) // block 10 hashes the key followed by "1" and "0"
            QCOMPARE(xorKeyStream(zeros, key).mid(320, 10), opensslSha256(key + "10").left(10));
    }

    void deviceProfile()
    {
        const ProtectionProfile& profile = zelDeviceProtectionProfile();
        QCOMPARE(profile.description, QStringLiteral("Norvaly Cashier ZEL Device"));
        // The label goes into the local key, as localFormRoundTrip checks, so changing it would
        // change the key for secrets already stored.
        QCOMPARE(profile.label.size(), 29);
        QCOMPARE(profile.fallbackMachineId.size(), 35);
        FakeDataProtection protection;
        FakeMachineIdentity machine;
        // Holds pointers to the two fakes, which must therefore outlive it.
        const ProtectionPlatform platform { &protection, &machine };
        QVERIFY(protectZelDeviceSecret(QStringLiteral("s"), platform).startsWith(QStringLiteral("dpapi:")));
        QCOMPARE(protection.lastDescription, profile.description);
        // No entropy: a blob protected without any reads back.
        const QByteArray blob = *protection.protect("plain-secret", QByteArray(), QStringLiteral("x"));
        QCOMPARE(unprotectZelDeviceSecret(QStringLiteral("dpapi:") + QString::fromLatin1(toBase64Url(blob)), platform),
            QStringLiteral("plain-secret"));
    }

    // A recognised prefix with a malformed rest gives an empty secret, never the raw stored text.
    // A value without such a prefix counts as a plain secret and is returned trimmed.
    void storedSecretForms_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QString salt = QString::fromLatin1(toBase64Url(QByteArray(16, 'S')));
        // The salt is well formed, so the extra part alone must cause the rejection.
        QTest::newRow("three parts") << QStringLiteral("localv1:%1:YWJj:YWJj").arg(salt) << QString();
        QTest::newRow("empty salt") << QStringLiteral("localv1::YWJj") << QString();
        QTest::newRow("empty cipher") << QStringLiteral("localv1:%1:").arg(salt) << QString();
        QTest::newRow("damaged dpapi") << QStringLiteral("dpapi:!!!!") << QString();
        // Prefixes are matched by exact case, so this value is returned whole.
        QTest::newRow("upper-case prefix is plain") << QStringLiteral("DPAPI:abc") << QStringLiteral("DPAPI:abc");
        QTest::newRow("plain, blanks dropped") << QStringLiteral("  legacy-secret ") << QStringLiteral("legacy-secret");
        QTest::newRow("empty") << QString() << QString();
    }
    void storedSecretForms()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        FakeDataProtection protection;
        FakeMachineIdentity machine;
        QCOMPARE(unprotectZelDeviceSecret(stored, { &protection, &machine }), expected);
    }

    void localFormRoundTrip()
    {
        FakeDataProtection protection;
        // With system protection failing, the secret has to be stored in the localv1 form instead.
        protection.failProtect = true;
        FakeMachineIdentity machine;
        const ProtectionPlatform platform { &protection, &machine };
        const QString first = protectZelDeviceSecret(QStringLiteral("密钥-1"), platform);
        const QString second = protectZelDeviceSecret(QStringLiteral("密钥-1"), platform);
        QVERIFY(first.startsWith(QStringLiteral("localv1:")));
        // Each call draws a new salt, so the same secret never has to yield the same stored text.
        QVERIFY(first != second);
        QCOMPARE(unprotectZelDeviceSecret(QStringLiteral(" ") + first + QStringLiteral(" "), platform),
            QStringLiteral("密钥-1"));
        QCOMPARE(unprotectZelDeviceSecret(second, platform), QStringLiteral("密钥-1"));
        const QStringList parts = first.split(QLatin1Char(':'));
        // 16 salt bytes are 128 bits; at 6 bits per base64 character that makes 22 characters
        // without padding.
        QCOMPARE(parts.at(1).size(), 22);
        // The key is SHA-256 of machine id, label and salt.
        const QByteArray salt = fromBase64Url(parts.at(1).toLatin1());
        QCOMPARE(
            zelDeviceSecretKey(salt, platform), opensslSha256(machine.id + zelDeviceProtectionProfile().label + salt));
        // An empty secret stays empty and gets no prefix, even in the local form.
        QCOMPARE(protectZelDeviceSecret(QString(), platform), QString());
    }

    void pushClientId_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // empty: a new generated id
        // Each unsupported character becomes one dash: the blank and the # give two, the slash
        // one.
        QTest::newRow("unsafe characters") << "shop #1/front"
                                           << "shop--1-front";
        QTest::newRow("kept characters") << " a.b-c:d_e9 "
                                         << "a.b-c:d_e9";
        QTest::newRow("100 characters cut") << QString(100, QLatin1Char('x')) << QString(64, QLatin1Char('x'));
        QTest::newRow("blank") << "   " << QString();
    }
    void pushClientId()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // Declared before the settings so that it is destroyed after them; the settings can still
        // write their file before the directory is removed.
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("zel/pushClientId"), stored);
        const QString id = ensureZelPushClientId(&settings);
        // A generated id differs on every run, so only its shape can be checked.
        if (expected.isEmpty())
            QVERIFY2(QRegularExpression(QStringLiteral("^jglszzq-neijdbx-[0-9a-f-]{36}$")).match(id).hasMatch(),
                qPrintable(id));
        else
            QCOMPARE(id, expected);
        // The cleaned or generated id must be written back, otherwise a blank entry would produce
        // a new id at each start.
        QCOMPARE(settings.value(QStringLiteral("zel/pushClientId")).toString(), id);
        // The repository's id is the same one, read once.
        GroupBuyRepository repository(nullptr, &settings);
        QCOMPARE(repository.zelPushClientId(), id);
    }

    void deviceName()
    {
        QCOMPARE(zelDeviceName(QStringLiteral(" till-7 ")), QStringLiteral("NorvalyTillmoro-till-7"));
        QCOMPARE(zelDeviceName(QString()), QStringLiteral("NorvalyTillmoro-cashier"));
        // The limit of 80 includes the 16-character prefix, so 64 of the 90 letters remain.
        const QString name = zelDeviceName(QString(90, QLatin1Char('h')));
        QCOMPARE(name.size(), 80);
        QVERIFY(name.startsWith(QStringLiteral("NorvalyTillmoro-hhh")));
    }

    void addresses_data()
    {
        QTest::addColumn<QByteArray>("override");
        QTest::addColumn<QString>("origin");
        // Taken from the build configuration, so the test holds whichever address the build was
        // given.
        const QString builtIn
            = QUrl(QString::fromUtf8(BuildConfig::storePlatformUrl)).adjusted(QUrl::RemovePath).toString();
        QTest::newRow("built in") << QByteArray() << builtIn;
        QTest::newRow("override keeps only the origin")
            << QByteArray("http://127.0.0.1:8188/some/path?x=1") << QStringLiteral("http://127.0.0.1:8188");
        QTest::newRow("override without scheme and host is ignored") << QByteArray("not a url") << builtIn;
    }
    void addresses()
    {
        QFETCH(QByteArray, override);
        QFETCH(QString, origin);
        // Every row sets or clears the variable first and so does not rely on the row before. The
        // address functions must read it on each call; a value kept from the first row would give
        // the second the wrong origin.
        if (override.isEmpty())
            qunsetenv("NORVALY_STORE_PLATFORM_URL");
        else
            qputenv("NORVALY_STORE_PLATFORM_URL", override);
        QCOMPARE(zelStoreApiBaseUrl().toString(), origin + QStringLiteral("/zel-api/"));
        QCOMPARE(zelAdminLoginUrl().toString(), origin + QStringLiteral("/zel-admin/open-login"));
        qunsetenv("NORVALY_STORE_PLATFORM_URL");
    }

    void classifiers_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<bool>("signature");
        QTest::newRow("unauthorized") << "UNAUTHORIZED" << 200 << true << false;
        QTest::newRow("token forbidden") << "TOKEN FORBIDDEN" << 200 << false << false;
        // Same message as the first row, but the 502 status means it does not count as a login
        // problem.
        QTest::newRow("502") << "UNAUTHORIZED" << 502 << false << false;
        QTest::newRow("lower-case token") << "token expired" << 200 << true << false;
        // The word token alone is not enough: a denied scope, like TOKEN FORBIDDEN above, is not
        // an authentication error.
        QTest::newRow("scope denied") << "VERIFY_RECORD_SCOPE_DENIED token" << 200 << false << false;
        QTest::newRow("signature invalid") << "OPEN_DEVICE_SIGNATURE_INVALID" << 200 << false << true;
        QTest::newRow("nonce replay") << "open_device_nonce_replay" << 200 << false << true;
        QTest::newRow("chinese login") << "请重新登录" << 200 << true << false;
        QTest::newRow("plain failure") << "库存不足" << 200 << false << false;
    }
    void classifiers()
    {
        QFETCH(QString, message);
        QFETCH(int, httpStatus);
        QFETCH(bool, auth);
        QFETCH(bool, signature);
        ApiResult result;
        // The code is 401 in every row, so message and HTTP status make the difference. The plain
        // failure row shows that 401 by itself does not mean a login error.
        result.code = 401;
        result.message = message;
        result.httpStatus = httpStatus;
        QCOMPARE(isZelAuthError(result), auth);
        QCOMPARE(isZelDeviceSignatureError(result), signature);
    }

    void idempotencyKeys()
    {
        ApiRequest r = request(ApiRequest::Post, QStringLiteral("x"));
        QVERIFY(!hasIdempotencyKey(r));
        r.body = parse("{\"requestId\":\"  \"}");
        QVERIFY(!hasIdempotencyKey(r));
        r.body = parse("{\"requestId\":\"r-1\"}");
        QVERIFY(hasIdempotencyKey(r));
        // A key must be a non-blank string; the number 7 does not count.
        r.body = parse("{\"idempotencyKey\":7}");
        QVERIFY(!hasIdempotencyKey(r));
        // Clearing the body leaves the header as the only possible source of a key.
        r.body = {};
        r.headers.insert(QStringLiteral("X-Idempotency-Key"), QStringLiteral("k"));
        QVERIFY(hasIdempotencyKey(r));
    }
};

// Starts a QCoreApplication without a GUI, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ZelSigning)
#include "tst_ZelSigning.moc"
