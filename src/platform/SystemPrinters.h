#pragma once

#include <QString>
#include <QStringList>

// The installed local and connected printers as the print spooler reports
// them (the Windows build asks EnumPrintersW and the default-printer query).
class SystemPrinters {
public:
    virtual ~SystemPrinters() = default;

    // Raw names in the spooler's order; may hold blanks and repeats.
    virtual QStringList printerNames() const = 0;
    // Empty when there is no default printer or the query failed.
    virtual QString defaultPrinterName() const = 0;
};
