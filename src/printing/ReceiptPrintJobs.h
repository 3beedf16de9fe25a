#pragma once

#include "PrintService.h"

#include <QString>

#include <functional>
#include <memory>

class QThreadPool;
class SettingsRecord;

// Background receipt printing of the notification pipeline: one pool thread, so receipts leave
// the printer one after another in the order they were submitted.
namespace ReceiptPrintJobs {

// Builds the print service a background job prints with (makeReceiptPrinter unless replaced).
using PrintServiceFactory = std::function<std::unique_ptr<PrintService>(const QString& printerName, int paperWidthMm)>;

// The receipt printer of this platform: the named (or default) system printer, or, where the
// platform sets a PDF folder in its place, PDF files in that folder (read once, logged once).
std::unique_ptr<PrintService> makeReceiptPrinter(const QString& printerName, int paperWidthMm);

// Created on first use as a child of the application object: at most one thread, idle expiry 30 s.
QThreadPool* receiptPrintPool();

// A blank script is refused. With system printing off the given service prints it now and its
// answer is returned; with it on, a job on the pool prints it with the printer name and paper width
// of these settings, and the script is accepted at once.
bool submitReceiptPrintJob(PrintService* printService, const SettingsRecord& settings, const QString& script,
    const QString& source, const QString& id, const PrintServiceFactory& factory = {});

} // namespace ReceiptPrintJobs

using ReceiptPrintJobs::makeReceiptPrinter;
using ReceiptPrintJobs::submitReceiptPrintJob;
