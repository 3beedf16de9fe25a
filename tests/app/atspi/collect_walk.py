"""Collecting payments with the keyboard alone, as a screen reader hears it, on the demo backend.

The walk logs in, reads the top of the collect tab in reading order, starts a QR payment, steps
back from its popup into the cancel question and abandons the payment; in the scan sheet a code
whose answer a gateway lost leaves the outcome unknown, and "已核实顾客未扣款，重新收款", once its
question is answered, lands on the emptied code field, which must be heard; then it takes a customer
code typed as a keyboard wedge types it, takes a second QR payment that the demo's customer pays on
the walk's request, then jumps to the order list and to the orders tab; back on the collect tab it
abandons a third QR payment, which the demo's customer then pays. At every stop the focused
object must have the expected role and name and be showing; payment states and the orders tab must
reach a screen reader that drops what comes amid a flood of events. The demo's customer does not
pay QR codes by itself during the walk (NORVALY_DEMO_PAY_DELAY_MS is set far out), so the first QR
payment is still open to abandon.

At the end it prints the figures: stops right / total, announcements heard / expected, and the
focus events that landed on an object that was not showing (every focus event counts, not only
the checked stops).
"""

import os
import sys
import time
import urllib.request

import pyatspi

from atspi_walk import ALERT, BUTTON, ENTRY, LABEL, TAB, start_logged_in

AMOUNT = "0.01"
CUSTOMER_CODE = "134567890123456789"
# The demo answers this code with a gateway's timeout page: an unknown outcome, nobody charged.
LOST_ANSWER_CODE = "139999999999999999"
# From Return on the QR button to the popup's focus event.
QR_FOCUS_LIMIT_S = 0.3

SELECTED = (pyatspi.STATE_SELECTED,)
ANNOUNCEMENTS = [
    "取消支付。当前订单尚未完成支付，您确认要取消吗？",
    "扫码收款。收款金额：%s 元" % AMOUNT,
    "支付中，收款金额：%s 元" % AMOUNT,
    "支付成功，收款金额：%s 元" % AMOUNT,
    "订单管理",
]


def demo_settle():
    """The demo's customer pays the newest open QR code now."""
    url = os.environ["NORVALY_API_BASE_URL"].rstrip("/") + "/__admin/settle"
    with urllib.request.urlopen(urllib.request.Request(url, data=b"", method="POST"), timeout=10) as answer:
        answer.read()


def abandoned_qr_paid(walk):
    """A QR payment the cashier abandons and its customer pays all the same: the success reaches the
    reader as a notification, as every success does, though no popup shows it."""
    print("abandoned QR payment paid", flush=True)
    since = len(walk.focus_log)
    walk.keys("F1")
    walk.wait_for_focus_on(since, ENTRY, "收款金额", "the amount after F1")
    walk.type_text(AMOUNT)
    walk.tab_to(BUTTON, "二维码收款" + AMOUNT + "元", "abandoned QR: its button")
    since = len(walk.focus_log)
    walk.keys("Return")
    walk.stop(walk.wait_for_focus_on(since, LABEL, "支付二维码", "the QR popup's focus"), LABEL, "支付二维码",
              "abandoned QR: popup")
    walk.stop(walk.press_for_focus("Escape"), BUTTON, "继续等待支付", "abandoned QR: cancel question")
    walk.stop(walk.press_for_focus("Tab"), BUTTON, "确认取消当前支付", "abandoned QR: confirm")
    walk.stop(walk.press_for_focus("Return"), ENTRY, "收款金额", "abandoned QR: amount again")
    walk.wait_quiet()
    paid_from = time.monotonic()
    heard_before = len(walk.notifications)
    demo_settle()
    text = "支付成功，收款金额：%s 元" % AMOUNT
    walk.expect_result(text, paid_from)
    walk.wait_until(lambda: any(text in (note or "") for note in walk.notifications[heard_before:]),
                    "a notification of the abandoned payment's success")


def main():
    walk = start_logged_in()
    if walk is None:
        return 1

    # The top of the collect tab in reading order: the rail's tabs and buttons, the header, then the
    # payment panel from its terminal down. Shift+Tab from the amount walks it backwards.
    print("collect tab in reading order", flush=True)
    top = [(BUTTON, "收款终端，"), (BUTTON, "刷新"), (BUTTON, "联系客服"), (BUTTON, "语音助手"),
           (TAB, "我的"), (TAB, "订单管理"), (TAB, "收款", SELECTED)]
    walk.stops_through("shift+Tab", top, "reading order back")
    walk.stops_through("Tab", list(reversed(top[:-1])) + [(ENTRY, "收款金额")], "reading order")

    # A QR payment: Tab to its button, Return, and the popup speaks its name and the amount at once.
    print("QR payment", flush=True)
    walk.type_text(AMOUNT)
    walk.stops_through("Tab", [(BUTTON, "删除"), (BUTTON, "归零收款金额"), (BUTTON, "扫码收款" + AMOUNT + "元"),
                               (BUTTON, "二维码收款" + AMOUNT + "元")], "to the QR button")
    walk.pump_pending()
    since = len(walk.focus_log)
    pressed_at = walk.press_key_at("Return")
    if walk.wait_until(lambda: len(walk.focus_log) > since, "the QR popup's focus"):
        took = walk.focused_at - pressed_at if len(walk.focus_log) == since + 1 else 0
        print("  QR popup focus after %.0f ms" % (took * 1000), flush=True)
        if took > QR_FOCUS_LIMIT_S:
            walk.fail("the QR popup took the focus %.0f ms after Return" % (took * 1000))
    walk.stop(walk.focus_log[since] if len(walk.focus_log) > since else None, LABEL,
              "支付二维码，收款金额 %s 元" % AMOUNT, "QR popup: first focus")
    # The popup's stops, then on to the page: it is not modal and stands in the page's Tab ring
    # between the rail and the header, reachable from either side while it is open.
    walk.stops_through("Tab", [(BUTTON, "查询支付状态"), (BUTTON, "取消当前二维码支付"), (BUTTON, "刷新")],
                       "QR popup")
    walk.stop(walk.press_for_focus("shift+Tab"), LABEL, "支付二维码", "QR popup: back in")
    walk.stops_through("shift+Tab", [(BUTTON, "联系客服")], "QR popup: out backwards")
    walk.stop(walk.press_for_focus("Tab"), LABEL, "支付二维码", "QR popup: in again")

    # Escape inside the popup is the page's back step: the cancel question, on its safe answer.
    print("cancel question", flush=True)
    walk.stop(walk.press_for_focus("Escape"), BUTTON, "继续等待支付", "cancel: first focus")
    walk.wait_until(lambda: walk.heard(ANNOUNCEMENTS[0]), "the cancel question's announcement")
    # Left on the destructive answer and asked again, it still opens on the safe one.
    walk.stop(walk.press_for_focus("Tab"), BUTTON, "确认取消当前支付", "cancel #1")
    walk.stop(walk.press_for_focus("Escape"), LABEL, "支付二维码", "cancel: dismissed")
    walk.stop(walk.press_for_focus("Escape"), BUTTON, "继续等待支付", "cancel again: first focus")
    walk.stop(walk.press_for_focus("Tab"), BUTTON, "确认取消当前支付", "cancel again #1")
    # Abandoned: the popup closes and the amount, on screen, has the keyboard again.
    walk.stop(walk.press_for_focus("Return"), ENTRY, "收款金额", "QR payment abandoned")

    # A customer code typed by a keyboard wedge: digits and Return into the scan sheet's field.
    print("customer code", flush=True)
    walk.stop(walk.press_for_focus("Return"), ENTRY, "付款码", "scan sheet: first focus")
    walk.wait_until(lambda: walk.heard(ANNOUNCEMENTS[1]), "the scan sheet's announcement")
    # First a code whose answer a gateway replaced by its own page: the outcome is unknown and its
    # words have the keyboard. The cashier checks the customer's phone and collects again: the
    # keyboard lands on the emptied code field, and a reader must hear that landing.
    print("unknown outcome, collected again", flush=True)
    since = len(walk.focus_log)
    walk.type_text(LOST_ANSWER_CODE, delay_ms=5)
    walk.keys("Return")
    walk.stop(walk.wait_for_focus_on(since, ALERT, "支付结果未知", "the unknown outcome's words"), ALERT,
              "支付结果未知", "unknown outcome")
    walk.stop(walk.press_for_focus("Tab"), BUTTON, "已核实顾客未扣款，重新收款", "unknown: collect again")
    # Setting the outcome aside asks first, on its yes: Return answers it.
    walk.stop(walk.press_for_focus("Return"), BUTTON, "确定顾客未扣款，放下这笔收款", "collect again: the question")
    since = len(walk.focus_log)
    pressed_at = walk.press_key_at("Return")
    landing = walk.wait_for_focus_on(since, ENTRY, "付款码", "the code field after collecting again")
    walk.stop(landing, ENTRY, "付款码", "collected again: code field")
    walk.check_landing(landing, pressed_at, "collect again -> code field")
    since = len(walk.focus_log)
    walk.type_text(CUSTOMER_CODE, delay_ms=5)
    pressed_at = walk.press_key_at("Return")
    # The code field hides while the payment runs; the progress line takes the keyboard.
    walk.wait_until(lambda: len(walk.focus_log) > since, "the focus leaving the hidden code field")
    walk.stop(walk.focus_log[since] if len(walk.focus_log) > since else None, LABEL,
              "收款金额：%s 元" % AMOUNT, "payment in progress")
    walk.expect_result(ANNOUNCEMENTS[2], pressed_at, caused_at=pressed_at)
    walk.expect_result(ANNOUNCEMENTS[3], pressed_at)
    # The sheet closes by itself a second after the success; the amount has the keyboard again.
    walk.stop(walk.wait_for_focus_on(since + 1, ENTRY, "收款金额", "the amount's focus after the scan sheet"),
              ENTRY, "收款金额", "scan sheet closed")

    # A second QR payment, which the customer pays: its success must be heard too.
    print("QR payment paid", flush=True)
    walk.type_text(AMOUNT)
    walk.tab_to(BUTTON, "二维码收款" + AMOUNT + "元", "paid QR: its button")
    since = len(walk.focus_log)
    walk.keys("Return")
    walk.stop(walk.wait_for_focus_on(since, LABEL, "支付二维码", "the paid QR popup's focus"), LABEL, "支付二维码",
              "paid QR: popup")
    paid_from = time.monotonic()
    since = len(walk.focus_log)
    demo_settle()
    walk.expect_result("支付成功", paid_from)
    walk.stop(walk.wait_for_focus_on(since, ENTRY, "收款金额", "the amount after the paid QR"), ENTRY, "收款金额",
              "paid QR: amount again")

    # F3: the first order row, the payment just taken. Ctrl+Tab: the orders tab's first control.
    print("order list and orders tab", flush=True)
    walk.stop(walk.press_for_focus("F3"), LABEL, AMOUNT + "元", "F3: first order row")
    pressed_at = time.monotonic()
    walk.stop(walk.press_for_focus("ctrl+Tab"), TAB, "收款订单", "Ctrl+Tab: orders tab", SELECTED)
    walk.expect_result(ANNOUNCEMENTS[4], pressed_at, caused_at=pressed_at)
    walk.screen_change(pressed_at, "Ctrl+Tab to orders")
    # On to the list: the summary figures are one stop.
    walk.stops_through("Tab", [(TAB, "团购订单"), (TAB, "Zelmart订单"), (TAB, "客诉订单"), (ENTRY, "搜索订单"),
                               (BUTTON, "搜索"), (BUTTON, "筛选"), (BUTTON, "导出"), (LABEL, "实收金额"),
                               (LABEL, AMOUNT + "元")], "orders tab")

    abandoned_qr_paid(walk)

    return walk.report("collect walk", ANNOUNCEMENTS)


if __name__ == "__main__":
    sys.exit(main())
