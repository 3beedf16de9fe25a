"""A customer reminder with the keyboard alone, as a screen reader hears it, on the demo.

The walk logs in, takes a payment by customer code, opens its detail from the order list (F3,
Return) and creates a reminder for the payer. When the same customer pays again, the alert window
"客户提醒任务" must come forward with the reminder's title focused; the walk appends a note, puts
the alert off with "下次再说", and on the customer's third payment completes the task with the
account's password. Each step must land on the control a screen reader user expects, and the
saved reminder must be heard once, not with its title twice, and the note and the completion
must be heard at all, each by a reader that drops what comes amid a flood of events. At the end it prints the figures: stops right / total, announcements heard /
expected, and the focus events on unnamed or hidden controls.
"""

import sys
import time

from atspi_walk import ALERT, BUTTON, CHECK, ENTRY, HEADING, LABEL, PASSWORD, start_logged_in

CUSTOMER_CODE = "134567890123456789"
TITLE = "回访老客户"
# Each Chinese character is typed on a spare key that keeps it until the field shows it.
CONTENT = "带两瓶可乐 x2"
NOTE = "已电话确认 ok"
SAVED = "保存成功，下次该客户到店付款系统会弹出来，请留意。"
NOTE_SAVED = "补充内容已保存"
COMPLETED = "提醒任务已处理完成"
ANNOUNCEMENTS = [SAVED, NOTE_SAVED, COMPLETED]
ALERT_TITLE = "客户提醒任务"
NAMED_ROLES = (BUTTON, ENTRY, PASSWORD, CHECK, "heading", "list item")


def pay(walk, amount, where):
    """A customer code typed into the scan sheet from the amount field; gives the focus log's length
    when the payment was sent."""
    walk.type_text(amount)
    walk.stop(walk.press_for_focus("Return"), ENTRY, "付款码", "%s: scan sheet" % where)
    since = len(walk.focus_log)
    walk.type_text(CUSTOMER_CODE, delay_ms=5)
    walk.keys("Return")
    walk.wait_until(lambda: walk.heard("支付成功，收款金额：%s 元" % amount), "%s: the payment's success" % where)
    return since


def alert_rows(walk):
    """The names of the alert window's content and note rows. Only that window is searched: the
    page's tree is large, and a whole walk over it takes longer than a busy machine allows."""
    app = walk.application()
    window = next(window for window in (app.getChildAtIndex(i) for i in range(app.childCount))
                  if window is not None and window.name == ALERT_TITLE)
    rows = walk.find(window, lambda a: a.getRoleName() == "list" and a.name == "提醒内容和追加信息")
    return [rows.getChildAtIndex(i).name or "" for i in range(rows.childCount)]


def main():
    walk = start_logged_in()
    if walk is None:
        return 1

    print("first payment and its reminder", flush=True)
    since = pay(walk, "0.01", "first payment")
    walk.stop(walk.wait_for_focus_on(since + 1, ENTRY, "收款金额", "the amount after the scan sheet"), ENTRY,
              "收款金额", "first payment: amount again")
    walk.stop(walk.press_for_focus("F3"), LABEL, "0.01元", "F3: the payment's row")
    walk.stop(walk.press_for_focus("Return"), HEADING, "交易信息", "detail: first focus")
    walk.tab_to(BUTTON, "为当前订单创建提醒任务", "detail: create a reminder")
    walk.stop(walk.press_for_focus("Return"), ENTRY, "任务标题", "editor: first focus")
    walk.type_text(TITLE)
    walk.stop(walk.press_for_focus("Tab"), ENTRY, "日期时间", "editor: date and time")
    walk.stop(walk.press_for_focus("Tab"), ENTRY, "提醒内容", "editor: content")
    walk.type_text(CONTENT)
    walk.tab_to(BUTTON, "保存", "editor: save")
    since = len(walk.focus_log)
    saved_at = time.monotonic()
    walk.keys("Return")
    walk.stop(walk.wait_for_focus_on(since, ALERT, SAVED, "the saved message's focus"), ALERT, SAVED,
              "saved: the message")
    walk.expect_result(SAVED, saved_at)
    told = walk.times_heard(SAVED) + sum(1 for focus in walk.focus_log[since:] if SAVED in focus.name)
    if told != 1 or walk.times_heard("保存成功，保存成功"):
        walk.fail("the saved message told %d times: %s" % (told, [n for n in walk.notifications if "保存成功" in (n or "")]))
    # Escape is the page's back step in the reminder center too: the message closes, and the focus
    # lands on the button that replaced "创建提醒", not on the hidden one.
    walk.stop(walk.press_for_focus("Escape"), BUTTON, "查看当前订单的提醒任务", "message closed: tasks button")
    walk.stop(walk.press_for_focus("Escape"), LABEL, "0.01元", "detail closed: its row")
    walk.stop(walk.press_for_focus("Escape"), ENTRY, "收款金额", "list left: amount")

    print("second payment: the alert, a note, put off", flush=True)
    since = pay(walk, "0.02", "second payment")
    walk.stop(walk.wait_for_focus_on(since, "heading", TITLE, "the alert window's title"), "heading", TITLE,
              "alert: title")
    walk.stop(walk.press_for_focus("Tab"), "list item", "提醒内容，" + CONTENT, "alert: content")
    walk.stop(walk.press_for_focus("Tab"), BUTTON, "追加内容", "alert: append")
    walk.stop(walk.press_for_focus("Return"), ENTRY, "补充内容", "note: field")
    walk.type_text(NOTE)
    walk.tab_to(BUTTON, "保存补充", "note: save")
    noted_at = time.monotonic()
    walk.keys("Return")
    walk.expect_result(NOTE_SAVED, noted_at)
    walk.wait_until(lambda: any(NOTE in row for row in alert_rows(walk)), "the note in the alert",
                    seen=lambda: "the alert's rows %s" % alert_rows(walk))
    walk.tab_to(BUTTON, "下次再说", "alert: put off")
    since = len(walk.focus_log)
    put_off_at = walk.press_key_at("Return")
    walk.stop(walk.wait_for_focus_on(since, ENTRY, "收款金额", "the amount after the alert"), ENTRY, "收款金额",
              "put off: amount again")
    walk.screen_change(put_off_at, "put off")
    # The alert window hiding hands the keyboard on; a window manager may pass it over the bare
    # window on the way, which a reader speaks as an empty frame.
    passed = [str(focus) for focus in walk.focus_log[since:] if not (focus.role == ENTRY and "收款金额" in focus.name)]
    if passed:
        walk.fail("put off: the focus passed over %s" % passed)

    print("third payment: complete with the password", flush=True)
    since = pay(walk, "0.03", "third payment")
    walk.stop(walk.wait_for_focus_on(since, "heading", TITLE, "the alert window's title again"), "heading", TITLE,
              "alert again: title")
    walk.tab_to(BUTTON, "处理完成", "alert: complete")
    walk.stop(walk.press_for_focus("Return"), PASSWORD, "当前登录账号密码", "complete: password")
    walk.type_text("demo1234")
    walk.stop(walk.press_for_focus("Tab"), CHECK, "同时删除提醒任务", "complete: delete too")
    walk.tab_to(BUTTON, "验证并处理完成", "complete: confirm")
    since = len(walk.focus_log)
    completed_at = time.monotonic()
    walk.keys("Return")
    walk.expect_result(COMPLETED, completed_at)
    walk.stop(walk.wait_for_focus_on(since, ENTRY, "收款金额", "the amount after the completion"), ENTRY, "收款金额",
              "completed: amount again")

    return walk.report("reminder walk", ANNOUNCEMENTS, NAMED_ROLES)


if __name__ == "__main__":
    sys.exit(main())
