/*
 * Checks that payment identity tokens come out as Python's standard hmac module computes them, so
 * the extractor is measured against an independent implementation and not against stored strings.
 * Each data row pairs a payment object and a key with the kind and payer id expected; the test
 * extracts the tokens, then asks one long-lived Python process for the token of each expected
 * pair. The remaining tests cover the source order token and the rules for pay types, ids and
 * value lookup. Python at /usr/bin/python3 must be present for the token comparisons.
 */
#include "reminders/PaymentIdentityExtractor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace {

// 32 bytes, 00 to 1f. The rows cut it to 31 or extend it to 33 to show that other lengths give no
// tokens.
const QByteArray fixedKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QString alipayId = QStringLiteral("2088123456789012");
const QString openId = QStringLiteral("oUpF8uMuAJO_M2pxb1Q9zNjWeS6o");

// The token as Python's own hmac computes it (Debian's /usr/bin/python3), one process for the
// whole run: a line of key, kind and value (hex) in, the token out.
class PythonHmac {
public:
    PythonHmac()
    {
        // The -u option matters: without it Python would buffer its output to a pipe, and token()
        // would wait for an answer that had not been sent.
        m_python.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-u"), QStringLiteral("-c"),
                QStringLiteral("import base64, hashlib, hmac, sys\n"
                               "for line in sys.stdin:\n"
                               "    key, kind, value = (bytes.fromhex(part) for part in line.split(','))\n"
                               "    mac = hmac.new(key, kind + b'\\0' + value, hashlib.sha256).digest()\n"
                               "    print(base64.urlsafe_b64encode(mac).decode().rstrip('='))\n") });
        m_python.waitForStarted(30000);
    }
    ~PythonHmac()
    {
        // Closing the input ends the script's loop over stdin, so Python exits on its own; kill()
        // is for a process that has not ended after ten seconds.
        m_python.closeWriteChannel();
        if (!m_python.waitForFinished(10000))
            m_python.kill();
    }

    // Hex keeps commas, line breaks and non-ASCII text in a value from breaking the line format,
    // and an empty value simply becomes an empty third field. Calls must be strictly one question,
    // one answer, because nothing in the reply says which request it belongs to.
    QString token(const QByteArray& key, const QString& kind, const QString& value)
    {
        m_python.write(key.toHex() + ',' + kind.toUtf8().toHex() + ',' + value.toUtf8().toHex() + '\n');
        // Output can arrive in pieces, so this waits for a whole line. On a timeout or a dead
        // process the returned text cannot equal a token, so the caller's comparison fails and
        // shows Python's error output.
        while (!m_python.canReadLine()) {
            if (!m_python.waitForReadyRead(30000))
                return QStringLiteral("python failed: ") + QString::fromUtf8(m_python.readAllStandardError());
        }
        return QString::fromUtf8(m_python.readLine()).trimmed();
    }

private:
    QProcess m_python;
};

QJsonObject json(const QByteArray& text)
{
    // Text that does not parse gives an empty object, not a failure.
    return QJsonDocument::fromJson(text).object();
}

// An object holding value under the name, nested in the given containers (outermost first).
QJsonObject nested(const QStringList& containers, const QString& name, const QString& value)
{
    QJsonObject inner { { name, value } };
    // Works from the innermost container outwards: for data, result the object ends up as data
    // holding result holding the name and value.
    for (auto it = containers.crbegin(); it != containers.crend(); ++it)
        inner = QJsonObject { { *it, inner } };
    // The pay type goes in last, at the top level, so the method is known there and only the depth
    // of the id varies between rows.
    inner.insert(QStringLiteral("payType"), QStringLiteral("alipay"));
    return inner;
}

} // namespace

// kind|payer id pairs; the expected tokens are recomputed by Python.
using ExpectedIds = QStringList;

class tst_PaymentIdentityExtractor : public QObject {
    Q_OBJECT

private slots:
    void tokensMatchPythonHmac_data()
    {
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<QByteArray>("key");
        // Entries are "kind|payer id" in the order the tokens must come; an empty list means the
        // payment must give none.
        QTest::addColumn<QStringList>("expected");

        const QString alipay = QStringLiteral("alipay_user_id|");
        const QString wechat = QStringLiteral("wechat_openid|");
        const QString wechatSub = QStringLiteral("wechat_sub_openid|");
        const QJsonObject alipayPayment { { QStringLiteral("payType"), QStringLiteral("ALIPAY") },
            { QStringLiteral("buyerId"), alipayId } };

        QTest::newRow("ALIPAY, 16 digits") << alipayPayment << fixedKey << QStringList { alipay + alipayId };
        QTest::newRow("31-byte key") << alipayPayment << fixedKey.left(31) << QStringList();
        QTest::newRow("33-byte key") << alipayPayment << fixedKey + 'x' << QStringList();
        // 2088123456789012 is below 2 to the power 53, so a JSON number held as a double still
        // keeps each digit.
        QTest::newRow("buyer id as a number") << json(R"({"payType":"alipay","buyerId":2088123456789012})") << fixedKey
                                              << QStringList { alipay + alipayId };
        // The hyphen replaces one digit, leaving the length at 16, so only the character itself
        // can cause the refusal.
        QTest::newRow("buyer id with a hyphen")
            << json(R"({"payType":"alipay","buyerId":"2088-23456789012"})") << fixedKey << QStringList();
        QTest::newRow("buyer id trimmed") << json(R"({"payType":"支付宝","buyer_id":"  2088123456789012 "})")
                                          << fixedKey << QStringList { alipay + alipayId };
        // 32 digits is the longest Alipay id accepted; the next row, one digit longer, gives
        // nothing.
        QTest::newRow("32 digits") << json(R"({"payType":"ali","buyerId":"20881234567890123456789012345678"})")
                                   << fixedKey
                                   << QStringList { alipay + QStringLiteral("20881234567890123456789012345678") };
        QTest::newRow("33 digits") << json(R"({"payType":"ali","buyerId":"208812345678901234567890123456789"})")
                                   << fixedKey << QStringList();
        QTest::newRow("BUYERID in capitals") << json(R"({"payType":"alipay","BUYERID":"2088123456789012"})") << fixedKey
                                             << QStringList { alipay + alipayId };
        QTest::newRow("same id under two names, once")
            << json(R"({"payType":"alipay","buyerId":"2088123456789012","openId":"2088123456789012"})") << fixedKey
            << QStringList { alipay + alipayId };
        QTest::newRow("two ids, buyer id first")
            << json(R"({"payType":"alipay","openId":"2088999999999999","buyerId":"2088123456789012"})") << fixedKey
            << QStringList { alipay + alipayId, alipay + QStringLiteral("2088999999999999") };
        QTest::newRow("wx") << QJsonObject { { QStringLiteral("payType"), QStringLiteral("wx") },
            { QStringLiteral("openid"), openId } }
                            << fixedKey << QStringList { wechat + openId };
        // The open id is the same valid one as in the row above, so the refusal comes from the pay
        // type alone.
        QTest::newRow("wxpay-h5 is unsupported") << QJsonObject {
            { QStringLiteral("payType"), QStringLiteral("wxpay-h5") }, { QStringLiteral("openid"), openId }
        } << fixedKey << QStringList();
        QTest::newRow("WeChatPay") << QJsonObject { { QStringLiteral("paymentMethod"), QStringLiteral("WeChatPay") },
            { QStringLiteral("openId"), openId } }
                                   << fixedKey << QStringList { wechat + openId };
        // A pay type must be text, unlike a buyer id, which may also be a number.
        QTest::newRow("numeric pay type")
            << json(R"({"payType":2,"openid":"oUpF8uMuAJO_M2pxb1Q9zNjWeS6o"})") << fixedKey << QStringList();
        QTest::newRow("masked open id") << json(R"({"channel":"微信支付","openid":"oUpF8u****b1Q9zNjWeS6o"})")
                                        << fixedKey << QStringList();
        // This row and the two after it mark the length limits: 15 characters are too few, 128 are
        // accepted and 129 are too many.
        QTest::newRow("open id of 15") << QJsonObject { { QStringLiteral("payType"), QStringLiteral("wechat") },
            { QStringLiteral("openid"), QString(15, QLatin1Char('o')) } }
                                       << fixedKey << QStringList();
        QTest::newRow("open id of 128") << QJsonObject { { QStringLiteral("payType"), QStringLiteral("wechat") },
            { QStringLiteral("openid"), QString(128, QLatin1Char('o')) } }
                                        << fixedKey << QStringList { wechat + QString(128, QLatin1Char('o')) };
        QTest::newRow("open id of 129") << QJsonObject { { QStringLiteral("payType"), QStringLiteral("wechat") },
            { QStringLiteral("openid"), QString(129, QLatin1Char('o')) } }
                                        << fixedKey << QStringList();
        QTest::newRow("open id and sub open id, open id first")
            << QJsonObject { { QStringLiteral("payType"), QStringLiteral("wechat") },
                   { QStringLiteral("sub_openid"), QStringLiteral("oSub8uMuAJO_M2pxb1Q9zNjWeS6o") },
                   { QStringLiteral("openid"), openId } }
            << fixedKey << QStringList { wechat + openId, wechatSub + QStringLiteral("oSub8uMuAJO_M2pxb1Q9zNjWeS6o") };
        const QStringList depth5 { QStringLiteral("data"), QStringLiteral("result"), QStringLiteral("detail"),
            QStringLiteral("record"), QStringLiteral("order") };
        // Five containers lie above the id here; the next row drops the innermost, order, and the
        // id is found again.
        QTest::newRow("depth 5 is not searched")
            << nested(depth5, QStringLiteral("buyerId"), alipayId) << fixedKey << QStringList();
        QTest::newRow("depth 4 is") << nested(depth5.mid(0, 4), QStringLiteral("buyerId"), alipayId) << fixedKey
                                    << QStringList { alipay + alipayId };
        QTest::newRow("Data with a capital") << nested({ QStringLiteral("Data") }, QStringLiteral("buyerId"), alipayId)
                                             << fixedKey << QStringList { alipay + alipayId };
        QTest::newRow("arrays count a level") << json(R"({"payType":"alipay","data":[{"buyerId":"2088123456789012"}]})")
                                              << fixedKey << QStringList { alipay + alipayId };
        // The name extra is not among the containers searched, so the id inside it is ignored even
        // at depth one.
        QTest::newRow("other members are not entered")
            << json(R"({"payType":"alipay","extra":{"buyerId":"2088123456789012"}})") << fixedKey << QStringList();
        // The two ids differ, and one token is expected: the nested id is neither preferred nor
        // added as a second.
        QTest::newRow("top level wins over a container")
            << json(R"({"payType":"alipay","data":{"buyerId":"2088999999999999"},"buyerId":"2088123456789012"})")
            << fixedKey << QStringList { alipay + alipayId };
        // QJsonObject keeps its keys sorted, so data would come first in plain iteration; the
        // expected id can only come from a fixed order of container names.
        QTest::newRow("payment before data, whatever the key order") << json(
            R"({"payType":"alipay","data":{"buyerId":"2088999999999999"},"payment":{"buyerId":"2088123456789012"}})")
                                                                     << fixedKey << QStringList { alipay + alipayId };
        QTest::newRow("pay type in a container")
            << json(R"({"payInfo":{"PayType":"AliPay","alipayUserId":"2088123456789012"}})") << fixedKey
            << QStringList { alipay + alipayId };
    }

    void tokensMatchPythonHmac()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(QByteArray, key);
        QFETCH(QStringList, expected);
        const PaymentIdentityTokens tokens = paymentIdentityTokens(payment, key);
        // Comparing the sizes first keeps the index below within both lists.
        QCOMPARE(tokens.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QString kind = expected.at(i).section(QLatin1Char('|'), 0, 0);
            const QString payerId = expected.at(i).section(QLatin1Char('|'), 1);
            QCOMPARE(tokens.at(i).kind, kind);
            QCOMPARE(tokens.at(i).token, m_reference.token(key, kind, payerId));
            // An HMAC-SHA256 is 32 bytes, which is 44 base64 characters with one padding sign;
            // without the padding 43 remain.
            QCOMPARE(tokens.at(i).token.size(), 43);
        }
    }

    void sourceOrderTokenMatchesPythonHmac()
    {
        // The surrounding spaces are dropped before hashing, so the reference gets the bare
        // number.
        QCOMPARE(sourceOrderToken(fixedKey, QStringLiteral("  20261212000042 ")),
            m_reference.token(fixedKey, QStringLiteral("source_order"), QStringLiteral("20261212000042")));
        // An empty id still has a token.
        QCOMPARE(sourceOrderToken(fixedKey, QString()),
            m_reference.token(fixedKey, QStringLiteral("source_order"), QString()));
        // Python receives the UTF-8 bytes, so this fixes the encoding of ids outside ASCII.
        QCOMPARE(sourceOrderToken(fixedKey, QStringLiteral("中文单号")),
            m_reference.token(fixedKey, QStringLiteral("source_order"), QStringLiteral("中文单号")));
    }

    // For 2088123456789012.7 the nearest double ends in .75, so rounding would give a last digit
    // of 3; the expected 2 shows that the fraction is cut off.
    void methodAndIdRules()
    {
        // The bare wxpay is accepted while wxpay-h5 above is not, so a known prefix is not enough.
        QCOMPARE(detectPaymentMethod(json(R"({"payType":"wxpay"})")), PaymentMethodKind::WeChat);
        QCOMPARE(detectPaymentMethod(json(R"({"payType":""})")), PaymentMethodKind::Unsupported);
        QVERIFY(!isSupportedPaymentMethod(json(R"({"channel":"unionpay"})")));
        QVERIFY(!isAlipayUserId(QStringLiteral("208812345678901"))); // 15 digits
        // The length is right at 16 digits; the start, 1088 in place of 2088, is what fails.
        QVERIFY(!isAlipayUserId(QStringLiteral("1088123456789012")));
        QVERIFY(!isWeChatOpenId(QStringLiteral("oUpF8uMuAJO M2pxb1Q9zNjWeS6o")));
        // The hex escape ends at M, which is no hex digit, so exactly one control character stands
        // in the id.
        QVERIFY(!isWeChatOpenId(QStringLiteral("oUpF8uMuAJO\x01M2pxb1Q9zNjWeS6o")));
        // A number's integer part, never an exponent.
        QCOMPARE(findPayerValue(json(R"({"buyerId":2088123456789012.7})"), { QStringLiteral("buyerid") }),
            QStringLiteral("2088123456789012"));
        // A boolean does not count as a value, so the text under the other spelling of the name is
        // returned.
        QCOMPARE(findPayerValue(json(R"({"buyerId":true,"BuyerId":"x"})"), { QStringLiteral("buyerId") }),
            QStringLiteral("x"));
    }

private:
    // Lives as long as the test object, so the rows share one Python process.
    PythonHmac m_reference;
};

// No window system is needed; the moc file is included below because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(tst_PaymentIdentityExtractor)
#include "tst_PaymentIdentityExtractor.moc"
