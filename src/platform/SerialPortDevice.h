#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One serial (COM) port driven from the GUI thread: opened, written and polled
// without waiting for data, the way the Windows build drives a COM handle.
class SerialPortDevice {
public:
    // Which step of opening failed; the Windows build can fail at each one.
    enum class OpenResult { Opened, OpenFailed, ReadSettingsFailed, WriteSettingsFailed, TimeoutsFailed };

    // The system's own description of the last failure.
    struct SystemError {
        int code = 0;
        QString text;
    };

    virtual ~SerialPortDevice() = default;

    // Port names the system knows, in ascending port number.
    virtual QStringList enumeratePortNames() = 0;

    // Exclusive open for reading and writing: the baud rate, 8 data bits, no parity,
    // one stop bit, no flow control, DTR and RTS off; both queues purged afterwards.
    // A failed open leaves no port open.
    virtual OpenResult open(const QString& portName, int baudRate) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Writes the whole buffer at once, waiting at most the write time-out;
    // returns the bytes written, or -1 when the write failed.
    virtual qint64 write(const QByteArray& bytes) = 0;
    // Bytes waiting in the receive queue; false when the device no longer answers
    // (unplugged) or no port is open.
    virtual bool queuedInputBytes(qint64* count) = 0;
    // Reads what is already queued, at most maxBytes; never waits.
    virtual QByteArray read(qint64 maxBytes) = 0;
    virtual void purgeInput() = 0;
    // Blocks at most ms for incoming data; used while a caller waits for an answer.
    virtual void waitForInput(int ms) = 0;

    virtual SystemError lastError() const = 0;
};
