#pragma once

#include "PrintService.h"

#include <QStringList>

// Keeps receipt scripts in the caller's list instead of printing them (system printing off).
class QueuedPrintService final : public PrintService {
public:
    // The list belongs to the caller and must outlive the service.
    explicit QueuedPrintService(QStringList* sink);

    bool print(const QString& script) override;

private:
    QStringList* m_sink = nullptr;
};
