#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class SerialScannerService;
class SettingsController;

// Keeps the serial scanner in line with the saved settings and retries the
// smart-scanner detection every 10 s while it is switched on but not found.
class SmartScannerWiring : public QObject {
    Q_OBJECT
public:
    SmartScannerWiring(SettingsController* settings, SerialScannerService* scanner, QObject* parent = nullptr);

    // First apply at start-up; afterwards only settings saves and readiness changes drive it.
    void start();
    void onSettingsSaved();
    void onReadinessChanged();
    void retry();

    void setRetryIntervalMs(int ms) { m_retryTimer.setInterval(ms); }
    bool retryTimerActive() const { return m_retryTimer.isActive(); }
    int retryCount() const { return m_retryCount; }
    int applyCount() const { return m_applyCount; }

private:
    struct Applied {
        bool smartScanEnabled = false;
        QString mode;
        QString portName;
        int baudRate = 0;
        bool operator==(const Applied&) const = default;
    };
    Applied current() const;
    void apply();
    void restartRetryIfNeeded();

    SettingsController* m_settings;
    SerialScannerService* m_scanner;
    QTimer m_retryTimer;
    Applied m_lastApplied;
    int m_retryCount = 0;
    int m_applyCount = 0;
};
