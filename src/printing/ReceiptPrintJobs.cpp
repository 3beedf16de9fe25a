/*
 * Decides where a receipt script is printed and on which thread. A submission either goes straight
 * to the caller's print service or is captured by value in a job for a one-thread pool, where a
 * print service is built, used and destroyed within that job. The PDF folder, looked up once,
 * takes precedence over the printer name in the default factory.
 */
#include "ReceiptPrintJobs.h"

#include "core/PooledWork.h"

#include "PdfFolderPrintService.h"
#include "PrintingLogging.h"
#include "SystemPrintService.h"
#include "platform/PlatformFactory.h"
#include "settings/SettingsRecord.h"

#include <QPointer>
#include <QThreadPool>

namespace ReceiptPrintJobs {

std::unique_ptr<PrintService> makeReceiptPrinter(const QString& printerName, int paperWidthMm)
{
    static const QString pdfFolder = [] {
        const QString folder = PlatformFactory::receiptPdfFolder();
        if (!folder.isEmpty())
            qCInfo(lcPrinting).noquote() << "Receipt printer replaced by PDF folder: folder=" << folder;
        return folder;
    }();
    if (!pdfFolder.isEmpty())
        return std::make_unique<PdfFolderPrintService>(pdfFolder, paperWidthMm);
    return std::make_unique<SystemPrintService>(printerName, paperWidthMm);
}

QThreadPool* receiptPrintPool()
{
    // A QPointer turns null when the pool is deleted, so no dangling pointer stays behind in this
    // static.
    static QPointer<QThreadPool> pool;
    return singleThreadPool(pool, QStringLiteral("receiptPrint"), 30000);
}

bool submitReceiptPrintJob(PrintService* printService, const SettingsRecord& settings, const QString& script,
    const QString& source, const QString& id, const PrintServiceFactory& factory)
{
    if (script.trimmed().isEmpty())
        return false;
    if (!settings.systemPrintEnabled())
        return printService && printService->print(script);

    // Read here on the calling thread, because the job may run after the caller's settings object
    // has changed or gone.
    const QString printerName = settings.printerName();
    const int paperWidthMm = settings.printPaperWidthMm();
    const PrintServiceFactory makeService = factory ? factory : PrintServiceFactory(makeReceiptPrinter);
    receiptPrintPool()->start([script, source, id, printerName, paperWidthMm, makeService] {
        const std::unique_ptr<PrintService> service = makeService(printerName, paperWidthMm);
        // By now the caller has already received true, so the outcome can only be logged.
        const bool completed = service && service->print(script);
        qCInfo(lcPrinting).noquote() << "Background receipt print completed:"
                                     << "source=" + source << "id=" + id
                                     << "completed=" + QString::fromLatin1(completed ? "true" : "false");
    });
    return true;
}

} // namespace ReceiptPrintJobs
