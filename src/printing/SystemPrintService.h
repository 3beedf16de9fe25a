#pragma once

#include "PrintService.h"

#include <QString>

#include <functional>
#include <memory>

class QPrinter;

// Prints receipt scripts on a receipt printer through Qt Print Support: one document per job on
// 58 mm or 80 mm paper, a page as long as the content, pauses between the copies.
class SystemPrintService final : public PrintService {
public:
    using Sleeper = std::function<void(int seconds)>;

    // An empty (or blank) printer name means the system's default printer; 80 selects 80 mm paper.
    SystemPrintService(const QString& printerName, int paperWidthMm);
    ~SystemPrintService() override;

    bool print(const QString& script) override;

    QString printerName() const { return m_printerName; }
    int paperWidthMm() const { return m_paperWidthMm; }

    // Writes job n (from 1) to "<directory>/receipt-<n>.pdf" instead of a printer.
    void setPdfOutputDirectory(const QString& directory) { m_pdfOutputDirectory = directory; }
    // Waits between jobs; a thread sleep unless replaced.
    void setSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }

    // Lays out and prints one job. pageHeightMm receives the page length; a non-empty pdfOutputFile
    // prints into that PDF file instead of the printer.
    static bool renderPrintJob(const QString& jobText, const QString& printerName, int paperWidthMm,
        double* pageHeightMm = nullptr, const QString& pdfOutputFile = QString());

    // The page size name of a receipt page: "80mm x 123mm receipt".
    static QString receiptPageName(int paperWidthMm, double pageHeightMm);
    // Seconds to wait after a job: its pause plus ceil(page length / 45 mm) in 1..30; 0 stays 0.
    static int pauseAfterJob(int pauseSeconds, double pageHeightMm);

private:
    // One job on a printer made before; printerName is the queue it must be on when not printing to PDF.
    static bool renderJob(QPrinter& printer, const QString& printerName, const QString& jobText, int paperWidthMm,
        double* pageHeightMm, const QString& pdfOutputFile);

    QString m_printerName;
    int m_paperWidthMm = 58;
    QString m_pdfOutputDirectory;
    Sleeper m_sleeper;
    // Made at the first job and kept for the others: making a printer asks the print system for the
    // default printer and the installed ones, which costs more than laying out a receipt.
    std::unique_ptr<QPrinter> m_printer;
};
