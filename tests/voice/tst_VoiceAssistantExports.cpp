/*
 * Speaks export commands to the assistant and checks the whole path: the backend query, the
 * replies, the announced file and the cells of the workbook. Each test gets a new rig with one
 * terminal and a cleared request log, sets the backend's answer and then calls handleTranscript().
 * The checks follow without waiting, so query and export have to finish inside that call. A
 * successful export announces its range, writes the file, emits exportedFileReady and then speaks
 * the result; the other tests break this chain at an empty answer, a failed query or a blocked
 * folder.
 */
#include "../orders/XlsxReadback.h"
#include "AssistantQueryRig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Five paid WeChat orders and one paid Alipay order, given out of order.
QJsonArray exportedOrders()
{
    QJsonArray orders;
    // Amounts follow the ids, 201 giving 1 and 206 giving 6, so a cell shows which order it came
    // from. The mixed order lets the tests see that the workbook is sorted by id.
    for (const int id : { 204, 201, 206, 203, 205, 202 }) {
        orders.append(QJsonObject { { u"id"_s, id }, { u"amount"_s, id - 200 }, { u"status"_s, 1 },
            { u"payType"_s, id == 206 ? u"alipay"_s : u"wechat"_s } });
    }
    return orders;
}

// Cells are keyed by letter and row, such as "A2". Numbers and text both come back as strings, and
// a missing cell gives an empty one, so a short column fails the comparison instead of being
// skipped.
QStringList exportColumn(const QJsonObject& cells, const QString& letter, int firstRow, int lastRow)
{
    QStringList values;
    for (int row = firstRow; row <= lastRow; ++row)
        values << cells.value(letter + QString::number(row)).toVariant().toString();
    return values;
}

} // namespace

// Spoken exports through the order and group-buy controllers' own export paths, read back with openpyxl.
class tst_VoiceAssistantExports : public QObject {
    Q_OBJECT

    std::unique_ptr<AssistantQueryRig> m_rig;

    // Valid only between init() and cleanup(), which create and destroy the object behind it.
    AssistantQueryRig& rig() { return *m_rig; }
    QString exportFolder() const { return m_rig->session.folders.downloads() + u"/NorvalyTillmoro导出"_s; }
    // Gives bare file names, and an empty list while the folder does not exist yet.
    QStringList exportedFiles() const { return QDir(exportFolder()).entryList(QDir::Files); }

private slots:
    void initTestCase() { QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai")); }
    // Loading the terminals comes before the request log is cleared, so the counts in the tests
    // cover only what the spoken command sent. Terminal 11 is the one expected in terminalList.
    void init()
    {
        m_rig = std::make_unique<AssistantQueryRig>();
        QVERIFY(rig().isValid());
        QVERIFY(rig().session.folders.makeDownloadFolder());
        rig().loadTerminals(QJsonArray { QJsonObject { { u"id"_s, 11 }, { u"shopId"_s, 5 } } });
        rig().session.backend.clearRequests();
    }
    // Destroys the assistant along with connections to it, so a lambda holding a finished test's
    // locals cannot be called later.
    void cleanup() { m_rig.reset(); }

    void yesterdaysWechatOrders()
    {
        rig().answerPayments(exportedOrders());
        const QString done = u"已导出昨天微信支付订单，共5笔，文件已保存。"_s;
        QStringList repliesAtSignal;
        bool fileAtSignal = false;
        // Records the state at the very moment of the signal. Looking only after the call could
        // not tell whether the file or the final reply came first.
        connect(rig().assistant.get(), &VoiceAssistantController::exportedFileReady, this, [&](const QString& path) {
            repliesAtSignal = rig().replies();
            fileAtSignal = QFileInfo(path).isFile();
        });
        QSignalSpy ready(rig().assistant.get(), &VoiceAssistantController::exportedFileReady);

        QVERIFY(rig().assistant->handleTranscript(u"导出昨天微信订单"_s));

        const QList<RecordedRequest> sent = rig().requestsTo(u"transaction/list"_s);
        QCOMPARE(sent.size(), 1);
        // A day runs from 06:00 to 05:59 of the next, so yesterday, 14 May, ends on the 15th. No
        // channel is sent, and the Alipay order in the answer has to be dropped on this side.
        QCOMPARE(AssistantQueryRig::queryItems(sent.first()),
            (QStringList { u"timeType=0"_s, u"stime=202405140600"_s, u"etime=202405150559"_s, u"terminalList=11"_s,
                u"fetchUserForm=true"_s }));
        QCOMPARE(rig().replies(), (QStringList { u"正在查询5月14号数据。"_s, done }));
        // The file is there and announced before it is spoken of.
        QCOMPARE(ready.size(), 1);
        QVERIFY(fileAtSignal);
        // Only the announcement had been given by then; the success reply is still to come.
        QCOMPARE(repliesAtSignal, QStringList { u"正在查询5月14号数据。"_s });
        const QString path = ready.first().first().toString();
        QCOMPARE(path, rig().orders->lastExportPath());
        QCOMPARE(QFileInfo(path).absolutePath(), exportFolder());

        const QJsonObject cells = readWorkbook(path).value(u"cells"_s).toObject();
        // Row 1 is the heading, and the five orders fill rows 2 to 6 in ascending id.
        QCOMPARE(exportColumn(cells, u"A"_s, 1, 6),
            (QStringList { u"订单号"_s, u"201"_s, u"202"_s, u"203"_s, u"204"_s, u"205"_s }));
        QCOMPARE(exportColumn(cells, u"B"_s, 2, 6), (QStringList { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s }));
        QCOMPARE(exportColumn(cells, u"H"_s, 2, 6), QStringList(5, u"微信"_s));
        // Looks through every cell, so the Alipay order cannot turn up in an unexpected row or
        // column.
        for (const QJsonValue& value : cells)
            QVERIFY(value.toVariant().toString() != u"206"_s);
    }

    // Two spoken exports within one second each get their own file: the second does not
    // overwrite the first.
    void twoExportsInOneSecondKeepBothFiles()
    {
        rig().answerPayments(exportedOrders());
        // Reads the real clock to the second, in contrast to the replies, which stay on the rig's
        // 15 May.
        const auto second = [] { return QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s); };
        // Both within one wall-clock second; tried again when they happened to straddle one.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Files from an abandoned attempt have to go, or the count of two below would include
            // them.
            for (const QString& file : exportedFiles())
                QVERIFY(QFile::remove(exportFolder() + u'/' + file));
            QSignalSpy ready(rig().assistant.get(), &VoiceAssistantController::exportedFileReady);
            const QString before = second();
            // The two commands select different orders, five against six, so the contents reveal
            // which export each file holds.
            QVERIFY(rig().assistant->handleTranscript(u"导出今天微信订单"_s));
            QVERIFY(rig().assistant->handleTranscript(u"导出今天订单"_s));
            // The second changed during the attempt, so the files would differ by time alone and
            // prove nothing.
            if (second() != before)
                continue;

            QCOMPARE(ready.size(), 2);
            const QString first = ready.at(0).first().toString();
            const QString next = ready.at(1).first().toString();
            QVERIFY2(first != next, qPrintable(first));
            QCOMPARE(exportedFiles().size(), 2);
            QCOMPARE(QFileInfo(next).absolutePath(), exportFolder());
            const QJsonObject firstCells = readWorkbook(first).value(u"cells"_s).toObject();
            const QJsonObject nextCells = readWorkbook(next).value(u"cells"_s).toObject();
            QCOMPARE(exportColumn(firstCells, u"H"_s, 2, 6), QStringList(5, u"微信"_s));
            // The first file ends at row 6. A sixth order there would mean the second export had
            // written over it.
            QVERIFY(!firstCells.contains(u"A7"_s));
            QCOMPARE(exportColumn(nextCells, u"A"_s, 2, 7),
                (QStringList { u"201"_s, u"202"_s, u"203"_s, u"204"_s, u"205"_s, u"206"_s }));
            return;
        }
        // Reached after five attempts that each crossed a second; the test fails rather than pass
        // without having checked anything.
        QFAIL("no two exports fell within one second");
    }

    // With neither day nor channel named, the range is today from 06:00 and the Alipay order 206
    // is kept, which makes six.
    void exportAloneTakesTodayOfAllChannels()
    {
        rig().answerPayments(exportedOrders());
        QSignalSpy ready(rig().assistant.get(), &VoiceAssistantController::exportedFileReady);

        QVERIFY(rig().assistant->handleTranscript(u"导出"_s));

        const QList<RecordedRequest> sent = rig().requestsTo(u"transaction/list"_s);
        QCOMPARE(sent.size(), 1);
        QVERIFY(AssistantQueryRig::queryItems(sent.first()).contains(u"stime=202405150600"_s));
        QVERIFY(AssistantQueryRig::queryItems(sent.first()).contains(u"etime=202405160559"_s));
        QCOMPARE(rig().replies(),
            (QStringList { u"正在查询5月15号数据。"_s, u"已导出今天全部支付支付订单，共6笔，文件已保存。"_s }));
        QCOMPARE(ready.size(), 1);
        const QJsonObject cells = readWorkbook(ready.first().first().toString()).value(u"cells"_s).toObject();
        QCOMPARE(exportColumn(cells, u"A"_s, 2, 7),
            (QStringList { u"201"_s, u"202"_s, u"203"_s, u"204"_s, u"205"_s, u"206"_s }));
    }

    // No orders or records are set up on the backend. The reply names the period and kind of data
    // asked for, so a listener knows what came up empty.
    void nothingToExportWritesNoFile_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("reply");
        QTest::newRow("group-buy records")
            << u"导出今天的核销数据"_s << u"今天团购核销数据没有查询到数据，未生成导出文件。"_s;
        QTest::newRow("payment orders") << u"导出上月支付宝订单"_s
                                        << u"上月支付宝支付订单没有查询到数据，未生成导出文件。"_s;
    }
    void nothingToExportWritesNoFile()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, reply);
        QSignalSpy ready(rig().assistant.get(), &VoiceAssistantController::exportedFileReady);

        QVERIFY(rig().assistant->handleTranscript(transcript));

        // One query is enough to find nothing. The announcement is only counted, as its wording
        // differs with the range; the last reply is compared in full.
        QCOMPARE(rig().session.backend.requests().size(), 1);
        QCOMPARE(rig().replies().size(), 2);
        QCOMPARE(rig().replies().last(), reply);
        QVERIFY(ready.isEmpty());
        QVERIFY(exportedFiles().isEmpty());
    }

    // No day is named, so today applies. From the group-buy fixture the records 2 and 5 remain,
    // and the rows after them start the summary at row 5.
    void douyinExportKeepsDouyinRecords()
    {
        rig().answerGroupBuy(assistantGroupFixture());
        QSignalSpy ready(rig().assistant.get(), &VoiceAssistantController::exportedFileReady);

        QVERIFY(rig().assistant->handleTranscript(u"导出抖音团购"_s));

        QCOMPARE(rig().requestsTo(u"gdpk/history"_s).size(), 1);
        QCOMPARE(rig().replies(),
            (QStringList { u"正在查询5月15号数据。"_s, u"已导出今天抖音核销数据，共2笔，文件已保存。"_s }));
        QCOMPARE(ready.size(), 1);
        // The signal carries the path held by the group-buy controller, not one made up by the
        // assistant.
        QCOMPARE(ready.first().first().toString(), rig().groupBuy->lastExportPath());
        const QJsonObject book = readWorkbook(rig().groupBuy->lastExportPath());
        QCOMPARE(book.value(u"sheets"_s).toArray(), QJsonArray { u"团购订单明细"_s });
        const QJsonObject cells = book.value(u"cells"_s).toObject();
        QCOMPARE(exportColumn(cells, u"A"_s, 2, 3), (QStringList { u"2"_s, u"5"_s }));
        QCOMPARE(exportColumn(cells, u"B"_s, 2, 3), QStringList(2, u"抖音"_s));
        QCOMPARE(cells.value(u"A5"_s).toString(), u"汇总"_s);
    }

    // The backend answers properly here, so the failure comes from writing the file and not from
    // the query.
    void failuresSayTheControllersMessage_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<bool>("groupBuy");
        QTest::newRow("payment orders") << u"导出今天订单"_s << false;
        QTest::newRow("group-buy records") << u"导出今天美团核销"_s << true;
    }
    void failuresSayTheControllersMessage()
    {
        QFETCH(QString, transcript);
        QFETCH(bool, groupBuy);
        rig().answerPayments(exportedOrders());
        rig().answerGroupBuy(assistantGroupFixture());
        // A file where the export folder belongs: nothing can be written there.
        QFile blocker(exportFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSignalSpy ready(rig().assistant.get(), &VoiceAssistantController::exportedFileReady);

        QVERIFY(rig().assistant->handleTranscript(transcript));

        // Read from the controller after the command, so the test demands that its message is
        // passed on unchanged without fixing the wording.
        const QString message = groupBuy ? rig().groupBuy->errorMessage() : rig().orders->errorMessage();
        QVERIFY(!message.isEmpty());
        QCOMPARE(rig().replies(), (QStringList { u"正在查询5月15号数据。"_s, message }));
        QVERIFY(ready.isEmpty());
        // The file in the way must still be there: the export may not remove it to make room.
        QVERIFY(QFileInfo(exportFolder()).isFile());
    }

    // A message from the backend is spoken as it is; without one a fixed sentence takes its place,
    // so a failed query is not left silent.
    void failedQueriesAreSpoken_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("reply");
        QTest::newRow("group-buy, backend message")
            << u"导出今天核销"_s << u"gdpk/history"_s
            << QJsonObject { { u"code"_s, 2 }, { u"message"_s, u"门店未授权"_s } } << u"门店未授权"_s;
        QTest::newRow("group-buy, no message") << u"导出今天核销"_s << u"gdpk/history"_s
                                               << QJsonObject { { u"code"_s, 2 } } << u"团购订单导出查询失败。"_s;
        QTest::newRow("payment, backend message")
            << u"导出今天订单"_s << u"transaction/list"_s
            << QJsonObject { { u"code"_s, 2 }, { u"message"_s, u"商户不存在"_s } } << u"商户不存在"_s;
    }
    void failedQueriesAreSpoken()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, reply);
        // Replaces the answer for the queried path alone, with a body whose code reports the
        // failure.
        rig().session.backend.setJsonRoute("GET", BackendSession::apiPath(path), body);
        QSignalSpy ready(rig().assistant.get(), &VoiceAssistantController::exportedFileReady);

        QVERIFY(rig().assistant->handleTranscript(transcript));

        // The announcement is given before the result is known, so it is heard even when the query
        // fails.
        QCOMPARE(rig().replies(), (QStringList { u"正在查询5月15号数据。"_s, reply }));
        QVERIFY(ready.isEmpty());
        QVERIFY(exportedFiles().isEmpty());
    }
};

QTEST_MAIN(tst_VoiceAssistantExports)
#include "tst_VoiceAssistantExports.moc"
