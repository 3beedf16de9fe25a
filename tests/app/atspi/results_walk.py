"""The results of a refund, a settings save and an orders export, as a screen reader hears them.

Keyboard alone, on the demo. The walk logs in, takes a payment by customer code, opens its detail
from the order list (F3, Return) and refunds part of it, confirming with the account's password;
on the orders tab exports a search that finds nothing and then the whole list, through the save
dialog; back on the collect tab, opens the settings with F9 and saves them. Each result must reach a reader that
drops what comes amid a flood of events, within a second of the screen change that brings it.
At the end it prints the figures: stops right / total, and the focus events on unnamed or hidden
controls.
"""

import sys
import time

from atspi_walk import BUTTON, ENTRY, HEADING, LABEL, PASSWORD, TAB, start_logged_in

CUSTOMER_CODE = "134567890123456789"
AMOUNT = "0.05"
REFUND = "0.01"
PASSWORD_TEXT = "demo1234"
NAMED_ROLES = (BUTTON, ENTRY, PASSWORD, TAB)


def main():
    walk = start_logged_in()
    if walk is None:
        return 1

    print("a payment to refund", flush=True)
    walk.pay_by_code(AMOUNT, CUSTOMER_CODE)

    print("part refund", flush=True)
    walk.stop(walk.press_for_focus("F3"), LABEL, AMOUNT + "元", "F3: the payment's row")
    opened_at = time.monotonic()
    walk.stop(walk.press_for_focus("Return"), HEADING, "交易信息", "detail: first focus")
    walk.screen_change(opened_at, "opening a detail")
    sent_at = walk.refund_from_detail(REFUND, PASSWORD_TEXT)
    walk.expect_result("退款成功", sent_at)
    walk.wait_quiet()
    # Back out of the detail and the list to the amount.
    since = len(walk.focus_log)
    for _ in range(3):
        if any("收款金额" in focus.name for focus in walk.focus_log[since:]):
            break
        walk.press_for_focus("Escape")
    walk.stop(walk.wait_for_focus_on(since, ENTRY, "收款金额", "the amount after the detail"), ENTRY, "收款金额",
              "detail left: amount")

    print("orders exported", flush=True)
    switched_at = time.monotonic()
    walk.stop(walk.press_for_focus("ctrl+Tab"), TAB, "收款订单", "Ctrl+Tab: orders tab")
    walk.screen_change(switched_at, "Ctrl+Tab to orders")
    walk.tab_to(ENTRY, "搜索订单", "orders: search")
    walk.type_text("zz")
    walk.keys("Return")
    # The search is a query: the list is the searched one once the program has settled.
    walk.wait_quiet(1.0)
    walk.tab_to(BUTTON, "导出", "orders: export of nothing")
    pressed_at = walk.press_key_at("Return")
    walk.expect_result("暂无可导出的订单数据", pressed_at, caused_at=pressed_at)
    walk.tab_to(ENTRY, "搜索订单", "orders: search again", key="shift+Tab")
    walk.keys("ctrl+a", "BackSpace", "Return")
    walk.wait_quiet(1.0)
    walk.tab_to(BUTTON, "导出", "orders: export")
    since = len(walk.focus_log)
    walk.keys("Return")
    walk.wait_until(lambda: len(walk.focus_log) > since, "the save dialog's focus")
    print("  save dialog              %s" % walk.focus_log[since] if len(walk.focus_log) > since else "", flush=True)
    pressed_at = walk.press_key_at("Return")
    walk.expect_result("订单已导出", pressed_at, caused_at=pressed_at)
    walk.wait_quiet()
    since = len(walk.focus_log)
    walk.keys("F1")
    walk.wait_for_focus_on(since, ENTRY, "收款金额", "the amount after F1")

    print("settings saved", flush=True)
    since = len(walk.focus_log)
    walk.keys("F9")
    walk.stop(walk.wait_for_focus_on(since, PASSWORD, "密码", "the identity check before the settings"), PASSWORD,
              "密码", "F9: identity check")
    walk.type_text(PASSWORD_TEXT)
    opened_at = walk.press_key_at("Return")
    walk.wait_until(lambda: len(walk.focus_log) > since + 1, "the settings' first focus")
    walk.screen_change(opened_at, "opening the settings")
    walk.tab_to(BUTTON, "保存", "settings: save")
    saved_at = walk.press_key_at("Return")
    walk.expect_result("设置已保存", saved_at, caused_at=saved_at)
    walk.wait_quiet()

    return walk.report("results walk", [], NAMED_ROLES)


if __name__ == "__main__":
    sys.exit(main())
