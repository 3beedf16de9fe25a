#include "../orders/XlsxReadback.h"
#include "DemoBackendProgram.h"
#include "FileFixtures.h"
#include "PdfTools.h"
#include "StopProcess.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

QString lastLines(const QString& text, int count)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join(QLatin1Char('\n'));
}

} // namespace

// A cashier's day on the demo: the demo backend program and the real station offscreen, the day
// driven inside the station (demo_day_station_main.cpp) from the login to the export. Here:
// the station got through its day, and what the day left on disk (receipts, workbook) reads back.
class tst_DemoDayProgram : public QObject {
    Q_OBJECT

private:
    TestFolders m_folders;

private slots:
    void aDayAtTheCounter()
    {
        QVERIFY(m_folders.isValid());
        const QString root = m_folders.root();
        const QString receipts = root + QStringLiteral("/receipts");
        const QString day = root + QStringLiteral("/day");
        QVERIFY(QDir().mkpath(day));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/tmp")));
        // The station shows an exported file in the file manager: a stub records it instead.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/bin")));
        QFile opener(root + QStringLiteral("/bin/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 0\n");
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A customer who pays quickly: the day's QR payment is settled in well under a second.
        env.insert(QStringLiteral("NORVALY_DEMO_PAY_DELAY_MS"), QStringLiteral("600"));
        QProcess backend;
        ProgramGuard backendGuard { backend };
        backend.setProcessEnvironment(env);
        const QString envFile = root + QStringLiteral("/backend.env");
        QVERIFY(
            startDemoBackend(backend, envFile, env, { QStringLiteral("--store-platform-port"), QStringLiteral("0") }));

        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("PATH"), root + QStringLiteral("/bin:") + env.value(QStringLiteral("PATH")));
        QVERIFY(useCounterScreen(env, root));
        env.insert(QStringLiteral("NORVALY_PRINT_NOTIFY_ENABLED"), QStringLiteral("1"));
        env.insert(QStringLiteral("NORVALY_PRINT_REFUND_ENABLED"), QStringLiteral("1"));
        env.insert(QStringLiteral("NORVALY_SYSTEM_PRINT_ENABLED"), QStringLiteral("1"));
        env.insert(QStringLiteral("CASHIER_PRINT_PDF_DIR"), receipts);
        env.insert(QStringLiteral("CASHIER_DEMO_DAY_FOLDER"), day);
        QProcess station;
        ProgramGuard stationGuard { station };
        QString output;
        const bool finished = runStationProgram(station, QStringLiteral("demo_day_station"), env, 90000, output);
        const QString report = lastLines(output, 60) + QStringLiteral("\n---- station log\n")
            + lastLines(readFileText(day + QStringLiteral("/station.log")), 60);
        logUnlessClean(finished, station, report);
        QVERIFY2(finished, qPrintable(report));
        QVERIFY2(exitedCleanly(station), qPrintable(report));

        const QJsonObject facts
            = QJsonDocument::fromJson(readFileText(day + QStringLiteral("/day.json")).toUtf8()).object();
        const QString qrOrder = QString::number(qint64(facts.value(QStringLiteral("qrOrder")).toDouble()));
        const QString codeOrder = QString::number(qint64(facts.value(QStringLiteral("codeOrder")).toDouble()));
        const int seeded = facts.value(QStringLiteral("seededOrders")).toInt();
        QVERIFY(qrOrder != QLatin1String("0") && codeOrder != QLatin1String("0"));
        // What the day logged as warnings, by kind: a fault or an expected state, never the store
        // platform's push poll, which the demo answers.
        const QJsonObject warnings = facts.value(QStringLiteral("warnings")).toObject();
        qInfo().noquote() << "warnings of the day by kind:" << QJsonDocument(warnings).toJson(QJsonDocument::Compact);
        QVERIFY2(!warnings.contains(QStringLiteral("ZEL push poll failed")),
            QJsonDocument(warnings).toJson(QJsonDocument::Compact).constData());

        // Two payment receipts and one refund slip, in the order they were printed.
        const QStringList pdfs
            = QDir(receipts).entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Time | QDir::Reversed);
        QCOMPARE(pdfs.size(), 3);
        QStringList texts;
        for (const QString& pdf : pdfs)
            texts.append(pdftools::runTool(QStringLiteral("pdftotext"),
                { QStringLiteral("-enc"), QStringLiteral("UTF-8"), QDir(receipts).filePath(pdf),
                    QStringLiteral("-") }));
        const auto slipOf = [&texts](const QString& order) {
            QStringList found;
            for (const QString& text : texts) {
                if (text.contains(order))
                    found.append(text);
            }
            return found;
        };
        const QStringList qrSlips = slipOf(qrOrder);
        QCOMPARE(qrSlips.size(), 2);
        QVERIFY2(qrSlips.at(0).contains(QStringLiteral("12.50")), qPrintable(qrSlips.at(0)));
        QVERIFY2(qrSlips.at(1).contains(QStringLiteral("退款")) && qrSlips.at(1).contains(QStringLiteral("5.00")),
            qPrintable(qrSlips.at(1)));
        const QStringList codeSlips = slipOf(codeOrder);
        QCOMPARE(codeSlips.size(), 1);
        QVERIFY2(codeSlips.first().contains(QStringLiteral("8.00")), qPrintable(codeSlips.first()));

        // The workbook as openpyxl reads it: one row per order of the day, the refund netted out.
        const QJsonObject book = readWorkbook(day + QStringLiteral("/day.xlsx"));
        const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
        QVERIFY(!cells.isEmpty());
        QHash<QString, int> rowOfOrder;
        static const QRegularExpression cell(QStringLiteral("^A(\\d+)$"));
        for (auto it = cells.constBegin(); it != cells.constEnd(); ++it) {
            const QRegularExpressionMatch match = cell.match(it.key());
            const QString value = it.value().toVariant().toString();
            if (match.hasMatch() && QRegularExpression(QStringLiteral("^\\d{10,}$")).match(value).hasMatch())
                rowOfOrder.insert(value, match.captured(1).toInt());
        }
        QCOMPARE(rowOfOrder.size(), seeded + 2);
        QVERIFY(rowOfOrder.contains(qrOrder) && rowOfOrder.contains(codeOrder));
        const auto paidOf = [&cells, &rowOfOrder](const QString& order) {
            return cells.value(QStringLiteral("B%1").arg(rowOfOrder.value(order))).toVariant().toString();
        };
        QCOMPARE(paidOf(qrOrder), QStringLiteral("7.5"));
        QCOMPARE(paidOf(codeOrder), QStringLiteral("8"));
    }
};

QTEST_GUILESS_MAIN(tst_DemoDayProgram)
#include "tst_DemoDayProgram.moc"
