/*
 * Checks the hotkey code against an X server: first the tables for error names and keysyms, then
 * real key grabs. Key events are built by hand and passed straight to pressedHotkey(), so no key
 * has to be pressed on the server. initTestCase() opens the connection and looks up the root
 * window and the F12 keycode that the grab tests share; a second connection plays another program.
 */
#include "platform/X11GlobalHotkeys.h"

#include <QTest>

#include <memory>

namespace {

struct XcbDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, XcbDeleter>;

// Takes the first screen of the display, whatever default screen the connection names.
xcb_window_t rootOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Finds the first keycode that carries the keysym in any of its columns. The reply is one flat
// array with keysyms_per_keycode entries for each keycode, so with a lowest keycode of 8 and 7
// entries each, index 612 is keycode 8 + 612 / 7 = 95. The result 0 means not found, as X keycodes
// start at 8.
xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Both ends count: 8 to 255 gives 248, which still fits the uint8_t of the request.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr),
        &free);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int i = 0; i < count * mapping->keysyms_per_keycode; ++i) {
        if (syms[i] == keysym)
            return xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
    }
    return 0;
}

} // namespace

// Key grabs on a real X server and the key events that report them.
class tst_X11GlobalHotkeys : public QObject {
    Q_OBJECT

private:
    Connection m_x;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_f12 = 0;

    // Presses and releases share one struct in xcb and differ only in response_type. Without a
    // window the event is reported on the root, as for a grab made there.
    xcb_key_press_event_t keyEvent(uint8_t type, xcb_keycode_t key, uint16_t state, xcb_window_t window = 0) const
    {
        xcb_key_press_event_t event {};
        event.response_type = type;
        event.detail = key;
        event.state = state;
        event.root = m_root;
        event.event = window ? window : m_root;
        return event;
    }
    // The string is the type name that Qt gives native events on xcb. The event is taken by value,
    // so its address stays valid for the call.
    std::optional<int> deliver(X11GlobalHotkeys& keys, xcb_key_press_event_t event) const
    {
        return keys.pressedHotkey("xcb_generic_event_t", &event);
    }

private slots:
    void initTestCase()
    {
        // A skip here skips every test of the class, the table tests too.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (the test runs under xvfb-run)");
        m_x.reset(xcb_connect(nullptr, nullptr));
        // xcb_connect() does not return null on failure; the error is kept in the connection.
        QVERIFY(!xcb_connection_has_error(m_x.get()));
        m_root = rootOf(m_x.get());
        // F1 is 0xffbe, so F12 is 0xffbe + 11 = 0xffc9.
        m_f12 = keycodeOf(m_x.get(), 0xffc9);
        QVERIFY(m_f12);
    }

    void errorNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("access") << 10 << "BadAccess";
        QTest::newRow("value") << 2 << "BadValue";
        QTest::newRow("last core error") << 17 << "BadImplementation";
        // Codes without a name of their own give a general text with the number in it.
        QTest::newRow("extension error") << 140 << "X 错误 140";
    }
    void errorNames()
    {
        QFETCH(int, code);
        QTEST(X11GlobalHotkeys::errorName(code), "name");
    }

    void keysyms_data()
    {
        QTest::addColumn<unsigned>("virtualKey");
        QTest::addColumn<quint32>("keysym");
        // The letter's virtual key is its capital, 65, but the keysym is the small letter, 0x61.
        QTest::newRow("A") << 65u << quint32(0x61);
        QTest::newRow("9") << 57u << quint32(0x39);
        QTest::newRow("F1") << 112u << quint32(0xffbe);
        // 23 keys after F1 on both sides: 112 + 23 = 135 and 0xffbe + 23 = 0xffd5.
        QTest::newRow("F24") << 135u << quint32(0xffd5);
        QTest::newRow("PageDown") << 34u << quint32(0xff56);
        QTest::newRow("Delete") << 46u << quint32(0xffff);
        QTest::newRow("none") << 200u << quint32(0);
    }
    void keysyms()
    {
        QFETCH(unsigned, virtualKey);
        QTEST(X11GlobalHotkeys::keysymFor(virtualKey), "keysym");
    }

    void pressesOfTheGrabbedCombination()
    {
        X11GlobalHotkeys keys(m_x.get(), m_root);
        QString reason;
        // Virtual key 123 is F12, 11 after F1 at 112, so this grab matches the events made with
        // m_f12.
        QVERIFY(keys.registerHotkey(7, GlobalHotkeys::modControl, 123, &reason));

        QCOMPARE(deliver(keys, keyEvent(XCB_KEY_PRESS, m_f12, XCB_MOD_MASK_CONTROL)), 7);
        // Held down: the repeats count nothing until the key is released.
        QCOMPARE(deliver(keys, keyEvent(XCB_KEY_PRESS, m_f12, XCB_MOD_MASK_CONTROL)), std::nullopt);
        // Control is already up in this release, and it must still end the hold, or the next press
        // would be taken for a repeat.
        QCOMPARE(deliver(keys, keyEvent(XCB_KEY_RELEASE, m_f12, 0)), std::nullopt);
        // NumLock and CapsLock do not matter; other modifiers do.
        QCOMPARE(deliver(keys, keyEvent(XCB_KEY_PRESS, m_f12, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_2)), 7);
        QCOMPARE(deliver(keys, keyEvent(XCB_KEY_RELEASE, m_f12, XCB_MOD_MASK_CONTROL)), std::nullopt);
        // The top bit marks an event sent by another client with SendEvent; the press counts all
        // the same.
        QCOMPARE(deliver(keys, keyEvent(XCB_KEY_PRESS | 0x80, m_f12, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK)), 7);
        QCOMPARE(deliver(keys, keyEvent(XCB_KEY_RELEASE, m_f12, 0)), std::nullopt);
        QCOMPARE(
            deliver(keys, keyEvent(XCB_KEY_PRESS, m_f12, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT)), std::nullopt);
        // A press in one of the program's windows is no hotkey.
        QCOMPARE(deliver(keys, keyEvent(XCB_KEY_PRESS, m_f12, XCB_MOD_MASK_CONTROL, m_root + 1)), std::nullopt);
        xcb_key_press_event_t press = keyEvent(XCB_KEY_PRESS, m_f12, XCB_MOD_MASK_CONTROL);
        // The key is not held at this point, so only the foreign event type can be the cause of
        // the empty result.
        QCOMPARE(keys.pressedHotkey("windows_generic_MSG", &press), std::nullopt);

        keys.unregisterHotkey(7);
        QCOMPARE(deliver(keys, keyEvent(XCB_KEY_PRESS, m_f12, XCB_MOD_MASK_CONTROL)), std::nullopt);
    }

    void grabHeldByAnotherClient()
    {
        Connection other(xcb_connect(nullptr, nullptr));
        QVERIFY(!xcb_connection_has_error(other.get()));
        // Held by pointer so that it can be destroyed while its connection stays open: the ungrabs
        // must come from the object, not from the disconnect.
        auto holder = std::make_unique<X11GlobalHotkeys>(other.get(), rootOf(other.get()));
        QString reason;
        QVERIFY(holder->registerHotkey(1, GlobalHotkeys::modControl | GlobalHotkeys::modAlt, 'K', &reason));

        X11GlobalHotkeys keys(m_x.get(), m_root);
        QVERIFY(!keys.registerHotkey(2, GlobalHotkeys::modControl | GlobalHotkeys::modAlt, 'K', &reason));
        QCOMPARE(reason, QStringLiteral("BadAccess"));
        // The refused attempt took none of its lock variants with it: once the other client lets
        // go, the whole combination is free.
        holder.reset();
        // The server orders requests per client only: wait until it has handled the other
        // client's ungrabs before this client grabs.
        free(xcb_get_input_focus_reply(other.get(), xcb_get_input_focus(other.get()), nullptr));
        QVERIFY2(keys.registerHotkey(2, GlobalHotkeys::modControl | GlobalHotkeys::modAlt, 'K', &reason),
            qPrintable(reason));
    }

    void keyMissingFromTheKeyboard()
    {
        X11GlobalHotkeys keys(m_x.get(), m_root);
        QString reason;
        // Virtual key 200 has no keysym, as the table above shows, and the caller must still get a
        // reason.
        QVERIFY(!keys.registerHotkey(3, GlobalHotkeys::modControl, 200, &reason));
        QVERIFY(!reason.isEmpty());
    }
};

QTEST_APPLESS_MAIN(tst_X11GlobalHotkeys)
#include "tst_X11GlobalHotkeys.moc"
