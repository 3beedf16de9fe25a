/*
 * Holds the workbook writer to its output at two levels: helpers called directly, whose text is
 * compared with literal names and XML, and whole books written to a temporary folder and read
 * back. A file test builds a sheet, changes the fields it is about, writes it, then looks up cells
 * by reference in the JSON that readWorkbook returns. Headers take row 1, so the record at index i
 * is looked up in row i + 2. Sheets and folders are local to a test, so the tests can run in any
 * order.
 */
#include "MessageCapture.h"
#include "XlsxReadback.h"
#include "orders/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each record has one cell, however many headers there are: smallSheet(3, 1) has the headers H1,
// H2, H3 and the single row {r1}. The sheet name holds two separators, so a book written from it
// also depends on the name being cleaned.
XlsxSheet smallSheet(int headerCount, int rowCount)
{
    XlsxSheet sheet;
    sheet.sheetName = u"a/b:c"_s;
    for (int i = 1; i <= headerCount; ++i)
        sheet.headers << u"H%1"_s.arg(i);
    for (int r = 1; r <= rowCount; ++r)
        sheet.rows << QStringList { u"r%1"_s.arg(r) };
    return sheet;
}

// Compared as an ordered list, so a part that is added, dropped or moved fails the archive test
// even when every part is well formed.
const QStringList partOrder { u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"docProps/app.xml"_s, u"docProps/core.xml"_s,
    u"xl/workbook.xml"_s, u"xl/_rels/workbook.xml.rels"_s, u"xl/styles.xml"_s, u"xl/worksheets/sheet1.xml"_s };

} // namespace

// The workbook writer against real readers: openpyxl and zipfile (through Python) and unzip -t,
// plus the text rules of its cells and names.
class tst_XlsxWriter : public QObject {
    Q_OBJECT

private slots:
    // Columns count from 1 and the letters have no zero digit, which is why the rows sit on both
    // sides of each carry: 52 = 1*26 + 26 is AZ, 702 = 26*26 + 26 is ZZ, and 703 = 676 + 26 + 1 is
    // AAA.
    void columnNames_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << u"A"_s;
        QTest::newRow("26") << 26 << u"Z"_s;
        QTest::newRow("27") << 27 << u"AA"_s;
        QTest::newRow("52") << 52 << u"AZ"_s;
        QTest::newRow("702") << 702 << u"ZZ"_s;
        QTest::newRow("703") << 703 << u"AAA"_s;
        // Numbers below 1 name no column and give an empty text.
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("negative") << -3 << QString();
    }
    void columnNames()
    {
        QFETCH(int, column);
        QFETCH(QString, name);
        QCOMPARE(XlsxWriter::xlsxColumnName(column), name);
    }

    void sheetNames_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("separators") << u"a/b:c"_s << u"a b c"_s;
        // Each separator turns into a blank, nothing is left once blanks are trimmed, and the
        // default name steps in, as it does for an empty name.
        QTest::newRow("only separators") << u" \\/?*[]: "_s << u"Sheet1"_s;
        QTest::newRow("empty") << QString() << u"Sheet1"_s;
        // Spreadsheet programs accept at most 31 characters in a sheet name.
        QTest::newRow("40 characters") << QString(40, u'x') << QString(31, u'x');
        // A control character vanishes without leaving a blank, while a line break or tab, in the
        // next row, becomes one.
        QTest::newRow("control character") << u"订单\u0001明细"_s << u"订单明细"_s;
        QTest::newRow("line breaks and tab") << u"订单\r明细\n汇总\t表"_s << u"订单 明细 汇总 表"_s;
    }
    void sheetNames()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(XlsxWriter::sanitizeSheetName(input), expected);
    }

    void cellTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("xml");
        const QString plain = uR"(<c r="B3" s="0" t="inlineStr"><is><t>%1</t></is></c>)"_s;
        // Without xml:space a reader may drop or fold blanks. The attribute is expected for a
        // leading blank, a line break or a tab, but not for the single inner blank of "a b".
        const QString kept = uR"(<c r="B3" s="0" t="inlineStr"><is><t xml:space="preserve">%1</t></is></c>)"_s;
        QTest::newRow("entities") << u"&<>\"'"_s << plain.arg(u"&amp;&lt;&gt;&quot;&apos;"_s);
        // Text that already looks escaped is still plain text: its ampersand is escaped again, so
        // a reader gets the four characters &lt; back.
        QTest::newRow("entity escaped again") << u"&lt;"_s << plain.arg(u"&amp;lt;"_s);
        QTest::newRow("leading blank") << u" x"_s << kept.arg(u" x"_s);
        QTest::newRow("line break inside") << u"a\nb"_s << kept.arg(u"a\nb"_s);
        QTest::newRow("tab inside") << u"a\tb"_s << kept.arg(u"a\tb"_s);
        // Both carriage returns become references and the line feed stays raw.
        QTest::newRow("carriage return as a reference") << u"a\r\nb\rc"_s << kept.arg(u"a&#13;\nb&#13;c"_s);
        QTest::newRow("plain") << u"a b"_s << plain.arg(u"a b"_s);
        QTest::newRow("control dropped") << u"a\u0001b"_s << plain.arg(u"ab"_s);
        QTest::newRow("emoji whole") << u"😀"_s << plain.arg(u"😀"_s);
        // The two halves that form the emoji of the row above are here kept apart by a letter, so
        // neither is a valid character; U+FFFE is not allowed in XML either. Only "ab" remains.
        QTest::newRow("lone surrogates dropped")
            << (u"a"_s + QChar(0xD83D) + u"b"_s + QChar(0xDE00) + QChar(0xFFFE)) << plain.arg(u"ab"_s);
        QTest::newRow("empty: a blank cell is not written") << QString() << QString();
    }
    void cellTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, xml);
        QString out;
        QTextStream stream(&out);
        // The row comes before the column: 3, 2 is cell B3. The last argument is the style.
        XlsxWriter::writeXlsxCell(stream, 3, 2, text, 0);
        stream.flush();
        QCOMPARE(out, xml);
    }

    void crcOfKnownText()
    {
        // The check value of the ZIP CRC-32.
        QCOMPARE(XlsxWriter::crc32("123456789"), 0xCBF43926u);
    }

    void archiveOpensInZipTools()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"new/deeper/book.xlsx"_s); // folders made on the way
        XlsxSheet sheet = smallSheet(25, 0);
        // The separators become blanks but the ampersand stays, so it has to be escaped in the
        // workbook part to come back as the same name.
        sheet.sheetName = u"a/b:c & d"_s;
        QString error;
        QVERIFY(XlsxWriter::write(path, sheet, &error));
        QVERIFY(error.isEmpty());
        QVERIFY(unzipTestPasses(path));

        const QJsonObject book = readWorkbook(path);
        QVERIFY(!book.isEmpty());
        QStringList names;
        for (const QJsonValue& entry : book.value(u"zip"_s).toArray()) {
            const QJsonObject e = entry.toObject();
            names << e.value(u"name"_s).toString();
            QVERIFY(e.value(u"stored"_s).toBool());
            QVERIFY(e.value(u"utf8"_s).toBool());
            QVERIFY(e.value(u"crcOk"_s).toBool());
        }
        QCOMPARE(names, partOrder);
        // Python's testzip returns None when no entry is bad, which arrives as a JSON null. A
        // missing key would be undefined, not null, and fail here.
        QVERIFY(book.value(u"testzip"_s).isNull());
        QCOMPARE(book.value(u"sheets"_s).toArray(), QJsonArray { u"a b c & d"_s });
        // A sheet without rows: the header alone, filtered to row 1.
        QCOMPARE(book.value(u"autoFilter"_s).toString(), u"A1:Y1"_s);
        QCOMPARE(book.value(u"maxRow"_s).toInt(), 1);
        // The 25th header, H25, stands in column Y.
        QCOMPARE(book.value(u"cells"_s).toObject().value(u"Y1"_s).toString(), u"H25"_s);
    }

    void largeSheetIsWrittenWhole()
    {
        // Several megabytes of worksheet, so the part reaches the file in many pieces, and one cell
        // of 400,000 ampersands, cut to the cell limit; the part's header is completed afterwards.
        XlsxSheet sheet = smallSheet(4, 0);
        // Each of these characters takes three bytes in UTF-8, so a cell has 1,800 bytes and 600
        // rows of three such cells come to about 3.2 MB.
        const QString longText = QString(600, u'汇');
        for (int r = 0; r < 600; ++r)
            sheet.rows << QStringList { u"%1"_s.arg(r), longText, longText, longText };
        // Every ampersand grows to five characters when escaped, so the 32,767 that are kept still
        // make 163,835 characters of XML. The limit applies to the text before escaping.
        sheet.rows[300][3] = QString(400000, u'&');
        sheet.summary = { { u"合计"_s, u"600"_s } };
        QTemporaryDir dir;
        const QString path = dir.filePath(u"large.xlsx"_s);
        QVERIFY(XlsxWriter::write(path, sheet));
        QVERIFY(unzipTestPasses(path));

        const QJsonObject book = readWorkbook(path);
        QVERIFY(!book.isEmpty());
        for (const QJsonValue& entry : book.value(u"zip"_s).toArray())
            QVERIFY(entry.toObject().value(u"crcOk"_s).toBool());
        // The text streamed to the file and the text built in memory must be the same, the cut
        // cell included.
        QCOMPARE(book.value(u"sheetXml"_s).toString(), XlsxWriter::worksheetXml(sheet));
        const QJsonObject cells = book.value(u"cells"_s).toObject();
        // Index 300 is sheet row 302, and the fourth cell is column D.
        QCOMPARE(cells.value(u"D302"_s).toString(), sheet.rows[300][3].left(32767));
        QCOMPARE(cells.value(u"A601"_s).toString(), u"599"_s);
        // The last record is in row 601 and the summary's value in row 604, so two rows lie
        // between them.
        QCOMPARE(cells.value(u"B604"_s).toString(), u"600"_s);
    }

    // A cell over 32,767 units makes the common spreadsheet program refuse the whole file: such cells
    // are cut, a surrogate pair at the limit is not split, and one warning covers the export.
    void longCellsAreCutOnce()
    {
        XlsxSheet sheet = smallSheet(3, 0);
        const QString emoji = u"😀"_s;
        // The second cell has 32766 + 2 + 1 = 32,769 units. A cut at 32,767 would keep only the
        // first half of the emoji, so the text ends one unit earlier. The third cell is exactly at
        // the limit and stays whole.
        sheet.rows << QStringList { QString(40000, u'x'), QString(32766, u'a') + emoji + u"b"_s, QString(32767, u'c') };
        sheet.rows << QStringList { QString(32768, u'd') };
        QTemporaryDir dir;
        const QString path = dir.filePath(u"long.xlsx"_s);
        // Has to exist before the write, or the warning would go by unseen.
        MessageCapture log("cashier.orders");
        QVERIFY(XlsxWriter::write(path, sheet));
        QCOMPARE(log.texts(u"cashier.orders"_s).size(), 1);
        // A2, B2 and A3 are cut; C2 is not counted.
        QVERIFY2(log.anyContains(u"cells= 3"_s), qPrintable(log.all().join(u'\n')));

        const QJsonObject cells = readWorkbook(path).value(u"cells"_s).toObject();
        QCOMPARE(cells.value(u"A2"_s).toString(), QString(32767, u'x'));
        QCOMPARE(cells.value(u"B2"_s).toString(), QString(32766, u'a'));
        QCOMPARE(cells.value(u"C2"_s).toString(), QString(32767, u'c'));
        QCOMPARE(cells.value(u"A3"_s).toString(), QString(32767, u'd'));
    }

    // A reader turns a raw carriage return into a line feed; line breaks of either kind come back as given.
    void lineBreaksReadBack()
    {
        XlsxSheet sheet = smallSheet(3, 0);
        // Covers a pair, a lone carriage return and one at the very end of a cell.
        sheet.rows << QStringList { u"a\r\nb"_s, u"c\rd"_s, u"e\nf\r"_s };
        QTemporaryDir dir;
        const QString path = dir.filePath(u"breaks.xlsx"_s);
        QVERIFY(XlsxWriter::write(path, sheet));
        const QJsonObject cells = readWorkbook(path).value(u"cells"_s).toObject();
        QCOMPARE(cells.value(u"A2"_s).toString(), u"a\r\nb"_s);
        QCOMPARE(cells.value(u"B2"_s).toString(), u"c\rd"_s);
        QCOMPARE(cells.value(u"C2"_s).toString(), u"e\nf\r"_s);
    }

    // Blank cells are left out, as other writers do; a styled one keeps its style, and a reader
    // finds no value in either while the cells around them read as written.
    void blankCellsAreLeftOut()
    {
        QString out;
        QTextStream stream(&out);
        // With style 0 a blank cell writes nothing; with style 4 the empty element remains to
        // carry the style.
        XlsxWriter::writeXlsxCell(stream, 3, 2, QString(), 4);
        stream.flush();
        QCOMPARE(out, uR"(<c r="B3" s="4"/>)"_s);

        XlsxSheet sheet = smallSheet(3, 0);
        // A gap inside a row, a row of blanks only, and a row shorter than the headers.
        sheet.rows << QStringList { u"a"_s, QString(), u"c"_s } << QStringList { QString(), QString(), QString() }
                   << QStringList { u"d"_s };
        QTemporaryDir dir;
        const QString path = dir.filePath(u"blanks.xlsx"_s);
        QVERIFY(XlsxWriter::write(path, sheet));
        const QJsonObject book = readWorkbook(path);
        const QJsonObject cells = book.value(u"cells"_s).toObject();
        QCOMPARE(cells.value(u"A2"_s).toString(), u"a"_s);
        QVERIFY(!cells.contains(u"B2"_s));
        QCOMPARE(cells.value(u"C2"_s).toString(), u"c"_s);
        QVERIFY(!cells.contains(u"A3"_s));
        QCOMPARE(cells.value(u"A4"_s).toString(), u"d"_s);
        // The blank record still takes row 3, so "d" stays in A4 and the filter reaches row 4.
        QCOMPARE(book.value(u"autoFilter"_s).toString(), u"A1:C4"_s);
    }

    // A short row writes just the cells it has, and cells beyond the last header are dropped.
    void rowsAreFittedToTheHeaders()
    {
        XlsxSheet sheet = smallSheet(3, 0);
        sheet.rows = { { u"a"_s }, { u"1"_s, u"2"_s, u"3"_s, u"beyond"_s } };
        // The first width is used as given; the zero and the missing third width both become 14.
        sheet.columnWidths = { 30, 0 };
        const QString xml = XlsxWriter::worksheetXml(sheet);
        QVERIFY(xml.contains(uR"(<row r="2"><c r="A2" s="0" t="inlineStr"><is><t>a</t></is></c></row><row r="3">)"_s));
        QVERIFY(!xml.contains(u"beyond"_s));
        QVERIFY(xml.contains(
            uR"(<col min="1" max="1" width="30" customWidth="1"/><col min="2" max="2" width="14" customWidth="1"/><col min="3" max="3" width="14" customWidth="1"/>)"_s));
        // Neither summary nor note: the sheet ends with the last record row.
        QVERIFY(xml.endsWith(uR"(</row></sheetData><autoFilter ref="A1:C3"/></worksheet>)"_s));
        // A note of blanks alone counts as no note.
        sheet.note = u"   "_s;
        QVERIFY(!XlsxWriter::worksheetXml(sheet).contains(uR"(<row r="5">)"_s));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("target"); // relative to a fresh folder; "" for a blank path
        QTest::addColumn<int>("headers");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank path") << QString() << 3 << u"导出路径不能为空"_s;
        QTest::newRow("no headers") << u"book.xlsx"_s << 0 << u"Excel 表头不能为空"_s;
        // A folder cannot be made below an ordinary file, so creating the parent path fails.
        QTest::newRow("parent is a file") << u"plain-file/book.xlsx"_s << 3 << u"无法创建导出目录"_s;
        QTest::newRow("target is a folder") << u"folder"_s << 3 << u"无法创建导出文件"_s;
    }
    void failures()
    {
        QFETCH(QString, target);
        QFETCH(int, headers);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QFile plain(dir.filePath(u"plain-file"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
        // The blank path is two spaces rather than an empty text, so the writer must look past
        // blanks to refuse it.
        const QString path = target.isEmpty() ? u"  "_s : dir.filePath(target);
        // A starting text that no row expects shows a failure that leaves the message unset.
        QString message = u"untouched"_s;
        QVERIFY(!XlsxWriter::write(path, smallSheet(headers, 1), &message));
        QCOMPARE(message, error);
        QVERIFY(QFileInfo(dir.filePath(u"folder"_s)).isDir());
        // Only plain-file and folder may be listed, so a failed write leaves no listed file
        // behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_XlsxWriter)
#include "tst_XlsxWriter.moc"
