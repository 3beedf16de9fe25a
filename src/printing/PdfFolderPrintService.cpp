/*
 * Splits a print script into jobs and renders each to its own PDF through SystemPrintService. The
 * folder is created when printing, and file names join the current second with a counter kept in
 * the object.
 */
#include "PdfFolderPrintService.h"

#include "PrintScript.h"
#include "PrintingLogging.h"
#include "SystemPrintService.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

PdfFolderPrintService::PdfFolderPrintService(const QString& directory, int paperWidthMm)
    : m_directory(directory)
    , m_paperWidthMm(paperWidthMm == 80 ? 80 : 58)
{
}

QString PdfFolderPrintService::nextFileName()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(m_directory);
    // Files of an earlier run in the same second are stepped over, not replaced.
    QString path;
    do {
        // The counter rises with every name tried and does not restart with a new second: if the
        // first receipt ends in -1, the next ends in -2 or higher.
        path = dir.filePath(QStringLiteral("receipt-%1-%2.pdf").arg(stamp).arg(++m_sequence));
    } while (QFileInfo::exists(path));
    return path;
}

bool PdfFolderPrintService::print(const QString& script)
{
    if (script.trimmed().isEmpty())
        return false;
    const QList<PrintJob> jobs = splitPrintJobs(script);
    if (jobs.isEmpty())
        return false;
    if (!QDir().mkpath(m_directory)) {
        qCWarning(lcPrinting).noquote() << "PDF receipt folder unavailable: path=" << m_directory;
        return false;
    }
    // No pauses between copies: nobody tears paper off a file.
    for (const PrintJob& job : jobs) {
        const QString file = nextFileName();
        // The first failure ends the run and returns false; files written for earlier jobs stay.
        if (!SystemPrintService::renderPrintJob(job.text, QString(), m_paperWidthMm, nullptr, file)) {
            qCWarning(lcPrinting).noquote() << "PDF receipt write failed: file=" << file;
            return false;
        }
        qCInfo(lcPrinting).noquote() << "PDF receipt written: file=" << file;
    }
    return true;
}
