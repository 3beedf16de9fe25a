/*
 * Follows a shortcut from the settings to a call on the QML root. HotkeyWiring registers the
 * settings' shortcuts with a WindowsHotkeyService, registers them again after a save, and passes
 * activations to the object that the connectDispatch callback returns. That root is a small QML
 * object appending the name of each called function to one string, so the tests compare a growing
 * text that also proves the order. Some tests use a fake key backend; those that press real keys
 * through xdotool skip unless the platform is xcb. Settings and engine are built afresh for each
 * test, while service and wiring live inside the test itself.
 */
#include "FakeGlobalHotkeys.h"
#include "FakeTextTyping.h"
#include "HotkeyWiring.h"
#include "MessageCapture.h"
#include "TestFolders.h"
#include "core/WindowsHotkeyService.h"
#include "platform/X11GlobalHotkeys.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSettings>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>

namespace {

// A UI root that writes down which quick-action functions were called.
const QByteArray recordingRoot = R"(
import QtQml
QtObject {
    property string calls: ""
    property bool stationInFront: false
    function quickPayment() {
        calls += "quickPayment;"
        stationInFront = typeof windowsHotkeyService !== "undefined"
                && windowsHotkeyService.foregroundWindowBelongsToApplication()
    }
    function quickCouponVerify() { calls += "quickCouponVerify;" }
    function quickUnattendedVerify() { calls += "quickUnattendedVerify;" }
    function quickBackgroundCouponVerify() { calls += "quickBackgroundCouponVerify;" }
    function quickAiVoice() { calls += "quickAiVoice;" }
    function quickRetailCheckout() { calls += "quickRetailCheckout;" }
    function quickCrossProgramScan() { calls += "quickCrossProgramScan;" }
}
)";

// Blocks for up to ten seconds without running the test's event loop, so calls queued to the root
// by a key press arrive only in a later QTRY macro. A program that cannot start, times out,
// crashes or exits nonzero gives false.
bool runs(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool xdotool(const QStringList& arguments)
{
    return runs(QStringLiteral("xdotool"), arguments);
}

// xcb_connect returns a connection object even when connecting fails, and that one must be
// disconnected too. Disconnecting also makes the server drop the key grabs this client holds.
struct XcbDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

} // namespace

// Hotkeys from the settings to the UI root: registration at start and after saves, and real
// key presses on an X server (xdotool) reaching the root's quick-action functions.
class tst_HotkeyWiring : public QObject {
    Q_OBJECT

private:
    // Each layer is handed raw pointers to layers above it, so the order here is also the order of
    // construction, and teardown runs the other way.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<QSettings> m_qsettings;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<SettingsController> m_settings;
    std::unique_ptr<QQmlApplicationEngine> m_engine;

    // Null when the QML did not load. init() checks for that, which is why calls() can use the
    // result unchecked.
    QObject* root() const { return m_engine->rootObjects().isEmpty() ? nullptr : m_engine->rootObjects().first(); }
    QString calls() const { return root()->property("calls").toString(); }

    // A failed check returns from this helper only; the calling test is marked as failed but runs
    // on.
    void save(const std::function<void(SettingsController&)>& edit)
    {
        edit(*m_settings);
        QVERIFY2(m_settings->save(), qPrintable(m_settings->errorMessage()));
    }

    // X key state: whether NumLock is on right now.
    static bool numLockOn(xcb_connection_t* x)
    {
        const xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        // Replies from xcb are allocated with malloc, hence free as the deleter.
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&free)> pointer(
            xcb_query_pointer_reply(x, xcb_query_pointer(x, rootWindow), nullptr), &free);
        // The pointer reply carries the modifier state along with the position, and Mod2 is where
        // the usual X keymap puts NumLock. A failed query counts as off.
        return pointer && (pointer->mask & XCB_MOD_MASK_2);
    }

private slots:
    void initTestCase()
    {
        // An X server's default keymap turns Ctrl+Alt+F1…F12 into console switches that no
        // program ever receives; a desktop that wants them as hotkeys frees them like this.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QVERIFY(runs(QStringLiteral("setxkbmap"), { QStringLiteral("-option"), QStringLiteral("srvrkeys:none") }));
    }

    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        m_qsettings = std::make_unique<QSettings>(m_folders->root() + QStringLiteral("/org.ini"), QSettings::IniFormat);
        m_store
            = std::make_unique<SettingsStore>(m_qsettings.get(), m_folders->root() + QStringLiteral("/config.json"));
        // The tests rely on the shortcuts in defaultSettings(), such as Ctrl+F12 for showWindow
        // and Ctrl+F8 for groupBuyVerify.
        m_settings = std::make_unique<SettingsController>(m_store.get(), m_store->load(defaultSettings()));
        m_settings->setPushEnabled(false);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->loadData(recordingRoot);
        QVERIFY(root());
    }

    void cleanup()
    {
        // Users go before what they point to: the controller before its store, the store before
        // its QSettings.
        m_engine.reset();
        m_settings.reset();
        m_store.reset();
        m_qsettings.reset();
        m_folders.reset();
    }

    void actionsMapToRootFunctions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("function");
        QTest::newRow("showWindow") << "showWindow"
                                    << "quickPayment";
        QTest::newRow("groupBuyVerify") << "groupBuyVerify"
                                        << "quickCouponVerify";
        QTest::newRow("unattendedVerify") << "unattendedVerify"
                                          << "quickUnattendedVerify";
        QTest::newRow("backgroundCouponVerify") << "backgroundCouponVerify"
                                                << "quickBackgroundCouponVerify";
        QTest::newRow("aiVoice") << "aiVoice"
                                 << "quickAiVoice";
        QTest::newRow("retailCheckout") << "retailCheckout"
                                        << "quickRetailCheckout";
        QTest::newRow("crossProgramScan") << "crossProgramScan"
                                          << "quickCrossProgramScan";
        // Ids are compared case-sensitively, so "AiVoice" is not "aiVoice" and falls back to
        // quickPayment like an unknown id.
        QTest::newRow("case matters") << "AiVoice"
                                      << "quickPayment";
        QTest::newRow("unknown") << "somethingElse"
                                 << "quickPayment";
    }
    void actionsMapToRootFunctions()
    {
        QFETCH(QString, action);
        QFETCH(QString, function);
        QCOMPARE(QString::fromLatin1(HotkeyWiring::rootFunctionFor(action)), function);
    }

    void dispatchIsQueuedToTheRoot()
    {
        auto keys = std::make_unique<FakeGlobalHotkeys>();
        // The service takes ownership of the fake, so this plain pointer is good only while the
        // service lives.
        FakeGlobalHotkeys* fake = keys.get();
        WindowsHotkeyService service(std::move(keys), std::make_unique<FakeTextTyping>());
        HotkeyWiring wiring(m_settings.get(), &service);
        wiring.start();
        QCOMPARE(fake->registered.size(), 7);
        wiring.connectDispatch([this] { return root(); });

        // Unknown action ids come in as quickPayment, each one.
        for (int i = 0; i < 3; ++i)
            emit service.activated(QStringLiteral("unknown%1").arg(i));
        // Key 123 is F12 in these tests, so 119 is F8: this presses Ctrl+F8, the default for
        // groupBuyVerify. The id has to be looked up because a press is reported by id, not by
        // key.
        QVERIFY(FakeGlobalHotkeys::press(fake->idOf(GlobalHotkeys::modControl, 119)));
        // Still empty, because the calls wait in the event queue. A direct call would already show
        // here.
        QCOMPARE(calls(), QString());
        // The queue keeps the order of activation: three unknown ids first, then the coupon key.
        QTRY_COMPARE(calls(), QStringLiteral("quickPayment;quickPayment;quickPayment;quickCouponVerify;"));
    }

    void savedSettingsRegisterAgain()
    {
        auto keys = std::make_unique<FakeGlobalHotkeys>();
        FakeGlobalHotkeys* fake = keys.get();
        WindowsHotkeyService service(std::move(keys), std::make_unique<FakeTextTyping>());
        HotkeyWiring wiring(m_settings.get(), &service);
        wiring.start();
        QVERIFY(fake->idOf(GlobalHotkeys::modControl, 123));

        save([](SettingsController& s) { s.setDesktopShowWindowShortcut(QStringLiteral("Alt+Shift+P")); });
        // Compared without waiting, so the new registration must be complete when save() returns.
        // An id of 0 means the combination is no longer registered, so the old key is released and
        // not kept beside the new one.
        QCOMPARE(fake->idOf(GlobalHotkeys::modControl, 123), 0);
        QCOMPARE(fake->idOf(GlobalHotkeys::modAlt | GlobalHotkeys::modShift, 'P'), 22848);

        // A refused set is logged as a warning and the keys before it stay.
        MessageCapture capture;
        // Ctrl+F8 already belongs to groupBuyVerify. The save itself still succeeds, as the helper
        // checks; only the registration is refused.
        save([](SettingsController& s) { s.setDesktopRetailShortcut(QStringLiteral("Ctrl+F8")); });
        QCOMPARE(service.errorMessage(), QStringLiteral("快捷键 Ctrl+F8 已被“团购核销”使用"));
        QVERIFY(capture.anyContains(QStringLiteral("Desktop hotkey registration failed: 快捷键 Ctrl+F8")));
        // The same id as before the refused save.
        QCOMPARE(fake->idOf(GlobalHotkeys::modAlt | GlobalHotkeys::modShift, 'P'), 22848);
    }

    void keyPressesOnTheXServerCallTheRoot()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the test runs under xvfb-run)");
        // Built without fakes, so the service works with real key grabs on the X server.
        WindowsHotkeyService service;
        HotkeyWiring wiring(m_settings.get(), &service);
        wiring.start();
        // An empty message means that no default shortcut was refused, by a duplicate or by
        // another client's grab.
        QCOMPARE(service.errorMessage(), QString());
        wiring.connectDispatch([this] { return root(); });

        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+F12") }));
        // Waiting after each press keeps the calls in a known order; the expected text grows
        // because the root never clears it.
        QTRY_COMPARE(calls(), QStringLiteral("quickPayment;"));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+F5") }));
        QTRY_COMPARE(calls(), QStringLiteral("quickPayment;quickAiVoice;"));
        // Not a registered combination: nothing.
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+F11"), QStringLiteral("ctrl+F8") }));
        // Ctrl+F11 was pressed before Ctrl+F8, so a call from it would stand ahead of
        // quickCouponVerify. Seeing only the latter proves F11 did nothing, without a fixed wait.
        QTRY_COMPARE(calls(), QStringLiteral("quickPayment;quickAiVoice;quickCouponVerify;"));

        // With NumLock on the same combination still fires.
        std::unique_ptr<xcb_connection_t, XcbDeleter> x(xcb_connect(nullptr, nullptr));
        QVERIFY(!xcb_connection_has_error(x.get()));
        // The key toggles the lock, so the steps below hold only if it starts off.
        QVERIFY(!numLockOn(x.get()));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Num_Lock") }));
        // X grabs match the exact modifier state, so the next press tests something only once the
        // server reports the lock as on.
        QTRY_VERIFY(numLockOn(x.get()));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+F12") }));
        QTRY_COMPARE(calls(), QStringLiteral("quickPayment;quickAiVoice;quickCouponVerify;quickPayment;"));
        // The lock belongs to the server, not to this test, and would otherwise stay on for the
        // tests that follow.
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Num_Lock") }));
        QTRY_VERIFY(!numLockOn(x.get()));
    }

    // The root decides between hiding and showing by whether the station is in front; the key
    // grab that catches the press must not take that away.
    void pressWhileTheStationIsInFront()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the test runs under xvfb-run)");
        WindowsHotkeyService service;
        HotkeyWiring wiring(m_settings.get(), &service);
        wiring.start();
        wiring.connectDispatch([this] { return root(); });
        // The root looks this name up when quickPayment runs, so setting it after loading is early
        // enough. In tests that leave it out, stationInFront stays false.
        m_engine->rootContext()->setContextProperty(QStringLiteral("windowsHotkeyService"), &service);

        QWindow window;
        window.setTitle(QStringLiteral("NorvalyTillmoroPro"));
        window.setGeometry(100, 100, 300, 200);
        window.show();
        window.requestActivate();
        // Activation is asynchronous; pressing earlier could find the station not yet in front.
        QTRY_VERIFY(window.isActive());

        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+F12") }));
        QTRY_COMPARE(calls(), QStringLiteral("quickPayment;"));
        QVERIFY(root()->property("stationInFront").toBool());

        window.hide();
        // Losing focus is asynchronous too, and the second press must come after it to give the
        // opposite answer.
        QTRY_VERIFY(!QGuiApplication::focusWindow());
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+F12") }));
        QTRY_COMPARE(calls(), QStringLiteral("quickPayment;quickPayment;"));
        QVERIFY(!root()->property("stationInFront").toBool());
    }

    void combinationHeldByAnotherClient()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the test runs under xvfb-run)");
        WindowsHotkeyService service;
        HotkeyWiring wiring(m_settings.get(), &service);
        // Clearing the shortcut before start() leaves Ctrl+F12 free for the other client to grab.
        // An empty shortcut is no error, as the check after start() shows.
        save([](SettingsController& s) { s.setDesktopShowWindowShortcut(QString()); });
        wiring.start();
        QCOMPARE(service.errorMessage(), QString());
        wiring.connectDispatch([this] { return root(); });

        // Another program takes Ctrl+F12 first.
        std::unique_ptr<xcb_connection_t, XcbDeleter> other(xcb_connect(nullptr, nullptr));
        QVERIFY(!xcb_connection_has_error(other.get()));
        // A separate X client: the grab is its own, as another program's would be.
        X11GlobalHotkeys otherGrabs(other.get(), xcb_setup_roots_iterator(xcb_get_setup(other.get())).data->root);
        QString reason;
        QVERIFY(otherGrabs.registerHotkey(1, GlobalHotkeys::modControl, 123, &reason));

        // Created only now, so the warning it finds comes from the save below.
        MessageCapture capture;
        save([](SettingsController& s) { s.setDesktopShowWindowShortcut(QStringLiteral("Ctrl+F12")); });
        // BadAccess is the X server's error for a combination that another client has already
        // grabbed.
        QCOMPARE(service.errorMessage(), QStringLiteral("全局快捷键 Ctrl+F12 注册失败：BadAccess"));
        QVERIFY(capture.anyContains(QStringLiteral("全局快捷键 Ctrl+F12 注册失败：BadAccess")));

        // The keys registered before keep firing.
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+F5") }));
        QTRY_COMPARE(calls(), QStringLiteral("quickAiVoice;"));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+F6") }));
        // Two different older keys answer, so one refused grab did not undo the rest of the set.
        QTRY_COMPARE(calls(), QStringLiteral("quickAiVoice;quickCrossProgramScan;"));
    }
};

QTEST_MAIN(tst_HotkeyWiring)
#include "tst_HotkeyWiring.moc"
