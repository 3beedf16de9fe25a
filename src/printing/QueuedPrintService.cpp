/*
 * Appends each non-blank script unchanged to the caller's list; a null list gives false.
 */
#include "QueuedPrintService.h"

QueuedPrintService::QueuedPrintService(QStringList* sink)
    : m_sink(sink)
{
}

bool QueuedPrintService::print(const QString& script)
{
    if (script.trimmed().isEmpty() || !m_sink)
        return false;
    m_sink->append(script);
    return true;
}
