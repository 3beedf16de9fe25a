"""The narrow layout of a small screen, as a screen reader and a keyboard user meet it.

Keyboard alone, on the demo, on an 800 x 600 screen under a window manager: the window opens inside
the screen, the login lands on the amount, where "12.5" and Return open the scan sheet, and every control Tab reaches on the collect tab and the orders tab is shown above the
bottom tabs; on the orders tab Tab goes through the search row before the rows.
"""

import sys


from atspi_walk import BUTTON, ENTRY, LABEL, Focus, StopWalk, extents, start

SCREEN = (800, 600)


def main():
    walk = start(StopWalk)
    if not walk.wait_for_program():
        return 1
    print("log in", flush=True)
    landing = walk.log_in(landing=(LABEL, "收款金额"))
    walk.stop(landing, LABEL, "收款金额", "narrow page: first focus, the amount")
    # An amount and Return, as at the wide counter: the scan sheet for that amount; Escape comes back.
    walk.type_text("12.5")
    walk.stop(walk.press_for_focus("Return"), ENTRY, "付款码", "12.5 and Return: the scan sheet's code field")
    walk.wait_until(lambda: walk.heard("扫码收款。收款金额：12.50 元"), "the scan sheet's announcement of 12.50")
    walk.stop(walk.press_for_focus("Escape"), LABEL, "收款金额 12.5", "Escape: back on the amount")
    collect_tab = walk.find(walk.application(), lambda a: a.getRoleName() == BUTTON and a.name == "收款")
    tabs = extents(Focus(collect_tab)) if collect_tab is not None else None
    if tabs is None:
        walk.fail("the bottom tabs have no place on the screen")
        return 1
    tabs_top = tabs[1]
    if tabs[1] + tabs[3] > SCREEN[1]:
        walk.fail("the bottom tabs reach below the screen: %s" % (tabs,))

    def seen_whole(focus, where):
        """The control is on the screen and above the bottom tabs, which would hide it, once the
        program has settled (a list scrolls its row in on the turn after the focus)."""
        walk.wait_quiet(0.3, timeout=3.0)
        box = extents(focus)
        if box is None:
            walk.fail("%s: no place on the screen" % where)
            return
        x, y, width, height = box
        if x < 0 or y < 0 or x + width > SCREEN[0] or y + height > tabs_top:
            walk.fail("%s: %s at %s is not shown above the bottom tabs (top %d)" % (where, focus, box, tabs_top))

    def tab_stops(where, limit):
        """Tab after Tab: the number and focus of each control reached, printed with its place."""
        for number in range(1, limit + 1):
            focus = walk.press_for_focus("Tab")
            if focus is None:
                return
            print("  %s #%-2d %s at %s" % (where, number, focus, extents(focus)), flush=True)
            yield number, focus

    print("collect tab", flush=True)
    reached = []
    for number, focus in tab_stops("collect", 20):
        if focus.role == BUTTON and focus.name in ("收款", "订单管理", "我的"):
            if reached:
                break
            continue
        reached.append(focus.name)
        seen_whole(focus, "collect #%d" % number)
    for name in ("扫码收款", "二维码收款", "卡券核销"):
        if not any(name in text for text in reached):
            walk.fail("collect: Tab never reached %s" % name)

    print("orders tab", flush=True)
    # Ctrl+Tab lands on the orders tab's first control, the kind of orders it lists, not the bottom tab.
    walk.stop(walk.press_for_focus("ctrl+Tab"), BUTTON, "收款订单", "Ctrl+Tab: orders tab")
    walk.tab_to(BUTTON, "客诉订单", "orders: the last kind")
    order = []
    for number, focus in tab_stops("orders", 12):
        seen_whole(focus, "orders #%d" % number)
        if "订单号" in focus.name:
            break
        order.append(focus)
    else:
        walk.fail("orders: Tab reached no row")
    for name in ("搜索", "筛选", "导出"):
        if not any(focus.role == BUTTON and focus.name.startswith(name) for focus in order):
            walk.fail("orders: the '%s' button does not come before the first row" % name)

    print("narrow walk: %d/%d stops right, %d failures" % (walk.stops_right, walk.stops, len(walk.failures)),
          flush=True)
    return 1 if walk.failures else 0


if __name__ == "__main__":
    sys.exit(main())
