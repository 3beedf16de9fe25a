#include "FuzzInputs.h"
#include "FuzzTargets.h"
#include "printing/SystemPrintService.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Script lines and images of every kind the print layer meets: a readable logo, a tall one, a
// cut-off PNG, an empty file, a folder and a missing file.
FuzzInputs::Vocabulary scriptVocabulary(const QString& folder)
{
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    logo.setPixel(5, 5, qRgb(0, 0, 0));
    logo.save(folder + QStringLiteral("/logo.png"));
    QImage tall(2, 600, QImage::Format_RGB32);
    tall.fill(Qt::black);
    tall.save(folder + QStringLiteral("/tall.png"));
    QFile whole(folder + QStringLiteral("/logo.png"));
    QFile cut(folder + QStringLiteral("/cut.png"));
    if (whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly))
        cut.write(whole.readAll().left(40));
    QFile(folder + QStringLiteral("/empty.png")).open(QIODevice::WriteOnly);

    FuzzInputs::Vocabulary vocabulary;
    vocabulary.samples = { QStringLiteral("__paper 80\n__logo %1/logo.png\n__title 小店\n商户名称：小店\n__center "
                                          "谢谢惠顾\n__order_qr 12345\n\n__sleep 3\n__paper 58\n金额：12.00\n")
                               .arg(folder),
        QStringLiteral("a\n__sleep\nb\n__sleep 45\n__sleep -4\nc"),
        QStringLiteral("__barcode \n__order_qr   \n__photo"),
        QStringLiteral("  indented line\r\n\u3000__sleep 7 \n__paper  80\n__paper 80x\n__title") };
    vocabulary.words = { QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\n__sleep "),
        QStringLiteral("__sleep 2147483648"), QStringLiteral("__sleep -2147483649"), QStringLiteral("__paper 80"),
        QStringLiteral("__paper 58"), QStringLiteral("__paper"), QStringLiteral("__center "),
        QStringLiteral("__title "), QStringLiteral("__order_qr "), QStringLiteral("__barcode "),
        QStringLiteral("__logo "), QStringLiteral("__photo "), folder + QStringLiteral("/logo.png"),
        folder + QStringLiteral("/tall.png"), folder + QStringLiteral("/cut.png"),
        folder + QStringLiteral("/empty.png"), folder, folder + QStringLiteral("/missing.png"),
        QStringLiteral("__order_qr ") + QString(3500, u'9'),
        QStringLiteral("__barcode ") + QStringLiteral("码").repeated(1200), QString(3000, u'W'),
        QStringLiteral("\u3000"), QStringLiteral("\t"), QStringLiteral("\U0001F600"), QString(1, QChar(0xd800)),
        QString(1, QChar(0)), QStringLiteral("金额：") };
    return vocabulary;
}

} // namespace

// Arbitrary text through the print script parser and, for a share of the inputs, through the whole
// print layout into PDF files: no crash, no hang, no bad memory access (run it under the sanitizer
// build), and the parser's promises hold. CASHIER_FUZZ_SEED replays a run, CASHIER_FUZZ_COUNT
// lengthens it.
class tst_PrintScriptFuzz : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_vocabulary = scriptVocabulary(m_dir.path());
        qInfo("fuzz seed=0x%llx inputs per kind=%d printed=%d", static_cast<unsigned long long>(FuzzInputs::seed()),
            FuzzInputs::count(1500), printedCount());
    }

    void parsed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("random code units") << 0;
        QTest::newRow("mutated scripts") << 1;
    }
    void parsed()
    {
        QFETCH(int, kind);
        const quint64 seed = FuzzInputs::seed();
        const int count = FuzzInputs::count(1500);
        for (int i = 0; i < count; ++i) {
            const int index = kind * 10'000'000 + i;
            FuzzInputs::Generator generator(seed, index, m_vocabulary);
            const QString text = kind == 0 ? generator.randomText() : generator.mutated();
            const QString problem = FuzzTargets::readPrintScript(text);
            QVERIFY2(problem.isEmpty(), qPrintable(failure(seed, index, problem, text)));
        }
    }

    // The layout reads every directive's argument: QR payloads too long to encode, images that do
    // not load, lines far wider than the paper. Every script with a job prints, one PDF per job.
    void printed()
    {
        const quint64 seed = FuzzInputs::seed();
        const int count = printedCount();
        for (int i = 0; i < count; ++i) {
            const int index = 20'000'000 + i;
            FuzzInputs::Generator generator(seed, index, m_vocabulary);
            const QString script = generator.mutated();
            const QString out = m_dir.filePath(QStringLiteral("out-%1").arg(i));
            QVERIFY(QDir().mkpath(out));
            SystemPrintService service(QString(), generator.below(2) ? 80 : 58);
            service.setPdfOutputDirectory(out);
            service.setSleeper([](int) {});
            const qsizetype jobs = splitPrintJobs(script).size();
            const bool printed = service.print(script);
            const qsizetype files = QDir(out).entryList(QDir::Files).size();
            QVERIFY2(printed == (jobs > 0) && files == jobs,
                qPrintable(failure(seed, index,
                    QStringLiteral("%1 jobs, printed=%2, %3 files").arg(jobs).arg(printed).arg(files), script)));
            QDir(out).removeRecursively();
        }
    }

private:
    static int printedCount() { return std::max(FuzzInputs::count(1500) / 16, 1); }

    static QString failure(quint64 seed, int index, const QString& problem, const QString& text)
    {
        return QStringLiteral("seed=0x%1 index=%2: %3\ninput: %4")
            .arg(seed, 0, 16)
            .arg(index)
            .arg(problem, QString::fromLatin1(FuzzInputs::shown(text)));
    }

    QTemporaryDir m_dir;
    FuzzInputs::Vocabulary m_vocabulary;
};

QTEST_MAIN(tst_PrintScriptFuzz)
#include "tst_PrintScriptFuzz.moc"
