/*
 * Records under one mutex what each print() call received and from which thread, so a test thread
 * can read it while another prints.
 */
#include "RecordingPrintService.h"

bool RecordingPrintService::print(const QString& script)
{
    const QMutexLocker locker(&m_mutex);
    m_scripts.append(script);
    m_lastThread = QThread::currentThread();
    // Refused and blank scripts are recorded too; " \n" returns false even while m_accept is true.
    return m_accept && !script.trimmed().isEmpty();
}

QStringList RecordingPrintService::scripts() const
{
    const QMutexLocker locker(&m_mutex);
    return m_scripts;
}

int RecordingPrintService::printCount() const
{
    const QMutexLocker locker(&m_mutex);
    return int(m_scripts.size());
}

QThread* RecordingPrintService::lastThread() const
{
    const QMutexLocker locker(&m_mutex);
    return m_lastThread;
}

void RecordingPrintService::setAccept(bool accept)
{
    const QMutexLocker locker(&m_mutex);
    m_accept = accept;
}
