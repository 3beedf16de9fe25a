#pragma once

#include "PrintService.h"

#include <QPrinterInfo>
#include <QString>

#include <functional>
#include <optional>

// Prints receipt scripts on a receipt printer through Qt Print Support: one document per job on
// 58 mm or 80 mm paper, a page as long as the content, pauses between the copies.
class SystemPrintService final : public PrintService {
public:
    using Sleeper = std::function<void(int seconds)>;

    // An empty (or blank) printer name means the system's default printer; 80 selects 80 mm paper.
    SystemPrintService(const QString& printerName, int paperWidthMm);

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
    // The same on a printer already looked up; a null printer fails unless the job goes to a PDF file.
    static bool renderPrintJob(const QString& jobText, const QPrinterInfo& printer, int paperWidthMm,
        double* pageHeightMm = nullptr, const QString& pdfOutputFile = QString());
    // The named printer; for an empty name the default one, else the first installed (null when none).
    static QPrinterInfo lookUpPrinter(const QString& printerName);

    // The page size name of a receipt page: "80mm x 123mm receipt".
    static QString receiptPageName(int paperWidthMm, double pageHeightMm);
    // Seconds to wait after a job: its pause plus ceil(page length / 45 mm) in 1..30; 0 stays 0.
    static int pauseAfterJob(int pauseSeconds, double pageHeightMm);

private:
    // Asked of the print system at the first job only: the answer comes from the print server and
    // costs about as much as laying out a receipt, and every job of the service goes to one printer.
    const QPrinterInfo& targetPrinter();

    QString m_printerName;
    int m_paperWidthMm = 58;
    QString m_pdfOutputDirectory;
    Sleeper m_sleeper;
    std::optional<QPrinterInfo> m_targetPrinter;
};
