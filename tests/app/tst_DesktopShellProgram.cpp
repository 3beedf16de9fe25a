#include "StopProcess.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

// The real program on an X display with a tray host: the tray icon, "to the tray" and back
// through the tray menu, and the message box of a start-up whose window cannot load.
class tst_DesktopShellProgram : public QObject {
    Q_OBJECT

private:
    struct XcbDeleter {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, XcbDeleter> m_x;
    xcb_window_t m_root = 0;
    TestFolders m_folders;
    QString m_temp;
    QString m_screenshots;
    QProcess m_trayHost;
    QProcess m_station;
    QProcess m_windowManager;

    static QString binary(const char* name) { return QStringLiteral(CASHIER_BINARY_DIR "/bin/") + QLatin1String(name); }

    xcb_atom_t atom(const char* name) const
    {
        auto cookie = xcb_intern_atom(m_x.get(), 0, uint16_t(qstrlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_x.get(), cookie, nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    bool trayHostRuns() const
    {
        auto cookie = xcb_get_selection_owner(m_x.get(), atom("_NET_SYSTEM_TRAY_S0"));
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> reply(
            xcb_get_selection_owner_reply(m_x.get(), cookie, nullptr), &free);
        return reply && reply->owner != XCB_WINDOW_NONE;
    }

    bool viewable(xcb_window_t window) const
    {
        auto cookie = xcb_get_window_attributes(m_x.get(), window);
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> reply(
            xcb_get_window_attributes_reply(m_x.get(), cookie, nullptr), &free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    QRect geometry(xcb_window_t window) const
    {
        auto cookie = xcb_translate_coordinates(m_x.get(), window, m_root, 0, 0);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> at(
            xcb_translate_coordinates_reply(m_x.get(), cookie, nullptr), &free);
        auto gcookie = xcb_get_geometry(m_x.get(), window);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> size(
            xcb_get_geometry_reply(m_x.get(), gcookie, nullptr), &free);
        if (!at || !size)
            return {};
        return QRect(at->dst_x, at->dst_y, size->width, size->height);
    }

    xcb_window_t inputFocus() const
    {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> reply(
            xcb_get_input_focus_reply(m_x.get(), xcb_get_input_focus(m_x.get()), nullptr), &free);
        return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    }

    // A property of 32-bit cardinals (struts, frame extents, the work area).
    QList<quint32> cardinals(xcb_window_t window, const char* name) const
    {
        auto cookie = xcb_get_property(m_x.get(), 0, window, atom(name), XCB_ATOM_CARDINAL, 0, 64);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(m_x.get(), cookie, nullptr), &free);
        QList<quint32> values;
        if (!reply || reply->format != 32)
            return values;
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
            values.append(data[i]);
        return values;
    }

    // The first desktop's work area as the window manager publishes it.
    QRect workArea() const
    {
        const QList<quint32> area = cardinals(m_root, "_NET_WORKAREA");
        return area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])) : QRect();
    }

    // A window with the title bar and borders the window manager drew around it.
    QRect frame(xcb_window_t window) const
    {
        const QList<quint32> extents = cardinals(window, "_NET_FRAME_EXTENTS");
        if (extents.size() < 4)
            return {};
        return geometry(window).marginsAdded(
            QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])));
    }

    // A dock along the screen's bottom edge that keeps `height` pixels for itself, as a taskbar does.
    xcb_window_t addBottomPanel(int height) const
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x.get())).data;
        const xcb_window_t panel = xcb_generate_id(m_x.get());
        xcb_create_window(m_x.get(), XCB_COPY_FROM_PARENT, panel, m_root, 0, int16_t(screen->height_in_pixels - height),
            screen->width_in_pixels, uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
            nullptr);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(
            m_x.get(), XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each edge's span.
        const quint32 strut[12] = { 0, 0, 0, quint32(height), 0, 0, 0, 0, 0, 0, 0, screen->width_in_pixels - 1u };
        xcb_change_property(
            m_x.get(), XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_change_property(
            m_x.get(), XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
        // Placed where it was made (the program's own position), not where the manager would put it.
        quint32 sizeHints[18] = {};
        sizeHints[0] = 1u | 4u; // USPosition, PPosition
        xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, panel, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
            32, 18, sizeHints);
        xcb_map_window(m_x.get(), panel);
        xcb_flush(m_x.get());
        return panel;
    }

    // xdotool finds windows by name or by the owning process.
    static QList<xcb_window_t> xdotoolSearch(const QStringList& arguments)
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), QStringList { QStringLiteral("search") } + arguments);
        xdotool.waitForFinished(10000);
        QList<xcb_window_t> windows;
        const QList<QByteArray> lines = xdotool.readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            bool ok = false;
            const uint id = line.trimmed().toUInt(&ok);
            if (ok)
                windows.append(id);
        }
        return windows;
    }

    static void xdotool(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        process.waitForFinished(10000);
    }

    // What a window manager sends when the user clicks the title bar's close button.
    void requestClose(xcb_window_t window) const
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_x.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_x.get());
    }

    void grab(const QString& name) const
    {
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(m_screenshots + QLatin1Char('/') + name));
    }

    static QImage screen(const QRect& area)
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage();
    }

    QString dailyLogs() const
    {
        QString text;
        const QDir dir(m_folders.dataHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/logs"));
        for (const QString& name : dir.entryList({ QStringLiteral("cashier-*.log") }, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    void start(QProcess& process, const char* program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TMPDIR"), m_temp);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(binary(program));
        QVERIFY(process.waitForStarted(10000));
    }

    static void stop(QProcess& process) { stopProcess(process); }

    // The station's own top-level window: the viewable one of its process that is larger than a tray icon.
    xcb_window_t mainWindow(qint64 pid) const
    {
        for (xcb_window_t w : xdotoolSearch({ QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                 QStringLiteral("^NorvalyTillmoroPro$") })) {
            if (geometry(w).width() > 200)
                return w;
        }
        return 0;
    }

    // The tray icon: a small viewable window of the station's process, embedded in the tray host.
    xcb_window_t trayIconWindow(qint64 pid) const
    {
        for (xcb_window_t w : xdotoolSearch({ QStringLiteral("--pid"), QString::number(pid) })) {
            const QRect r = geometry(w);
            if (viewable(w) && r.width() > 0 && r.width() <= 64 && r.height() <= 64)
                return w;
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (the test runs under xvfb-run)");
        QVERIFY(m_folders.isValid());
        m_temp = m_folders.root() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(m_temp));
        m_screenshots = QStringLiteral(CASHIER_BINARY_DIR "/screenshots");
        QVERIFY(QDir().mkpath(m_screenshots));
        int screen = 0;
        m_x.reset(xcb_connect(nullptr, &screen));
        QVERIFY(m_x && !xcb_connection_has_error(m_x.get()));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x.get())).data->root;

        // Consent given before, so the window opens on the login screen.
        QSettings settings(
            m_folders.configHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("privacy/licenseAccepted"), true);
        settings.sync();
    }

    void cleanup() { stop(m_station); }
    void cleanupTestCase()
    {
        stop(m_trayHost);
        stop(m_windowManager);
    }

    void trayIconHidesAndBringsBackTheWindow()
    {
        m_trayHost.start(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                QStringLiteral("120"), QStringLiteral("--height"), QStringLiteral("32"),
                QStringLiteral("--transparent"), QStringLiteral("false") });
        QVERIFY2(m_trayHost.waitForStarted(10000), "trayer is missing (scripts/setup.sh installs it)");
        QTRY_VERIFY_WITH_TIMEOUT(trayHostRuns(), 15000);

        QProcess& station = m_station;
        start(station, "NorvalyCashierPro");
        QTRY_VERIFY_WITH_TIMEOUT(dailyLogs().contains(QStringLiteral("System tray available: true")), 30000);
        xcb_window_t window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = mainWindow(station.processId())) != 0 && viewable(window), 30000);
        xcb_window_t icon = 0;
        QTRY_VERIFY_WITH_TIMEOUT((icon = trayIconWindow(station.processId())) != 0, 15000);
        // The icon had its picture when it was shown.
        QVERIFY2(!dailyLogs().contains(QStringLiteral("No Icon set")), qPrintable(dailyLogs().right(2000)));

        // Closing asks first; its default choice puts the station in the tray.
        const QImage before = screen(geometry(window));
        requestClose(window);
        QTRY_VERIFY_WITH_TIMEOUT(screen(geometry(window)) != before, 15000);
        QTest::qWait(300); // the dialog's opening transition
        grab(QStringLiteral("close-dialog-xvfb.png"));
        // Typed on the keyboard, which the station gave its window. `key --window` would press
        // through XTest (the window has the focus) but release by a sent event (it is gone to the
        // tray): the server would hold Return down and drop the tray menu's Return below.
        QTRY_COMPARE_WITH_TIMEOUT(inputFocus(), window, 15000);
        xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
        QTRY_VERIFY_WITH_TIMEOUT(dailyLogs().contains(QStringLiteral("Main window minimized to tray")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(window), 15000);
        QVERIFY(viewable(icon));
        // Qt takes the keyboard's leaving the hidden window as the station's going inactive 100 ms
        // later, and going inactive closes an open menu: a right-click within those 100 ms (no
        // hand is that fast) would see the menu open and shut at once.
        QTRY_VERIFY_WITH_TIMEOUT(dailyLogs()
                                     .section(QStringLiteral("Main window minimized to tray"), 1)
                                     .contains(QStringLiteral("Application state changed: inactive")),
            15000);

        // The tray menu's first entry shows the window again.
        const QRect at = geometry(icon);
        const auto shownWindows = [&station] {
            return xdotoolSearch(
                { QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(station.processId()) })
                .size();
        };
        const qsizetype shownBefore = shownWindows();
        xdotool({ QStringLiteral("mousemove"), QString::number(at.center().x()), QString::number(at.center().y()) });
        xdotool({ QStringLiteral("click"), QStringLiteral("3") });
        // The keys go to the menu once it is up, however slowly this machine opens it.
        QTRY_VERIFY_WITH_TIMEOUT(shownWindows() > shownBefore, 15000);
        grab(QStringLiteral("tray-menu.png"));
        xdotool({ QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return") });
        QTRY_VERIFY_WITH_TIMEOUT(viewable(window), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(dailyLogs().contains(QStringLiteral("Main window restore completed")), 15000);

        // The show/hide hotkey (Ctrl+F12 by default) hides the window in front and brings it back.
        QVERIFY(dailyLogs().contains(QStringLiteral("hotkeys registered count=7")));
        xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+F12") });
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(window), 15000);
        xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+F12") });
        QTRY_VERIFY_WITH_TIMEOUT(viewable(window), 15000);
    }

    void brokenWindowShowsAMessageBoxAndExitsWithMinusOne()
    {
        QProcess& station = m_station;
        start(station, "broken_ui_station");
        QList<xcb_window_t> boxes;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(boxes = xdotoolSearch({ QStringLiteral("--name"), QStringLiteral("NorvalyTillmoro启动失败") })).isEmpty(),
            30000);
        QVERIFY(station.state() == QProcess::Running); // the box waits for the merchant
        QTest::qWait(200);
        grab(QStringLiteral("ui-load-failure.png"));
        xdotool({ QStringLiteral("key"), QStringLiteral("--window"), QString::number(boxes.first()),
            QStringLiteral("Return") });
        QVERIFY(station.waitForFinished(15000));
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(qint8(station.exitCode()), qint8(-1));
        QVERIFY(dailyLogs().contains(QStringLiteral("Tillmoro主界面加载失败，程序无法启动。")));
    }

    // The window opens at the work area's height; its title bar and borders would put its bottom
    // under a taskbar. Under a window manager and a 100-pixel dock, the whole frame stays in the area.
    void windowFrameStaysInTheWorkArea()
    {
        // The dock is up before the window manager, which takes in the windows it finds at its start:
        // a dock mapped while it starts could be missed.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x.get())).data;
        const xcb_window_t panel = addBottomPanel(100);
        const QRect area(0, 0, screen->width_in_pixels, screen->height_in_pixels - 100);
        m_windowManager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        QVERIFY2(m_windowManager.waitForStarted(10000), "openbox is missing (scripts/setup.sh installs it)");
        QTRY_COMPARE_WITH_TIMEOUT(workArea(), area, 15000);

        QProcess& station = m_station;
        start(station, "NorvalyCashierPro");
        xcb_window_t window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = mainWindow(station.processId())) != 0 && viewable(window), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(frame(window).isValid(), 15000);
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(frame(window)),
            qPrintable(QStringLiteral("frame %1,%2 %3x%4 in the work area %5x%6")
                           .arg(frame(window).x())
                           .arg(frame(window).y())
                           .arg(frame(window).width())
                           .arg(frame(window).height())
                           .arg(area.width())
                           .arg(area.height())),
            15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            dailyLogs().contains(QStringLiteral("Main window fitted into the screen's available area")), 15000);
        QTest::qWait(500); // the frame drawn at the new size
        grab(QStringLiteral("window-above-a-taskbar.png"));
        xcb_destroy_window(m_x.get(), panel);
        xcb_flush(m_x.get());
    }
};

QTEST_MAIN(tst_DesktopShellProgram)
#include "tst_DesktopShellProgram.moc"
