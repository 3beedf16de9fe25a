#pragma once

#include "orders/XlsxWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/resource.h>

// The export benchmarks' peer: openpyxl's write-only mode writing the same sheet
// (bench/xlsx_export_openpyxl.py), with its times, file size and peak memory.
namespace openpyxl_peer {

using namespace Qt::StringLiterals;

inline double peakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

inline QByteArray sheetJson(const XlsxSheet& sheet)
{
    QJsonArray rows;
    for (const QStringList& row : sheet.rows)
        rows.append(QJsonArray::fromStringList(row));
    QJsonArray summary;
    for (const auto& pair : sheet.summary)
        summary.append(QJsonArray { pair.first, pair.second });
    return QJsonDocument(
        QJsonObject { { u"sheetName"_s, sheet.sheetName }, { u"headers"_s, QJsonArray::fromStringList(sheet.headers) },
            { u"rows"_s, rows }, { u"summary"_s, summary }, { u"note"_s, sheet.note } })
        .toJson(QJsonDocument::Compact);
}

struct PeerRun {
    QList<double> seconds;
    qint64 bytes = 0;
    double peakMiB = 0;
};

inline PeerRun runOpenpyxl(const XlsxSheet& sheet, const QString& folder, int repetitions)
{
    const QString source = folder + u"/rows.json"_s;
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the peer's rows");
    file.write(sheetJson(sheet));
    file.close();
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
        { qEnvironmentVariable("CASHIER_SOURCE_DIR", QStringLiteral(CASHIER_SOURCE_DIR_PATH))
                + u"/bench/xlsx_export_openpyxl.py"_s,
            source, folder + u"/peer.xlsx"_s, QString::number(repetitions) });
    if (!python.waitForFinished(1200000) || python.exitCode() != 0)
        qFatal("openpyxl peer failed: %s", python.readAllStandardError().constData());
    const QJsonObject out = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    PeerRun run;
    for (const QJsonValue& s : out.value(u"seconds"_s).toArray())
        run.seconds.append(s.toDouble());
    run.bytes = out.value(u"bytes"_s).toInteger();
    run.peakMiB = out.value(u"peakKiB"_s).toDouble() / 1024.0;
    return run;
}

} // namespace openpyxl_peer
