#include "FuzzInputs.h"
#include "FuzzTargets.h"

#include <QTest>

namespace {

// Texts shaped like what the push channel and the backend send, for the mutations to start from.
const FuzzInputs::Vocabulary& noticeVocabulary()
{
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral(R"({"_type":"orderNotify","data":{"Id":12,"Status":"SUCCESS","PaymentStr":"wx"}})"),
            QStringLiteral(R"({"type":"orderNotify","order":{"orderId":"9007199254740993","status":1}})"),
            QStringLiteral(R"({"payInfo":{"payment":{"transactionId":"42","TerminalId":7}},"amount":"12.345"})"),
            QStringLiteral(R"({"totalFee":1999,"couponAmount":1.005,"OrderAmount":"1e2","payStatus":"PAID"})"),
            QStringLiteral(R"({"RefundList":[{"refundAmount":"0.01"},3,{"Status":2}],"id":-5})"),
            QStringLiteral(R"({"records":[{"Id":1,"Amount":"-0.005"},{"Id":"x"}],"total":2})"),
            QStringLiteral(R"([{"id":1},{"id":2}])"), QStringLiteral("1, 2,,-3, 9223372036854775808,abc"),
            QStringLiteral(" +12.50e-1 ") },
        { QStringLiteral("orderNotify"), QStringLiteral("SUCCESS"), QStringLiteral("PAID"), QStringLiteral("1"),
            QStringLiteral(" 12 "), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("."), QStringLiteral("1e"),
            QStringLiteral("1e+"), QStringLiteral("1e99999"), QStringLiteral("1e-99999"),
            QStringLiteral("99999999999999999999999"), QStringLiteral("0.000000000000000000000000000000000005"),
            QStringLiteral("0x10"), QStringLiteral("１２"), QStringLiteral("nan"), QStringLiteral("-inf"),
            QStringLiteral("true"), QStringLiteral("FALSE"), QStringLiteral("微信"), QStringLiteral("alipay"),
            QStringLiteral("\\u0000"), QStringLiteral("\\ud800"), QStringLiteral("\\udc00x"), QStringLiteral("\\"),
            QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("["), QStringLiteral(","), QStringLiteral(":"),
            QStringLiteral("\""), QStringLiteral("9").repeated(400), QStringLiteral("0.") + QString(600, u'0') + u'5',
            QStringLiteral("1") + QString(300, u'0') + QStringLiteral("e-298") },
        { QStringLiteral("_type"), QStringLiteral("type"), QStringLiteral("msgType"), QStringLiteral("order"),
            QStringLiteral("data"), QStringLiteral("Data"), QStringLiteral("payload"), QStringLiteral("record"),
            QStringLiteral("payInfo"), QStringLiteral("payment"), QStringLiteral("transaction"),
            QStringLiteral("detail"), QStringLiteral("result"), QStringLiteral("Id"), QStringLiteral("id"),
            QStringLiteral("orderId"), QStringLiteral("TransactionId"), QStringLiteral("TerminalId"),
            QStringLiteral("Status"), QStringLiteral("status"), QStringLiteral("payStatus"), QStringLiteral("state"),
            QStringLiteral("PaymentStr"), QStringLiteral("payType"), QStringLiteral("channel"),
            QStringLiteral("amount"), QStringLiteral("Amount"), QStringLiteral("amountCents"),
            QStringLiteral("totalFee"), QStringLiteral("couponAmount"), QStringLiteral("couponFee"),
            QStringLiteral("OrderAmount"), QStringLiteral("orderAmountCents"), QStringLiteral("records"),
            QStringLiteral("list"), QStringLiteral("RefundList"), QStringLiteral("refunds"), QStringLiteral("remark"),
            QStringLiteral("paid") },
    };
    return vocabulary;
}

} // namespace

// Arbitrary text through the payment notice parser, the payload readers and the JSON primitives:
// no crash, no hang, no bad memory access (run it under the sanitizer build), and the promises of
// their headers hold. CASHIER_FUZZ_SEED replays a run, CASHIER_FUZZ_COUNT lengthens it.
class tst_NoticeReadersFuzz : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInfo("fuzz seed=0x%llx inputs per kind=%d", static_cast<unsigned long long>(FuzzInputs::seed()),
            FuzzInputs::count(1500));
    }

    void generated_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("random code units") << 0;
        QTest::newRow("mutated notices") << 1;
        QTest::newRow("generated json") << 2;
    }
    void generated()
    {
        QFETCH(int, kind);
        const QString problem = FuzzInputs::firstProblem(kind, noticeVocabulary(), FuzzTargets::readNoticeText);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Inputs at the edges that a random run reaches rarely.
    void edgeInputs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("nesting past the reader limit")
            << QStringLiteral("{\"data\":").repeated(200) + QStringLiteral("{\"Id\":1}") + QString(200, u'}');
        QTest::newRow("nesting past the parser limit") << QString(5000, u'[') + QString(5000, u']');
        QTest::newRow("exponent far out") << QStringLiteral(R"({"amount":"1e999999999999999999999"})");
        QTest::newRow("cents beyond 64 bits") << QStringLiteral(R"({"amount":"-99999999999999999999.995"})");
        QTest::newRow("number beyond double") << QStringLiteral(R"({"Amount":1e400,"totalFee":-1e400})");
        QTest::newRow("lone surrogate key") << QStringLiteral(R"({"\ud800":1,"Id":"\udfff"})");
        QTest::newRow("many records") << QStringLiteral("{\"records\":[") + QStringLiteral("{\"Id\":1},").repeated(5000)
                + QStringLiteral("{}]}");
    }
    void edgeInputs()
    {
        QFETCH(QString, text);
        const QString problem = FuzzTargets::readNoticeText(text);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

QTEST_GUILESS_MAIN(tst_NoticeReadersFuzz)
#include "tst_NoticeReadersFuzz.moc"
