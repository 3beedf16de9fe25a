#include "FuzzInputs.h"
#include "FuzzTargets.h"

#include <QTest>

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
        const QString problem
            = FuzzInputs::firstProblem(kind, FuzzTargets::noticeVocabulary(), FuzzTargets::readNoticeText);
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
