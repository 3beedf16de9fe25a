/*
 * Checks how the wiring between saved settings and the smart scanner applies settings and retries,
 * with a port device whose opens all fail. Each test gets its own chain of settings, store, scan
 * controller and scanner service over a temporary folder. A test edits and saves the settings,
 * tells its wiring through onSettingsSaved(), and reads the wiring's counters and timer state. The
 * wiring is a local of the test, so it is gone before cleanup() destroys the objects it was given.
 */
#include "SmartScannerWiring.h"
#include "TestFolders.h"
#include "payment/ScanController.h"
#include "payment/SerialScannerService.h"
#include "platform/SerialPortDevice.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include <QSettings>
#include <QTest>

namespace {

// A machine without serial ports: every open fails, so the smart scanner is never ready.
class NoPortsDevice final : public SerialPortDevice {
public:
    QStringList enumeratePortNames() override { return {}; }
    OpenResult open(const QString&, int) override { return OpenResult::OpenFailed; }
    bool isOpen() const override { return false; }
    void close() override { }
    qint64 write(const QByteArray&) override { return -1; }
    bool queuedInputBytes(qint64*) override { return false; }
    QByteArray read(qint64) override { return {}; }
    void purgeInput() override { }
    void waitForInput(int) override { }
    SystemError lastError() const override { return { 2, QStringLiteral("no such port") }; }
};

} // namespace

class tst_SmartScannerWiring : public QObject {
    Q_OBJECT

private:
    // Declared in the order of dependence: later objects are built with raw pointers or paths from
    // earlier ones, so the owners must outlive their users.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<QSettings> m_qsettings;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<SettingsController> m_settings;
    std::unique_ptr<ScanController> m_scan;
    std::unique_ptr<SerialScannerService> m_scanner;

    // A failed QVERIFY2 returns from this helper only; the test is marked failed, but its body
    // runs on.
    void saveWith(const std::function<void(SettingsController&)>& edit)
    {
        edit(*m_settings);
        QVERIFY2(m_settings->save(), qPrintable(m_settings->errorMessage()));
    }

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        // The explicit INI file keeps the test away from the user's own settings.
        m_qsettings = std::make_unique<QSettings>(m_folders->root() + QStringLiteral("/org.ini"), QSettings::IniFormat);
        m_store
            = std::make_unique<SettingsStore>(m_qsettings.get(), m_folders->root() + QStringLiteral("/config.json"));
        m_settings = std::make_unique<SettingsController>(m_store.get(), m_store->load(defaultSettings()));
        m_settings->setPushEnabled(false);
        m_scan = std::make_unique<ScanController>();
        m_scanner = std::make_unique<SerialScannerService>(m_scan.get(), std::make_unique<NoPortsDevice>());
    }

    void cleanup()
    {
        // Users go before what they point to. The folder goes last, since QSettings may still
        // write its file when destroyed.
        m_scanner.reset();
        m_scan.reset();
        m_settings.reset();
        m_store.reset();
        m_qsettings.reset();
        m_folders.reset();
    }

    // Nothing is saved first, so this rests on defaultSettings() having smart scan off.
    void smartScanOffLeavesPortClosed()
    {
        SmartScannerWiring wiring(m_settings.get(), m_scanner.get());
        wiring.start();
        QVERIFY(!wiring.retryTimerActive());
        QVERIFY(m_scanner->runningPortName().isEmpty());
    }

    void retriesWhileNotReadyAndLogsFirstAndEveryTwentieth()
    {
        saveWith([](SettingsController& s) { s.setSmartScanEnabled(true); });
        SmartScannerWiring wiring(m_settings.get(), m_scanner.get());
        wiring.start();
        QVERIFY(wiring.retryTimerActive());
        QCOMPARE(wiring.retryCount(), 0);

        // Expected messages must be registered before they are logged, and the test fails if one
        // does not come.
        QTest::ignoreMessage(QtInfoMsg, "Smart scanner retry: 1");
        QTest::ignoreMessage(QtInfoMsg, "Smart scanner retry: 20");
        for (int i = 0; i < 20; ++i)
            wiring.retry();
        QCOMPARE(wiring.retryCount(), 20);
        QVERIFY(wiring.retryTimerActive());
    }

    void unrelatedSaveDoesNotReopenThePort()
    {
        saveWith([](SettingsController& s) { s.setSmartScanEnabled(true); });
        SmartScannerWiring wiring(m_settings.get(), m_scanner.get());
        wiring.start();
        // The one apply is from start(). The merchant name does not concern the scanner, so the
        // count must stay at 1.
        QCOMPARE(wiring.applyCount(), 1);
        saveWith([](SettingsController& s) { s.setPrintMerchantName(QStringLiteral("一号店")); });
        wiring.onSettingsSaved();
        QCOMPARE(wiring.applyCount(), 1);
    }

    void switchingSmartScanStopsAndRestartsRetries()
    {
        saveWith([](SettingsController& s) { s.setSmartScanEnabled(true); });
        SmartScannerWiring wiring(m_settings.get(), m_scanner.get());
        wiring.start();
        wiring.retry();
        QCOMPARE(wiring.retryCount(), 1);

        saveWith([](SettingsController& s) { s.setSmartScanEnabled(false); });
        wiring.onSettingsSaved();
        QVERIFY(!wiring.retryTimerActive());
        // Switching off counts as an apply too: one from start(), one from this save.
        QCOMPARE(wiring.applyCount(), 2);

        saveWith([](SettingsController& s) { s.setSmartScanEnabled(true); });
        wiring.onSettingsSaved();
        QVERIFY(wiring.retryTimerActive());
        QCOMPARE(wiring.retryCount(), 0);
        // The next retry is counted from one again.
        QTest::ignoreMessage(QtInfoMsg, "Smart scanner retry: 1");
        wiring.retry();
    }

    void timerDrivesRetries()
    {
        saveWith([](SettingsController& s) { s.setSmartScanEnabled(true); });
        SmartScannerWiring wiring(m_settings.get(), m_scanner.get());
        // Set before start(), so that the test need not wait out the normal interval.
        wiring.setRetryIntervalMs(20);
        QTest::ignoreMessage(QtInfoMsg, "Smart scanner retry: 1");
        wiring.start();
        // QTRY_VERIFY runs the event loop, without which the timer could not fire. A count of two
        // shows that it repeats, and more ticks may pass between two checks.
        QTRY_VERIFY(wiring.retryCount() >= 2);
    }
};

QTEST_MAIN(tst_SmartScannerWiring)
#include "tst_SmartScannerWiring.moc"
