#include "DesktopWiring.h"
#include "FakeAutoStartEntry.h"
#include "MessageCapture.h"
#include "TestFolders.h"
#include "WindowFit.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWindow>

namespace {

class PromptRoot : public QObject {
    Q_OBJECT
public:
    int finishedCalls = 0;
    Q_INVOKABLE void desktopStartupPromptFinished() { ++finishedCalls; }
};

} // namespace

class tst_DesktopWiring : public QObject {
    Q_OBJECT

private slots:
    // Where the client area goes so that the frame lies inside the available area; an empty expected
    // rectangle: the window is left where it is.
    void clientIsPlacedSoItsFrameFits_data()
    {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QMargins windows(8, 31, 8, 8);
        QTest::newRow("inside") << QRect(100, 100, 800, 600) << windows << QRect(0, 0, 1366, 728) << QRect();
        // 1366 x 768 with a 40-pixel taskbar: the opening size, placed by the system, reaches under it.
        QTest::newRow("under a taskbar") << QRect(34, 57, 1280, 720) << windows << QRect(0, 0, 1366, 728)
                                         << QRect(34, 31, 1280, 689);
        QTest::newRow("below a top panel")
            << QRect(8, 31, 1280, 720) << windows << QRect(0, 40, 1366, 728) << QRect(8, 71, 1280, 689);
        QTest::newRow("wider and taller than a small screen")
            << QRect(1, 20, 860, 700) << QMargins(1, 20, 1, 5) << QRect(0, 0, 860, 700) << QRect(1, 20, 858, 675);
        QTest::newRow("off the left edge")
            << QRect(-50, 31, 800, 600) << windows << QRect(0, 0, 1366, 728) << QRect(8, 31, 800, 600);
        QTest::newRow("past the right edge")
            << QRect(900, 31, 800, 600) << windows << QRect(0, 0, 1366, 728) << QRect(558, 31, 800, 600);
        QTest::newRow("on a second screen")
            << QRect(1928, 31, 1280, 960) << windows << QRect(1920, 0, 1280, 984) << QRect(1928, 31, 1264, 945);
        QTest::newRow("no frame, no area") << QRect(0, 0, 800, 600) << QMargins() << QRect() << QRect();
    }

    void clientIsPlacedSoItsFrameFits()
    {
        QFETCH(QRect, client);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const std::optional<QRect> fitted = clientGeometryInside(client, frame, available);
        QCOMPARE(fitted.value_or(QRect()), expected);
        if (fitted)
            QVERIFY(available.contains(fitted->marginsAdded(frame)));
    }

    // A window opened at its screen's whole available size, with a minimum of that size, is fitted
    // with its frame; a maximised one is left alone.
    void shownWindowIsFittedOnceItsFrameIsKnown()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();
        QWindow window;
        window.setGeometry(available);
        window.setMinimumSize(available.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (window.frameMargins().isNull())
            QSKIP("this platform draws no window frame");
        QVERIFY(!available.contains(window.frameGeometry()));
        QVERIFY(fitWindowIntoAvailableArea(&window));
        QTRY_VERIFY(available.contains(window.frameGeometry()));
        QVERIFY(!fitWindowIntoAvailableArea(&window));

        window.showMaximized();
        window.setGeometry(available);
        QVERIFY(!fitWindowIntoAvailableArea(&window));
    }

    // The fit is for the window's first placement. A resize or move after the show, however far it
    // reaches past the screen, is the user's (or a test's): no later round undoes it. A window left as
    // the program opened it is still fitted.
    void fitLeavesAResizeOrMoveAfterTheShow_data()
    {
        QTest::addColumn<QRect>("opened"); // relative to the available area's top left
        QTest::addColumn<QRect>("changed"); // null: nobody touches it
        QTest::addColumn<bool>("fitted"); // else the changed geometry stays
        QTest::newRow("left as opened, past the screen's edge") << QRect(0, 0, 120, 0) << QRect() << true;
        QTest::newRow("resized past the screen's edge after the show")
            << QRect(0, 0, -200, -100) << QRect(0, 0, 120, 80) << false;
        QTest::newRow("moved partly off the screen after the show")
            << QRect(0, 0, -200, -100) << QRect(-150, 0, -200, -100) << false;
    }

    void fitLeavesAResizeOrMoveAfterTheShow()
    {
        QFETCH(QRect, opened);
        QFETCH(QRect, changed);
        QFETCH(bool, fitted);
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect available = screen->availableGeometry();
        // The rectangles are offsets: position from the area's corner, size added to the area's.
        const auto inArea = [&available](const QRect& offsets) {
            return QRect(
                available.topLeft() + offsets.topLeft(), available.size() + QSize(offsets.width(), offsets.height()));
        };
        QWindow window;
        window.setGeometry(inArea(opened));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        TestFolders folders;
        QSettings qsettings(folders.root() + QStringLiteral("/org.ini"), QSettings::IniFormat);
        SettingsStore store(&qsettings, folders.root() + QStringLiteral("/config.json"));
        SettingsController settings(&store, store.load(defaultSettings()));
        FakeAutoStartEntry entry;
        DesktopWiring wiring(settings, entry, QStringLiteral("/opt/x"));
        wiring.promptDelayMs = 600000;
        wiring.windowFitRoundsMs = { 0, 20, 60 };
        MessageCapture log;
        wiring.afterLoad(this, &window);
        // Before the first round runs: the fit saw the window as the program opened it.
        if (!changed.isNull())
            window.setGeometry(inArea(changed));
        const QRect shown = window.geometry();
        QVERIFY(!available.contains(window.frameGeometry()));
        // The station's log says how the fit ended; past the last round nothing moves the window again.
        const QString outcome = fitted ? QStringLiteral("Main window fitted into the screen's available area")
                                       : QStringLiteral("Main window fit ended");
        QTRY_VERIFY2_WITH_TIMEOUT(log.anyContains(outcome), qPrintable(log.all().join(QLatin1Char('\n'))), 5000);
        QTest::qWait(wiring.windowFitRoundsMs.last());
        if (fitted)
            QVERIFY2(available.contains(window.frameGeometry()), qPrintable(QDebug::toString(window.frameGeometry())));
        else
            QCOMPARE(window.geometry(), shown);
    }

    void autoStartFollowsStartAndEverySave()
    {
        TestFolders folders;
        QSettings qsettings(folders.root() + QStringLiteral("/org.ini"), QSettings::IniFormat);
        SettingsStore store(&qsettings, folders.root() + QStringLiteral("/config.json"));
        SettingsController settings(&store, store.load(defaultSettings()));
        settings.setPushEnabled(false);
        FakeAutoStartEntry entry;
        const QString program = QStringLiteral("/opt/norvaly/NorvalyCashierPro");
        DesktopWiring wiring(settings, entry, program);

        wiring.start(true);
        QCOMPARE(entry.calls, QStringList { QStringLiteral("write \"/opt/norvaly/NorvalyCashierPro\"") });

        settings.setDesktopAutoStartEnabled(false);
        QVERIFY2(settings.save(), qPrintable(settings.errorMessage()));
        settings.setDesktopAutoStartEnabled(true);
        QVERIFY2(settings.save(), qPrintable(settings.errorMessage()));
        QCOMPARE(entry.calls,
            (QStringList { QStringLiteral("write \"/opt/norvaly/NorvalyCashierPro\""), QStringLiteral("remove"),
                QStringLiteral("write \"/opt/norvaly/NorvalyCashierPro\"") }));
    }

    void promptPlaysAfterTheLoadOnlyWithARootWindow()
    {
        TestFolders folders;
        QSettings qsettings(folders.root() + QStringLiteral("/org.ini"), QSettings::IniFormat);
        SettingsStore store(&qsettings, folders.root() + QStringLiteral("/config.json"));
        SettingsController settings(&store, store.load(defaultSettings()));
        FakeAutoStartEntry entry;
        MessageCapture capture;
        {
            DesktopWiring wiring(settings, entry, QStringLiteral("/opt/x"));
            wiring.promptDelayMs = 0;
            wiring.afterLoad(this, nullptr);
            QTest::qWait(50);
        }
        QVERIFY(capture.starting(QStringLiteral("Desktop startup prompt play:")).isEmpty());

        DesktopWiring wiring(settings, entry, QStringLiteral("/opt/x"));
        wiring.promptDelayMs = 10;
        PromptRoot root;
        wiring.afterLoad(this, &root);
        QVERIFY(capture.starting(QStringLiteral("Desktop startup prompt play:")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(capture.starting(QStringLiteral("Desktop startup prompt play:")).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(root.finishedCalls >= 1, 15000);
    }
};

QTEST_MAIN(tst_DesktopWiring)
#include "tst_DesktopWiring.moc"
