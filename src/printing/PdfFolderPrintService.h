#pragma once

#include "PrintService.h"

#include <QString>

// Prints receipts as PDF files into a folder instead of on a printer, laid out
// exactly as the system print service lays them out on paper: one file per
// receipt copy, "receipt-<date>-<time>-<n>.pdf", never overwriting an older one.
// For machines without a receipt printer (a fresh Linux desktop, the demo).
class PdfFolderPrintService final : public PrintService {
public:
    // 80 selects 80 mm paper, anything else 58 mm.
    PdfFolderPrintService(const QString& directory, int paperWidthMm);

    bool print(const QString& script) override;

    QString directory() const { return m_directory; }
    int paperWidthMm() const { return m_paperWidthMm; }

private:
    QString nextFileName();

    QString m_directory;
    int m_paperWidthMm = 58;
    int m_sequence = 0;
};
