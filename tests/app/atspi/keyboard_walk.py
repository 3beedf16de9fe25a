"""Presses keys in the running program and checks what a screen reader is told.

After each Tab the focused object (from the AT-SPI focus event) must have the
expected role, a non-empty name and be showing, in the order the screens define. A failed
login must put a notification object carrying the error text into the tree and leave the
password's events to reach the reader as it is typed again; a successful one must move the focus
into the cashier page, its focus event ahead of the page's flood.
Ctrl+Tab and Ctrl+Shift+Tab switch the page's tabs. The close dialog is reached by asking the
window to close (WM_DELETE_WINDOW), as a window manager does on Alt+F4. Run without a window
manager, the program itself must make its window the active one: the walk gives it no focus,
and drops the focus events of a window that is not active, as Orca does.
"""

import sys
import time

import pyatspi

from atspi_walk import BUTTON, CHECK, ENTRY, LABEL, PASSWORD, RESULT_LIMIT_S, TAB, StopWalk, start

# From the last key typed to its events on the bus.
RETYPE_LIMIT_S = 2.0 + RESULT_LIMIT_S


def main():
    walk = start(StopWalk)

    if not walk.wait_for_program():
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
    walk.expect(walk.press_and_read("shift+Tab"), BUTTON, "同意隐私声明及软件使用协议并使用", "consent: back")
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

    # It carries the error the page shows in its error line. A notice of the start (the consent's,
    # held until the program's events pause) may still come after the Return: it is not this one.
    def error_notice():
        for spoken in walk.notifications[heard_before:]:
            if spoken.strip() and walk.find(walk.application(),
                                            lambda a: a.getRole() == pyatspi.ROLE_LABEL and a.name == spoken):
                return spoken
        return None

    if walk.wait_until(lambda: error_notice() is not None, "a notification of the error shown on the page",
                       seen=lambda: "notifications %s" % walk.notifications[heard_before:]):
        spoken = error_notice()
        print("  notification             '%s'" % spoken, flush=True)
        if not any(note.name == spoken for note in walk.notices()):
            walk.fail("the notification is not in the accessibility tree")

    # A refused login builds no page, so it holds nothing back: the password typed again is heard
    # as it is typed, its text and its count of characters.
    walk.focused = None
    retyped_at = time.monotonic()
    walk.keys("ctrl+a")
    walk.type_text("demo1234")
    if password is not None:
        def echoed():
            return [event for event in walk.program_events(retyped_at) if event.path == password.path
                    and (event.member == "TextChanged"
                         or (event.member == "PropertyChange" and event.detail == "accessible-name"))]
        if walk.wait_until(lambda: echoed(), "the retyped password's text or name on the bus", timeout=RETYPE_LIMIT_S,
                           seen=lambda: "%d events of the program since" % len(walk.program_events(retyped_at))):
            print("  retyped password         %d text and name events" % len(echoed()), flush=True)

    # 4. A successful login puts the focus into the cashier page, on the collect tab's amount.
    print("cashier page after login", flush=True)
    since = len(walk.focus_log)
    walk.logged_in_at = walk.press_key_at("Return")
    landing = walk.wait_for_focus_on(since, ENTRY, "收款金额", "the cashier page's first focus")
    walk.expect_focus(landing, ENTRY, "收款金额", "page: first focus")
    walk.check_landing(landing)
    walk.tab_through([(BUTTON, "删除"), (BUTTON, "归零收款金额")], "page")
    # The page's tabs by the keyboard: over to the orders tab and back to the amount.
    walk.expect(walk.press_and_read("ctrl+Tab"), TAB, "收款订单", "Ctrl+Tab: orders tab")
    walk.expect(walk.press_and_read("ctrl+shift+Tab"), ENTRY, "收款金额", "Ctrl+Shift+Tab: collect tab")
    walk.tab_through([(BUTTON, "删除"), (BUTTON, "归零收款金额")], "page again")

    # 5. The close dialog: focus on its default button, then round its buttons.
    print("close dialog", flush=True)
    walk.focused = None
    walk.request_close()
    walk.expect(walk.wait_for_focus("the close dialog's focus"), BUTTON, "最小化到托盘", "close: first focus")
    walk.wait_until(lambda: walk.heard("关闭Tillmoro会导致订单播报无效"), "the close dialog's announcement")
    walk.tab_through([(BUTTON, "退出系统"), (BUTTON, "取消"), (BUTTON, "最小化到托盘")], "close")
    # Cancel with Escape: the control that had the keyboard has it again. The next opening starts on
    # the default button.
    walk.expect(walk.press_and_read("Escape"), BUTTON, "归零收款金额", "close: cancelled")
    walk.focused = None
    walk.request_close()
    walk.expect(walk.wait_for_focus("the close dialog's focus again"), BUTTON, "最小化到托盘",
                "close again: first focus")
    walk.expect(walk.press_and_read("Tab"), BUTTON, "退出系统", "close again #1")
    walk.keys("Return")

    # Also: no focus event on an object that was not showing, anywhere in the walk.
    return walk.report("keyboard walk", [])


if __name__ == "__main__":
    sys.exit(main())
