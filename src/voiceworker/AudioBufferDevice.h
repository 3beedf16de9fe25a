#pragma once

#include <QByteArray>
#include <QIODevice>

#include <mutex>

// The sink the audio source pushes captured bytes into, possibly from a thread
// of the multimedia back end. The worker takes the bytes on its own thread by
// swapping the buffer out, so neither side copies audio under the lock.
class AudioBufferDevice : public QIODevice {
public:
    // Unread audio beyond this is dropped whole rather than let grow.
    static constexpr qsizetype maximumBufferedBytes = 524288;

    // Everything written since the last take, leaving the buffer empty.
    QByteArray takeAll();

protected:
    // Never read through the device interface.
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    std::mutex m_lock;
    QByteArray m_buffer;
};
