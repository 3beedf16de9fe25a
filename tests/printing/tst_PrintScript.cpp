/*
 * Feeds literal scripts to splitPrintJobs, printScriptPaperWidth and parsePrintScript and compares
 * the results with tables of expected values. Each _data slot fills the rows that the slot of the
 * same name reads back with QFETCH, so the column names in both must agree. Job and line lists are
 * turned into one string by jobsText and linesText before they are compared, which makes a failure
 * readable. The last test chains the two stages as a print run would, cutting first and parsing
 * each job after. The tests share no state and can run in any order.
 */
#include "printing/PrintScript.h"

#include <QTest>

// The list types travel through test data columns as metatypes. The macro has to stand at global
// scope, before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(QList<PrintJob>)
Q_DECLARE_METATYPE(QList<PrintScriptLine>)

namespace {

// Gives one bracket per job with its text and the pause after it, so "a\n__sleep 3\nb" reads
// "[a|3],[b|0]" in a failure message. An empty list gives an empty string.
QString jobsText(const QList<PrintJob>& jobs)
{
    QStringList parts;
    for (const PrintJob& job : jobs)
        parts << QStringLiteral("[%1|%2]").arg(job.text).arg(job.pauseSeconds);
    return parts.join(QLatin1Char(','));
}

// The kind is printed as its number, and a blank line shows as a number and a colon with nothing
// behind it.
QString linesText(const QList<PrintScriptLine>& lines)
{
    QStringList parts;
    for (const PrintScriptLine& line : lines)
        parts << QStringLiteral("%1:%2").arg(line.kind).arg(line.text);
    return parts.join(QLatin1Char('|'));
}

} // namespace

// Cutting scripts into jobs, the paper width of a job and the classification of its lines.
class tst_PrintScript : public QObject {
    Q_OBJECT

private slots:
    // A sleep line ends the job before it and hands that job its pause; the last job has pause 0
    // unless a sleep line follows it.
    void splitJobs_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<PrintJob>>("jobs");

        QTest::newRow("empty") << QString() << QList<PrintJob> {};
        QTest::newRow("blank lines only") << QStringLiteral("  \n\n\t\n") << QList<PrintJob> {};
        // Text between sleeps has to hold something other than whitespace to become a job.
        QTest::newRow("only sleeps and blanks") << QStringLiteral("__sleep 3\n \n__sleep 5\n") << QList<PrintJob> {};
        QTest::newRow("one job, no sleep") << QStringLiteral("a\nb") << QList<PrintJob> { { "a\nb", 0 } };
        // The line feed before the sleep line goes with the cut, so the first job is "a", while
        // the one at the script's end stays in "b\n".
        QTest::newRow("two copies, final line feed")
            << QStringLiteral("a\n__sleep 3\nb\n") << QList<PrintJob> { { "a", 3 }, { "b\n", 0 } };
        QTest::newRow("sleep 0 splits without pause")
            << QStringLiteral("a\n__sleep 0\nb") << QList<PrintJob> { { "a", 0 }, { "b", 0 } };
        // Pauses are held between 0 and 30 seconds: 45 becomes 30 here and -4 becomes 0 in the
        // next row.
        QTest::newRow("45 clamps to 30") << QStringLiteral("a\n__sleep 45\nb")
                                         << QList<PrintJob> { { "a", 30 }, { "b", 0 } };
        QTest::newRow("negative clamps to 0")
            << QStringLiteral("a\n__sleep -4\nb") << QList<PrintJob> { { "a", 0 }, { "b", 0 } };
        // An argument that is no number gives the default of 3, not 0.
        QTest::newRow("word counts as 3")
            << QStringLiteral("a\n__sleep soon\nb") << QList<PrintJob> { { "a", 3 }, { "b", 0 } };
        QTest::newRow("no argument counts as 3")
            << QStringLiteral("a\n__sleep\nb") << QList<PrintJob> { { "a", 3 }, { "b", 0 } };
        // The argument is what follows the first space up to the next one. With two spaces that
        // field is empty, so the 9 is not seen and the default 3 applies.
        QTest::newRow("two spaces leave the field empty")
            << QStringLiteral("a\n__sleep  9\nb") << QList<PrintJob> { { "a", 3 }, { "b", 0 } };
        QTest::newRow("indented sleep line")
            << QStringLiteral("a\n\u3000 __sleep 7 \nb") << QList<PrintJob> { { "a", 7 }, { "b", 0 } };
        // The blank line between the sleeps makes no job, and the pauses do not add up: 7 replaces
        // 3 rather than giving 10.
        QTest::newRow("several sleeps act as one, the last pauses")
            << QStringLiteral("a\n__sleep 3\n\n__sleep 7\nb") << QList<PrintJob> { { "a", 7 }, { "b", 0 } };
        // A pause belongs to the job before it, and here there is none.
        QTest::newRow("leading sleep ignored") << QStringLiteral("__sleep 5\na") << QList<PrintJob> { { "a", 0 } };
        QTest::newRow("trailing sleep keeps its pause")
            << QStringLiteral("a\n__sleep 4\n") << QList<PrintJob> { { "a", 4 } };
        // Only the sleep line is taken out. The spaces around x have to survive, because parsing
        // decides later what they mean.
        QTest::newRow("directives and indentation kept")
            << QStringLiteral("__paper 80\n  x \n__sleep 3\n__title T")
            << QList<PrintJob> { { "__paper 80\n  x ", 3 }, { "__title T", 0 } };
    }
    void splitJobs()
    {
        QFETCH(QString, script);
        QFETCH(QList<PrintJob>, jobs);
        QCOMPARE(jobsText(splitPrintJobs(script)), jobsText(jobs));
    }

    void paperWidth_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<int>("configured");
        QTest::addColumn<int>("width");

        QTest::newRow("80") << QStringLiteral("__paper 80\nx") << 58 << 80;
        QTest::newRow("58 over configured 80") << QStringLiteral("__paper 58\nx") << 80 << 58;
        // The line is effective although 76 is not a supported width: it gives 58 instead of
        // falling back to the configured 80.
        QTest::newRow("76 means 58") << QStringLiteral("__paper 76") << 80 << 58;
        QTest::newRow("no line, configured 80") << QStringLiteral("x") << 80 << 80;
        QTest::newRow("no line, configured 76") << QStringLiteral("x") << 76 << 58;
        QTest::newRow("two spaces ineffective") << QStringLiteral("__paper  80") << 58 << 58;
        // An unreadable width does not end the search, it only passes the decision to the next
        // paper line.
        QTest::newRow("word ineffective, later line decides") << QStringLiteral("__paper wide\n__paper 80") << 58 << 80;
        QTest::newRow("first effective line wins") << QStringLiteral("__paper 58\n__paper 80") << 80 << 58;
        QTest::newRow("indented") << QStringLiteral("  __paper 80  \nx") << 58 << 80;
    }
    void paperWidth()
    {
        QFETCH(QString, job);
        QFETCH(int, configured);
        QFETCH(int, width);
        QCOMPARE(printScriptPaperWidth(job, configured), width);
    }

    void parse_data()
    {
        using namespace PrintScriptLineKind;
        QTest::addColumn<QString>("job");
        QTest::addColumn<QList<PrintScriptLine>>("lines");

        // Whatever starts with __paper is dropped, even with an unusable argument, and leaves no
        // blank line behind.
        QTest::newRow("paper lines never printed")
            << QStringLiteral("__paper 80\n__paper  80\n__paperwide\nx") << QList<PrintScriptLine> { { Text, "x" } };
        QTest::newRow("title") << QStringLiteral("  __title  好味小馆 ")
                               << QList<PrintScriptLine> { { Title, "好味小馆" } };
        // A keyword without an argument is printed as it was typed, so no text is lost.
        QTest::newRow("keyword alone is text")
            << QStringLiteral("__title") << QList<PrintScriptLine> { { Text, "__title" } };
        QTest::newRow("keyword with blank argument is text, untrimmed")
            << QStringLiteral("__title   ") << QList<PrintScriptLine> { { Text, "__title   " } };
        QTest::newRow("center") << QStringLiteral("__center 退款凭证")
                                << QList<PrintScriptLine> { { Center, "退款凭证" } };
        // Unlike __paper and __sleep, this argument is trimmed, so extra spaces do no harm.
        QTest::newRow("logo with two spaces")
            << QStringLiteral("__logo  /opt/logo.png") << QList<PrintScriptLine> { { Logo, "/opt/logo.png" } };
        QTest::newRow("photo") << QStringLiteral("__photo /opt/p.png ")
                               << QList<PrintScriptLine> { { Photo, "/opt/p.png" } };
        QTest::newRow("order qr") << QStringLiteral("__order_qr 1234") << QList<PrintScriptLine> { { Qr, "1234" } };
        QTest::newRow("barcode is a qr line")
            << QStringLiteral("__barcode 1234") << QList<PrintScriptLine> { { Qr, "1234" } };
        QTest::newRow("qr without argument is text")
            << QStringLiteral("__order_qr") << QList<PrintScriptLine> { { Text, "__order_qr" } };
        QTest::newRow("unknown directive is text")
            << QStringLiteral("__cut now") << QList<PrintScriptLine> { { Text, "__cut now" } };
        // The receipt composer indents continuation lines with these characters; trimming them
        // would break the alignment under a label.
        QTest::newRow("ideographic indent kept")
            << QStringLiteral("\u3000\u3000续行") << QList<PrintScriptLine> { { Text, "\u3000\u3000续行" } };
        QTest::newRow("blank lines") << QStringLiteral(
            "a\n\n \n\u3000") << QList<PrintScriptLine> { { Text, "a" }, { Blank, "" }, { Blank, "" }, { Blank, "" } };
        QTest::newRow("final line feed gives a blank")
            << QStringLiteral("a\n") << QList<PrintScriptLine> { { Text, "a" }, { Blank, "" } };
        QTest::newRow("order kept") << QStringLiteral("__title T\n订单号：1\n__order_qr 1")
                                    << QList<PrintScriptLine> { { Title, "T" }, { Text, "订单号：1" }, { Qr, "1" } };
    }
    void parse()
    {
        QFETCH(QString, job);
        QFETCH(QList<PrintScriptLine>, lines);
        // The text comparison comes first because its failure shows both lists; the second one
        // then checks the line objects themselves.
        QCOMPARE(linesText(parsePrintScript(job)), linesText(lines));
        QCOMPARE(parsePrintScript(job), lines);
    }

    // Of two composed copies only the second ends with the blank gap of the final line feed.
    void twoCopiesFinalLineFeed()
    {
        // The cut takes the line feed after A, so the first job ends in a text line, while "B\n"
        // still ends in an empty piece.
        const QList<PrintJob> jobs = splitPrintJobs(QStringLiteral("__paper 58\nA\n__sleep 3\n__paper 58\nB\n"));
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(parsePrintScript(jobs.at(0).text).last().kind, int(PrintScriptLineKind::Text));
        QCOMPARE(parsePrintScript(jobs.at(1).text).last().kind, int(PrintScriptLineKind::Blank));
    }
};

QTEST_APPLESS_MAIN(tst_PrintScript)
#include "tst_PrintScript.moc"
