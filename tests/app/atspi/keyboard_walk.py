"""Presses keys in the running program and checks what a screen reader is told.

After each Tab the focused object (from the AT-SPI focus event) must have the
expected role and a non-empty name, in the order the screens define. A failed
login must put a notification object carrying the error text into the tree; a
successful one must move the focus into the cashier page.
The close dialog is reached by asking the window to close (WM_DELETE_WINDOW),
as a window manager does on Alt+F4; the X server here runs without one.
"""

import argparse
import ctypes
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

TIMEOUT_S = 20.0

LABEL = "label"
BUTTON = "push button"
CHECK = "check box"
ENTRY = "text"
PASSWORD = "password text"


class Walk:
    def __init__(self, pid):
        self.pid = pid
        self.focused = None
        self.notifications = []
        self.failures = []
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(self._on_showing, "object:state-changed:showing")

    # --- events -----------------------------------------------------------------
    def _on_focus(self, event):
        if event.detail1 == 1 and self._ours(event.source):
            self.focused = event.source

    def _on_showing(self, event):
        if event.detail1 == 1 and self._ours(event.source):
            try:
                if event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                    self.notifications.append(event.source.name)
            except Exception:  # the object may be gone already
                pass

    def _ours(self, accessible):
        try:
            return accessible.get_process_id() == self.pid
        except Exception:
            return False

    def pump(self, seconds):
        end = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while time.monotonic() < end:
            while context.pending():
                context.iteration(False)
            time.sleep(0.01)

    def wait_until(self, predicate, what):
        end = time.monotonic() + TIMEOUT_S
        context = GLib.MainContext.default()
        while time.monotonic() < end:
            while context.pending():
                context.iteration(False)
            if predicate():
                return True
            time.sleep(0.02)
        self.fail("timed out waiting for " + what)
        return False

    def fail(self, message):
        print("FAIL: " + message, flush=True)
        self.failures.append(message)

    # --- the program ----------------------------------------------------------------
    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and self._ours(app):
                return app
        return None

    def window_id(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                             capture_output=True, text=True).stdout.split()
        return int(out[0]) if out else 0

    def focus_window(self):
        # No window manager here: the program's window gets the X input focus directly.
        window = self.window_id()
        if window:
            subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=False)

    def keys(self, *names):
        for name in names:
            subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def press_and_read(self, key):
        """Presses a key and gives the object that took the focus."""
        self.focused = None
        self.keys(key)
        self.wait_until(lambda: self.focused is not None, "a focus event after " + key)
        return self.focused

    @staticmethod
    def describe(accessible):
        if accessible is None:
            return "nothing"
        try:
            return "%s '%s'" % (accessible.getRoleName(), accessible.name)
        except Exception as error:  # noqa: BLE001
            return "gone (%s)" % error

    def expect(self, accessible, role, name_part, where):
        desc = self.describe(accessible)
        if accessible is None:
            self.fail("%s: no focused object, expected %s '%s'" % (where, role, name_part))
            return
        try:
            got_role, got_name = accessible.getRoleName(), accessible.name or ""
        except Exception:  # noqa: BLE001
            self.fail("%s: focused object vanished" % where)
            return
        print("  %-24s %s" % (where, desc), flush=True)
        if got_role != role:
            self.fail("%s: role %s, expected %s" % (where, got_role, role))
        if not got_name.strip():
            self.fail("%s: empty accessible name" % where)
        elif name_part not in got_name:
            self.fail("%s: name '%s' lacks '%s'" % (where, got_name, name_part))

    def tab_through(self, stops, where):
        """Tabs once round the stops, starting after the current one, and checks each."""
        for index, (role, name_part) in enumerate(stops):
            self.expect(self.press_and_read("Tab"), role, name_part, "%s #%d" % (where, index + 1))

    def find(self, root, predicate, depth=0):
        if root is None or depth > 40:
            return None
        try:
            if predicate(root):
                return root
            for i in range(root.childCount):
                found = self.find(root.getChildAtIndex(i), predicate, depth + 1)
                if found is not None:
                    return found
        except Exception:  # noqa: BLE001
            return None
        return None

    def focused_in_tree(self):
        return self.find(self.application(), lambda a: a.getState().contains(pyatspi.STATE_FOCUSED))

    def wait_for_focus(self, what, tree_fallback=False):
        """The object that took the focus; at start it may have moved before we listened."""
        end = time.monotonic() + TIMEOUT_S
        while time.monotonic() < end:
            self.pump(0.2)
            if self.focused is not None:
                return self.focused
            found = self.focused_in_tree() if tree_fallback else None
            if found is not None:
                return found
        self.fail("timed out waiting for " + what)
        return None

    def heard(self, text):
        """A notification carrying the text was shown, or still is."""
        if any(text in n for n in self.notifications):
            return True
        return self.find(self.application(),
                         lambda a: a.getRole() == pyatspi.ROLE_NOTIFICATION and text in (a.name or "")) is not None

    def request_close(self):
        """Sends WM_DELETE_WINDOW to the main window, as a window manager would."""
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

        display = x11.XOpenDisplay(None)
        window = self.window_id()
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    args = parser.parse_args()
    walk = Walk(args.pid)

    if not walk.wait_until(lambda: walk.application() is not None and walk.window_id() != 0,
                           "the program on the accessibility bus"):
        return 1

    walk.focus_window()

    # 1. Consent at start: the popup is announced and its title holds the focus.
    print("consent popup", flush=True)
    walk.expect(walk.wait_for_focus("the consent popup's focus", tree_fallback=True), LABEL, "隐私声明及软件使用协议",
                "consent: first focus")
    walk.wait_until(lambda: walk.heard("隐私声明及软件使用协议"), "the consent popup's announcement")
    dialog = walk.find(walk.application(), lambda a: a.getRole() == pyatspi.ROLE_DIALOG and a.name)
    if dialog is None:
        walk.fail("consent popup: no named dialog in the tree")
    else:
        print("  dialog                   '%s' / '%s'" % (dialog.name, dialog.description), flush=True)
        if "NorvalyTillmoro" not in (dialog.description or ""):
            walk.fail("consent popup: its message is not the dialog's description")
    # Each legal link is a stop of its own.
    walk.tab_through([(BUTTON, "查看NorvalyTillmoro使用许可协议"),
                      (BUTTON, "查看NorvalyTillmoro隐私声明"),
                      (BUTTON, "不同意隐私声明及软件使用协议"),
                      (BUTTON, "同意隐私声明及软件使用协议并使用"),
                      (LABEL, "隐私声明及软件使用协议")], "consent")
    # Back on the accept button, and accept.
    walk.keys("shift+Tab")
    walk.pump(0.3)
    walk.focused = None
    walk.keys("Return")

    # 2. The login page: what is typed first goes to the account field; then Tab by Tab.
    print("login page", flush=True)
    walk.expect(walk.wait_for_focus("the login page's first focus"), ENTRY, "用户名", "login: first focus")
    walk.tab_through([(PASSWORD, "密码"),
                      (CHECK, "记住账号"),
                      (CHECK, "记住密码"),
                      (CHECK, "同意NorvalyTillmoro使用许可协议"),
                      (BUTTON, "我已阅读并接受NorvalyTillmoro使用许可协议"),
                      (BUTTON, "登录"),
                      (ENTRY, "用户名")], "login")

    # 3. A failed login is spoken through a notification object.
    print("failed login", flush=True)
    walk.type_text("demo")
    password = walk.press_and_read("Tab")
    walk.expect(password, PASSWORD, "密码", "password")
    walk.type_text("wrong-password")
    # The name follows the typing with a count, never the characters.
    if password is not None and walk.wait_until(lambda: "已输入 14 个字符" in (password.name or ""),
                                                "the password name to count the typed characters"):
        print("  %-24s '%s'" % ("password typed", password.name), flush=True)
        if "wrong-password" in password.name:
            walk.fail("the password name carries the typed characters")
    heard_before = len(walk.notifications)
    walk.keys("Return")
    if walk.wait_until(lambda: len(walk.notifications) > heard_before and walk.notifications[-1].strip(),
                       "a notification after the failed login"):
        spoken = walk.notifications[-1]
        print("  notification             '%s'" % spoken, flush=True)
        note = walk.find(walk.application(),
                         lambda a: a.getRole() == pyatspi.ROLE_NOTIFICATION and a.name == spoken)
        if note is None:
            walk.fail("the notification is not in the accessibility tree")
        # It carries the error the page shows in its error line.
        line = walk.find(walk.application(), lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == spoken)
        if line is None:
            walk.fail("the notification '%s' is not the error shown on the page" % spoken)

    # 4. A successful login puts the focus into the cashier page, on the collect tab's amount.
    print("cashier page after login", flush=True)
    walk.focused = None
    walk.keys("ctrl+a")
    walk.type_text("demo1234")
    walk.keys("Return")
    walk.expect(walk.wait_for_focus("the cashier page's first focus"), ENTRY, "收款金额", "page: first focus")
    walk.tab_through([(BUTTON, "删除"), (BUTTON, "归零收款金额")], "page")

    # 5. The close dialog: focus on its default button, then round its buttons.
    print("close dialog", flush=True)
    walk.focused = None
    walk.request_close()
    walk.expect(walk.wait_for_focus("the close dialog's focus"), BUTTON, "最小化到托盘", "close: first focus")
    walk.wait_until(lambda: walk.heard("关闭Tillmoro会导致订单播报无效"), "the close dialog's announcement")
    walk.tab_through([(BUTTON, "退出系统"), (BUTTON, "取消"), (BUTTON, "最小化到托盘")], "close")
    # Cancel with Escape, and the next opening starts on the default button again.
    walk.keys("Escape")
    walk.pump(0.3)
    walk.focused = None
    walk.request_close()
    walk.expect(walk.wait_for_focus("the close dialog's focus again"), BUTTON, "最小化到托盘",
                "close again: first focus")
    walk.expect(walk.press_and_read("Tab"), BUTTON, "退出系统", "close again #1")
    walk.keys("Return")

    if walk.failures:
        print("%d failure(s)" % len(walk.failures), flush=True)
        return 1
    print("keyboard walk passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
