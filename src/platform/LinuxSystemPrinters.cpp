/*
 * Passes both queries straight to QPrinterInfo and keeps no list between calls.
 */
#include "LinuxSystemPrinters.h"

#include <QPrinterInfo>

QStringList LinuxSystemPrinters::printerNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString LinuxSystemPrinters::defaultPrinterName() const
{
    return QPrinterInfo::defaultPrinterName();
}
