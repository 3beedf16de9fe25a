#include "AudioBufferDevice.h"

QByteArray AudioBufferDevice::takeAll()
{
    QByteArray taken;
    std::lock_guard lock(m_lock);
    taken.swap(m_buffer);
    return taken;
}

qint64 AudioBufferDevice::readData(char*, qint64)
{
    return 0;
}

qint64 AudioBufferDevice::writeData(const char* data, qint64 size)
{
    if (size <= 0)
        return 0;
    std::lock_guard lock(m_lock);
    // A worker that stopped taking audio must not make the process grow without bound.
    if (m_buffer.size() > maximumBufferedBytes)
        m_buffer.clear();
    m_buffer.append(data, qsizetype(size));
    return size;
}
