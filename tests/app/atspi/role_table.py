"""Roles, names and states of the cashier page's choice, tab and text controls as AT-SPI reports them.

Under Qt 6.4 a Qt Quick Controls control reports its own role whatever role it is given, so these
are read from the running program over AT-SPI, not from the QML: display-mode choices are radio
buttons, the rail's main tabs and the order kinds are page tabs in page tab lists, order-detail
fields are static text (an empty value reads "暂无") and its section titles headings, the terminal selector's
name says what it selects, and a refund error that the cashier corrected is gone, not a Tab stop.

Each screen is reached with the controls' own press actions and the keyboard, then its rows of
the table are checked; a choice is then changed to see the checked or selected state move.
"""

import sys

import pyatspi

from atspi_walk import ALERT, BUTTON, ENTRY, HEADING, LABEL, RADIO, TAB, StopWalk, start

TAB_LIST = "page tab list"
CHECKED = pyatspi.STATE_CHECKED
SELECTED = pyatspi.STATE_SELECTED
SHOWING = pyatspi.STATE_SHOWING
FOCUSED = pyatspi.STATE_FOCUSED
REFUND_ERROR = "请输入正确的退款金额"
# A UnionPay customer code (the demo reads the wallet from its first two digits), and an amount the
# refund below may take 1 yuan of.
UNIONPAY_CODE = "6212345678901234567"
UNIONPAY_AMOUNT = "12"

# Per screen: (role, name or name prefix ending in "…", states it must have, states it must not have).
COLLECT_TAB = [
    (TAB_LIST, "主导航", (), ()),
    (TAB, "收款", (SELECTED, CHECKED, SHOWING), ()),
    (TAB, "订单管理", (SHOWING,), (SELECTED, CHECKED)),
    (TAB, "我的", (SHOWING,), (SELECTED, CHECKED)),
    (BUTTON, "收款终端，演示门店 - 演示收银台", (SHOWING,), ()),
    (TAB_LIST, "订单类型", (), ()),
    (TAB, "收款订单", (SELECTED, CHECKED, SHOWING), ()),
    (TAB, "团购订单", (SHOWING,), (SELECTED, CHECKED)),
    (TAB, "Zelmart订单", (SHOWING,), (SELECTED, CHECKED)),
]
GROUP_KIND_CHOSEN = [
    (TAB, "团购订单", (SELECTED, CHECKED), ()),
    (TAB, "收款订单", (), (SELECTED, CHECKED)),
]
THEME_SHEET = [
    (RADIO, "浅色模式", (CHECKED, SHOWING), ()),
    (RADIO, "深色模式", (SHOWING,), (CHECKED,)),
    (RADIO, "跟随系统", (SHOWING,), (CHECKED,)),
]
DARK_MODE_CHOSEN = [
    (RADIO, "深色模式", (CHECKED,), ()),
    (RADIO, "浅色模式", (), (CHECKED,)),
]
# A UnionPay order: the payer field is shown without a value.
PAYMENT_DETAIL = [
    (HEADING, "交易信息", (SHOWING,), ()),
    (LABEL, "商家订单号，…", (SHOWING,), ()),
    (LABEL, "子商户用户标识，暂无", (), ()),
    (LABEL, "支付方式，银联", (), ()),
]
REFUND_ERROR_SHOWN = [
    (ALERT, REFUND_ERROR, (SHOWING, FOCUSED), ()),
]


def name_matches(name, wanted):
    return name.startswith(wanted[:-1]) if wanted.endswith("…") else name == wanted


class RoleTable(StopWalk):
    def named(self, wanted, role=None):
        """The object with that name: one of that role first, then a showing one."""
        found = []

        def collect(node, depth=0):
            if node is None or depth > 40:
                return
            try:
                if name_matches(node.name or "", wanted):
                    found.append(node)
                for i in range(node.childCount):
                    collect(node.getChildAtIndex(i), depth + 1)
            except Exception:  # noqa: BLE001 - a node gone while we looked
                pass

        collect(self.application())
        found.sort(key=lambda node: (role is not None and node.getRoleName() != role,
                                     not node.getState().contains(SHOWING)))
        return found[0] if found else None

    def wait_named(self, wanted, role=None, what=None):
        self.wait_until(lambda: self.named(wanted, role) is not None, what or "'%s' on screen" % wanted)
        return self.named(wanted, role)

    def check(self, rows, where):
        print(where, flush=True)
        for role, wanted, present, absent in rows:
            node = self.named(wanted, role)
            if node is None:
                self.fail("%s: no '%s'" % (where, wanted))
                continue
            states = node.getState()
            print("  %-14s %-36s %s" % (node.getRoleName(), node.name,
                                        ",".join(pyatspi.stateToString(s) for s in (CHECKED, SELECTED, SHOWING,
                                                                                    FOCUSED)
                                                 if states.contains(s))), flush=True)
            if node.getRoleName() != role:
                self.fail("%s: '%s' is a %s, expected %s" % (where, wanted, node.getRoleName(), role))
            for state in present:
                if not states.contains(state):
                    self.fail("%s: '%s' is not %s" % (where, wanted, pyatspi.stateToString(state)))
            for state in absent:
                if states.contains(state):
                    self.fail("%s: '%s' is %s" % (where, wanted, pyatspi.stateToString(state)))

    def press(self, wanted, role=None):
        """Runs the control's press action, as a screen reader's activation does. A control of
        another role with that name serves too: the table checks the roles."""
        node = self.wait_named(wanted, role)
        if node is None:
            return
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == "Press":
                action.doAction(i)
                return
        self.fail("'%s' has no press action" % wanted)

    def showing(self, wanted):
        node = self.named(wanted)
        return node is not None and node.getState().contains(SHOWING)

    def wait_state(self, wanted, role, state, what):
        self.wait_until(lambda: self._has_state(wanted, role, state), what)

    def _has_state(self, wanted, role, state):
        node = self.named(wanted, role)
        return node is not None and node.getState().contains(state)


def main():
    walk = start(RoleTable)
    if not walk.wait_for_program():
        return 1
    walk.log_in()

    walk.check(COLLECT_TAB, "collect tab")
    walk.press("团购订单", TAB)
    walk.wait_state("团购订单", TAB, SELECTED, "the group-buy kind to be selected")
    walk.check(GROUP_KIND_CHOSEN, "group-buy kind chosen")
    walk.press("收款订单", TAB)
    walk.wait_state("收款订单", TAB, SELECTED, "the payment kind to be selected again")

    # The theme sheet of the mine tab holds the display-mode choices.
    walk.press("我的", TAB)
    walk.wait_state("我的", TAB, SELECTED, "the mine tab to be selected")
    walk.press("页面主题，…", BUTTON)
    walk.wait_named("浅色模式", RADIO)
    walk.check(THEME_SHEET, "theme sheet")
    walk.press("深色模式", RADIO)
    walk.wait_state("深色模式", RADIO, CHECKED, "the dark mode to be checked")
    walk.check(DARK_MODE_CHOSEN, "dark mode chosen")
    walk.press("浅色模式", RADIO)
    walk.wait_state("浅色模式", RADIO, CHECKED, "the light mode to be checked again")
    walk.press_for_focus("Escape")

    # A UnionPay order's detail from the collect tab's order list. The demo day's own orders are
    # drawn by the date, and some days' latest rows hold none: the walk takes one first, which
    # then heads the list.
    walk.press("收款", TAB)
    walk.wait_state("收款", TAB, SELECTED, "the collect tab to be selected")
    since = len(walk.focus_log)
    walk.keys("F1")
    walk.wait_for_focus_on(since, ENTRY, "收款金额", "the amount after F1")
    walk.pay_by_code(UNIONPAY_AMOUNT, UNIONPAY_CODE)
    walk.press("银联支付，…", LABEL)
    walk.wait_named("交易信息", HEADING, "the payment order's detail")
    walk.check(PAYMENT_DETAIL, "payment order detail")

    # A refund amount that is refused, then corrected.
    walk.press("退款", BUTTON)
    if walk.wait_until(lambda: walk.focused is not None and "退款金额" in (walk.focused.name or ""),
                       "the refund amount's focus"):
        walk.type_text("0")
        walk.press("确认退款", BUTTON)
        walk.wait_state(REFUND_ERROR, ALERT, FOCUSED, "the refund error to take the focus")
        walk.check(REFUND_ERROR_SHOWN, "refund error")
        amount = walk.press_for_focus("Tab")
        walk.expect_focus(amount, ENTRY, "退款金额", "refund: back to the amount")
        walk.keys("ctrl+a")
        walk.type_text("1")
        walk.wait_until(lambda: not walk.showing(REFUND_ERROR), "the corrected error to go")
        print("refund error corrected", flush=True)
        # Once round the dialog's Tab ring: the error is no stop of it any more.
        for index in range(12):
            focus = walk.press_for_focus("Tab")
            print("  %-14s %s" % ("stop %d" % (index + 1), focus), flush=True)
            if focus is not None and REFUND_ERROR in focus.name:
                walk.fail("the corrected refund error is still a Tab stop")
            if focus is None or (focus.role == ENTRY and "退款金额" in focus.name):
                break
        else:
            walk.fail("Tab did not come back to the refund amount")

    # Also: no focus event on an object that was not showing, anywhere in the walk.
    return walk.report("role table", [])


if __name__ == "__main__":
    sys.exit(main())
