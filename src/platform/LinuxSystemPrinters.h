#pragma once

#include "SystemPrinters.h"

// Asks Qt's print support (CUPS here) for the printer queues.
class LinuxSystemPrinters final : public SystemPrinters {
public:
    QStringList printerNames() const override;
    QString defaultPrinterName() const override;
};
