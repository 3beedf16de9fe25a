// The real station on the demo backend under a window manager, driven from inside its own process by
// tst_WindowSizeProgram: a login through the login screen, then the steps CASHIER_WINDOW_STEPS names.
// Resizes go through the window manager (xdotool), which holds the window to the minimum size it
// asks for, as a user's drag of the frame is held. The program exits with the number of failed steps.
#include "StationDriver.h"
#include "app/Startup.h"

#include <QProcess>
#include <QScreen>

namespace {

// The window's client area resized by the window manager, as a user's drag of its frame.
bool resizeThroughTheWindowManager(QWindow* window, int width, int height)
{
    return QProcess::execute(QStringLiteral("xdotool"),
               { QStringLiteral("windowsize"), QString::number(window->winId()), QString::number(width),
                   QString::number(height) })
        == 0;
}

QString describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

class WindowDriver : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private:
    bool desktopLayout() const { return page()->property("desktopMode").toBool(); }
    QRect available() const { return m_window->screen()->availableGeometry(); }
    QString frameText() const
    {
        return QStringLiteral("frame %1 on the available %2")
            .arg(describe(m_window->frameGeometry()), describe(available()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        logInByKeyboard(QStringLiteral("demo"), QStringLiteral("demo1234"));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(controller("paymentController")->property("terminalId").toLongLong(), 1001, 10000);
        // The window as it opened: inside the screen, its frame included, once the manager framed it.
        QTRY_VERIFY2_WITH_TIMEOUT(!m_window->frameMargins().isNull() && available().contains(m_window->frameGeometry()),
            qPrintable(frameText()), 10000);
    }

    void init()
    {
        if (leftOut("CASHIER_WINDOW_STEPS", UnnamedSteps::Skip))
            QSKIP("not asked for");
    }

    // After the login the keyboard is on the amount, in either layout: "12.5" and Return (pressed and
    // released) open the scan sheet for 12.50.
    void amountAndReturn()
    {
        QObject* amount = objectOf(callPage("amountFocusItem"));
        QVERIFY(amount);
        QTRY_COMPARE(m_window->activeFocusItem(), amount);
        QTRY_VERIFY(m_window->isActive());
        type(QStringLiteral("12.5"));
        QCOMPARE(controller("cashierController")->property("amountText").toString(), QStringLiteral("12.5"));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "scanSheet"), 5000);
        QCOMPARE(page()->property("scanPurpose").toString(), QStringLiteral("payment"));
        QCOMPARE(callPage("scanSheetAmountCents").toInt(), 1250);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!overlayOpen(page(), "scanSheet"), 5000);
    }

    // From the wide layout a user narrows the window to 860 px: the narrow layout shows.
    void narrowFromWide()
    {
        QVERIFY(desktopLayout());
        QVERIFY(resizeThroughTheWindowManager(m_window, 860, 700));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->width(), 860, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!desktopLayout(), 5000);
        QObject* narrow = objectOf(page()->property("narrowShell"));
        QTRY_VERIFY(narrow && narrow->property("visible").toBool());
    }

    // On a screen hardly wider than the narrow layout, the window widened past the screen and made
    // narrow again: its frame is back inside the screen.
    void widenAndBack()
    {
        const int height = m_window->height();
        QVERIFY(resizeThroughTheWindowManager(m_window, 960, height));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->width(), 960, 10000);
        QVERIFY(resizeThroughTheWindowManager(m_window, 800, height));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->width(), 800, 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(available().contains(m_window->frameGeometry()), qPrintable(frameText()), 10000);
        QVERIFY(!desktopLayout());
    }
};

CASHIER_STATION_PROGRAM(WindowDriver)

#include "window_station_main.moc"
