#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class ScanController;
class SerialPortDevice;

// Drives a code scanner on a serial port: a plain scanner that sends codes by
// itself, or a smart scanner box that answers command frames, either triggered
// by the station (command mode) or switched into self-sensing (serial mode).
// Everything read goes to the scan buffer.
class SerialScannerService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString runningPortName READ runningPortName NOTIFY runningPortNameChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool smartScannerReady READ smartScannerReady NOTIFY smartScannerReadyChanged)
    Q_PROPERTY(QStringList availablePortNames READ availablePortNames NOTIFY availablePortNamesChanged)
public:
    enum Mode { CommandMode = 0, SerialMode = 1 };

    // Every wait and interval of the box protocol, shortened by tests.
    struct Timings {
        int pollIntervalMs = 50;
        int retriggerIntervalMs = 4000;
        int backgroundRetriggerIntervalMs = 300000;
        int backgroundTriggerDelayMs = 120;
        int verifyTimeoutMs = 1000;
        int verifyStepMs = 20;
        int commandModeSettleMs = 50;
        int releaseSettleMs = 100;
        int sensingSettleMs = 100;
        int sensingResendMs = 1000;
    };

    SerialScannerService(ScanController* scanController, QObject* parent = nullptr);
    SerialScannerService(
        ScanController* scanController, std::unique_ptr<SerialPortDevice> device, QObject* parent = nullptr);
    ~SerialScannerService() override;

    QString runningPortName() const { return m_runningPortName; }
    QString errorMessage() const { return m_errorMessage; }
    bool smartScannerReady() const;
    // Scanned on first use: a port scan walks every tty the system has, and only the settings show the list.
    QStringList availablePortNames() const;

    // Start-up: applies the scanner settings; called only with a port name or smart scanning on.
    bool configure(const QString& portName, int baudRate, bool smartScanEnabled, int mode);
    void closePort();

    Q_INVOKABLE bool activateSmartScan(const QString& purpose = QString());
    Q_INVOKABLE void deactivateSmartScan(const QString& purpose = QString());
    Q_INVOKABLE bool retrySmartScannerDetection();
    Q_INVOKABLE bool resetSmartScanner();
    Q_INVOKABLE bool processingSerialData() const { return m_processingSerialData; }
    Q_INVOKABLE void refreshAvailablePortNames();

    void setTimings(const Timings& timings);
    Timings timings() const { return m_timings; }
    // Wall-clock milliseconds since the epoch, for the sensing-mode resend rule.
    void setClock(std::function<qint64()> nowMs);

    // The box's frames and its acknowledgement, byte for byte.
    static QByteArray commandModeFrame();
    static QByteArray triggerFrame();
    static QByteArray releaseFrame();
    static QByteArray sensingModeFrame();
    static QByteArray acknowledgement();
    // Removes every acknowledgement from held + bytes; a tail that may begin one
    // stays in held for the next read.
    static QByteArray stripAcknowledgements(QByteArray* held, const QByteArray& bytes);

signals:
    void errorOccurred(const QString& message);
    void rawTextReceived(const QString& text);
    void runningPortNameChanged();
    void errorMessageChanged();
    void smartScannerReadyChanged();
    void availablePortNamesChanged();

private:
    class ReadinessHold;

    bool startScanning(const QString& portName, int baudRate, bool smartScanEnabled, int mode);
    bool openPort(const QString& portName, int baudRate);
    void dropPort(bool withRelease);
    bool sendCommand(const QByteArray& frame);
    QByteArray readAvailable();
    bool verifySmartScanner();
    bool initCommandMode(const QString& portName, int baudRate);
    bool sendSensingModeCommand();
    bool switchToSensingMode(const QString& portName, int baudRate);
    void pollTick();
    // One read of the port and its codes forwarded; false when nothing was read.
    bool readAndForward();
    void retriggerTick();
    void forward(const QByteArray& payload);

    bool portOpen() const;
    void setRunningPortName(const QString& name);
    void setErrorMessage(const QString& message);
    void setDetected(bool detected);
    void setAvailablePortNames(const QStringList& names);
    void notifyReadiness();
    QString describeLastError(const QString& prefix) const;
    void sleepMs(int ms);

    ScanController* m_scanController = nullptr;
    std::unique_ptr<SerialPortDevice> m_device;
    qint64 m_lastSensingCommandMs = 0;
    QTimer m_pollTimer;
    QTimer m_retriggerTimer;
    QByteArray m_receiveBuffer;
    bool m_detected = false;
    bool m_listening = false;
    QString m_activePurpose;
    QString m_requestedPortName;
    int m_baudRate = 9600;
    bool m_smartScanEnabled = false;
    int m_configuredMode = CommandMode;
    int m_effectiveMode = CommandMode;
    QString m_runningPortName;
    QString m_errorMessage;
    mutable QStringList m_availablePortNames;
    mutable bool m_portNamesScanned = false;
    bool m_processingSerialData = false;
    bool m_announcedReady = false;
    int m_readinessHold = 0;
    QStringDecoder m_decoder { QStringDecoder::Utf8 };
    Timings m_timings;
    std::function<qint64()> m_nowMs;
};
