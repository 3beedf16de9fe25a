/*
 * Turns a hotkey id with its modifiers and virtual-key code into X key grabs on the root window,
 * and maps incoming key events back to the id. Registering goes from virtual key to keysym to
 * keycode, grabs the combination once per lock state and records it in m_grabs only when no grab
 * was refused. The event path reads that table, matches presses on keycode and modifiers, and
 * keeps a down flag per grab so that key repeat is swallowed.
 */
#include "X11GlobalHotkeys.h"

#include "PlatformLogging.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr quint32 keysymNumLock = 0xff7f;
// The modifiers a combination is made of; lock states and mouse buttons are ignored.
constexpr uint16_t comboMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// xcb hands out replies and errors allocated with malloc, so they are released with free and not
// with delete.
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Alt is taken as Mod1 and Win as Mod4: Control with Alt gives 0x04 | 0x08 = 0x0C. The result
// stays within comboMask, which lets pressedHotkey compare the two for equality.
uint16_t xModifiers(unsigned modifiers)
{
    uint16_t mask = 0;
    if (modifiers & GlobalHotkeys::modAlt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & GlobalHotkeys::modControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & GlobalHotkeys::modShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & GlobalHotkeys::modWin)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

} // namespace

X11GlobalHotkeys::X11GlobalHotkeys(xcb_connection_t* connection, xcb_window_t root)
    : m_connection(connection)
    , m_root(root)
{
}

X11GlobalHotkeys::~X11GlobalHotkeys()
{
    // The connection is not closed here, so the server would keep the grabs. The flush below sends
    // the last ungrab requests, which would otherwise wait in the output buffer.
    for (const Grab& grab : std::as_const(m_grabs))
        ungrab(grab);
    if (!m_grabs.isEmpty())
        xcb_flush(m_connection);
}

QString X11GlobalHotkeys::errorName(int code)
{
    static const char* const names[] = { "Success", "BadRequest", "BadValue", "BadWindow", "BadPixmap", "BadAtom",
        "BadCursor", "BadFont", "BadMatch", "BadDrawable", "BadAccess", "BadAlloc", "BadColor", "BadGC", "BadIDChoice",
        "BadName", "BadLength", "BadImplementation" };
    // The code is the index, so 10 gives "BadAccess". Zero, negative codes and codes from 18 up
    // get the numbered text instead.
    if (code > 0 && code < int(std::size(names)))
        return QString::fromLatin1(names[code]);
    return QStringLiteral("X 错误 %1").arg(code);
}

quint32 X11GlobalHotkeys::keysymFor(unsigned virtualKey)
{
    // Letters use the lower-case keysym, the one an unshifted key carries: 'A' (65) becomes 97.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return virtualKey - 'A' + 'a';
    if (virtualKey >= '0' && virtualKey <= '9')
        return virtualKey;
    // 112 gives 0xffbe and 135 gives 0xffbe + 23 = 0xffd5.
    if (virtualKey >= 112 && virtualKey <= 135)
        return 0xffbe + (virtualKey - 112); // XK_F1 ... XK_F24
    switch (virtualKey) {
    case 32:
        return 0x0020; // space
    case 27:
        return 0xff1b; // Escape
    case 13:
        return 0xff0d; // Return
    case 8:
        return 0xff08; // BackSpace
    case 45:
        return 0xff63; // Insert
    case 46:
        return 0xffff; // Delete
    case 36:
        return 0xff50; // Home
    case 35:
        return 0xff57; // End
    case 33:
        return 0xff55; // Prior
    case 34:
        return 0xff56; // Next
    case 37:
        return 0xff51; // Left
    case 38:
        return 0xff52; // Up
    case 39:
        return 0xff53; // Right
    case 40:
        return 0xff54; // Down
    default:
        return 0;
    }
}

// Asks the server for the whole keyboard map on every call, so a changed layout is seen the next
// time. Returns 0 when the request fails or no key carries the keysym; X keycodes start at 8, so 0
// cannot be a real key.
xcb_keycode_t X11GlobalHotkeys::keycodeFor(quint32 keysym) const
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    // The unshifted symbol of a key first, so that "1" is the digit key and not a shifted one.
    for (int column = 0; column < perCode; ++column) {
        for (int i = 0; i < count; ++i) {
            // The map is one flat table with perCode symbols per key: with min_keycode 8 and
            // perCode 7, column 1 of i = 2 is syms[15] and belongs to keycode 10.
            if (syms[i * perCode + column] == keysym)
                return xcb_keycode_t(setup->min_keycode + i);
        }
    }
    return 0;
}

uint16_t X11GlobalHotkeys::numLockMask() const
{
    const xcb_keycode_t numLock = keycodeFor(keysymNumLock);
    Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    // Unused slots of the modifier map hold 0, so a keyboard without NumLock must not enter the
    // search: its keycode 0 would match an empty slot.
    if (numLock && mapping) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < perModifier; ++k) {
                // Each modifier has a row of perModifier keycodes, and the row number is the bit:
                // a match in row 4 gives 1 << 4 = 0x10, which is Mod2.
                if (codes[modifier * perModifier + k] == numLock)
                    return uint16_t(1u << modifier);
            }
        }
    }
    // Mod2 is the customary place of NumLock, used when the lookup finds nothing.
    return XCB_MOD_MASK_2;
}

QList<uint16_t> X11GlobalHotkeys::lockVariants() const
{
    const uint16_t numLock = numLockMask();
    // With NumLock on Mod2 the four masks are 0x00, 0x10, 0x02 and 0x12.
    return { 0, numLock, XCB_MOD_MASK_LOCK, uint16_t(numLock | XCB_MOD_MASK_LOCK) };
}

void X11GlobalHotkeys::ungrab(const Grab& grab)
{
    // Only queues the requests; the callers flush.
    for (uint16_t variant : lockVariants())
        xcb_ungrab_key(m_connection, grab.keycode, m_root, uint16_t(grab.modifiers | variant));
}

bool X11GlobalHotkeys::registerHotkey(int id, unsigned modifiers, unsigned virtualKey, QString* reason)
{
    // An id has at most one grab. The old one goes first, so a registration that then fails leaves
    // the id without a hotkey.
    unregisterHotkey(id);
    const quint32 keysym = keysymFor(virtualKey);
    const xcb_keycode_t keycode = keysym ? keycodeFor(keysym) : 0;
    if (!keycode) {
        if (reason)
            *reason = QStringLiteral("键盘上没有这个按键");
        return false;
    }
    Grab grab;
    grab.keycode = keycode;
    grab.modifiers = xModifiers(modifiers);

    QList<xcb_void_cookie_t> cookies;
    // All grabs are sent before the first answer is awaited, which saves a round trip for each
    // variant.
    for (uint16_t variant : lockVariants()) {
        cookies.append(xcb_grab_key_checked(m_connection, 0, m_root, uint16_t(grab.modifiers | variant), keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    int errorCode = 0;
    for (const xcb_void_cookie_t& cookie : std::as_const(cookies)) {
        // A null result means the grab was accepted. Every cookie is checked even after a failure,
        // but only the first error code is kept for the log and the reason.
        Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        if (error && !errorCode)
            errorCode = error->error_code;
    }
    // One refused variant undoes the whole hotkey; otherwise it would fire in some lock states and
    // not in others.
    if (errorCode) {
        // Ungrabbing touches only this client's own grabs, never the other program's.
        ungrab(grab);
        xcb_flush(m_connection);
        qCWarning(lcPlatform).noquote() << "global hotkey grab refused id=" + QString::number(id)
                + " keycode=" + QString::number(keycode) + " error=" + errorName(errorCode);
        if (reason)
            *reason = errorName(errorCode);
        return false;
    }
    m_grabs.insert(id, grab);
    return true;
}

void X11GlobalHotkeys::unregisterHotkey(int id)
{
    const auto it = m_grabs.constFind(id);
    if (it == m_grabs.constEnd())
        return;
    ungrab(*it);
    xcb_flush(m_connection);
    m_grabs.erase(it);
}

std::optional<int> X11GlobalHotkeys::pressedHotkey(const QByteArray& eventType, void* message)
{
    if (!message || eventType != "xcb_generic_event_t")
        return std::nullopt;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent through SendEvent; the other seven are the event type.
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return std::nullopt;
    // Press and release events share one layout in xcb, so this cast serves both.
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // A grabbed combination is always reported on the root window.
    if (key->event != m_root)
        return std::nullopt;
    for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
        if (it->keycode != key->detail)
            continue;
        // Modifiers are not compared on release, because they may have been let go before the key.
        // Every grab on this keycode is rearmed, so the loop goes on.
        if (type == XCB_KEY_RELEASE) {
            it->down = false;
            continue;
        }
        // The state also holds lock and button bits: Control with NumLock on Mod2 arrives as 0x14
        // and is compared as 0x04.
        if ((key->state & comboMask) != it->modifiers)
            continue;
        // Held down, the key repeats; only the first press counts.
        if (it->down)
            return std::nullopt;
        it->down = true;
        return it.key();
    }
    return std::nullopt;
}
