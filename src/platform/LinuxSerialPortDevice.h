#pragma once

#include "SerialPortDevice.h"

#include <QSerialPort>

// QSerialPort behind the serial port layer: tty devices by name ("ttyUSB0") or path.
class LinuxSerialPortDevice : public SerialPortDevice {
public:
    LinuxSerialPortDevice() = default;
    ~LinuxSerialPortDevice() override;
    LinuxSerialPortDevice(const LinuxSerialPortDevice&) = delete;
    LinuxSerialPortDevice& operator=(const LinuxSerialPortDevice&) = delete;

    QStringList enumeratePortNames() override;
    OpenResult open(const QString& portName, int baudRate) override;
    bool isOpen() const override;
    void close() override;
    qint64 write(const QByteArray& bytes) override;
    bool queuedInputBytes(qint64* count) override;
    QByteArray read(qint64 maxBytes) override;
    void purgeInput() override;
    void waitForInput(int ms) override;
    SystemError lastError() const override;

    // Sorts names by their text before the trailing number, then by that number
    // (ttyS2 before ttyS10), dropping empty names and duplicates.
    static QStringList sortedPortNames(const QStringList& names);

private:
    void rememberError();

    QSerialPort m_port;
    SystemError m_lastError;
};
