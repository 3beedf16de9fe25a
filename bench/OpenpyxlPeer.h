#pragma once

#include "orders/XlsxWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cstdio>

// The export benchmarks' peer: openpyxl's write-only mode writing the same sheet
// (bench/xlsx_export_openpyxl.py), with its times, file size and peak memory.
namespace openpyxl_peer {

using namespace Qt::StringLiterals;

// A field of /proc/self/status in MiB ("VmHWM", "VmRSS").
inline double statusMiB(const char* field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The peak resident memory since the last resetPeak() (or the start), in MiB. ru_maxrss would
// keep the high-water mark of an earlier case: only VmHWM can be reset.
inline double peakMiB()
{
    return statusMiB("VmHWM");
}

// Lowers the kernel's high-water mark to what is resident now, so that the next peakMiB()
// belongs to what runs in between; false where the kernel refuses.
inline bool resetPeak()
{
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Peak memory of one case: the process's high-water mark while it ran, and how far that rose
// above what was resident before it (the case's inputs were made before and stay resident).
struct CasePeak {
    double peak = 0;
    double rise = 0;
};

// Runs fn, which should hold no more than one case, and returns the case's own peak.
template <typename Fn> CasePeak measurePeak(Fn&& fn)
{
    const bool reset = resetPeak();
    const double before = statusMiB("VmRSS");
    fn();
    const double peak = peakMiB();
    return { peak, reset ? std::max(0.0, peak - before) : 0 };
}

// The child side of a case's peak: prints the peak of fn for the parent to read.
template <typename Fn> int printPeakOf(Fn&& fn)
{
    const CasePeak peak = measurePeak(fn);
    std::printf("peak %.1f %.1f\n", peak.peak, peak.rise);
    std::fflush(stdout);
    return 0;
}

// Runs this program again with the given arguments, in which it makes one case's inputs and
// then runs the case once under printPeakOf: the peak belongs to that case alone, not to a heap
// that earlier cases grew.
inline CasePeak peakInChild(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qFatal("the peak child failed: %s", child.readAllStandardError().right(2000).constData());
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts[0] == "peak")
            return { parts[1].toDouble(), parts[2].toDouble() };
    }
    qFatal("the peak child printed no peak");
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

// One sheet handed to openpyxl once (reading it is not timed); each run() is one timed write in a
// fresh interpreter, so that the program can take turns with it.
class Peer {
public:
    Peer(const XlsxSheet& sheet, const QString& folder)
        : m_source(folder + u"/rows.json"_s)
        , m_target(folder + u"/peer.xlsx"_s)
    {
        QFile file(m_source);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the peer's rows");
        file.write(sheetJson(sheet));
    }

    // Seconds of one write.
    double run()
    {
        QProcess python;
        python.start(u"/usr/bin/python3"_s,
            { qEnvironmentVariable("CASHIER_SOURCE_DIR", QStringLiteral(CASHIER_SOURCE_DIR_PATH))
                    + u"/bench/xlsx_export_openpyxl.py"_s,
                m_source, m_target, u"1"_s });
        if (!python.waitForFinished(1200000) || python.exitCode() != 0)
            qFatal("openpyxl peer failed: %s", python.readAllStandardError().constData());
        const QJsonObject out = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        m_bytes = out.value(u"bytes"_s).toInteger();
        m_peakMiB = std::max(m_peakMiB, out.value(u"peakKiB"_s).toDouble() / 1024.0);
        const QJsonArray seconds = out.value(u"seconds"_s).toArray();
        if (seconds.isEmpty())
            qFatal("openpyxl peer printed no time");
        return seconds.first().toDouble();
    }

    qint64 bytes() const { return m_bytes; }
    // The highest of the runs' own peaks.
    double peakMiB() const { return m_peakMiB; }

private:
    QString m_source;
    QString m_target;
    qint64 m_bytes = 0;
    double m_peakMiB = 0;
};

} // namespace openpyxl_peer
