"""The store platform at the counter with the keyboard alone, as a screen reader hears it, on the demo.

The walk logs in, Tabs to the order panel's "Zelmart订单" and opens the Zelmart account sheet,
signs in with a wrong password first (the failure must be heard, the focus stays) and then with
the right one, picks "演示一店", switches to product checkout with F6, adds a product by its
barcode typed as a scanner types it, pays it with a customer code and must hear "支付成功" once.
Then Ctrl+Tab to the orders tab, "Zelmart售后" into the business centre, a request's detail and
back with Escape, each step landing on the control it left from; the refund request refunded from
its detail with the account's password must be heard once ("退款已提交"), and its row then reads
"已完成".

Every focus event on a control must carry a name. At the end it prints the figures: stops right /
total, announcements heard / expected, and unnamed focus events.
"""

import sys

from atspi_walk import BUTTON, ENTRY, PASSWORD, TAB, start_logged_in
from zel_steps import COMBO, NAMED_ROLES, PRODUCT_ADDED, PRODUCT_FIELD, STORE_SWITCHED, cart_to_code_field, \
    product_checkout, sign_in

CUSTOMER_CODE = "134567890123456789"
PAID = "支付成功3.50元"
REFUNDED = "退款已提交"
ANNOUNCEMENTS = [STORE_SWITCHED, PRODUCT_ADDED, PAID, "共2条"]


def main():
    walk = start_logged_in()
    if walk is None:
        return 1

    sign_in(walk, refused_first=True)
    product_checkout(walk)
    cart_to_code_field(walk, wait_heard_added=True)
    since = len(walk.focus_log)
    walk.type_text(CUSTOMER_CODE, delay_ms=5)
    walk.keys("Return")
    walk.wait_until(lambda: walk.heard(PAID), "'%s' as a notification" % PAID)
    # The success popup closes itself two seconds later and gives the product field back.
    walk.stop(walk.wait_for_focus_on(since, ENTRY, PRODUCT_FIELD, "the product field after the payment"), ENTRY,
              PRODUCT_FIELD, "paid: product field again")
    if walk.times_heard(PAID) != 1:
        walk.fail("'%s' heard %d times" % (PAID, walk.times_heard(PAID)))

    print("business centre", flush=True)
    walk.stop(walk.press_for_focus("ctrl+Tab"), TAB, "Zelmart订单", "Ctrl+Tab: orders tab")
    walk.stop(walk.press_for_focus("Tab"), BUTTON, "Zelmart售后", "orders tab: after-sales")
    walk.stop(walk.press_for_focus("Return"), BUTTON, "返回订单列表", "centre: first focus")
    walk.wait_until(lambda: walk.heard(ANNOUNCEMENTS[3]), "the centre's count")
    walk.stops_through("Tab", [(BUTTON, "刷新"), (BUTTON, "售后申请"), (BUTTON, "预约管理"), (BUTTON, "退款记录"),
                               (ENTRY, "搜索订单、商品、客户或留言"), (COMBO, "状态筛选"), (BUTTON, "搜索"),
                               (BUTTON, "双人下午茶套餐")], "centre")
    walk.stop(walk.press_for_focus("Return"), BUTTON, "返回业务列表", "detail: first focus")
    walk.stops_through("Tab", [(ENTRY, "商家回复"), (BUTTON, "开始处理"), (BUTTON, "取消申请"), (BUTTON, "进入退款")],
                       "detail")
    walk.stop(walk.press_for_focus("Escape"), BUTTON, "双人下午茶套餐", "detail closed: its row")
    since = len(walk.focus_log)
    walk.keys("Return")
    walk.stop(walk.wait_for_focus_on(since, BUTTON, "返回业务列表", "the detail's first focus again"), BUTTON,
              "返回业务列表", "detail again: first focus")
    walk.tab_to(BUTTON, "进入退款", "detail again: refund")

    # The request's refund, confirmed with the account's password: the result is heard once, and
    # the request, back in the centre, is no longer waiting.
    print("after-sales refund", flush=True)
    print("  refund popup: first focus %s" % walk.press_for_focus("Return"), flush=True)
    walk.tab_to(PASSWORD, "退款验证密码", "refund: password")
    walk.type_text("demo1234")
    walk.tab_to(BUTTON, "确认退款", "refund: confirm")
    since = len(walk.focus_log)
    pressed_at = walk.press_key_at("Return")
    walk.expect_result(REFUNDED, pressed_at, caused_at=pressed_at)
    row = walk.wait_for_focus_on(since, BUTTON, "双人下午茶套餐", "the request's row after the refund")
    walk.stop(row, BUTTON, "已完成", "refunded: the request's row")
    walk.wait_quiet()
    if walk.times_heard(REFUNDED) != 1:
        walk.fail("'%s' heard %d times" % (REFUNDED, walk.times_heard(REFUNDED)))
    walk.stop(walk.press_for_focus("Escape"), BUTTON, "Zelmart售后", "centre closed: its button")

    return walk.report("zel walk", ANNOUNCEMENTS, NAMED_ROLES)


if __name__ == "__main__":
    sys.exit(main())
