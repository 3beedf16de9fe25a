"""The money steps of a small counter screen, by keyboard and ear, on the demo backend.

On an 800 x 600 screen the page shows its narrow layout. Return on "二维码收款" lands on the QR panel,
named with its amount, and once the customer has paid the keyboard is back on the amount, never on
the hidden panel. A code whose answer a gateway lost leaves the outcome unknown: its words are heard
once, and no "支付中" after them. A paid order of the amount that comes meanwhile is offered by its
time and wallet first, in few words; confirmed, the success is heard once. On the orders tab Escape on
a row and on a bottom tab steps back to the kinds; the filter sheet's "自定义" is shown when Tab
reaches it; an order's refund dialog takes the typed amount and goes on to the identity check.

On a wide screen (CASHIER_WALK_SCREEN of 900 px or more) only the unknown outcome and its offer are
walked, in the desktop's scan sheet. Every step is walked with a window manager (CASHIER_WALK_WM) too.
"""

import os
import sys
import time
import urllib.request

from atspi_walk import ALERT, BUTTON, ENTRY, LABEL, StopWalk, extents, start

SCREEN = tuple(int(part) for part in os.environ.get("CASHIER_WALK_SCREEN", "1280x800x24").split("x")[:2])
NARROW = SCREEN[0] < 900
AMOUNT = "0.01"
# The demo answers this code with a gateway's timeout page: an unknown outcome, nobody charged.
LOST_ANSWER_CODE = "139999999999999999"
UNKNOWN_WORDS = "支付结果未知"
SUCCESS = "支付成功，收款金额：%s 元" % AMOUNT
# Long enough for a notice that waits for a pause (at most 0.7 s) to come, and its reader's delivery.
LATE_DUPLICATE_S = 2.0
# What an offer says at most: its time, wallet, an order number's tail and the step.
OFFER_NAME_LIMIT = 32


def admin(path, body=b""):
    url = os.environ["NORVALY_API_BASE_URL"].rstrip("/") + path
    with urllib.request.urlopen(urllib.request.Request(url, data=body, method="POST"), timeout=10) as answer:
        return answer.read()


def push_paid(order_id):
    """A paid WeChat order of the amount made now at the demo terminal, as another device's payment."""
    body = ('{"_type":"orderNotify","_requestId":"walk-%d","data":{"id":%d,"notifyId":%d,"terminalId":1001,'
            '"amount":%s,"paymentMethod":"wechat","status":1,"payTime":"%s"}}'
            % (order_id, order_id, order_id, AMOUNT, time.strftime("%Y-%m-%d %H:%M:%S")))
    admin("/__admin/push", body.encode())


class MoneyWalk(StopWalk):
    def heard_since(self, text, since_at):
        """How often a reader was told the text since the moment: a focus that says it, a notice."""
        focuses = sum(1 for focus in self.focus_log if focus.at >= since_at and text in focus.name)
        notices = sum(1 for event in self.program_events(since_at)
                      if event.member == "StateChanged" and event.detail == "showing" and event.detail1 == 1
                      and any(text in name for name in self.notice_paths.get(event.path, [])))
        return focuses + notices

    def said_after(self, text, first_at):
        """Notices of the text shown after the moment."""
        return [event for event in self.program_events(first_at)
                if event.member == "StateChanged" and event.detail == "showing" and event.detail1 == 1
                and any(text in name for name in self.notice_paths.get(event.path, []))]

    def once(self, text, since_at, where):
        # The events are read as they come (a focus says the name its object has then), not after.
        end = time.monotonic() + LATE_DUPLICATE_S
        while time.monotonic() < end:
            self.pump_pending()
            time.sleep(0.01)
        self.wait_quiet(0.5, timeout=5.0)
        count = self.heard_since(text, since_at)
        print("  %-24s '%s' heard %d time(s)" % (where, text, count), flush=True)
        if count != 1:
            self.fail("%s: '%s' heard %d times, not once" % (where, text, count))


def qr_panel(walk):
    print("QR payment", flush=True)
    walk.type_text(AMOUNT)
    walk.tab_to(BUTTON, "二维码收款" + AMOUNT + "元", "QR: its button")
    since = len(walk.focus_log)
    walk.keys("Return")
    walk.stop(walk.wait_for_focus_on(since, LABEL, "支付二维码", "the QR panel's focus"), LABEL,
              "支付二维码，收款金额 %s 元" % AMOUNT, "QR: panel")
    if walk.focus_log[since].name == "" or "支付二维码" not in walk.focus_log[since].name:
        walk.fail("QR: the first focus after Return was %s" % walk.focus_log[since])
    since = len(walk.focus_log)
    admin("/__admin/settle")
    landing = walk.wait_for_focus_on(since, LABEL, "收款金额", "the amount after the paid QR code")
    walk.stop(landing, LABEL, "收款金额", "QR paid: amount again")
    if landing is not None and "支付二维码" in landing.name:
        walk.fail("QR paid: the keyboard stayed on the hidden panel")


def unknown_and_offer(walk, amount_role):
    print("unknown outcome and its offer", flush=True)
    walk.type_text(AMOUNT)
    walk.stop(walk.press_for_focus("Return"), ENTRY, "付款码", "scan sheet")
    since = len(walk.focus_log)
    started = time.monotonic()
    walk.type_text(LOST_ANSWER_CODE, delay_ms=5)
    walk.keys("Return")
    words = walk.wait_for_focus_on(since, ALERT, UNKNOWN_WORDS, "the unknown outcome's words")
    walk.stop(words, ALERT, UNKNOWN_WORDS, "unknown outcome")
    walk.once(UNKNOWN_WORDS, started, "unknown outcome")
    if words is not None:
        stale = walk.said_after("支付中", words.at)
        if stale:
            walk.fail("unknown outcome: '支付中' said %d time(s) after its words" % len(stale))

    order_id = int(time.time() * 1000)
    push_paid(order_id)
    tail = str(order_id)[-4:]
    offer = walk.tab_to(BUTTON, "订单尾号" + tail, "the offered order", limit=8)
    if offer is not None:
        name = offer.name
        print("  offer named '%s' (%d characters)" % (name, len(name)), flush=True)
        if str(order_id) in name:
            walk.fail("offer: the whole order number is read: '%s'" % name)
        if not name[:2].isdigit() or len(name) > OFFER_NAME_LIMIT:
            walk.fail("offer: '%s' does not start with its time in at most %d characters" % (name, OFFER_NAME_LIMIT))
    pressed = time.monotonic()
    walk.keys("Return")
    walk.once(SUCCESS, pressed, "offer confirmed")
    walk.stop(walk.wait_for_focus_on(len(walk.focus_log) - 1, amount_role, "收款金额", "the amount after the sale"),
              amount_role, "收款金额", "offer: amount again")


def orders_steps(walk):
    print("orders tab", flush=True)
    walk.stop(walk.press_for_focus("ctrl+Tab"), BUTTON, "收款订单", "Ctrl+Tab: orders tab")
    row = walk.tab_to(BUTTON, "订单号", "orders: a row", limit=16)
    if row is None:
        return
    walk.stop(walk.press_for_focus("Escape"), BUTTON, "收款订单", "Escape on a row: the kinds")

    print("filter sheet", flush=True)
    walk.tab_to(BUTTON, "筛选", "orders: filter")
    walk.press_for_focus("Return")
    for _ in range(30):
        focus = walk.press_for_focus("Tab")
        if focus is None or focus.name == "自定义":
            break
    else:
        focus = None
    if focus is None or focus.name != "自定义":
        walk.fail("filter: Tab never reached 自定义")
    else:
        walk.wait_quiet(0.3, timeout=3.0)
        box = extents(focus)
        print("  filter: 自定义 at %s" % (box,), flush=True)
        if box is None or box[1] < 0 or box[1] + box[3] > SCREEN[1]:
            walk.fail("filter: 自定义 at %s is not on the %dx%d screen" % (box, SCREEN[0], SCREEN[1]))
    walk.stop(walk.press_for_focus("Escape"), BUTTON, "筛选", "filter closed")

    bottom_tab_escape(walk)

    print("refund", flush=True)
    walk.tab_to(BUTTON, "订单号", "orders: the paid row")
    walk.press_for_focus("Return")
    pressed = walk.refund_from_detail(AMOUNT, "demo1234")
    walk.expect_result("退款成功", pressed)


def bottom_tab_escape(walk):
    print("Escape on a bottom tab", flush=True)
    walk.tab_to(BUTTON, "订单管理", "the orders bottom tab", limit=16)
    walk.stop(walk.press_for_focus("Escape"), BUTTON, "收款订单", "Escape on the bottom tab: the kinds")


def main():
    walk = start(MoneyWalk)
    if not walk.wait_for_program():
        return 1
    print("log in (%s)" % ("narrow" if NARROW else "wide"), flush=True)
    amount_role = LABEL if NARROW else ENTRY
    landing = walk.log_in(landing=(amount_role, "收款金额"))
    walk.stop(landing, amount_role, "收款金额", "page: first focus")
    if NARROW:
        qr_panel(walk)
    unknown_and_offer(walk, amount_role)
    if NARROW:
        orders_steps(walk)
    return walk.report("money steps walk", [SUCCESS], named_roles=(BUTTON, LABEL, ENTRY))


if __name__ == "__main__":
    sys.exit(main())
