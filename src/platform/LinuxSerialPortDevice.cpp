/*
 * Drives a serial port through QSerialPort with synchronous calls: open, write, poll for queued
 * input, read, close. Opening sets 8 data bits, no parity, one stop bit and no flow control, and a
 * write waits until its bytes have left the buffer. Errors are copied from the port into
 * m_lastError before the port is cleared or closed, so lastError() still answers afterwards; the
 * next open() resets it. Port names are listed without duplicates and in natural number order.
 */
#include "LinuxSerialPortDevice.h"

#include <QElapsedTimer>
#include <QSerialPortInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>

namespace {

constexpr int kWriteTimeoutMs = 1000;

struct NameKey {
    QString prefix;
    qint64 number = -1;
};

// Splits a name before its trailing digits: "ttyS10" gives the prefix "ttyS" and the number 10. A
// name without such digits, or with more than a qint64 holds, keeps -1 and sorts ahead of the
// numbered names with its prefix.
NameKey nameKey(const QString& name)
{
    qsizetype digits = name.size();
    while (digits > 0 && name.at(digits - 1).isDigit())
        --digits;
    NameKey key { name.left(digits), -1 };
    if (digits < name.size()) {
        bool ok = false;
        const qint64 number = name.mid(digits).toLongLong(&ok);
        if (ok)
            key.number = number;
    }
    return key;
}

} // namespace

LinuxSerialPortDevice::~LinuxSerialPortDevice()
{
    close();
}

QStringList LinuxSerialPortDevice::sortedPortNames(const QStringList& names)
{
    QStringList result;
    for (const QString& raw : names) {
        const QString name = raw.trimmed();
        if (!name.isEmpty() && !result.contains(name))
            result.append(name);
    }
    std::sort(result.begin(), result.end(), [](const QString& a, const QString& b) {
        const NameKey ka = nameKey(a);
        const NameKey kb = nameKey(b);
        if (ka.prefix != kb.prefix)
            return ka.prefix < kb.prefix;
        if (ka.number != kb.number)
            return ka.number < kb.number;
        // Names such as "ttyS1" and "ttyS01" have equal keys; the full text settles their order.
        return a < b;
    });
    return result;
}

QStringList LinuxSerialPortDevice::enumeratePortNames()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        names.append(info.portName());
    return sortedPortNames(names);
}

SerialPortDevice::OpenResult LinuxSerialPortDevice::open(const QString& portName, int baudRate)
{
    close();
    m_lastError = {};
    m_port.setPortName(portName);
    if (!m_port.open(QIODevice::ReadWrite)) {
        rememberError();
        m_port.clearError();
        return OpenResult::OpenFailed;
    }
    const bool configured = m_port.setBaudRate(baudRate) && m_port.setDataBits(QSerialPort::Data8)
        && m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop)
        && m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        // The error must be kept before close(), which clears it on the port.
        rememberError();
        close();
        return OpenResult::WriteSettingsFailed;
    }
    // Some scanners power themselves from the control lines; the station keeps them low.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    // Drops whatever either buffer holds, so that the first read does not return bytes from before
    // this open.
    m_port.clear(QSerialPort::AllDirections);
    m_port.clearError();
    return OpenResult::Opened;
}

bool LinuxSerialPortDevice::isOpen() const
{
    return m_port.isOpen();
}

void LinuxSerialPortDevice::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
}

qint64 LinuxSerialPortDevice::write(const QByteArray& bytes)
{
    if (!m_port.isOpen())
        return -1;
    const qint64 queued = m_port.write(bytes);
    if (queued < 0) {
        rememberError();
        return -1;
    }
    // QSerialPort buffers writes; flush now so the frame is on the line when this returns.
    while (m_port.bytesToWrite() > 0) {
        // The limit applies to each wait, not to the whole frame, so a slow line that keeps moving
        // may take longer than a second in total.
        if (!m_port.waitForBytesWritten(kWriteTimeoutMs)) {
            rememberError();
            // Tells how many bytes got out: with 10 queued and 4 still in the buffer it returns 6,
            // which the caller can tell from a full write by the count.
            return queued - m_port.bytesToWrite();
        }
    }
    return queued;
}

bool LinuxSerialPortDevice::queuedInputBytes(qint64* count)
{
    if (!m_port.isOpen() || m_port.error() == QSerialPort::ResourceError) {
        if (m_port.error() == QSerialPort::ResourceError)
            rememberError();
        return false;
    }
    // An unplugged device hangs its tty up: reads then return nothing and no error, so QSerialPort
    // reports none until something is written, and the tty, readable for good, keeps waking the
    // event loop. The hang-up itself is the sign the device is gone.
    pollfd state { m_port.handle(), 0, 0 };
    // No events are asked for, since poll reports these three conditions regardless, and the zero
    // timeout makes this a check without a wait. The error is then filled in by hand, as the port
    // has none of its own to copy.
    if (::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        m_lastError = { static_cast<int>(QSerialPort::ResourceError), QString::fromLocal8Bit(std::strerror(EIO)) };
        return false;
    }
    if (count)
        *count = m_port.bytesAvailable();
    return true;
}

QByteArray LinuxSerialPortDevice::read(qint64 maxBytes)
{
    if (!m_port.isOpen() || maxBytes <= 0)
        return {};
    return m_port.read(maxBytes);
}

void LinuxSerialPortDevice::purgeInput()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Input);
}

// Returns early once input arrives, and at once when some is already buffered or ms is not
// positive.
void LinuxSerialPortDevice::waitForInput(int ms)
{
    if (ms <= 0 || (m_port.isOpen() && m_port.bytesAvailable() > 0))
        return;
    QElapsedTimer waited;
    waited.start();
    // A port in error returns at once; still let the caller's interval pass.
    if (!m_port.isOpen() || !m_port.waitForReadyRead(ms)) {
        const qint64 left = ms - waited.elapsed();
        // Sleeps off the rest of the interval, so that a caller looping on a closed or failed port
        // does not spin: with ms at 50 and a wait that fails after 3, it sleeps 47.
        if (left > 0 && (!m_port.isOpen() || m_port.bytesAvailable() == 0))
            QThread::msleep(static_cast<unsigned long>(left));
    }
}

SerialPortDevice::SystemError LinuxSerialPortDevice::lastError() const
{
    return m_lastError;
}

void LinuxSerialPortDevice::rememberError()
{
    m_lastError.code = static_cast<int>(m_port.error());
    m_lastError.text = m_port.errorString().trimmed();
}
