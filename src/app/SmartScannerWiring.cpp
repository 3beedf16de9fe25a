/*
 * Closes and reconfigures the serial scanner from the settings and runs a timer that repeats the
 * detection until the scanner is ready. A save touches the port only if its values differ from the
 * last ones recorded, while a readiness change can only start the timer. Both paths set the shared
 * retry count back to 0 when they find the scanner wanted but not ready.
 */
#include "SmartScannerWiring.h"

#include "payment/SerialScannerService.h"
#include "settings/SettingsController.h"

#include <QDebug>

SmartScannerWiring::SmartScannerWiring(SettingsController* settings, SerialScannerService* scanner, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_scanner(scanner)
{
    m_retryTimer.setInterval(10000);
    connect(&m_retryTimer, &QTimer::timeout, this, &SmartScannerWiring::retry);
    // Recorded before anything is applied: start() must still run, because a save that leaves
    // these values as they are returns before apply().
    m_lastApplied = current();
}

SmartScannerWiring::Applied SmartScannerWiring::current() const
{
    return { m_settings->smartScanEnabled(), m_settings->smartScannerMode(),
        m_settings->serialScannerPortName().trimmed(), m_settings->serialScannerBaudRate() };
}

void SmartScannerWiring::apply()
{
    ++m_applyCount;
    m_scanner->closePort();
    const QString portName = m_settings->serialScannerPortName();
    const bool smart = m_settings->smartScanEnabled();
    if (portName.trimmed().isEmpty() && !smart)
        return;
    const bool serialMode = m_settings->smartScannerMode() == QLatin1String("serial");
    // Serial mode fixes the rate at 9600 whatever was saved; another mode with 115200 saved passes
    // 115200.
    m_scanner->configure(portName, serialMode ? 9600 : m_settings->serialScannerBaudRate(), smart, serialMode ? 1 : 0);
}

void SmartScannerWiring::restartRetryIfNeeded()
{
    if (m_settings->smartScanEnabled() && !m_scanner->smartScannerReady()) {
        m_retryCount = 0;
        m_retryTimer.start();
    } else {
        m_retryTimer.stop();
    }
}

void SmartScannerWiring::start()
{
    apply();
    if (m_settings->smartScanEnabled() && !m_scanner->smartScannerReady()) {
        m_retryCount = 0;
        m_retryTimer.start();
    }
}

void SmartScannerWiring::onSettingsSaved()
{
    const Applied now = current();
    // An unrelated save must not close and reopen the port.
    if (now == m_lastApplied)
        return;
    m_lastApplied = now;
    apply();
    restartRetryIfNeeded();
}

void SmartScannerWiring::onReadinessChanged()
{
    if (m_settings->smartScanEnabled() && !m_scanner->smartScannerReady()) {
        m_retryCount = 0;
        // A running timer is left alone, since starting it again would push its next tick back
        // with every signal.
        if (!m_retryTimer.isActive())
            m_retryTimer.start();
    }
}

void SmartScannerWiring::retry()
{
    if (!m_settings->smartScanEnabled() || m_scanner->smartScannerReady()) {
        m_retryTimer.stop();
        return;
    }
    ++m_retryCount;
    // Logs attempts 1, 20, 40 and so on, so a long search does not fill the log.
    if (m_retryCount == 1 || m_retryCount % 20 == 0)
        qInfo().noquote() << "Smart scanner retry:" << m_retryCount;
    m_scanner->retrySmartScannerDetection();
    if (m_scanner->smartScannerReady())
        m_retryTimer.stop();
}
