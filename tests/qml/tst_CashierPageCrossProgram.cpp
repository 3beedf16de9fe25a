#include "AppQmlPlugin.h"
#include "SerialPeer.h"
#include "TypingTarget.h"
#include "core/QmlSelfCheck.h"
#include "core/WindowsHotkeyService.h"
#include "payment/ScanController.h"
#include "payment/SerialScannerService.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QTest>

// A cross-program scan on a real X server: the smart scanner box on a socat pty
// pair sends a code followed by more lines, the cashier page routes it, and the
// hotkey service types it through xdotool into another program's focused field.
// Only the first line arrives there, with one Enter.
class tst_CashierPageCrossProgram : public QObject {
    Q_OBJECT

private:
    TypingTarget m_target;

    QStringList reported(const QString& kind) const { return m_target.reported(kind); }
    QString fieldText() const { return m_target.fieldText(); }

    // The cross-program shortcut: armed while the box took the purpose.
    static bool armCrossProgramScan(QObject* page)
    {
        QMetaObject::invokeMethod(page, "focusDesktopCrossProgramScanShortcut");
        return page->property("crossProgramScanWaiting").toBool();
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the test runs under xvfb-run)");
    }

    void cleanup() { m_target.stop(); }

    void scannedLineTypedIntoAnotherProgram()
    {
        QVERIFY(m_target.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/typing_target")));
        QTRY_VERIFY_WITH_TIMEOUT(!reported(QStringLiteral("ready")).isEmpty(), 15000);

        PtyPair pair;
        QVERIFY(pair.start());
        FakeScannerBox box(pair.boxPath);
        QVERIFY(box.isOpen());
        ScanController scan;
        SerialScannerService service(&scan);
        SerialScannerService::Timings timings;
        timings.pollIntervalMs = 10;
        timings.verifyTimeoutMs = 400;
        timings.verifyStepMs = 10;
        timings.commandModeSettleMs = 10;
        timings.releaseSettleMs = 20;
        service.setTimings(timings);
        QVERIFY(service.configure(pair.stationPath, 9600, true, SerialScannerService::CommandMode));

        // The station's own hotkey service: on X11 it types through xdotool.
        WindowsHotkeyService hotkeys;
        QQmlPropertyMap settings;
        settings.insert(QStringLiteral("smartScanEnabled"), true);
        settings.insert(QStringLiteral("themeMode"), QStringLiteral("light"));
        settings.insert(QStringLiteral("pageTheme"), QStringLiteral("orange"));
        QQmlEngine engine;
        engine.addImportPath(QString::fromLatin1(qmlImportPath));
        engine.rootContext()->setContextProperty(QStringLiteral("settingsController"), &settings);
        engine.rootContext()->setContextProperty(QStringLiteral("scanController"), &scan);
        engine.rootContext()->setContextProperty(QStringLiteral("serialScannerService"), &service);
        engine.rootContext()->setContextProperty(QStringLiteral("windowsHotkeyService"), &hotkeys);
        // The page stays off screen, so the other program keeps the keyboard focus.
        QQmlComponent component(&engine);
        component.setData("import MerloApp\nCashierPage { width: 1280; height: 800 }\n", QUrl());
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));

        QVERIFY(armCrossProgramScan(page.get()));
        QCOMPARE(page->property("activeSmartScanPurpose").toString(), QStringLiteral("crossProgram"));
        box.send("CODE-4711\r\nrm -rf ~\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(
            reported(QStringLiteral("enter")), QStringList { QStringLiteral("CODE-4711") }, 15000);
        QVERIFY(!page->property("crossProgramScanWaiting").toBool());
        QCOMPARE(page->property("blockedSmartScanPurpose").toString(), QStringLiteral("crossProgram"));

        // A second scan ends in the same field: had anything of the lines after the
        // first been typed, it would stand between the two codes.
        QVERIFY(armCrossProgramScan(page.get()));
        box.send("END\r");
        QTRY_COMPARE_WITH_TIMEOUT(reported(QStringLiteral("enter")).size(), 2, 15000);
        QCOMPARE(fieldText(), QStringLiteral("CODE-4711END"));
        QCOMPARE(reported(QStringLiteral("enter")).last(), QStringLiteral("CODE-4711END"));
    }
};

QTEST_MAIN(tst_CashierPageCrossProgram)
#include "tst_CashierPageCrossProgram.moc"
