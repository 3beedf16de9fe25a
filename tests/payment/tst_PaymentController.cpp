/*
 * Drives a payment controller over real local sockets against a fake merchant backend and checks
 * what it sends, the state and signals it ends with, what it stores and what it logs. Before each
 * test function and data row, init() builds a session with backend, tokens and settings, then a
 * client on top of it, then a repository on top of that; cleanup() takes them down in reverse. A
 * typical test programs answers on the backend, calls the controller, and compares recorded
 * requests, signal counts and captured log lines. Blocking controller calls keep handling events
 * while they wait, so a handler on the backend's requestReceived signal can act in the middle of
 * one.
 */
#include "../backend/BackendSession.h"
#include "JsonFixture.h"
#include "MessageCapture.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/TransactionRepository.h"
#include "core/PersistentLog.h"
#include "payment/PaymentAnswerReaders.h"
#include "payment/PaymentController.h"
#include "payment/PaymentQrCode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Handed to MessageCapture to narrow a capture to payment lines. It has to equal the category the
// controller logs under, or the tests that count lines by their beginning find none.
const char* const paymentCategory = "cashier.payment";
const QString barcodeRoute = u"/api/transaction/barcode"_s;
const QString qrRoute = u"/api/transaction/qrCode"_s;
const QString lakalaRoute = u"/api/transaction/lakalaMis"_s;
const QString terminalRoute = u"/api/terminal/list/client"_s;
// Eighteen digits beginning with 13. Both facts are relied on: the log test expects
// authCodeLength=18 and the method inferred from the leading digits, 微信. The length also puts it
// above the 16 digits from which maskPaymentCodes hides any run of digits.
const QString customerCode = u"134567890123456789"_s;

// Any JSON value written with single quotes.
QJsonValue jsonValue(const char* json)
{
    // The value is wrapped under a key and taken out again, so a bare number, text or list can be
    // written where the fixture helper yields an object: 1.7 becomes {'v':1.7} and comes back as a
    // number.
    return jsonFixture(QByteArray("{'v':").append(json).append('}').constData()).value(u"v"_s);
}

// Delegates to the session helper so that the shape of a success envelope is defined in one place
// for the tests that use it.
QJsonObject ok(const QJsonValue& data)
{
    return BackendSession::ok(data);
}

// A refusal envelope without data. The words matter: the creation tests expect them to be shown as
// the error message, while a bare code without words gets the controller's own fallback text.
QJsonObject failure(int code, const QString& message)
{
    return { { u"code"_s, code }, { u"message"_s, message } };
}

// First stop of a poll, asked with POST. For order 9001 this gives /api/transaction/9001/sync.
QString syncRoute(qint64 orderId)
{
    return u"/api/transaction/%1/sync"_s.arg(orderId);
}

// Second stop of a poll, asked with GET when the sync answer did not already report success. Its
// answer then decides the state.
QString detailRoute(qint64 orderId)
{
    return u"/api/transaction/%1"_s.arg(orderId);
}

// Builds one entry of the terminal list. Optional keys are left out when their argument is zero or
// empty, so a row such as terminalObject(5, name) exercises a record without shop or payment type
// rather than one with zero values.
QJsonObject terminalObject(
    qint64 id, const QString& name, qint64 shopId = 0, const QString& shopName = QString(), int paymentType = 0)
{
    QJsonObject object { { u"id"_s, id }, { u"name"_s, name } };
    if (shopId)
        object.insert(u"shopId"_s, shopId);
    if (!shopName.isEmpty())
        object.insert(u"shopName"_s, shopName);
    // The single-terminal test passes 2 here and then finds the Lakala POS way of paying
    // available.
    if (paymentType)
        object.insert(u"paymentType"_s, paymentType);
    return object;
}

// A valid picture as Base64: a real PNG of a few pixels.
QString pngBase64()
{
    // Decoded once and kept for the whole run. Encoding the bytes again on return yields one
    // unbroken Base64 text, which the callers cut, extend or split to get their own variants.
    static const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==");
    return QString::fromLatin1(png.toBase64());
}

// Leading header bytes and 40 filler bytes, not a picture that could be drawn. That is enough
// here, because the type is told from the leading bytes and the cache stores the bytes unchanged.
QString jpegBase64()
{
    QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000");
    jpeg.append(QByteArray(40, '\x11'));
    return QString::fromLatin1(jpeg.toBase64());
}

} // namespace

// Lets the enum travel through a QVariant, which is how QTest::addColumn and QFETCH carry it from
// a data row to the test function.
Q_DECLARE_METATYPE(PaymentQueryStatus)

// The payment controller against the fake merchant backend over real sockets, with the
// session's authenticated client and a settings file: answer readers, creation by code, QR
// and POS terminal, status polling, pushes, terminals and session reset.
class tst_PaymentController : public QObject {
    Q_OBJECT

private:
    // The backend belongs to m_session, so the reference is valid between init() and cleanup() and
    // must not be kept longer. The same goes for the settings below.
    FakeBackend& backend() { return m_session->backend; }
    QSettings& settings() { return *m_session->settings; }

    // The constructor reads the stored terminal choice and the repository's terminal id, so a test
    // that wants them seen has to set them before calling this. The controller gets raw pointers;
    // being a local of the test, it is gone before cleanup() releases what they point to.
    std::unique_ptr<PaymentController> makeController()
    {
        return std::make_unique<PaymentController>(
            m_repository.get(), m_session->settings.get(), m_session->backendClock);
    }

    // A controller with terminal 5 chosen, so creation sends no terminal request.
    std::unique_ptr<PaymentController> controllerWithTerminal()
    {
        // Set before the controller exists, because the id is picked up on construction. With an
        // id in place, creation goes straight to its POST, and sentPaths() shows that single
        // request.
        m_repository->setTerminalId(5);
        return makeController();
    }

    // A delay holds the answer back for that many milliseconds, which gives a test time to act
    // while the creation is still under way.
    void serveCreate(const QString& route, const QJsonObject& answer, int delayMs = 0)
    {
        backend().setJsonRoute("POST", route, answer, 200, delayMs);
    }

    // A barcode payment for order 9001 that now waits for the customer.
    bool startWaitingPayment(PaymentController& controller, qint64 orderId = 9001, const QString& code = customerCode)
    {
        // The answer carries an id and no payment method, so the method reported on success later
        // comes from the push, the poll or the leading digits of the code.
        serveCreate(barcodeRoute, ok(QJsonObject { { u"id"_s, orderId } }));
        // The amount of 1234 cents is fixed here; several tests compare against it after a poll, a
        // push or a failed second attempt.
        const bool created = controller.createBarcodePayment(1234, code);
        // Forgets the creation request, so that sentPaths() and request counts afterwards show
        // just what the test itself caused.
        backend().clearRequests();
        return created;
    }

    // Method and path of the recorded requests in the order they arrived, for example "POST
    // /api/transaction/barcode". Comparing whole lists catches both a wrong order and a request
    // that should not have gone out.
    QStringList sentPaths() const
    {
        QStringList paths;
        for (const RecordedRequest& request : m_session->backend.requests())
            paths.append(QString::fromLatin1(request.method) + u' ' + request.path);
        return paths;
    }

    // Names of the settings kept under "payment", without the group prefix. An empty list means
    // the stored terminal choice was removed, not merely set to zero.
    QStringList storedTerminalKeys()
    {
        // Pending writes are flushed first, then the file is opened through a second QSettings
        // object, so the result speaks for what was stored and not for the controller's own
        // fields.
        settings().sync();
        QSettings again(m_session->iniPath(), QSettings::IniFormat);
        again.beginGroup(u"payment"_s);
        QStringList keys = again.childKeys();
        // Sorted so that callers can compare with a fixed list, whatever order the settings
        // backend returns.
        keys.sort();
        return keys;
    }

    // The repository points to the client and the client to parts of the session. Members are
    // destroyed in reverse order of declaration, so this order keeps the pointers valid if
    // cleanup() did not run.
    std::unique_ptr<BackendSession> m_session;
    std::unique_ptr<AuthenticatedHttpClient> m_client;
    std::unique_ptr<TransactionRepository> m_repository;

private slots:
    void init()
    {
        m_session = std::make_unique<BackendSession>();
        // A failed check leaves init() at once, and Qt Test then does not run the test function,
        // which would otherwise use a client and repository that were not built.
        QVERIFY(m_session->isValid());
        // The access token is what the barcode test later finds in the authorization header. Tests
        // that call setTokens() again do so to play another login, after which answers to older
        // requests have to be dropped.
        m_session->tokens->setTokens(u"tok-pay-1"_s, u"ref-pay-1"_s);
        m_client = std::make_unique<AuthenticatedHttpClient>(m_session->client.get(), m_session->tokens.get());
        // Starts with terminal id 0, meaning none chosen. The controller then falls back to the
        // stored choice, or has to load the list.
        m_repository = std::make_unique<TransactionRepository>(m_client.get(), 0, false);
    }

    // Runs after a failed test as well. The release goes from the user to the used: repository,
    // client, session.
    void cleanup()
    {
        m_repository.reset();
        m_client.reset();
        m_session.reset();
    }

    // --- answer readers ------------------------------------------------------

    void extractPaymentOrderId_data()
    {
        // Expected values show the rules of the search: zero stands for "no id found", and numbers
        // as well as padded digits in text are accepted.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number") << QByteArray("123") << qint64(123);
        QTest::newRow("padded text") << QByteArray("' 456 '") << qint64(456);
        QTest::newRow("word") << QByteArray("'abc'") << qint64(0);
        // A boolean must not slip through as the number 1, which would name a real order.
        QTest::newRow("boolean") << QByteArray("true") << qint64(0);
        QTest::newRow("deep wrapper") << QByteArray("{'data':{'payInfo':{'transactionId':'88'}}}") << qint64(88);
        // Zero does not count as an id, so the search goes on to the next key at the same level
        // and returns 5.
        QTest::newRow("zero order id beside id") << QByteArray("{'orderId':0,'id':5}") << qint64(5);
        QTest::newRow("negative alone") << QByteArray("{'orderId':-3}") << qint64(0);
        // Keys of the object itself come before those inside a wrapper, and "Id" is matched
        // whatever its case: 6 wins over the nested 7.
        QTest::newRow("top key before wrapper") << QByteArray("{'order':{'id':7},'Id':6}") << qint64(6);
        // This is 2 to the power of 53 plus 1, which a double cannot hold; read through one it
        // would become 9007199254740992 and name another order. Read from text, the digits stay
        // exact.
        QTest::newRow("big id keeps digits")
            << QByteArray("{'orderId':'9007199254740993'}") << qint64(9007199254740993LL);
    }

    void extractPaymentOrderId()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        // The leading :: is needed because the test method has the same name and would otherwise
        // hide the free function under test. The same holds for the other tests named after their
        // function.
        QCOMPARE(::extractPaymentOrderId(jsonValue(json.constData())), expected);
    }

    void extractPaymentMethod_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wxpay capitals") << QByteArray("{'payChannel':'WXPAY'}") << u"微信"_s;
        // A code number names no wallet by itself, so the result is empty and the caller can fall
        // back to the customer's code.
        QTest::newRow("number does not count") << QByteArray("{'payType':2}") << QString();
        QTest::newRow("union inside data") << QByteArray("{'data':{'channelStr':'云闪付付款'}}") << u"银联"_s;
        // A word outside the known names is trimmed and handed on as it is, so the method shown is
        // at least what the backend said.
        QTest::newRow("unknown word kept") << QByteArray("{'tradeType':' NATIVE '}") << u"NATIVE"_s;
        QTest::newRow("alipay") << QByteArray("{'paymentMethod':'alipay'}") << u"支付宝"_s;
        QTest::newRow("digital") << QByteArray("{'PayTypeStr':'数字人民币'}") << u"数字人民币"_s;
        QTest::newRow("lakala") << QByteArray("{'payMethod':'LAKALA_MIS_CARD'}") << u"拉卡拉POS"_s;
        // Both keys name a known wallet; the order in which keys are looked up decides, and
        // PaymentStr comes before channel.
        QTest::newRow("first key wins") << QByteArray("{'PaymentStr':'微信支付','channel':'alipay'}") << u"微信"_s;
        QTest::newRow("not an object") << QByteArray("'wx'") << QString();
    }

    void extractPaymentMethod()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(::extractPaymentMethod(jsonValue(json.constData())), expected);
    }

    void inferMethodFromAuthCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // The first two digits decide. The rows pin 10, 13 and 15 to 微信, 28 and 30 to 支付宝 and 62
        // to 银联, while 16 lies outside and gives nothing.
        QTest::newRow("134") << u"134567"_s << u"微信"_s;
        QTest::newRow("10") << u"10"_s << u"微信"_s;
        QTest::newRow("15") << u"159"_s << u"微信"_s;
        QTest::newRow("28") << u"28123"_s << u"支付宝"_s;
        QTest::newRow("30") << u"3012"_s << u"支付宝"_s;
        QTest::newRow("62") << u"6212"_s << u"银联"_s;
        QTest::newRow("16") << u"16123"_s << QString();
        QTest::newRow("one digit") << u"1"_s << QString();
        // Characters other than digits are passed over before the prefix is taken: " a 1x3 99"
        // leaves 1399, whose prefix is 13.
        QTest::newRow("letters and blanks skipped") << u" a 1x3 99"_s << u"微信"_s;
    }

    void inferMethodFromAuthCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(::inferMethodFromAuthCode(code), expected);
    }

    void classifyStatusObject_data()
    {
        // The rows fix the precedence between several hints in one answer. A mistake here either
        // reports money that was not received or leaves a paid order waiting, so a change in the
        // classifier should be read against the whole table.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<PaymentQueryStatus>("expected");
        QTest::newRow("wait-buyer pay") << QByteArray("{'status':'wait-buyer pay'}") << PaymentQueryStatus::Pending;
        // The meaning of a number depends on its key: 1 under "state" says nothing, while 1 under
        // "status" means paid.
        QTest::newRow("state number") << QByteArray("{'state':1}") << PaymentQueryStatus::Unknown;
        QTest::newRow("payStatus 3") << QByteArray("{'payStatus':3}") << PaymentQueryStatus::Cancelled;
        // Under "status" the number 2 means cancelled, but under "tradeState" further down the
        // same 2 means failed, so the two keys cannot share one table of numbers.
        QTest::newRow("status 2") << QByteArray("{'status':2}") << PaymentQueryStatus::Cancelled;
        QTest::newRow("status 0") << QByteArray("{'status':0}") << PaymentQueryStatus::Pending;
        QTest::newRow("status 9") << QByteArray("{'status':9}") << PaymentQueryStatus::Failed;
        // Digits in text are trimmed and read like the number, so ' 1 ' counts as paid.
        QTest::newRow("status text 1") << QByteArray("{'status':' 1 '}") << PaymentQueryStatus::Success;
        QTest::newRow("failure beats paid flag text")
            << QByteArray("{'tradeStatus':'FAILED','paid':'yes'}") << PaymentQueryStatus::Failed;
        // The success flag tells that the call went through, not that the customer paid. The
        // waiting word therefore decides, and a lone flag, a few rows down, gives Unknown.
        QTest::newRow("waiting beats success flag")
            << QByteArray("{'success':true,'status':'WAIT_BUYER_PAY'}") << PaymentQueryStatus::Pending;
        QTest::newRow("waiting beats paid flag")
            << QByteArray("{'paid':true,'status':'WAIT_BUYER_PAY'}") << PaymentQueryStatus::Pending;
        // A waiting word also outranks a paid flag inside the nested payment object. A success
        // word in that object is stronger: see the row where a nested SUCCESS beats an outer
        // FAILED.
        QTest::newRow("waiting beats nested paid flag")
            << QByteArray("{'status':'PAYING','payment':{'isPaid':1}}") << PaymentQueryStatus::Pending;
        QTest::newRow("bare success flag only confirms the call")
            << QByteArray("{'success':true}") << PaymentQueryStatus::Unknown;
        // The negated phrases contain the word for success, so they have to be recognised before
        // it. If the plain word were looked for first, 未成功 would count as paid.
        QTest::newRow("not successful") << QByteArray("{'status':'未成功'}") << PaymentQueryStatus::Failed;
        QTest::newRow("payment not successful")
            << QByteArray("{'payStatus':'支付未成功'}") << PaymentQueryStatus::Failed;
        QTest::newRow("payment unsuccessful")
            << QByteArray("{'tradeState':'支付不成功'}") << PaymentQueryStatus::Failed;
        // "Not yet paid" is a wait and not a failure, although it has both a negation and the word
        // for success in it. Treating it like 未成功 would end an attempt the customer may still
        // complete.
        QTest::newRow("not paid successfully") << QByteArray("{'status':'未支付成功'}") << PaymentQueryStatus::Pending;
        QTest::newRow("did not succeed") << QByteArray("{'status':'没有成功'}") << PaymentQueryStatus::Failed;
        QTest::newRow("did not succeed, short") << QByteArray("{'status':'没成功'}") << PaymentQueryStatus::Failed;
        QTest::newRow("payment did not succeed")
            << QByteArray("{'payStatus':'支付没有成功'}") << PaymentQueryStatus::Failed;
        QTest::newRow("non-success") << QByteArray("{'tradeState':'非成功'}") << PaymentQueryStatus::Failed;
        QTest::newRow("bare success word") << QByteArray("{'status':'成功'}") << PaymentQueryStatus::Success;
        QTest::newRow("trade success phrase") << QByteArray("{'tradeState':'交易成功'}") << PaymentQueryStatus::Success;
        QTest::newRow("bare wait") << QByteArray("{'status':'wait'}") << PaymentQueryStatus::Pending;
        // A closed order ends the attempt even if another field still speaks of paying; otherwise
        // polling would go on for an order that can no longer be paid.
        QTest::newRow("closed beats paying")
            << QByteArray("{'orderStatus':'已关闭','payStatus':'PAYING'}") << PaymentQueryStatus::Cancelled;
        QTest::newRow("nested success wins")
            << QByteArray("{'status':'FAILED','payment':{'status':'SUCCESS'}}") << PaymentQueryStatus::Success;
        QTest::newRow("paid true") << QByteArray("{'paid':true}") << PaymentQueryStatus::Success;
        // A flag that is false is no statement about failure. The result stays Unknown, which
        // leaves the attempt waiting.
        QTest::newRow("paid false ignored") << QByteArray("{'paid':false}") << PaymentQueryStatus::Unknown;
        QTest::newRow("isPaid any case") << QByteArray("{'ISPAID':1}") << PaymentQueryStatus::Success;
        // A false under the status key itself reads like the number 0 and means waiting, unlike a
        // false under "paid".
        QTest::newRow("bool status false") << QByteArray("{'status':false}") << PaymentQueryStatus::Pending;
        QTest::newRow("chinese success") << QByteArray("{'tradeState':'支付成功'}") << PaymentQueryStatus::Success;
        QTest::newRow("paySuccess code 0")
            << QByteArray("{'paySuccess':0,'tradeState':'x'}") << PaymentQueryStatus::Unknown;
        QTest::newRow("trade code 2") << QByteArray("{'tradeState':2}") << PaymentQueryStatus::Failed;
        // With two endings in one object the first one found is kept: CLOSED under orderStatus
        // gives Cancelled, and the later FAILED does not replace it.
        QTest::newRow("first failure stays")
            << QByteArray("{'orderStatus':'CLOSED','status':'FAILED'}") << PaymentQueryStatus::Cancelled;
        // Only known status keys are read, so a success word under "result" does not complete a
        // payment.
        QTest::newRow("unknown keys") << QByteArray("{'result':'SUCCESS'}") << PaymentQueryStatus::Unknown;
    }

    void classifyStatusObject()
    {
        QFETCH(QByteArray, json);
        QFETCH(PaymentQueryStatus, expected);
        const PaymentQueryStatus status = ::normalizePaymentStatus(jsonValue(json.constData()));
        // Compares the names instead of the enum values, so a failing row prints readable words.
        QCOMPARE(paymentQueryStatusName(status), paymentQueryStatusName(expected));
    }

    void statusTokensAndFlags()
    {
        // Outer blanks go, letters become capitals, and a run of blanks or hyphens turns into one
        // underscore: " wait - buyer  pay " ends as WAIT_BUYER_PAY. Variants of spelling thus meet
        // the same table entry.
        QCOMPARE(normalizeStatusToken(u" wait - buyer  pay "_s), u"WAIT_BUYER_PAY"_s);
        QCOMPARE(classifyStatusText(u"trade success"_s), PaymentQueryStatus::Success);
        QCOMPARE(classifyStatusText(u"交易失败"_s), PaymentQueryStatus::Failed);
        QCOMPARE(classifyStatusText(u""_s), PaymentQueryStatus::Unknown);
        QVERIFY(isTruthyJsonFlag(jsonValue("' y '")));
        // A fraction counts by its whole part: 1.7 passes like 1, while 2 is refused. So the rule
        // for numbers is not simply "other than zero".
        QVERIFY(isTruthyJsonFlag(jsonValue("1.7")));
        QVERIFY(!isTruthyJsonFlag(jsonValue("2")));
        QVERIFY(!isTruthyJsonFlag(jsonValue("null")));
        // A value outside the enum must still give a printable name, since the name ends up in log
        // lines and test output.
        QCOMPARE(paymentQueryStatusName(PaymentQueryStatus(9)), u"unknown"_s);
        // Words such as "QR payment" tell how the payment was made but not by which wallet. They
        // count as generic, so that a more specific source can replace them.
        QVERIFY(isGenericPaymentMethod(u" 二维码支付 "_s));
        QVERIFY(!isGenericPaymentMethod(u"微信"_s));
    }

    void redactForLog()
    {
        const QJsonValue redacted = ::redactForLog(jsonValue(
            "{'authCode':'123456','amount':12.5,'code':7,'codeUrl':'https://p/x','list':[{'accessToken':'abc'}],"
            "'payQrCode':'xyz'}"));
        const QJsonObject object = redacted.toObject();
        // The mask keeps nothing but the length of the text: six characters give <redacted:6>.
        QCOMPARE(object.value(u"authCode"_s).toString(), u"<redacted:6>"_s);
        QCOMPARE(object.value(u"amount"_s).toDouble(), 12.5);
        // "code" can be a customer's payment code, so it is hidden even when it is a number. A
        // number has no text length, hence the 0.
        QCOMPARE(object.value(u"code"_s).toString(), u"<redacted:0>"_s);
        // The link stays readable, while the key payQrCode is masked. The rule goes by key name
        // and not by how the value looks.
        QCOMPARE(object.value(u"codeUrl"_s).toString(), u"https://p/x"_s);
        // Masking goes down through lists and nested objects, so a token inside a list entry is
        // covered too.
        QCOMPARE(
            object.value(u"list"_s).toArray().first().toObject().value(u"accessToken"_s).toString(), u"<redacted:3>"_s);
        QCOMPARE(object.value(u"payQrCode"_s).toString(), u"<redacted:3>"_s);

        // The log's own rule for secret keys holds here too.
        const QJsonObject card
            = ::redactForLog(jsonValue("{'sign':'ab12cd','signType':'MD5','cardNo':'6222021234567890123',"
                                       "'buyerPhone':13812345678,'status':'SUCCESS'}"))
                  .toObject();
        QCOMPARE(card.value(u"sign"_s).toString(), u"<redacted:6>"_s);
        // The key begins like "sign" but holds no secret, so it has to stay. A rule that matched
        // by prefix alone would hide it.
        QCOMPARE(card.value(u"signType"_s).toString(), u"MD5"_s);
        // Card and phone numbers keep their last four digits, which lets staff tell two payments
        // apart: 6222021234567890123 becomes <redacted>0123.
        QCOMPARE(card.value(u"cardNo"_s).toString(), u"<redacted>0123"_s);
        // A phone number sent as a JSON number is treated like one sent as text.
        QCOMPARE(card.value(u"buyerPhone"_s).toString(), u"<redacted>5678"_s);
        QCOMPARE(card.value(u"status"_s).toString(), u"SUCCESS"_s);
    }

    void responseDataForLog()
    {
        // A value that is neither object nor list is wrapped under "value", so a log line holds a
        // JSON container in each of these cases.
        QCOMPARE(::responseDataForLog(jsonValue("42")), u"{\"value\":42}"_s);
        QCOMPARE(::responseDataForLog(jsonValue("[1,{'token':'ab'}]")), u"[1,{\"token\":\"<redacted:2>\"}]"_s);
        const QString longText = ::responseDataForLog(QJsonObject { { u"note"_s, QString(2000, u'x') } });
        QVERIFY(longText.endsWith(u"..."_s));
        // The limit is 800 bytes of UTF-8, followed by three dots: 800 + 3 = 803.
        QCOMPARE(longText.toUtf8().size(), 803);
        // A cut inside a multi-byte character backs off to the character's start.
        const QString wide = ::responseDataForLog(QJsonObject { { u"n"_s, QString(400, u'中') } });
        QVERIFY(!wide.contains(QChar(QChar::ReplacementCharacter)));
        // The text before the first 中 takes 6 bytes and each 中 takes 3, so 264 of them end at byte
        // 798 and byte 800 lies inside the next one. Backing off to 798 and adding three dots
        // gives 801, hence "at most" and not an exact size.
        QVERIFY(wide.toUtf8().size() <= 803);
    }

    // --- QR helpers ------------------------------------------------------------

    void normalizePaymentLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        const QString origin = paymentWebOrigin();
        QTest::newRow("protocol relative") << u" //pay.example.com/q/1 "_s << u"https://pay.example.com/q/1"_s;
        // Paths under api are completed with the web origin, with or without a leading slash, and
        // both spellings give the same address.
        QTest::newRow("api path") << u"/api/pay/1"_s << origin + u"/api/pay/1"_s;
        QTest::newRow("api path without slash") << u"api/pay/1"_s << origin + u"/api/pay/1"_s;
        QTest::newRow("scheme kept") << u"wxp://f2f0abc"_s << u"wxp://f2f0abc"_s;
        // The api prefix is compared with its case, so a path in capitals is handed back
        // untouched.
        QTest::newRow("case sensitive") << u"/API/pay"_s << u"/API/pay"_s;
    }

    void normalizePaymentLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        QVERIFY(paymentWebOrigin().startsWith(u"https://"_s));
        // Link paths are joined with a leading slash of their own, so an origin that ended in one
        // would give two in a row.
        QVERIFY(!paymentWebOrigin().endsWith(u'/'));
        QCOMPARE(::normalizePaymentLink(link), expected);
    }

    void extractPaymentLink_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("expected");
        const QString png = pngBase64();
        QTest::newRow("text") << QJsonValue(u" https://p/1 "_s) << u"https://p/1"_s;
        QTest::newRow("codeUrl") << QJsonValue(QJsonObject { { u"codeUrl"_s, u"weixin://x"_s } }) << u"weixin://x"_s;
        // A picture under a link key does not stop the search; a real link under another key is
        // preferred, since it can be drawn as a QR code at any size.
        QTest::newRow("picture under link key passed over")
            << QJsonValue(QJsonObject { { u"codeUrl"_s, png }, { u"qrCode"_s, u"https://p/2"_s } }) << u"https://p/2"_s;
        // When there are pictures and no link, the one under codeUrl is skipped too, and the first
        // of the QR keys is returned: the PNG under "qrcode" and not the JPEG under "qr".
        QTest::newRow("only pictures: first qr key") << QJsonValue(QJsonObject {
            { u"codeUrl"_s, u"data:image/png;base64,"_s + png }, { u"qrcode"_s, png }, { u"qr"_s, jpegBase64() } })
                                                     << png;
        QTest::newRow("payment text") << QJsonValue(QJsonObject { { u"payment"_s, u"alipays://x"_s } })
                                      << u"alipays://x"_s;
        QTest::newRow("nested payInfo") << QJsonValue(
            QJsonObject { { u"payInfo"_s, QJsonObject { { u"payUrl"_s, u"https://p/3"_s } } } })
                                        << u"https://p/3"_s;
        // Only text can be a link. A number is left out instead of being turned into "5".
        QTest::newRow("number gives nothing") << QJsonValue(QJsonObject { { u"url"_s, 5 } }) << QString();
        // Extraction does not judge whether a text is a link. The QR creation has to do that:
        // createFailures has an answer whose "order" text merely repeats the order id, and there
        // the link is reported as empty.
        QTest::newRow("order id text") << QJsonValue(QJsonObject { { u"order"_s, u"9001"_s } }) << u"9001"_s;
    }

    void extractPaymentLink()
    {
        QFETCH(QJsonValue, data);
        QFETCH(QString, expected);
        QCOMPARE(::extractPaymentLink(data), expected);
    }

    void detectImageMimeType_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected");
        const QString png = pngBase64();
        QString wrapped = png;
        // Base64 is often wrapped over lines. With the break at position 20 it falls into the part
        // from which the type is told, so blanks have to be dropped before decoding.
        wrapped.insert(20, u"\r\n"_s);
        QTest::newRow("png") << png << u"image/png"_s;
        QTest::newRow("data url capitals with line break") << u"DATA:IMAGE/PNG;base64,"_s + wrapped << u"image/png"_s;
        QTest::newRow("jpeg") << jpegBase64() << u"image/jpeg"_s;
        QTest::newRow("gif") << QString::fromLatin1(QByteArray("GIF89a").append(30, 'x').toBase64()) << u"image/gif"_s;
        QTest::newRow("bmp") << QString::fromLatin1(QByteArray("BM").append(30, 'x').toBase64()) << u"image/bmp"_s;
        // The WebP mark is split: RIFF at the start and WEBP at byte 8, after four bytes of
        // length. Here "1234" stands in the place of the length.
        QTest::newRow("webp") << QString::fromLatin1(QByteArray("RIFF1234WEBPVP8 ").append(20, 'x').toBase64())
                              << u"image/webp"_s;
        // The first 23 characters of a valid PNG text are refused. Short texts could be Base64 by
        // accident, so a minimum length guards against taking a short code for a picture.
        QTest::newRow("short png") << png.left(23) << QString();
        // Long enough to pass any check on length, so the result depends on the characters
        // themselves.
        QTest::newRow("link") << u"https://pay.example.com/q/abcdefghijklmnopqrstuvwxyz"_s << QString();
    }

    void detectImageMimeType()
    {
        QFETCH(QString, payload);
        QFETCH(QString, expected);
        QCOMPARE(::detectImageMimeType(payload), expected);
        QCOMPARE(imageFileExtension(u"image/jpeg"_s), u"jpg"_s);
        // An unknown type still gets a file extension, "img", so a caller can always form a file
        // name.
        QCOMPARE(imageFileExtension(u"text/plain"_s), u"img"_s);
    }

    void qrSourceForLinks()
    {
        // Blank input gives an empty source and not a QR code of nothing.
        QCOMPARE(qrImageSourceForLink(u"  "_s), QString());
        // The link is trimmed and percent-encoded as a whole, slashes and question mark included.
        // Left as they are, they would be read as path and query of the image address, and the
        // provider would not get the full link back.
        QCOMPARE(qrImageSourceForLink(u" https://p.example/a b?x=1 "_s),
            u"image://qr/https%3A%2F%2Fp.example%2Fa%20b%3Fx%3D1"_s);
        // Letters, digits and the marks - _ . ~ stay, other characters are encoded as UTF-8 bytes:
        // 中 becomes %E4%B8%AD.
        QCOMPARE(qrImageSourceForLink(u"a-b_c.d~中"_s), u"image://qr/a-b_c.d~%E4%B8%AD"_s);
        // A picture too short to be a payload is drawn as a QR code of its text.
        QVERIFY(qrImageSourceForLink(pngBase64().left(20)).startsWith(u"image://qr/"_s));
        QVERIFY(isImageReference(u"data:IMAGE/png;base64,xx"_s));
        QVERIFY(isImageReference(u"HTTPS://host.example/q"_s));
        // A payment link with a wallet's own scheme is no picture address, so it has to be drawn
        // as a QR code.
        QVERIFY(!isImageReference(u"weixin://wxpay/bizpayurl?pr=1"_s));
    }

    void serverPictureCachedOnce()
    {
        const QString payload = u"data:image/jpeg;base64,"_s + jpegBase64();
        const QByteArray bytes = QByteArray::fromBase64(jpegBase64().toLatin1());
        // The file is named after the SHA-256 of the decoded bytes, not of the Base64 text, so the
        // same picture always leads to the same file.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());

        MessageCapture capture(paymentCategory);
        const QString first = qrImageSourceForLink(payload);
        const QString path = QUrl(first).toLocalFile();
        QVERIFY2(first.startsWith(u"file://"_s), qPrintable(first));
        QCOMPARE(QFileInfo(path).fileName(), hash + u".jpg"_s);
        // Makes sure the picture lands in the cache folder that belongs to this test session and
        // not in the cache of the person running the tests.
        QVERIFY(path.startsWith(m_session->folders.cacheHome()));
        QCOMPARE(QDir(QFileInfo(path).path()).dirName(), u"payment-qrcode"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(capture.starting(u"QR image cached:"_s).size(), 1);

        // Asking for the same payload again returns the same address; the unchanged count of log
        // lines below shows that no second file was written.
        QCOMPARE(cacheQrImageFile(payload), first);
        QCOMPARE(capture.starting(u"QR image cached:"_s).size(), 1); // the second time the file is reused
    }

    // --- construction and terminal choice ---------------------------------------

    void constructionRestoresStoredChoice()
    {
        // The three values are stored in different shapes on purpose: a number, digits in text and
        // a name with outer blanks. They are expected back as 77, 12 and the trimmed name.
        settings().setValue(u"payment/terminalId"_s, 77);
        settings().setValue(u"payment/shopId"_s, u"12"_s);
        settings().setValue(u"payment/terminalName"_s, u"  一号店 - 前台 "_s);
        auto controller = makeController();
        QCOMPARE(controller->terminalId(), qint64(77));
        QCOMPARE(controller->terminalIdText(), u"77"_s);
        QCOMPARE(controller->shopId(), qint64(12));
        QCOMPARE(controller->terminalName(), u"一号店 - 前台"_s);
        // The constructor passes the restored id on to the repository, which is what puts it into
        // the creation requests later.
        QCOMPARE(m_repository->terminalId(), qint64(77));
        QCOMPARE(controller->state(), PaymentController::PaymentState::Idle);
        QCOMPARE(controller->stateText(), u"未支付"_s);
        // Empty text means that no list was loaded yet. After a reset the value is "[]" instead,
        // so the two cases can be told apart.
        QCOMPARE(controller->terminalsJson(), QString());
        QVERIFY(!controller->terminalSelectionRequired());

        // The repository's own id wins over the stored one; rubbish reads as nothing.
        m_repository->setTerminalId(31);
        settings().setValue(u"payment/shopId"_s, u"abc"_s);
        auto second = makeController();
        QCOMPARE(second->terminalId(), qint64(31));
        QCOMPARE(second->shopId(), qint64(0));

        m_repository->setTerminalId(0);
        // Runs without settings too: a null pointer means nothing is restored, and the id comes
        // from the repository alone, here 0.
        PaymentController withoutSettings(m_repository.get(), nullptr, m_session->backendClock);
        QCOMPARE(withoutSettings.terminalId(), qint64(0));
        QCOMPARE(withoutSettings.terminalName(), QString());
    }

    void stateTexts()
    {
        // The position in the list is the numeric value of the state. Index 7 is the state
        // Unknown; index 8 and, below, -1 lie outside the enum and get the same text.
        const QStringList texts { u"未支付"_s, u"创建订单中"_s, u"等待顾客支付"_s, u"确认支付中"_s, u"支付成功"_s,
            u"支付失败"_s, u"已取消"_s, u"状态未知"_s, u"状态未知"_s };
        for (int state = 0; state < texts.size(); ++state)
            QCOMPARE(PaymentController::stateTextFor(state), texts.at(state));
        QCOMPARE(PaymentController::stateTextFor(-1), u"状态未知"_s);
    }

    void singleTerminalSelectedAndStored()
    {
        // One terminal with an empty name but with a shop. The empty name forces the fallback "终端
        // 9", and the shop name is put in front for display.
        backend().setJsonRoute(
            "GET", terminalRoute, ok(QJsonArray { terminalObject(9, QString(), 3, u"一号店"_s, 2) }));
        auto controller = makeController();
        QSignalSpy terminalChanged(controller.get(), &PaymentController::terminalChanged);
        QSignalSpy terminalsChanged(controller.get(), &PaymentController::terminalsChanged);

        // With exactly one usable terminal there is nothing to choose, so it is selected, handed
        // to the repository and stored without asking the cashier.
        QVERIFY(controller->loadTerminals());
        QCOMPARE(controller->terminalId(), qint64(9));
        QCOMPARE(controller->terminalName(), u"一号店 - 终端 9"_s);
        QCOMPARE(controller->shopId(), qint64(3));
        QVERIFY(controller->lakalaMisAvailable());
        QCOMPARE(m_repository->terminalId(), qint64(9));
        QCOMPARE(terminalsChanged.count(), 1);
        // The number of notifications is not fixed, only that there are at least two; on the
        // second, identical load it must be none.
        QVERIFY(terminalChanged.count() >= 2);
        const QJsonArray records = QJsonDocument::fromJson(controller->terminalsJson().toUtf8()).array();
        QCOMPARE(records.size(), 1);
        const QJsonObject record = records.first().toObject();
        // The id is passed to the screen as text, while shopId and paymentType stay numbers. Code
        // that reads this JSON relies on the difference.
        QCOMPARE(record.value(u"id"_s), QJsonValue(u"9"_s));
        QCOMPARE(record.value(u"name"_s), QJsonValue(u"终端 9"_s));
        QCOMPARE(record.value(u"storeName"_s), QJsonValue(u"一号店"_s));
        QCOMPARE(record.value(u"shopId"_s).toInteger(), 3);
        QCOMPARE(record.value(u"paymentType"_s).toInteger(), 2);

        QCOMPARE(storedTerminalKeys(), QStringList({ u"shopId"_s, u"terminalId"_s, u"terminalName"_s }));
        QSettings again(m_session->iniPath(), QSettings::IniFormat);
        QCOMPARE(again.value(u"payment/terminalId"_s).toLongLong(), 9);
        QCOMPARE(again.value(u"payment/terminalName"_s).toString(), u"一号店 - 终端 9"_s);
        QCOMPARE(again.value(u"payment/shopId"_s).toLongLong(), 3);

        // The same list again changes nothing.
        terminalChanged.clear();
        terminalsChanged.clear();
        QVERIFY(controller->loadTerminals());
        QCOMPARE(terminalsChanged.count(), 0);
        QCOMPARE(terminalChanged.count(), 0);
    }

    void terminalRecordsFromLooseShapes()
    {
        // Five entries, two of them usable. Keys are accepted in several spellings and numbers
        // also as text. An id of 0, a negative id and an entry that is no object are dropped.
        const QJsonArray records = buildTerminalRecords(QJsonArray {
            jsonFixture("{'terminal_id':9}"),
            jsonFixture("{'Id':'12','storeName':' 二号店 ','name':' 收银台 ','ShopId':'4','PayType':2}"),
            jsonFixture("{'id':0,'name':'zero'}"),
            jsonFixture("{'id':-2,'terminalId':8}"),
            QJsonValue(u"rubbish"_s),
        });
        QCOMPARE(records.size(), 2);
        const QJsonObject first = records.at(0).toObject();
        QCOMPARE(first.value(u"id"_s), QJsonValue(u"9"_s));
        QCOMPARE(first.value(u"name"_s), QJsonValue(u"终端 9"_s));
        // Without a shop the display name is the plain name, with no separator in front of it; the
        // second record shows the joined form.
        QCOMPARE(first.value(u"displayName"_s), QJsonValue(u"终端 9"_s));
        QCOMPARE(first.value(u"storeName"_s), QJsonValue(u""_s));
        const QJsonObject second = records.at(1).toObject();
        QCOMPARE(second.value(u"displayName"_s), QJsonValue(u"二号店 - 收银台"_s));
        QCOMPARE(second.value(u"shopId"_s).toInteger(), 4);
        QCOMPARE(second.value(u"paymentType"_s).toInteger(), 2);
    }

    void severalTerminalsNeedAChoice()
    {
        settings().setValue(u"payment/terminalId"_s, 99); // no longer in the list
        // The list may also come wrapped in an object under "list". Terminal 5 is sent twice, and
        // allTerminalIds() below has it once.
        backend().setJsonRoute("GET", terminalRoute,
            ok(QJsonObject { { u"list"_s,
                QJsonArray { terminalObject(5, u"前台"_s, 1), terminalObject(7, u"后台"_s, 1),
                    terminalObject(5, u"前台二"_s, 1) } } }));
        auto controller = makeController();
        // The request itself succeeds, yet the result is false: it tells whether a terminal is
        // ready for use, and here the cashier still has to choose.
        QVERIFY(!controller->loadTerminals());
        QCOMPARE(controller->errorMessage(), u"请选择收款终端"_s);
        // The stored 99 is not in the new list, so the choice is cleared here and, as the empty
        // key list below shows, in the settings too. Otherwise payments would go to a terminal
        // that no longer exists.
        QCOMPARE(controller->terminalId(), qint64(0));
        QVERIFY(controller->terminalSelectionRequired());
        QCOMPARE(controller->allTerminalIds(), QList<qint64>({ 5, 7 }));
        QCOMPARE(storedTerminalKeys(), QStringList());

        QSignalSpy terminalChanged(controller.get(), &PaymentController::terminalChanged);
        // An id that is not in the loaded list is refused, and the earlier choice, here none,
        // stays.
        QVERIFY(!controller->selectTerminal(8));
        QCOMPARE(controller->errorMessage(), u"请选择有效的收款终端"_s);
        QVERIFY(!controller->selectTerminalText(u"0"_s));
        QVERIFY(!controller->selectTerminalText(u"seven"_s));
        QCOMPARE(terminalChanged.count(), 0);
        // Text from the screen is trimmed before it is read, so " 7 " selects terminal 7 and also
        // clears the message of the refused tries.
        QVERIFY(controller->selectTerminalText(u" 7 "_s));
        QCOMPARE(controller->errorMessage(), QString());
        QCOMPARE(controller->terminalId(), qint64(7));
        QCOMPARE(controller->terminalName(), u"后台"_s);
        QVERIFY(!controller->terminalSelectionRequired());
        // Id, name and shop change together and are told with one signal, so listeners do not see
        // a half-updated choice.
        QCOMPARE(terminalChanged.count(), 1);
        QSettings again(m_session->iniPath(), QSettings::IniFormat);
        QCOMPARE(again.value(u"payment/terminalId"_s).toLongLong(), 7);
        QCOMPARE(again.value(u"payment/shopId"_s).toLongLong(), 1);

        // Selecting the same terminal again is no change.
        QVERIFY(controller->selectTerminal(7));
        QCOMPARE(terminalChanged.count(), 1);
    }

    void terminalLoadFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("api message") << FakeReply::json(failure(500, u"服务繁忙"_s)) << u"服务繁忙"_s;
        QTest::newRow("no message") << FakeReply::json(QJsonObject { { u"code"_s, 7 } }) << u"终端列表加载失败"_s;
        // The list does hold one entry, but it is a fixed-code plate, which cannot take these
        // payments. It is filtered out, so the answer counts as "no terminal configured".
        QTest::newRow("empty list") << FakeReply::json(ok(QJsonArray { terminalObject(3, u"固码牌"_s) }))
                                    << u"未配置收款终端"_s;
    }

    void terminalLoadFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, expected);
        // A first, good load puts terminal 5 in place, so that the second one can show whether
        // list and choice are kept or cleared.
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(5, u"前台"_s) }));
        auto controller = makeController();
        QVERIFY(controller->loadTerminals());
        backend().setRoute("GET", terminalRoute, reply);
        QVERIFY(!controller->loadTerminals());
        QCOMPARE(controller->errorMessage(), expected);
        // The two kinds of failure are treated differently. A valid answer without usable
        // terminals is a fact and clears the choice; an error says nothing about the terminals, so
        // the last known list stays in use.
        if (expected == u"未配置收款终端"_s) {
            QCOMPARE(controller->terminalId(), qint64(0));
            QCOMPARE(storedTerminalKeys(), QStringList());
        } else {
            QCOMPARE(controller->terminalId(), qint64(5)); // list and choice kept
            QCOMPARE(controller->allTerminalIds(), QList<qint64>({ 5 }));
        }
    }

    void terminalLoadNetworkFailure()
    {
        backend().setRoute("GET", terminalRoute, FakeReply::closedConnection());
        auto controller = makeController();
        QVERIFY(!controller->loadTerminals());
        QVERIFY(!controller->errorMessage().isEmpty());
        // When no envelope arrived at all, the transport's own reason is shown and not the
        // fallback text for a bare error code.
        QVERIFY(controller->errorMessage() != u"终端列表加载失败"_s);
    }

    void asyncLoadsShareOneRequest()
    {
        // The delay of 100 ms makes sure that the second asynchronous call and the blocking one
        // fall into the time in which the first is still running.
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(5, u"前台"_s) }), 200, 100);
        auto controller = makeController();
        QSignalSpy terminalChanged(controller.get(), &PaymentController::terminalChanged);
        QVERIFY(controller->loadTerminalsAsync());
        // Returns true because a load is on its way, although it does not send a request of its
        // own; the count of one below proves that.
        QVERIFY(controller->loadTerminalsAsync());
        QVERIFY(!controller->loadTerminals()); // a load is running
        QTRY_COMPARE_WITH_TIMEOUT(controller->terminalId(), qint64(5), 10000);
        QCOMPARE(backend().requestsTo(terminalRoute).size(), 1);
        QVERIFY(terminalChanged.count() >= 1);
        QVERIFY(controller->loadTerminals()); // the flag is clear again
    }

    void asyncAnswerDroppedWhileAPaymentIsActive()
    {
        // The payment is created with terminal 5, and the answer will offer only terminal 6.
        // Applying it would switch terminals under an order that is still waiting for its
        // customer.
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller));
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(6, u"别的"_s) }));
        MessageCapture capture(paymentCategory);
        QSignalSpy terminalsChanged(controller.get(), &PaymentController::terminalsChanged);
        QVERIFY(controller->loadTerminalsAsync());
        // An ignored answer changes nothing that could be observed, so the log line is what tells
        // that it has arrived. Checking the counts earlier would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.anyContains(u"Terminal list result ignored because a payment is active"_s), 10000);
        QCOMPARE(terminalsChanged.count(), 0);
        QCOMPARE(controller->terminalId(), qint64(5));

        // Once the payment is cleared the next load applies.
        controller->clearPaymentResult();
        QVERIFY(controller->loadTerminalsAsync());
        QTRY_COMPARE_WITH_TIMEOUT(controller->terminalId(), qint64(6), 10000);
        QCOMPARE(terminalsChanged.count(), 1);
    }

    void asyncAnswerOfAnOlderSessionDropped()
    {
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(5, u"前台"_s) }), 200, 150);
        auto controller = makeController();
        QSignalSpy terminalsChanged(controller.get(), &PaymentController::terminalsChanged);
        MessageCapture backendLog("cashier.backend");
        QVERIFY(controller->loadTerminalsAsync());
        // The request must have reached the backend before the tokens change, so that it belongs
        // to the old login and gets the old, delayed answer.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestsTo(terminalRoute).size(), 1, 10000);
        m_session->tokens->setTokens(u"tok-other"_s, u"ref-other"_s); // another login
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(6, u"新账号"_s) }));
        // The old answer arrives and is handed back; nothing of it is applied.
        QTRY_COMPARE_WITH_TIMEOUT(backendLog.starting(u"HTTP end"_s).size(), 1, 10000);
        // Lets queued deliveries run before checking that nothing was applied; without this a late
        // callback could still come after the checks.
        QCoreApplication::processEvents();
        QCOMPARE(terminalsChanged.count(), 0);
        QCOMPARE(controller->terminalId(), qint64(0));
        // The load flag is free for the new session.
        QVERIFY(controller->loadTerminals());
        QCOMPARE(controller->terminalId(), qint64(6));
        QCOMPARE(terminalsChanged.count(), 1);
    }

    // --- payment creation -------------------------------------------------------

    void barcodePaymentAsSent()
    {
        auto controller = controllerWithTerminal();
        // The answer echoes the code under a key no redaction rule names.
        serveCreate(barcodeRoute,
            ok(QJsonObject {
                { u"id"_s, 9001 }, { u"payMethod"_s, u"二维码支付"_s }, { u"barcode"_s, u"No. "_s + customerCode } }));
        QSignalSpy state(controller.get(), &PaymentController::stateChanged);
        QSignalSpy orderId(controller.get(), &PaymentController::orderIdChanged);
        QSignalSpy amount(controller.get(), &PaymentController::amountChanged);
        QSignalSpy authCode(controller.get(), &PaymentController::authCodeChanged);

        // Captures without a category, so the check below that the code is absent also covers
        // lines written by the client and other parts.
        MessageCapture capture;
        QVERIFY(controller->createBarcodePayment(1999, u"  "_s + customerCode + u" "_s, { u" 标签 "_s }));

        const QList<RecordedRequest> sent = backend().requestsTo(barcodeRoute);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sentPaths(), QStringList({ u"POST "_s + barcodeRoute }));
        const QJsonObject body = sent.first().json();
        // Looks at the raw text of the body, because parsing it would hide how the amount is
        // written. 1999 cents have to go out as 19.99, without a rounding tail.
        QVERIFY2(sent.first().body.contains("\"amount\":19.99"), sent.first().body.constData());
        QCOMPARE(body.value(u"code"_s).toString(), customerCode);
        QCOMPARE(body.value(u"terminalId"_s).toInteger(), 5);
        // A single tag is trimmed and sent as plain text under goodsTag. With two tags, as in the
        // QR test, the list goes under goodsTags instead.
        QCOMPARE(body.value(u"goodsTag"_s).toString(), u"标签"_s);
        QCOMPARE(sent.first().header("authorization"), QByteArray("tok-pay-1"));

        QCOMPARE(controller->state(), PaymentController::PaymentState::WaitingForCustomer);
        QCOMPARE(controller->stateText(), u"等待顾客支付"_s);
        QCOMPARE(controller->orderId(), qint64(9001));
        QCOMPARE(controller->amountCents(), 1999);
        QCOMPARE(controller->authCode(), customerCode);
        QCOMPARE(controller->errorMessage(), QString());
        // One change, from idle straight to waiting. The state does not move while the request is
        // under way, which the tests on nested creation rely on.
        QCOMPARE(state.count(), 1);
        QCOMPARE(orderId.count(), 1);
        QCOMPARE(amount.count(), 1);
        QCOMPARE(authCode.count(), 1);

        // The code never reaches a log line; its length does.
        const QStringList lines = capture.all();
        for (const QString& line : lines)
            QVERIFY2(!line.contains(customerCode), qPrintable(line));
        const QStringList start = capture.starting(u"Payment create barcode start:"_s);
        QCOMPARE(start.size(), 1);
        // The length and the inferred wallet are enough to follow up a scan problem without
        // writing the code itself.
        QVERIFY2(start.first().contains(u"authCodeLength=18"_s), qPrintable(start.first()));
        QVERIFY(start.first().contains(u"authCodeInferredMethod=微信"_s));
        const QStringList success = capture.starting(u"Payment create barcode success:"_s);
        QCOMPARE(success.size(), 1);
        QVERIFY2(success.first().contains(u"orderId=9001"_s), qPrintable(success.first()));
        QVERIFY(success.first().contains(u"paymentMethod=微信"_s));
        // The key "barcode" is on no list, so it is the value that gives the code away: the code
        // at hand is found inside the longer text and replaced, and "No. " stays.
        QVERIFY2(success.first().contains(u"\"barcode\":\"No. <redacted:18>\""_s), qPrintable(success.first()));
    }

    // A creation answer with card data, a signature, a phone, session keys and a token in JSON text
    // held in a string, as the station's own log file holds it: those are masked, while the order,
    // its amount and its state are written as they are.
    void answerSecretsInTheLogFile()
    {
        auto controller = controllerWithTerminal();
        // Serialised into a text field further down, so the masking has to look inside JSON held
        // in a string: the token must go and the order number must stay.
        const QJsonObject extra { { u"token"_s, u"eyJhbGciOiJIUzI1NiJ9"_s }, { u"orderNo"_s, u"N9001"_s } };
        serveCreate(barcodeRoute,
            ok(QJsonObject { { u"id"_s, 9001 }, { u"amount"_s, 19.99 }, { u"status"_s, u"USERPAYING"_s },
                { u"sign"_s, u"9f8bb4d2c7fac03f"_s }, { u"cardNo"_s, u"6222021234567890123"_s },
                { u"pin"_s, u"654321"_s }, { u"cvv"_s, u"321"_s }, { u"buyerPhone"_s, u"13812345678"_s },
                { u"private_key"_s, u"MIIEvQIBADANBgkq"_s }, { u"ticket"_s, u"kgt8ON7yVITDhtdw"_s },
                { u"sessionId"_s, u"JSESS77aa99bb"_s }, { u"smsCode"_s, u"482913"_s },
                { u"Set-Cookie"_s, u"SESSION=c00k1e77; Path=/"_s },
                { u"extra"_s, QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact)) } }));

        // The real log writer is used here, with a folder of its own, because the point is what
        // ends up on disk after masking.
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        setPersistentLogDirectory(logs.path());
        const QtMessageHandler previous = qInstallMessageHandler(installPersistentMessageHandler);
        // The result is kept and checked only after the old message handler and log folder are
        // back. A failing QVERIFY leaves the function at once and would leave the redirected log
        // in place for the tests that follow.
        const bool created = controller->createBarcodePayment(1999, customerCode);
        // Must come before the handler is restored and the file read, since lines may still be
        // waiting to be written.
        flushPersistentLog();
        qInstallMessageHandler(previous);
        setPersistentLogDirectory(QString());
        QVERIFY(created);

        QFile file(dailyLogFilePath(logs.path()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QString success;
        for (const QString& line : text.split(u'\n')) {
            // Picks the line of the creation answer for the checks on kept values and for failure
            // messages; the secrets are searched in the whole file.
            if (line.contains(u"Payment create barcode success:"_s))
                success = line;
        }
        QVERIFY2(!success.isEmpty(), qPrintable(text));
        // The short value 321 is looked for with its quotes, because the bare digits could turn up
        // by chance in a time or a number.
        for (const QString& secret : { u"9f8bb4d2c7fac03f"_s, u"6222021234567890123"_s, u"654321"_s, u"\"321\""_s,
                 u"13812345678"_s, u"MIIEvQIBADANBgkq"_s, u"kgt8ON7yVITDhtdw"_s, u"JSESS77aa99bb"_s, u"482913"_s,
                 u"c00k1e77"_s, u"eyJhbGciOiJIUzI1NiJ9"_s, customerCode })
            QVERIFY2(!text.contains(secret), qPrintable(secret + u" in: "_s + success));
        // The order number is expected with backslashes, since it sits in JSON text that is itself
        // a JSON string in the log: \"orderNo\":\"N9001\".
        for (const QString& kept : { u"orderId=9001"_s, u"\"amount\":19.99"_s, u"\"status\":\"USERPAYING\""_s,
                 u"\"id\":9001"_s, u"\"cardNo\":\"<redacted>0123\""_s, u"\"buyerPhone\":\"<redacted>5678\""_s,
                 u"\\\"orderNo\\\":\\\"N9001\\\""_s })
            QVERIFY2(success.contains(kept), qPrintable(kept + u" not in: "_s + success));
    }

    void amountsOnTheWire_data()
    {
        QTest::addColumn<int>("cents");
        QTest::addColumn<QByteArray>("wire");
        // Amounts are held in whole cents and sent in units of 100 cents. The rows take the
        // smallest amount, one with a trailing zero that is dropped, one that tends to show
        // rounding, and the largest one allowed.
        QTest::newRow("one cent") << 1 << QByteArray("\"amount\":0.01");
        QTest::newRow("ten cents") << 10 << QByteArray("\"amount\":0.1");
        QTest::newRow("odd") << 1005 << QByteArray("\"amount\":10.05");
        QTest::newRow("maximum") << 100000000 << QByteArray("\"amount\":1000000");
    }

    void amountsOnTheWire()
    {
        QFETCH(int, cents);
        QFETCH(QByteArray, wire);
        auto controller = controllerWithTerminal();
        serveCreate(qrRoute, ok(QJsonObject { { u"id"_s, 1 }, { u"codeUrl"_s, u"weixin://wxpay/1"_s } }));
        QVERIFY(controller->createQrCodePayment(cents));
        const RecordedRequest sent = backend().requestsTo(qrRoute).first();
        QVERIFY2(sent.body.contains(wire), sent.body.constData());
        // The controller keeps the amount in cents; the conversion is for the wire alone.
        QCOMPARE(controller->amountCents(), cents);
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<int>("kind"); // 0 code, 1 QR, 2 POS
        QTest::addColumn<int>("cents");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("misType");
        QTest::addColumn<QString>("expected");
        const QString amountText = u"收款金额无效"_s;
        QTest::newRow("code zero") << 0 << 0 << customerCode << 0 << amountText;
        QTest::newRow("code negative") << 0 << -5 << customerCode << 0 << amountText;
        // One cent above the maximum that amountsOnTheWire accepts, so the two tests together fix
        // the limit at exactly 100000000.
        QTest::newRow("code too much") << 0 << 100000001 << customerCode << 0 << amountText;
        QTest::newRow("code blank") << 0 << 100 << u"   "_s << 0 << u"请输入付款码"_s;
        QTest::newRow("qr zero") << 1 << 0 << QString() << 0 << amountText;
        // The values 1 and 2 are used by other tests and pass; 0 and 3 are the neighbours on
        // either side.
        QTest::newRow("pos mis 0") << 2 << 100 << QString() << 0 << u"请选择有效的拉卡拉POS收款方式"_s;
        QTest::newRow("pos mis 3") << 2 << 100 << QString() << 3 << u"请选择有效的拉卡拉POS收款方式"_s;
        // Both arguments are wrong. The amount is checked first, so its message is the one shown.
        QTest::newRow("pos amount first") << 2 << 0 << QString() << 3 << amountText;
    }

    void refusedBeforeSending()
    {
        QFETCH(int, kind);
        QFETCH(int, cents);
        QFETCH(QString, code);
        QFETCH(int, misType);
        QFETCH(QString, expected);
        auto controller = controllerWithTerminal();
        QSignalSpy state(controller.get(), &PaymentController::stateChanged);
        // Starts as true, so the false checked below can only come from the call.
        bool created = true;
        if (kind == 0)
            created = controller->createBarcodePayment(cents, code);
        else if (kind == 1)
            created = controller->createQrCodePayment(cents);
        else
            created = controller->createLakalaMisPayment(cents, misType);
        QVERIFY(!created);
        QCOMPARE(controller->errorMessage(), expected);
        // A refusal of the input is not an attempt: no request goes out, the state stays idle and
        // no state signal is sent. Only the message changes.
        QCOMPARE(backend().requests().size(), 0);
        QCOMPARE(state.count(), 0);
        QCOMPARE(controller->state(), PaymentController::PaymentState::Idle);
    }

    void createFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("expected");
        // A refusal in words is the customer's matter (an expired code), shown and logged as information;
        // a wordless failure or an answer the station cannot use is a warning.
        QTest::addColumn<bool>("warned");
        const FakeReply apiError = FakeReply::json(failure(40001, u"付款码已过期"_s));
        const FakeReply bare = FakeReply::json(QJsonObject { { u"code"_s, 3 } });
        // The envelope reports success but the id is not a number, so it reads as 0. Without an id
        // the order could not be polled or matched to a push, hence a failure.
        const FakeReply noId = FakeReply::json(ok(QJsonObject { { u"orderId"_s, u"abc"_s } }));
        QTest::newRow("code api message") << 0 << apiError << u"付款码已过期"_s << false;
        QTest::newRow("code no order id") << 0 << noId << u"支付订单号无效"_s << true;
        QTest::newRow("qr bare failure") << 1 << bare << u"支付创建失败"_s << true;
        QTest::newRow("pos no order id") << 2 << noId << u"支付订单号无效"_s << true;
        // The only text that could be a link is "77", which just repeats the order id. Drawn as a
        // QR code it would lead the customer nowhere, so it counts as no link.
        QTest::newRow("qr order id text not a link")
            << 1 << FakeReply::json(ok(QJsonObject { { u"id"_s, 77 }, { u"order"_s, u"77"_s } }))
            << u"收款二维码链接为空"_s << true;
        QTest::newRow("qr without link") << 1 << FakeReply::json(ok(QJsonObject { { u"id"_s, 77 } }))
                                         << u"收款二维码链接为空"_s << true;
    }

    void createFailures()
    {
        QFETCH(int, kind);
        QFETCH(FakeReply, reply);
        QFETCH(QString, expected);
        QFETCH(bool, warned);
        auto controller = controllerWithTerminal();
        // A first payment with order 500 is left waiting, so the test can show that a failed new
        // attempt removes the old order and not merely adds an error.
        QVERIFY(startWaitingPayment(*controller, 500));
        const int amountBefore = controller->amountCents();
        // The same answer is set on the three creation routes, and the row's kind decides which
        // one is asked.
        for (const QString& route : { barcodeRoute, qrRoute, lakalaRoute })
            backend().setRoute("POST", route, reply);
        QSignalSpy state(controller.get(), &PaymentController::stateChanged);
        QSignalSpy orderId(controller.get(), &PaymentController::orderIdChanged);
        // Whoever answers the state change reads the refusal that caused it.
        QString messageAtStateChange;
        connect(controller.get(), &PaymentController::stateChanged, this,
            [&] { messageAtStateChange = controller->errorMessage(); });
        MessageCapture capture(paymentCategory);

        const QString code = u"99887766"_s;
        bool created = true;
        if (kind == 0)
            created = controller->createBarcodePayment(300, code);
        else if (kind == 1)
            created = controller->createQrCodePayment(300);
        else
            created = controller->createLakalaMisPayment(300, 1);
        QVERIFY(!created);
        QCOMPARE(controller->errorMessage(), expected);
        QCOMPARE(controller->state(), PaymentController::PaymentState::Failed);
        QCOMPARE(controller->stateText(), u"支付失败"_s);
        QCOMPARE(controller->orderId(), qint64(0)); // nothing of the previous order is left
        QCOMPARE(state.count(), 1);
        // The message is set before the state signal goes out. In the other order, a listener that
        // reads the message on the signal would show an old one.
        QCOMPARE(messageAtStateChange, expected);
        QCOMPARE(orderId.count(), 1);
        // A refused attempt does not take over its amount: the 1234 cents of the first payment
        // stay and not the 300 asked for. When the answer is lost and the state is Unknown, the
        // new amount is kept instead.
        QCOMPARE(controller->amountCents(), amountBefore);
        QCOMPARE(controller->qrCode(), QString());
        if (kind == 0)
            QCOMPARE(controller->authCode(), code);
        bool anyWarning = false;
        // The captured types are gathered into one flag, because the rule concerns the level of
        // the log lines and not their wording.
        for (const MessageCapture::Line& line : capture.lines())
            anyWarning = anyWarning || line.type == QtWarningMsg;
        QCOMPARE(anyWarning, warned);
    }

    // A refusal that echoes the customer's code is shown masked: the code at hand at any length,
    // any other run of 16 or more digits as well.
    void maskPaymentCodesHidesTheCodeAtHand()
    {
        auto controller = controllerWithTerminal();
        serveCreate(barcodeRoute, failure(40001, u"付款码99887766无效"_s));
        QVERIFY(!controller->createBarcodePayment(300, u"99887766"_s));
        // The code at hand has only 8 digits but is known from the attempt. Two digits stay at
        // each end: 99887766 becomes 99****66.
        QCOMPARE(controller->maskPaymentCodes(controller->errorMessage()), u"付款码99****66无效"_s);
        // A different number from the one at hand, masked for its length alone: 18 digits give
        // two, fourteen stars and two.
        QCOMPARE(controller->maskPaymentCodes(u"134567890123456789已失效"_s), u"13**************89已失效"_s);
        controller->clearPaymentResult();
        // After clearing there is no code at hand, and a run of 8 digits is below the 16 from
        // which unknown numbers are masked, so the text stays as it is.
        QCOMPARE(controller->maskPaymentCodes(u"付款码99887766无效"_s), u"付款码99887766无效"_s);
    }

    void createNetworkFailure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<PaymentController::PaymentState>("expected");
        QTest::addColumn<FakeReply>("answer");
        using State = PaymentController::PaymentState;
        // A customer code or a POS terminal may have charged once the request went out; a QR code
        // that never reached the screen was never shown to a customer.
        const FakeReply dropped = FakeReply::closedConnection();
        QTest::newRow("code answer lost") << 0 << true << State::Unknown << dropped;
        QTest::newRow("qr answer lost") << 1 << true << State::Failed << dropped;
        // The request has gone out and the card may have been charged, so the result is Unknown
        // and not Failed. Calling it failed would invite a second charge.
        QTest::newRow("pos answer lost") << 2 << true << State::Unknown << dropped;
        // Nothing left the station, so nothing can have been charged and Failed is certain.
        QTest::newRow("code never sent") << 0 << false << State::Failed << dropped;
        // The backend's envelope that speaks of its load, of a copy under way, or says nothing in
        // words is no refusal: it may have charged as well.
        const QList<std::tuple<const char*, int, int, QString>> saysNothing {
            { "200 code 50001 系统繁忙", 200, 50001, u"系统繁忙"_s },
            { "503 服务繁忙", 503, 503, u"服务繁忙"_s },
            { "429 请求过于频繁", 429, 429, u"请求过于频繁"_s },
            { "409 请求正在处理中", 409, 409, u"请求正在处理中"_s },
            { "bare code", 200, 3, QString() },
        };
        for (const auto& [name, status, code, message] : saysNothing) {
            // The message is left out entirely for the bare row, not sent as empty text. The code
            // in the body and the HTTP status are set separately, because the same words can come
            // with status 200 or with an error status.
            QJsonObject body { { u"code"_s, code } };
            if (!message.isEmpty())
                body.insert(u"message"_s, message);
            const FakeReply answer = FakeReply::json(body, status);
            QTest::addRow("code, %s", name) << 0 << true << State::Unknown << answer;
            QTest::addRow("pos, %s", name) << 2 << true << State::Unknown << answer;
            // A bare one fails a QR creation with its fallback text (createFailures).
            if (!message.isEmpty())
                QTest::addRow("qr, %s", name) << 1 << true << State::Failed << answer;
        }
    }

    void createNetworkFailure()
    {
        QFETCH(int, kind);
        QFETCH(bool, reachable);
        QFETCH(PaymentController::PaymentState, expected);
        QFETCH(FakeReply, answer);
        const QString route = kind == 0 ? barcodeRoute : kind == 1 ? qrRoute : lakalaRoute;
        backend().setRoute("POST", route, answer);

        // A port nobody listens on any more refuses the connection: the request never leaves.
        QTcpServer closed;
        // The system picks a free port, the port number is put into the client's address, and then
        // the server is closed. The number has to be read before closing.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        QtHttpClient refusing(QUrl(u"http://127.0.0.1:%1/api/"_s.arg(closed.serverPort())));
        closed.close();
        // Gets terminal 5 directly, so that creation passes the terminal check and fails at the
        // connection and not earlier.
        TransactionRepository refusingRepository(&refusing, 5, false);
        m_repository->setTerminalId(5);
        // Declared after both repositories it may point to, and therefore destroyed before them.
        PaymentController controller(
            reachable ? m_repository.get() : &refusingRepository, nullptr, m_session->backendClock);

        const bool created = kind == 0 ? controller.createBarcodePayment(700, customerCode)
            : kind == 1                ? controller.createQrCodePayment(700)
                                       : controller.createLakalaMisPayment(700, 1);
        QVERIFY(!created);
        QCOMPARE(controller.state(), expected);
        QCOMPARE(controller.orderId(), qint64(0));
        QVERIFY(!controller.errorMessage().isEmpty());
        // The fallback texts belong to a plain refusal. Here the cashier should learn that the
        // connection or the backend was at fault.
        QVERIFY(controller.errorMessage() != u"支付创建失败"_s); // the transport's reason is shown
        QVERIFY(controller.errorMessage() != u"拉卡拉POS支付创建失败"_s);
        // Reached the backend once or not at all: a write is never sent a second time.
        QCOMPARE(backend().requestsTo(route).size(), reachable ? 1 : 0);
        if (expected == PaymentController::PaymentState::Unknown)
            QCOMPARE(controller.amountCents(), 700); // what a push for this payment is matched against
    }

    void lostCodeAnswerEndsUnknownUntilAPushSettlesIt()
    {
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller, 500));
        backend().setRoute("POST", barcodeRoute, FakeReply::closedConnection());
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        MessageCapture capture(paymentCategory);

        // The code begins with 28, which lets the success at the end name the wallet even though
        // the creation answer was lost.
        QVERIFY(!controller->createBarcodePayment(2500, u"2812345678"_s));
        QCOMPARE(controller->state(), PaymentController::PaymentState::Unknown);
        QCOMPARE(controller->stateText(), u"状态未知"_s);
        // The message has to ask the cashier to check the payment, since charging again could take
        // the money twice.
        QVERIFY2(controller->errorMessage().contains(u"核实"_s), qPrintable(controller->errorMessage()));
        // What a push for this amount and terminal is matched against.
        QCOMPARE(controller->orderId(), qint64(0));
        QCOMPARE(controller->amountCents(), 2500);
        QCOMPARE(controller->terminalId(), qint64(5));
        QCOMPARE(capture.starting(u"Payment create barcode answer lost, outcome unknown:"_s).size(), 1);
        // The earlier order's push no longer settles anything here.
        QVERIFY(!controller->handleOrderNotifyText(
            u"{\"_type\":\"orderNotify\",\"order\":{\"id\":500,\"status\":\"PAID\"}}"_s));
        QCOMPARE(succeeded.count(), 0);

        // The notification pipeline marks the matched push's order paid.
        QVERIFY(controller->markPaymentSuccess(9100, QString()));
        QCOMPARE(controller->state(), PaymentController::PaymentState::Succeeded);
        // The id from the push is taken over, because the attempt had none of its own, and the
        // amount reported is the 2500 cents kept from the attempt.
        QCOMPARE(controller->orderId(), qint64(9100));
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(succeeded.first().at(0).toLongLong(), 9100);
        QCOMPARE(succeeded.first().at(1).toInt(), 2500);
        QCOMPARE(succeeded.first().at(2).toString(), u"支付宝"_s); // inferred from the code
    }

    void failedCreationForgetsThePreviousOrder_data()
    {
        QTest::addColumn<bool>("previousPaid");
        QTest::newRow("previous order waiting") << false;
        QTest::newRow("previous order paid") << true;
    }

    void failedCreationForgetsThePreviousOrder()
    {
        QFETCH(bool, previousPaid);
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller, 500));
        // The second row starts from a paid order. That success must not show through either when
        // the next attempt fails.
        if (previousPaid)
            QVERIFY(controller->markPaymentSuccess(500));
        backend().setJsonRoute("POST", barcodeRoute, failure(40001, u"付款码已过期"_s));
        QVERIFY(!controller->createBarcodePayment(300, u"99887766"_s));
        QCOMPARE(controller->state(), PaymentController::PaymentState::Failed);
        QCOMPARE(controller->orderId(), qint64(0));
        QCOMPARE(controller->errorMessage(), u"付款码已过期"_s);

        // A late push for the old order is not this attempt's success.
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        // The push names order 500, which the controller has dropped. Were the id still held, a
        // payment already dealt with would appear as success of the refused one.
        QVERIFY(!controller->handleOrderNotifyText(
            u"{\"_type\":\"orderNotify\",\"order\":{\"id\":500,\"status\":\"PAID\"}}"_s));
        QCOMPARE(controller->state(), PaymentController::PaymentState::Failed);
        QCOMPARE(controller->stateText(), u"支付失败"_s);
        QCOMPARE(succeeded.count(), 0);
        // Nor does polling go on asking about it.
        backend().clearRequests();
        // Without an order id the poll is refused locally, so no request is recorded.
        QVERIFY(!controller->pollPaymentStatus());
        QCOMPARE(controller->errorMessage(), u"暂无可查询订单"_s);
        QCOMPARE(backend().requests().size(), 0);
    }

    void creationDuringACreationIsRefused_data()
    {
        QTest::addColumn<int>("secondKind");
        QTest::newRow("code during code") << 0;
        QTest::newRow("qr during code") << 1;
        QTest::newRow("pos during code") << 2;
    }

    void creationDuringACreationIsRefused()
    {
        QFETCH(int, secondKind);
        auto controller = controllerWithTerminal();
        // The delay keeps the first creation waiting while the handler below starts the second.
        // The QR and POS routes would answer well, so a refusal can only come from the controller.
        serveCreate(barcodeRoute, ok(QJsonObject { { u"id"_s, 9001 } }), 150);
        serveCreate(qrRoute, ok(QJsonObject { { u"id"_s, 9002 }, { u"codeUrl"_s, u"weixin://x"_s } }));
        serveCreate(lakalaRoute, ok(QJsonObject { { u"id"_s, 9003 } }));
        QSignalSpy state(controller.get(), &PaymentController::stateChanged);
        QSignalSpy authCode(controller.get(), &PaymentController::authCodeChanged);
        bool secondRefused = false;
        QString secondError;
        int statesBeforeAnswer = -1;
        // Called while createBarcodePayment() further down is still waiting for its answer, so the
        // second creation is nested inside the first, as with a cashier who presses twice.
        connect(&backend(), &FakeBackend::requestReceived, controller.get(), [&](const RecordedRequest& request) {
            // The value -1 marks that the handler has not run yet. Once it is set, further
            // requests on this route are left alone.
            if (request.path != barcodeRoute || statesBeforeAnswer >= 0)
                return;
            if (secondKind == 0)
                secondRefused = !controller->createBarcodePayment(800, u"2899990000"_s);
            else if (secondKind == 1)
                secondRefused = !controller->createQrCodePayment(800);
            else
                secondRefused = !controller->createLakalaMisPayment(800, 1);
            secondError = controller->errorMessage();
            // Taken before the first answer arrives, to show that the refused call did not touch
            // the state of the running one.
            statesBeforeAnswer = state.count();
        });

        QVERIFY(controller->createBarcodePayment(1234, customerCode));
        QVERIFY(secondRefused);
        QCOMPARE(secondError, u"请求正在处理中，请稍后再试"_s);
        QCOMPARE(statesBeforeAnswer, 0); // no flip to failed and back
        QCOMPARE(state.count(), 1);
        QCOMPARE(controller->state(), PaymentController::PaymentState::WaitingForCustomer);
        // Order, amount and code are those of the first creation; the refused call must not have
        // overwritten any of them.
        QCOMPARE(controller->orderId(), qint64(9001));
        QCOMPARE(controller->amountCents(), 1234);
        QCOMPARE(controller->authCode(), customerCode);
        QCOMPARE(authCode.count(), 1);
        QCOMPARE(controller->errorMessage(), QString()); // no stale refusal while the customer pays
        QCOMPARE(sentPaths(), QStringList({ u"POST "_s + barcodeRoute }));
    }

    void creationAnswerAfterResetIsDropped_data()
    {
        QTest::addColumn<int>("interruption"); // 0 reset, 1 clear, 2 new login
        QTest::newRow("reset") << 0;
        QTest::newRow("clear") << 1;
        QTest::newRow("new login") << 2;
    }

    void creationAnswerAfterResetIsDropped()
    {
        QFETCH(int, interruption);
        auto controller = controllerWithTerminal();
        // The order is created on the backend all the same. The delay leaves room to drop the
        // payment on the station before the answer with id 9001 comes back.
        serveCreate(barcodeRoute, ok(QJsonObject { { u"id"_s, 9001 } }), 150);
        bool interrupted = false;
        connect(&backend(), &FakeBackend::requestReceived, controller.get(), [&](const RecordedRequest& request) {
            if (interrupted || request.path != barcodeRoute)
                return;
            // Set before acting, so that a request caused by the interruption itself cannot start
            // it again.
            interrupted = true;
            if (interruption == 0)
                controller->resetPaymentController();
            else if (interruption == 1)
                controller->clearPaymentResult();
            else
                m_session->tokens->setTokens(u"tok-new"_s, u"ref-new"_s);
        });
        QSignalSpy state(controller.get(), &PaymentController::stateChanged);
        QSignalSpy orderId(controller.get(), &PaymentController::orderIdChanged);
        MessageCapture capture(paymentCategory);

        // Returns false although the backend answered well: the payment this answer belongs to no
        // longer exists here, and applying it would bring back a cleared screen.
        QVERIFY(!controller->createBarcodePayment(1234, customerCode));
        QVERIFY(interrupted);
        QCOMPARE(controller->state(), PaymentController::PaymentState::Idle);
        QCOMPARE(controller->orderId(), qint64(0));
        // The state was still idle while the request ran, so neither the interruption nor the
        // dropped answer has a change to report.
        QCOMPARE(state.count(), 0);
        QCOMPARE(orderId.count(), 0);
        QCOMPARE(controller->errorMessage(), QString());
        QCOMPARE(capture.starting(u"Payment create barcode answer dropped, payment cleared meanwhile:"_s).size(), 1);
        QVERIFY(capture.starting(u"Payment create barcode success:"_s).isEmpty());
    }

    void orderIdShapes_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number") << QJsonValue(123) << qint64(123);
        QTest::newRow("padded text") << QJsonValue(u" 456 "_s) << qint64(456);
        QTest::newRow("nested") << QJsonValue(QJsonObject { { u"payInfo"_s, QJsonObject { { u"orderId"_s, 8 } } } })
                                << qint64(8);
    }

    void orderIdShapes()
    {
        QFETCH(QJsonValue, data);
        QFETCH(qint64, expected);
        auto controller = controllerWithTerminal();
        // The data part may be the id itself, as a number or as text, and not only an object that
        // contains it.
        serveCreate(lakalaRoute, ok(data));
        QVERIFY(controller->createLakalaMisPayment(2500, 2));
        QCOMPARE(controller->orderId(), expected);
        const QJsonObject body = backend().requestsTo(lakalaRoute).first().json();
        QCOMPARE(body.value(u"misType"_s).toInt(), 2);
        // 2500 cents go out as 25, compared as a number because the exact writing is covered by
        // amountsOnTheWire.
        QCOMPARE(body.value(u"amount"_s).toDouble(), 25.0);
        QCOMPARE(body.value(u"terminalId"_s).toInteger(), 5);
        // Without tags the key is left out altogether, unlike the case of two tags, where goodsTag
        // is sent as null.
        QVERIFY(!body.contains(u"goodsTag"_s));
    }

    void storedTerminalNeedsNoTerminalRequest()
    {
        settings().setValue(u"payment/terminalId"_s, 42);
        auto controller = makeController();
        serveCreate(barcodeRoute, ok(QJsonObject { { u"id"_s, 1 } }));
        QVERIFY(controller->createBarcodePayment(100, customerCode));
        // The stored id is used as it is, without checking it against the list first; the single
        // POST shows that.
        QCOMPARE(sentPaths(), QStringList({ u"POST "_s + barcodeRoute }));
        QCOMPARE(backend().requestsTo(barcodeRoute).first().json().value(u"terminalId"_s).toInteger(), 42);
    }

    void creationLoadsTheTerminalListWhenNothingIsChosen()
    {
        auto controller = makeController();
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(11, u"唯一"_s) }));
        serveCreate(barcodeRoute, ok(QJsonObject { { u"id"_s, 3 } }));
        QVERIFY(controller->createBarcodePayment(100, customerCode));
        // The order matters: the terminal has to be known before the payment is sent, because its
        // id is part of the body.
        QCOMPARE(sentPaths(), QStringList({ u"GET "_s + terminalRoute, u"POST "_s + barcodeRoute }));
        QCOMPARE(controller->terminalId(), qint64(11));
        QCOMPARE(backend().requestsTo(barcodeRoute).first().json().value(u"terminalId"_s).toInteger(), 11);

        // Several terminals without a choice stop the creation.
        backend().clearRequests();
        backend().setJsonRoute(
            "GET", terminalRoute, ok(QJsonArray { terminalObject(11, u"A"_s), terminalObject(12, u"B"_s) }));
        // Drops both the choice and the list, so the next creation has to load again and meets the
        // new answer with two terminals.
        controller->resetPaymentController();
        QVERIFY(!controller->createBarcodePayment(100, customerCode));
        QCOMPARE(controller->errorMessage(), u"请选择收款终端"_s);
        QCOMPARE(sentPaths(), QStringList({ u"GET "_s + terminalRoute }));
        // With the list loaded and still nothing chosen, nothing is sent at all.
        backend().clearRequests();
        // The list from the failed try is still held, so the controller already knows that a
        // choice is missing and need not ask again.
        QVERIFY(!controller->createQrCodePayment(100));
        QCOMPARE(controller->errorMessage(), u"请选择收款终端"_s);
        QCOMPARE(backend().requests().size(), 0);
    }

    void creationRefusedWhileTerminalsLoad()
    {
        // With 200 ms of delay the load is certain to be running when the creation is tried.
        // Waiting for it inside the creation is not an option the controller takes; it asks the
        // cashier to try again.
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(5, u"A"_s) }), 200, 200);
        auto controller = makeController();
        QVERIFY(controller->loadTerminalsAsync());
        QVERIFY(!controller->createBarcodePayment(100, customerCode));
        QCOMPARE(controller->errorMessage(), u"收款终端正在加载，请稍后重试"_s);
        // The refused creation does not disturb the load, which ends normally and selects the only
        // terminal.
        QTRY_COMPARE_WITH_TIMEOUT(controller->terminalId(), qint64(5), 10000);
    }

    // --- QR payments --------------------------------------------------------------

    void qrPaymentShowsTheLink()
    {
        auto controller = controllerWithTerminal();
        // The link is a bare path with blanks around it, so it has to be trimmed and completed
        // with the web origin before a phone could open it.
        serveCreate(qrRoute, ok(QJsonObject { { u"id"_s, 321 }, { u"qrCode"_s, u" /api/pay/321 "_s } }));
        QSignalSpy qrChanged(controller.get(), &PaymentController::qrCodeChanged);
        QVERIFY(controller->createQrCodePayment(880, { u"a"_s, u"b"_s }));
        const QString link = paymentWebOrigin() + u"/api/pay/321"_s;
        QCOMPARE(controller->qrCode(), link);
        QCOMPARE(controller->qrCodeSource(), u"image://qr/"_s + QString::fromLatin1(QUrl::toPercentEncoding(link)));
        QCOMPARE(qrChanged.count(), 1);
        QCOMPARE(controller->state(), PaymentController::PaymentState::WaitingForCustomer);
        const QJsonObject body = backend().requestsTo(qrRoute).first().json();
        // isNull() is false for a missing key, so this checks that goodsTag is present and
        // explicitly null next to the list of two tags.
        QVERIFY(body.value(u"goodsTag"_s).isNull());
        QCOMPARE(body.value(u"goodsTags"_s).toArray().size(), 2);

        // A new creation clears the QR code first.
        serveCreate(qrRoute, failure(1, u"失败了"_s));
        QVERIFY(!controller->createQrCodePayment(880));
        // The old code must be gone even though the new attempt failed; otherwise a customer could
        // still scan and pay the earlier order.
        QCOMPARE(controller->qrCode(), QString());
        QCOMPARE(qrChanged.count(), 2);
    }

    void qrLinkLength_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("accepted");
        // The limit lies between the two rows: 2953 bytes still fit and one more is refused.
        QTest::newRow("2953") << 2953 << true;
        QTest::newRow("2954") << 2954 << false;
    }

    void qrLinkLength()
    {
        QFETCH(int, bytes);
        QFETCH(bool, accepted);
        auto controller = controllerWithTerminal();
        // The prefix has 18 characters, so 2953 is reached with 2935 letters. The link is plain
        // ASCII, where characters and UTF-8 bytes are the same number.
        const QString prefix = u"https://p.example/"_s;
        const QString link = prefix + QString(bytes - prefix.size(), u'a');
        serveCreate(qrRoute, ok(QJsonObject { { u"id"_s, 2 }, { u"url"_s, link } }));
        QCOMPARE(controller->createQrCodePayment(100), accepted);
        if (!accepted) {
            QCOMPARE(controller->errorMessage(), u"收款二维码数据过长，无法生成二维码"_s);
            // The order exists on the backend by then, but without a code that can be shown the
            // customer cannot pay, so the attempt ends as failed.
            QCOMPARE(controller->state(), PaymentController::PaymentState::Failed);
        }
    }

    void qrServerPictureIsCached()
    {
        auto controller = controllerWithTerminal();
        // A picture larger than any QR code limit is still accepted.
        QByteArray png = QByteArray::fromBase64(pngBase64().toLatin1());
        // Four thousand bytes push the Base64 text well over the 2953 bytes a link may have. The
        // type is still told from the start of the data, so the picture is accepted.
        png.append(QByteArray(4000, '\0'));
        const QString payload = QString::fromLatin1(png.toBase64());
        serveCreate(
            qrRoute, ok(QJsonObject { { u"id"_s, 4 }, { u"qrCode"_s, payload }, { u"payType"_s, u"alipay"_s } }));
        MessageCapture capture(paymentCategory);
        QVERIFY(controller->createQrCodePayment(100));
        // The payload itself is kept as the QR value, while the source for the screen points to
        // the cached file.
        QCOMPARE(controller->qrCode(), payload);
        const QString source = controller->qrCodeSource();
        QVERIFY2(source.startsWith(u"file://"_s), qPrintable(source));
        QVERIFY(QFileInfo::exists(QUrl(source).toLocalFile()));
        QCOMPARE(capture.starting(u"Payment create QR using server image payload:"_s).size(), 1);
        const QStringList success = capture.starting(u"Payment create QR success:"_s);
        QCOMPARE(success.size(), 1);
        QVERIFY(success.first().contains(u"qrServerImage=true"_s));
        QVERIFY(success.first().contains(u"paymentMethod=支付宝"_s));
        // The picture is masked in the answer written to the log.
        QVERIFY(!success.first().contains(payload.left(40)));
    }

    // --- polling ---------------------------------------------------------------------

    void pollWithoutOrder()
    {
        auto controller = controllerWithTerminal();
        QVERIFY(!controller->pollPaymentStatus());
        QCOMPARE(controller->errorMessage(), u"暂无可查询订单"_s);
        QCOMPARE(backend().requests().size(), 0);
    }

    void pollSyncSuccessNeedsNoDetail()
    {
        auto controller = controllerWithTerminal();
        // No wallet can be inferred from a code that begins with 99, so the 微信 expected below has
        // to come from the sync answer.
        QVERIFY(startWaitingPayment(*controller, 9001, u"99000011"_s));
        backend().setJsonRoute("POST", syncRoute(9001),
            ok(QJsonObject { { u"status"_s, u"SUCCESS"_s }, { u"payChannel"_s, u"wxpay"_s } }));
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        QSignalSpy state(controller.get(), &PaymentController::stateChanged);
        QVERIFY(controller->pollPaymentStatus());
        // The sync answer already reports success, so the detail request is saved.
        QCOMPARE(sentPaths(), QStringList({ u"POST "_s + syncRoute(9001) }));
        // The order id is in the path; the body is an empty JSON object and not empty text.
        QCOMPARE(backend().requests().first().body, QByteArray("{}"));
        QCOMPARE(controller->state(), PaymentController::PaymentState::Succeeded);
        QCOMPARE(state.count(), 1);
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(succeeded.first().at(0).toLongLong(), 9001);
        QCOMPARE(succeeded.first().at(1).toInt(), 1234);
        QCOMPARE(succeeded.first().at(2).toString(), u"微信"_s);

        // A poll after success still asks, then changes nothing.
        backend().clearRequests();
        // The result tells whether this poll completed the payment, not whether the order is paid.
        // A caller that acts on true therefore does so once.
        QVERIFY(!controller->pollPaymentStatus());
        QCOMPARE(sentPaths(), QStringList({ u"POST "_s + syncRoute(9001) }));
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(state.count(), 1);
    }

    void pollDetailDecides_data()
    {
        QTest::addColumn<QJsonObject>("sync");
        QTest::addColumn<QJsonObject>("detail");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("paid");
        // The sync answer says FAILED in some rows where the end is waiting or paid, which shows
        // that only a success there is trusted and anything else is left to the detail query.
        const QJsonObject syncFailed = ok(QJsonObject { { u"status"_s, u"FAILED"_s } });
        const QJsonObject syncError = failure(500, u"sync down"_s);
        QTest::newRow("pending") << syncFailed << ok(QJsonObject { { u"status"_s, 0 } }) << 2 << QString() << false;
        // An answer without any known status key leaves the attempt waiting and shows no error,
        // because nothing speaks for an end.
        QTest::newRow("unknown") << syncError << ok(QJsonObject { { u"foo"_s, 1 } }) << 2 << QString() << false;
        QTest::newRow("cancelled") << syncFailed << ok(QJsonObject { { u"status"_s, 2 } }) << 6 << u"支付已取消"_s
                                   << false;
        QTest::newRow("failed") << syncError << ok(QJsonObject { { u"tradeStatus"_s, u"PAY_FAILED"_s } }) << 5
                                << u"支付失败"_s << false;
        QTest::newRow("paid") << syncFailed << ok(QJsonObject { { u"paid"_s, true } }) << 4 << QString() << true;
        // A failed query says nothing about the payment. The message is shown, but the state stays
        // at 2, waiting, and polling can go on.
        QTest::newRow("detail error") << syncError << failure(502, u"查询失败请重试"_s) << 2 << u"查询失败请重试"_s
                                      << false;
        QTest::newRow("detail bare error")
            << syncError << QJsonObject { { u"code"_s, 9 } } << 2 << u"支付状态查询失败"_s << false;
    }

    void pollDetailDecides()
    {
        QFETCH(QJsonObject, sync);
        QFETCH(QJsonObject, detail);
        QFETCH(int, state);
        QFETCH(QString, message);
        QFETCH(bool, paid);
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller));
        backend().setJsonRoute("POST", syncRoute(9001), sync);
        backend().setJsonRoute("GET", detailRoute(9001), detail);
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        QVERIFY(!controller->createLakalaMisPayment(0, 1)); // leaves a message that the poll must replace
        QCOMPARE(controller->errorMessage(), u"收款金额无效"_s);
        QStringList messagesAtStateChange;
        connect(controller.get(), &PaymentController::stateChanged, this,
            [&] { messagesAtStateChange.append(controller->errorMessage()); });
        QCOMPARE(controller->pollPaymentStatus(), paid);
        // A poll that ends the attempt has the new message in place when the state change is told.
        if (state == 5 || state == 6)
            QCOMPARE(messagesAtStateChange, QStringList { message });
        QCOMPARE(sentPaths(), QStringList({ u"POST "_s + syncRoute(9001), u"GET "_s + detailRoute(9001) }));
        // The rows give the state by its number, the same positions as in stateTexts(): 2 waiting,
        // 4 paid, 5 failed, 6 cancelled.
        QCOMPARE(int(controller->state()), state);
        // The id is kept after a failed or cancelled end as well, so a later poll can still ask
        // about the order.
        QCOMPARE(controller->orderId(), qint64(9001));
        QCOMPARE(controller->errorMessage(), message);
        QCOMPARE(succeeded.count(), paid ? 1 : 0);
    }

    void pollingToSuccessOverSeveralRounds()
    {
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller, 9001, u"28001122"_s));
        int round = 0;
        backend().setJsonRoute("POST", syncRoute(9001), ok(QJsonObject { { u"status"_s, u"WAITING"_s } }));
        // Counts the detail queries: the first gives an error, the second and third report that
        // the customer is paying, the fourth reports success. The sync answer stays at waiting so
        // that each round gets this far.
        backend().setHandler("GET", detailRoute(9001), [&round](const RecordedRequest&) {
            ++round;
            if (round == 1)
                return FakeReply::json(failure(503, u"忙"_s));
            if (round < 4)
                return FakeReply::json(ok(QJsonObject { { u"status"_s, u"USERPAYING"_s } }));
            return FakeReply::json(ok(QJsonObject { { u"status"_s, u"TRADE_SUCCESS"_s } }));
        });
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        QSignalSpy errors(controller.get(), &PaymentController::errorMessageChanged);
        QVERIFY(!controller->pollPaymentStatus());
        QCOMPARE(controller->errorMessage(), u"忙"_s);
        QVERIFY(!controller->pollPaymentStatus());
        QCOMPARE(controller->errorMessage(), QString());
        QVERIFY(!controller->pollPaymentStatus());
        // Two changes in three rounds: the message appears with the error and goes with the next
        // good answer. The third round finds it empty already and sends no signal.
        QCOMPARE(errors.count(), 2);
        QCOMPARE(controller->state(), PaymentController::PaymentState::WaitingForCustomer);
        QVERIFY(controller->pollPaymentStatus());
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(succeeded.first().at(2).toString(), u"支付宝"_s); // inferred from the customer code
    }

    void pollNetworkFailureKeepsTheAttempt()
    {
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller));
        const FakeReply dropped = FakeReply::closedConnection();
        // Both requests of a poll lose their connection. The failed sync must not stop the detail
        // query, and the two log lines at the end show that both steps were reached.
        backend().setRoute("POST", syncRoute(9001), dropped);
        backend().setRoute("GET", detailRoute(9001), dropped);
        MessageCapture capture(paymentCategory);
        QVERIFY(!controller->pollPaymentStatus());
        // A broken network is no news about the payment, so the attempt goes on waiting.
        QCOMPARE(controller->state(), PaymentController::PaymentState::WaitingForCustomer);
        QVERIFY(!controller->errorMessage().isEmpty());
        QCOMPARE(capture.starting(u"Payment poll sync failed, continuing with detail query:"_s).size(), 1);
        QCOMPARE(capture.starting(u"Payment poll failed:"_s).size(), 1);
    }

    void failedPaymentCanStillSucceed()
    {
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller));
        // An empty answer has no status in it, so the poll goes on to the detail query.
        backend().setJsonRoute("POST", syncRoute(9001), ok(QJsonObject {}));
        backend().setJsonRoute("GET", detailRoute(9001), ok(QJsonObject { { u"status"_s, u"CLOSED"_s } }));
        QVERIFY(!controller->pollPaymentStatus());
        QCOMPARE(controller->state(), PaymentController::PaymentState::Cancelled);
        QCOMPARE(controller->stateText(), u"已取消"_s);
        backend().setJsonRoute("GET", detailRoute(9001), ok(QJsonObject { { u"status"_s, u"已支付"_s } }));
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        // Cancelled is not final for a poll: the backend may learn late that the customer did pay.
        // Money received has to win over an earlier end.
        QVERIFY(controller->pollPaymentStatus());
        QCOMPARE(controller->state(), PaymentController::PaymentState::Succeeded);
        QCOMPARE(succeeded.count(), 1);
    }

    void clearDuringAPollDropsTheAnswer_data()
    {
        QTest::addColumn<QString>("interruptedRoute");
        QTest::addColumn<int>("interruption"); // 0 clear, 1 reset, 2 matching push, 3 new login
        QTest::newRow("clear during sync") << syncRoute(9001) << 0;
        QTest::newRow("clear during detail") << detailRoute(9001) << 0;
        QTest::newRow("reset during detail") << detailRoute(9001) << 1;
        QTest::newRow("push success during detail") << detailRoute(9001) << 2;
        QTest::newRow("new login during detail") << detailRoute(9001) << 3;
    }

    void clearDuringAPollDropsTheAnswer()
    {
        QFETCH(QString, interruptedRoute);
        QFETCH(int, interruption);
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller));
        // Pending, so that the poll goes on to the detail query, where most rows interrupt it. The
        // detail says FAILED, which would be visible at once if it were applied after the
        // interruption.
        backend().setJsonRoute("POST", syncRoute(9001), ok(QJsonObject { { u"status"_s, u"PENDING"_s } }));
        backend().setJsonRoute("GET", detailRoute(9001), ok(QJsonObject { { u"status"_s, u"FAILED"_s } }));
        bool interrupted = false;
        connect(&backend(), &FakeBackend::requestReceived, controller.get(), [&](const RecordedRequest& request) {
            // Acts once and on the route named by the row, which places the interruption in the
            // sync or in the detail part of the poll.
            if (interrupted || request.path != interruptedRoute)
                return;
            interrupted = true;
            if (interruption == 0)
                controller->clearPaymentResult();
            else if (interruption == 1)
                controller->resetPaymentController();
            else if (interruption == 2)
                controller->handleOrderNotifyText(
                    u"{\"_type\":\"orderNotify\",\"order\":{\"id\":9001,\"status\":\"PAID\"}}"_s);
            else
                m_session->tokens->setTokens(u"tok-new"_s, u"ref-new"_s);
        });
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        QSignalSpy state(controller.get(), &PaymentController::stateChanged);

        QVERIFY(!controller->pollPaymentStatus());
        QVERIFY(interrupted);
        // Clear and reset go back to idle, and the push goes to paid: one change each. A new login
        // leaves the waiting state as it is; the answer is merely dropped.
        const int statesAfterInterruption = (interruption == 3) ? 0 : 1;
        QCOMPARE(state.count(), statesAfterInterruption);
        // A success from the push stays; the poll's failed answer does not undo it.
        QCOMPARE(succeeded.count(), interruption == 2 ? 1 : 0);
        // An applied FAILED would have left its message here, so the empty text also shows that
        // the answer was dropped.
        QCOMPARE(controller->errorMessage(), QString());
        if (interruption == 2) {
            QCOMPARE(controller->orderId(), qint64(9001));
            QCOMPARE(controller->state(), PaymentController::PaymentState::Succeeded);
        } else if (interruption == 3) {
            QCOMPARE(controller->state(), PaymentController::PaymentState::WaitingForCustomer);
        } else {
            QCOMPARE(controller->state(), PaymentController::PaymentState::Idle);
            QCOMPARE(controller->orderId(), qint64(0));
        }
    }

    // --- success reported once ----------------------------------------------------------

    void duplicateSuccessReportedOnce()
    {
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller));
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        QSignalSpy state(controller.get(), &PaymentController::stateChanged);
        QVERIFY(controller->markPaymentSuccess(9001, u"银联"_s));
        // The order is paid already, so the second notice is refused and its different method does
        // not replace the first. The push and the poll that follow take the same way.
        QVERIFY(!controller->markPaymentSuccess(9001, u"微信"_s));
        const QString push = u"{\"_type\":\"orderNotify\",\"order\":{\"id\":9001,\"status\":\"PAY_SUCCESS\"}}"_s;
        QVERIFY(!controller->handleOrderNotifyText(push));
        backend().setJsonRoute("POST", syncRoute(9001), ok(QJsonObject { { u"paid"_s, 1 } }));
        QVERIFY(!controller->pollPaymentStatus());
        QCOMPARE(succeeded.count(), 1);
        // paymentSucceeded may trigger things that must not happen twice, such as a receipt, so
        // the signal has to come once with the method of the first notice.
        QCOMPARE(succeeded.first().at(2).toString(), u"银联"_s);
        QCOMPARE(state.count(), 1);
    }

    void successWithoutAWaitingAttempt()
    {
        auto controller = controllerWithTerminal();
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        QSignalSpy orderId(controller.get(), &PaymentController::orderIdChanged);
        // With no attempt running, the named order is taken over and reported as paid. There is no
        // amount or code to go with it, so the signal carries 0 and an empty method.
        QVERIFY(controller->markPaymentSuccess(55));
        QCOMPARE(controller->orderId(), qint64(55));
        QCOMPARE(orderId.count(), 1);
        QCOMPARE(succeeded.first().at(1).toInt(), 0);
        QCOMPARE(succeeded.first().at(2).toString(), QString());
    }

    void successMethodFromCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("responseMethod");
        QTest::addColumn<QString>("expected");
        // The answer names only "QR payment", which counts as generic, so the leading 13 of the
        // code decides and gives 微信.
        QTest::newRow("13 generic answer") << u"1311112222"_s << u"二维码支付"_s << u"微信"_s;
        QTest::newRow("13 no method") << u"1311112222"_s << QString() << u"微信"_s;
        // Neither the answer nor the code names a wallet, so the general text for payment by code
        // is used instead of an empty one.
        QTest::newRow("99 no method") << u"9911112222"_s << QString() << u"付款码支付"_s;
        // A wallet named by the backend is more reliable than the guess from the code: ALIPAY wins
        // over the leading 13.
        QTest::newRow("specific answer wins") << u"1311112222"_s << u"ALIPAY"_s << u"支付宝"_s;
    }

    void successMethodFromCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, responseMethod);
        QFETCH(QString, expected);
        auto controller = controllerWithTerminal();
        QJsonObject data { { u"id"_s, 70 } };
        // The key is left out for an empty method, so the "no method" rows test a missing key and
        // not an empty text.
        if (!responseMethod.isEmpty())
            data.insert(u"payMethod"_s, responseMethod);
        serveCreate(barcodeRoute, ok(data));
        QVERIFY(controller->createBarcodePayment(100, code));
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        QVERIFY(controller->markPaymentSuccess(70, u"支付"_s)); // a generic notice names nothing
        QCOMPARE(succeeded.first().at(2).toString(), expected);
    }

    // --- pushes ----------------------------------------------------------------------------

    void pushNotices_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("paid");
        // For a notice that is ignored, the beginning of the one log line that must explain why;
        // rows that complete the payment leave it empty.
        QTest::addColumn<QString>("logPrefix");
        QTest::addColumn<QString>("method");
        QTest::newRow("paid with wxpay")
            << u"{\"_type\":\"orderNotify\",\"order\":{\"id\":9001,\"status\":\"PAY_SUCCESS\","
               "\"channel\":\"wxpay\"}}"_s
            << true << QString() << u"微信"_s;
        // The other accepted shape: "type" and "data" in place of "_type" and "order", the id as
        // text and the status as a number. It names no channel, so the method comes from the code,
        // which begins with 28.
        QTest::newRow("numeric status") << u"{\"type\":\"orderNotify\",\"data\":{\"orderId\":\"9001\",\"Status\":1}}"_s
                                        << true << QString() << u"支付宝"_s;
        QTest::newRow("other order") << u"{\"_type\":\"orderNotify\",\"order\":{\"id\":9002,\"status\":\"PAID\"}}"_s
                                     << false << u"Payment notify ignored for different order:"_s << QString();
        // A push must carry its status in the exact capitals, unlike the poll answers, where
        // classifyStatusText() accepts lower case as well.
        QTest::newRow("lower-case status") << u"{\"_type\":\"orderNotify\",\"order\":{\"id\":9001,"
                                              "\"status\":\"pay_success\"}}"_s
                                           << false << u"Payment notify ignored:"_s << QString();
        // The order and the status would fit, but the kind of notice does not, so it must not
        // complete the payment.
        QTest::newRow("other type") << u"{\"_type\":\"gdpkNotify\",\"order\":{\"id\":9001,\"status\":\"PAID\"}}"_s
                                    << false << u"Payment notify ignored:"_s << QString();
        QTest::newRow("not json") << u"hello"_s << false << u"Payment notify ignored:"_s << QString();
    }

    void pushNotices()
    {
        QFETCH(QString, message);
        QFETCH(bool, paid);
        QFETCH(QString, logPrefix);
        QFETCH(QString, method);
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller, 9001, u"28990000"_s));
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        MessageCapture capture(paymentCategory);
        QCOMPARE(controller->handleOrderNotifyText(message), paid);
        QCOMPARE(succeeded.count(), paid ? 1 : 0);
        if (paid) {
            QCOMPARE(controller->state(), PaymentController::PaymentState::Succeeded);
            QCOMPARE(succeeded.first().at(2).toString(), method);
        } else {
            QCOMPARE(controller->state(), PaymentController::PaymentState::WaitingForCustomer);
            // Exactly one line per ignored notice, so that the reason can be found without the log
            // being flooded.
            QCOMPARE(capture.starting(logPrefix).size(), 1);
        }
    }

    void pushOverTheWebSocketCompletesThePayment()
    {
        // The notice arrives as a real WebSocket frame from the backend.
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller, 9001, u"1300"_s));
        QWebSocket socket;
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(backend().webSocketUrl());
        QVERIFY(connected.wait(10000));
        // The client can report the connection before the server has registered its side. A push
        // sent in that gap would reach nobody, so the test waits for the server's own count.
        QTRY_COMPARE_WITH_TIMEOUT(backend().webSocketClientCount(), 1, 10000);
        connect(&socket, &QWebSocket::textMessageReceived, controller.get(),
            [&controller](const QString& text) { controller->handleOrderNotifyText(text); });
        // Set up before the push, because the notice can arrive as soon as events are handled.
        QSignalSpy succeeded(controller.get(), &PaymentController::paymentSucceeded);
        // The result is the number of clients reached. The keys are written Id and Status here,
        // which checks their spelling with capitals over the real path.
        QCOMPARE(backend().pushText(u"{\"_type\":\"orderNotify\",\"order\":{\"Id\":9001,\"Status\":\"SUCCESS\","
                                    "\"PaymentStr\":\"微信支付\"}}"_s),
            1);
        QVERIFY(succeeded.wait(10000));
        QCOMPARE(succeeded.first().at(0).toLongLong(), 9001);
        QCOMPARE(succeeded.first().at(2).toString(), u"微信"_s);
    }

    // --- clearing and reset ----------------------------------------------------------------------

    void clearPaymentResultKeepsTerminals()
    {
        auto controller = controllerWithTerminal();
        QVERIFY(startWaitingPayment(*controller));
        QSignalSpy state(controller.get(), &PaymentController::stateChanged);
        QSignalSpy amount(controller.get(), &PaymentController::amountChanged);
        QSignalSpy terminal(controller.get(), &PaymentController::terminalChanged);
        // Forgets order, amount and code but keeps the terminal, so the next customer can be
        // served without choosing it again.
        controller->clearPaymentResult();
        QCOMPARE(controller->state(), PaymentController::PaymentState::Idle);
        QCOMPARE(controller->orderId(), qint64(0));
        QCOMPARE(controller->amountCents(), 0);
        QCOMPARE(controller->authCode(), QString());
        QCOMPARE(controller->terminalId(), qint64(5));
        QCOMPARE(state.count(), 1);
        QCOMPARE(amount.count(), 1);
        QCOMPARE(terminal.count(), 0);
        controller->clearPaymentResult();
        QCOMPARE(state.count(), 1); // no change, no signal
        QCOMPARE(amount.count(), 1);
    }

    void resetForgetsTheSession()
    {
        // Loaded with payment type 2, so that the POS way of paying is available first and its
        // loss after the reset can be seen.
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(5, u"前台"_s, 2) }));
        auto controller = makeController();
        QVERIFY(controller->loadTerminals());
        QVERIFY(startWaitingPayment(*controller));
        QSignalSpy terminals(controller.get(), &PaymentController::terminalsChanged);
        QSignalSpy terminal(controller.get(), &PaymentController::terminalChanged);
        QSignalSpy state(controller.get(), &PaymentController::stateChanged);

        controller->resetPaymentController();
        // An empty list and not empty text: after a reset the screen is told that there are no
        // terminals, while before the first load there is nothing to tell.
        QCOMPARE(controller->terminalsJson(), u"[]"_s);
        QCOMPARE(controller->terminalId(), qint64(0));
        QCOMPARE(controller->shopId(), qint64(0));
        QCOMPARE(controller->terminalName(), QString());
        QVERIFY(!controller->lakalaMisAvailable());
        QCOMPARE(controller->allTerminalIds(), QList<qint64>());
        // The repository has to forget the id too, since it is what the next session's requests
        // would be sent with.
        QCOMPARE(m_repository->terminalId(), qint64(0));
        QCOMPARE(controller->state(), PaymentController::PaymentState::Idle);
        QCOMPARE(terminals.count(), 1);
        QCOMPARE(terminal.count(), 1);
        QCOMPARE(state.count(), 1);
        // The stored choice stays for the next login.
        QSettings again(m_session->iniPath(), QSettings::IniFormat);
        QCOMPARE(again.value(u"payment/terminalId"_s).toLongLong(), 5);

        // Reset signals even when nothing was loaded.
        controller->resetPaymentController();
        // Unlike clearPaymentResult(), which stays silent when nothing changes, a reset always
        // announces the terminals, so a screen that shows old data is refreshed.
        QCOMPARE(terminals.count(), 2);
        QCOMPARE(terminal.count(), 2);
    }

    void resetDropsALateTerminalAnswer()
    {
        // The first answer is held back for 150 ms, so it arrives after the reset and after the
        // quicker answer to the second load.
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(5, u"前台"_s) }), 200, 150);
        auto controller = makeController();
        MessageCapture backendLog("cashier.backend");
        QVERIFY(controller->loadTerminalsAsync());
        // Waits until the first request is recorded, so that it is sure to get terminal 5 and not
        // the answer set afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestsTo(terminalRoute).size(), 1, 10000);
        controller->resetPaymentController();
        QSignalSpy terminals(controller.get(), &PaymentController::terminalsChanged);
        // The reset released the load flag: a new load goes out at once and applies.
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(6, u"后台"_s) }));
        QVERIFY(controller->loadTerminalsAsync());
        QCOMPARE(backend().requestsTo(terminalRoute).size(), 1); // sent, not yet recorded
        QTRY_COMPARE_WITH_TIMEOUT(controller->terminalId(), qint64(6), 10000);
        QCOMPARE(backend().requestsTo(terminalRoute).size(), 2);
        // The first, late answer changes nothing.
        QTRY_COMPARE_WITH_TIMEOUT(backendLog.starting(u"HTTP end"_s).size(), 2, 10000);
        // Gives a queued delivery of the late answer the chance to run before the counts are
        // checked.
        QCoreApplication::processEvents();
        // The one signal belongs to the second load. The spy was created after the reset, so the
        // reset's own signal is not counted.
        QCOMPARE(terminals.count(), 1);
        QCOMPARE(controller->allTerminalIds(), QList<qint64>({ 6 }));
    }

    void resetDuringABlockingLoad()
    {
        backend().setJsonRoute("GET", terminalRoute, ok(QJsonArray { terminalObject(5, u"前台"_s) }));
        auto controller = makeController();
        // The reset comes while loadTerminals() is still waiting. The connection is cut after its
        // first use, so the second load at the end is left alone and can succeed.
        connect(
            &backend(), &FakeBackend::requestReceived, controller.get(),
            [&controller](const RecordedRequest&) { controller->resetPaymentController(); }, Qt::SingleShotConnection);
        // The answer holds one usable terminal, but it belongs to the time before the reset, so
        // nothing is selected and the list stays empty.
        QVERIFY(!controller->loadTerminals());
        QCOMPARE(controller->terminalId(), qint64(0));
        QCOMPARE(controller->terminalsJson(), u"[]"_s);
        QVERIFY(controller->loadTerminals());
    }

    void metaObjectForTheScreen()
    {
        auto controller = controllerWithTerminal();
        // Goes through Qt's property system by name, as a screen does. A renamed property would
        // still compile and fail only here.
        QCOMPARE(controller->property("stateText").toString(), u"未支付"_s);
        QCOMPARE(controller->property("terminalIdText").toString(), u"5"_s);
        QVERIFY(controller->setProperty("authCode", u"abc"_s));
        QCOMPARE(controller->authCode(), u"abc"_s);
        bool created = true;
        // invokeMethod() returns whether a fitting method was found and called; what the method
        // itself returned lands in "created". The amount of 0 makes the call end with a refusal
        // before any request. The tags argument is left out, so its default has to be known to the
        // meta-object.
        QVERIFY(QMetaObject::invokeMethod(controller.get(), "createBarcodePayment", Q_RETURN_ARG(bool, created),
            Q_ARG(int, 0), Q_ARG(QString, customerCode)));
        QVERIFY(!created);
        QVERIFY(QMetaObject::invokeMethod(
            controller.get(), "createQrCodePayment", Q_RETURN_ARG(bool, created), Q_ARG(int, 0)));
        // Argument types are matched by name, so the order id has to be given as qlonglong.
        QVERIFY(QMetaObject::invokeMethod(
            controller.get(), "markPaymentSuccess", Q_RETURN_ARG(bool, created), Q_ARG(qlonglong, 3)));
        QVERIFY(created);
        // Reads the state as its enum type and not as a number, which works only while the enum is
        // known to the meta-type system.
        QCOMPARE(controller->property("state").value<PaymentController::PaymentState>(),
            PaymentController::PaymentState::Succeeded);
    }
};

// Supplies main() with an application object, whose event handling the sockets and the waiting
// checks need. The generated include after it is required because the Q_OBJECT class is declared
// in a source file and not in a header.
QTEST_MAIN(tst_PaymentController)
#include "tst_PaymentController.moc"
