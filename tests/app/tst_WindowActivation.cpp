#include "WindowActivation.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

// On an X server without a window manager, as in a kiosk session: nobody but the station makes
// its window the active one, when it shows and when another window of it that had the keyboard
// closes.
class tst_WindowActivation : public QObject {
    Q_OBJECT

    // Shown and made active, as a window manager would; a later one takes the keyboard from the first.
    static bool showActive(QRasterWindow& window, int width, int height)
    {
        window.resize(width, height);
        window.show();
        window.requestActivate();
        return QTest::qWaitFor([&window] { return window.isActive(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
    }

    void shownWindowBecomesActive_data()
    {
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("shown before the start-up wires it") << true;
        QTest::newRow("shown after") << false;
    }

    void shownWindowBecomesActive()
    {
        QFETCH(bool, shownFirst);
        QRasterWindow main;
        main.resize(320, 240);
        if (shownFirst)
            main.show();
        const WindowActivation activation(&main);
        if (!shownFirst)
            main.show();
        QTRY_VERIFY_WITH_TIMEOUT(main.isActive(), 10000);
        QCOMPARE(QGuiApplication::focusWindow(), &main);
    }

    void closedWindowHandsTheKeyboardBack()
    {
        QRasterWindow main;
        QVERIFY(showActive(main, 320, 240));
        const WindowActivation activation(&main);

        QRasterWindow alert;
        QVERIFY(showActive(alert, 200, 100));
        QVERIFY(!main.isActive());

        alert.hide();
        QTRY_VERIFY_WITH_TIMEOUT(main.isActive(), 10000);
    }

    // A popup (the tray's menu) takes the keyboard by a grab, not the focus: when it goes, the
    // keyboard stays where it was, here with another window, instead of going to the main window.
    void closedPopupLeavesTheFocusWhereItWas()
    {
        QRasterWindow main;
        QVERIFY(showActive(main, 320, 240));
        const WindowActivation activation(&main);
        QRasterWindow other;
        QVERIFY(showActive(other, 200, 100));

        QRasterWindow popup;
        popup.setFlags(Qt::Popup);
        popup.setGeometry(40, 40, 120, 60);
        popup.show();
        QTRY_VERIFY_WITH_TIMEOUT(popup.isExposed(), 10000);
        QVERIFY(popup.setKeyboardGrabEnabled(true));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), &popup, 10000);

        popup.hide();
        // The server's focus, asked after the hide's requests went out: no activation went with them.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> focus(
            xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr), &free);
        QVERIFY(focus);
        QCOMPARE(focus->focus, xcb_window_t(other.winId()));
        QTRY_VERIFY_WITH_TIMEOUT(other.isActive(), 10000);
        QVERIFY(!main.isActive());
    }

    // A window the station hid (to the tray) is not brought back by another window's closing.
    void hiddenWindowStaysHidden()
    {
        QRasterWindow main;
        QVERIFY(showActive(main, 320, 240));
        const WindowActivation activation(&main);
        QRasterWindow alert;
        QVERIFY(showActive(alert, 200, 100));
        main.hide();
        alert.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!alert.isActive(), 10000);
        QVERIFY(!main.isVisible());
        QVERIFY(!main.isActive());
    }
};

QTEST_MAIN(tst_WindowActivation)
#include "tst_WindowActivation.moc"
