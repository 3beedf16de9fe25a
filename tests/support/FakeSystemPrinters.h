/*
 * Answers printer queries from fields the test sets and counts the list queries, though not those
 * for the default name.
 */
#pragma once

#include "platform/SystemPrinters.h"

// Scripted spooler answers.
class FakeSystemPrinters final : public SystemPrinters {
public:
    QStringList printerNames() const override
    {
        ++queries;
        return names;
    }
    QString defaultPrinterName() const override { return defaultName; }

    QStringList names;
    QString defaultName;
    mutable int queries = 0;
};
