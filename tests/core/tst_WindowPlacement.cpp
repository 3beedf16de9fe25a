/*
 * Drives WindowsHotkeyService against real windows on an X server and checks where they end up.
 * The window tests show their windows, wait for the server to expose them, call the service by
 * window title and compare the returned map, the frame position or the active window. All tests
 * share one temporary settings folder, made in initTestCase before anything reads settings, so a
 * saved position outlives the test that wrote it. The expected coordinates hold only for the 1280
 * x 800 screen checked there.
 */
#include "TestFolders.h"
#include "core/WindowsHotkeyService.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

const QString floatTitle = QStringLiteral("NorvalyTillmoroPro快捷悬浮窗");
const QString mainTitle = QStringLiteral("NorvalyTillmoroPro");

// The window lives as long as the returned pointer, so the windows of one test are gone before the
// next one searches by title. Callers still have to wait for exposure, as the server maps the
// window asynchronously.
std::unique_ptr<QWindow> showWindow(const QString& title, const QRect& geometry, Qt::WindowType type = Qt::Window)
{
    auto window = std::make_unique<QWindow>();
    window->setFlags(type);
    window->setTitle(title);
    window->setGeometry(geometry);
    window->show();
    return window;
}

} // namespace

// The station's own windows on an X server: docking the floating window at a screen edge and
// remembering it across runs, raising a window, and dropping one from the taskbar.
class tst_WindowPlacement : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolders> m_folders;

    QString settingsFile() const
    {
        // This is the path QSettings derives on Unix from the organization and application names
        // set in initTestCase, so they must change together.
        return m_folders->configHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro.conf");
    }

private slots:
    void initTestCase()
    {
        // A skip here skips every test of the class.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the test runs under xvfb-run)");
        // Before the first QSettings, so that the default settings land in the temporary folder.
        m_folders = std::make_unique<TestFolders>();
        QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
        QCoreApplication::setApplicationName(QStringLiteral("NorvalyTillmoroPro"));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 800));
    }

    void snapRemembersAndAFreshServiceRestores()
    {
        auto window = showWindow(floatTitle, QRect(100, 200, 240, 160));
        QTRY_VERIFY(window->isExposed());
        {
            WindowsHotkeyService service;
            // Nothing is saved yet, which holds only while no earlier test remembers a position.
            QVERIFY(service.restoreWindowToSavedScreenEdge(floatTitle, 10).isEmpty());

            // The centre at 100 + 120 = 220 is left of 640, so the window docks left and keeps its
            // y of 200; true asks for the place to be remembered.
            const QVariantMap placed = service.snapWindowToScreenEdge(floatTitle, 10, true);
            QCOMPARE(placed.value("edge").toString(), QStringLiteral("left"));
            QCOMPARE(placed.value("x").toInt(), 10);
            QCOMPARE(placed.value("y").toInt(), 200);
            QCOMPARE(placed.value("width").toInt(), 240);
            QCOMPARE(placed.value("screenWidth").toInt(), 1280);
            QCOMPARE(placed.value("physicalScreenWidth").toInt(), 1280);
            QCOMPARE(placed.value("availableHeight").toInt(), 800);
            QTRY_COMPARE(window->framePosition(), QPoint(10, 200));
            QVERIFY(window->flags().testFlag(Qt::WindowStaysOnTopHint));
        }
        // Read back from the file itself.
        {
            QSettings file(settingsFile(), QSettings::IniFormat);
            QCOMPARE(file.value("ui/desktopFloatPositionSaved").toBool(), true);
            QCOMPARE(file.value("ui/desktopFloatEdge").toString(), QStringLiteral("left"));
            // y may run from 10 to 800 - 160 - 10 = 630, so 200 is (200 - 10) / 620 of the way.
            QVERIFY(qAbs(file.value("ui/desktopFloatYRatio").toDouble() - 190.0 / 620.0) < 1e-9);
        }

        // Moved far off so that the restore has work to do. The first service is gone, so the
        // place can only come from the settings: 10 + 190 / 620 * 620 = 200.
        window->setFramePosition(QPoint(900, 40));
        QTRY_COMPARE(window->framePosition(), QPoint(900, 40));
        WindowsHotkeyService fresh;
        const QVariantMap restored = fresh.restoreWindowToSavedScreenEdge(floatTitle, 10);
        QCOMPARE(restored.value("edge").toString(), QStringLiteral("left"));
        QCOMPARE(restored.value("y").toInt(), 200);
        QTRY_COMPARE(window->framePosition(), QPoint(10, 200));

        // A saved "Left" is not "left": the window goes right. A restore writes nothing.
        {
            QSettings file(settingsFile(), QSettings::IniFormat);
            file.setValue("ui/desktopFloatEdge", "Left");
            file.setValue("ui/desktopFloatYRatio", 1.7);
        }
        const QVariantMap right = fresh.restoreWindowToSavedScreenEdge(floatTitle, 10);
        QCOMPARE(right.value("edge").toString(), QStringLiteral("right"));
        QCOMPARE(right.value("yRatio").toDouble(), 1.0);
        // The ratio of 1.7 is cut to 1, the lowest allowed y: 800 - 10 - 160 = 630.
        QTRY_COMPARE(window->framePosition(), QPoint(1280 - 10 - 240, 800 - 10 - 160));
        QSettings file(settingsFile(), QSettings::IniFormat);
        QCOMPARE(file.value("ui/desktopFloatEdge").toString(), QStringLiteral("Left"));
    }

    void suffixedTitleIsFoundBySnapButNotByForeground()
    {
        auto main = showWindow(mainTitle, QRect(300, 100, 400, 300));
        auto floating = showWindow(floatTitle + QStringLiteral(" - x"), QRect(900, 300, 200, 100));
        QTRY_VERIFY(main->isExposed() && floating->isExposed());
        main->requestActivate();
        QTRY_VERIFY(main->isActive());

        WindowsHotkeyService service;
        // The search text may be just the start of a title. The centre at 900 + 100 = 1000 is
        // right of 640, hence x = 1070.
        const QVariantMap placed = service.snapWindowToScreenEdge(floatTitle, 10, false);
        QCOMPARE(placed.value("edge").toString(), QStringLiteral("right"));
        QTRY_COMPARE(floating->framePosition(), QPoint(1280 - 10 - 200, 300));

        // The foreground needs the exact title; without it the program's front window is taken.
        QVERIFY(service.forceApplicationWindowToForeground(floatTitle));
        QVERIFY(main->isActive());
        QVERIFY(!floating->isActive());
        QVERIFY(service.forceApplicationWindowToForeground(floatTitle + QStringLiteral(" - x")));
        // Checked without waiting, so the call has to return only once the window is active.
        QVERIFY(floating->isActive());
        QVERIFY(service.foregroundWindowBelongsToApplication());
        // An unknown title still succeeds as long as the program has a window that can be in
        // front.
        QVERIFY(service.forceApplicationWindowToForeground(QStringLiteral("no such window")));
        QVERIFY(floating->isActive());
    }

    void foregroundByExactTitle()
    {
        auto main = showWindow(mainTitle, QRect(300, 100, 400, 300));
        auto reminder = showWindow(QStringLiteral("客户提醒任务"), QRect(500, 200, 300, 200));
        QTRY_VERIFY(main->isExposed() && reminder->isExposed());
        main->requestActivate();
        QTRY_VERIFY(main->isActive());

        WindowsHotkeyService service;
        // Blanks around the title are trimmed before the exact comparison.
        QVERIFY(service.forceApplicationWindowToForeground(QStringLiteral("  客户提醒任务 ")));
        QVERIFY(reminder->isActive());

        // Hidden and tool windows are never brought forward.
        main->hide();
        reminder->hide();
        auto tool = showWindow(QStringLiteral("tool"), QRect(0, 0, 100, 100), Qt::Tool);
        QTRY_VERIFY(tool->isExposed());
        // With the others hidden, neither the title nor the fallback to a front window finds a
        // candidate.
        QVERIFY(!service.forceApplicationWindowToForeground(QStringLiteral("tool")));
        QVERIFY(!service.forceApplicationWindowToForeground(QString()));
    }

    void taskbarAndMissingWindows()
    {
        WindowsHotkeyService service;
        // No window has this title yet, so the call fails; the same call succeeds below once the
        // notice exists.
        QVERIFY(!service.hideWindowFromTaskbar(QStringLiteral("NorvalyTillmoroPro收款提示")));
        QVERIFY(service.snapWindowToScreenEdge(QStringLiteral("nothing"), 10, true).isEmpty());
        QVERIFY(!service.hideWindowFromTaskbar(QString()));

        // Hidden windows count for the taskbar; a tool window stays one.
        auto notice = std::make_unique<QWindow>();
        notice->setTitle(QStringLiteral("NorvalyTillmoroPro收款提示"));
        QVERIFY(service.hideWindowFromTaskbar(QStringLiteral("NorvalyTillmoroPro收款提示")));
        QCOMPARE(notice->type(), Qt::Tool);
        // Asking twice is allowed and changes nothing.
        QVERIFY(service.hideWindowFromTaskbar(QStringLiteral("NorvalyTillmoroPro收款提示")));
        QCOMPARE(notice->type(), Qt::Tool);

        // A window on screen stays there as a tool window.
        auto floating = showWindow(floatTitle, QRect(50, 50, 200, 100));
        QTRY_VERIFY(floating->isExposed());
        QVERIFY(service.hideWindowFromTaskbar(floatTitle));
        QCOMPARE(floating->type(), Qt::Tool);
        QVERIFY(floating->isVisible());
        QTRY_VERIFY(floating->isExposed());
        // Unlike the foreground search, docking also finds tool windows; the centre at 50 + 100 =
        // 150 gives the left edge.
        QCOMPARE(service.snapWindowToScreenEdge(floatTitle, 10, false).value("x").toInt(), 10);
    }

    void screenUnderAPoint()
    {
        WindowsHotkeyService service;
        const QVariantMap screen = service.screenGeometryForPoint(20, 20);
        QCOMPARE(screen.value("width").toInt(), 1280);
        QCOMPARE(screen.value("height").toInt(), 800);
        // Desktop units and pixels coincide here, which is why a docking margin of 10 stays 10 in
        // the tests above.
        QCOMPARE(screen.value("devicePixelRatio").toDouble(), 1.0);
        QCOMPARE(screen.value("name").toString(), QGuiApplication::primaryScreen()->name());
        // Off every screen: the primary one.
        QCOMPARE(service.screenGeometryForPoint(-5000, 9000).value("width").toInt(), 1280);
    }
};

QTEST_MAIN(tst_WindowPlacement)
#include "tst_WindowPlacement.moc"
