"""What a screen reader hears once, and only once, on the demo: a refused customer code, a
refund's result, an applied filter's count, and Escape on the rail's orders tab; and the roles it is told: section titles are headings, choices
that take no typing are combo boxes that are not editable.

Keyboard alone, but for the controls' press actions that reach the settings. Each step is its own
function. Something heard twice (or read out again, as a refused code would be by the field that
takes the keyboard back) fails as surely as something not heard at all.
"""

import sys

import pyatspi

from atspi_walk import BUTTON, COMBO, ENTRY, HEADING, LABEL, PASSWORD, TAB, start_logged_in
from role_table import RoleTable

REFUSED_CODE = "130000000000000000"
REFUSED_TEXT = "余额不足"
CUSTOMER_CODE = "134567890123456789"
AMOUNT = "0.05"
REFUND = "0.01"
PASSWORD_TEXT = "demo1234"
NAMED_ROLES = (BUTTON, ENTRY, PASSWORD, TAB)
SHOWING = pyatspi.STATE_SHOWING
EDITABLE = pyatspi.STATE_EDITABLE

# Per screen, as the role table's rows: (role, name or prefix ending in "…", states, states absent).
COLLECT_CHOICES = [
    (COMBO, "时间筛选，当前…", (SHOWING,), (EDITABLE,)),
]
SETTINGS_MENU = [
    (HEADING, "设置", (SHOWING,), ()),
]
VOICE_PANE = [
    (HEADING, "收款语音播报", (), ()),
    (HEADING, "团购语音播报", (), ()),
    (HEADING, "本地离线语音资源", (), ()),
    (HEADING, "多终端语音播报", (), ()),
    (COMBO, "收款语音播报，当前…", (), (EDITABLE,)),
    (COMBO, "团购语音播报，当前…", (), (EDITABLE,)),
]


class NoiseWalk(RoleTable):
    def texts_said(self, text, since):
        """Each time the program gave a reader `text` after `since`: a focus on an object whose name
        says it, a notification that says it, or a name change to it."""
        said = [("focus", focus.at, focus.name) for focus in self.focus_log
                if focus.at >= since and text in focus.name]
        said += [("notification", event.at, "") for event in self.program_events(since)
                 if event.member == "StateChanged" and event.detail == "showing" and event.detail1 == 1
                 and any(text in name for name in self.notice_paths.get(event.path, []))]
        said += [("name change", event.at, event.text) for event in self.program_events(since)
                 if event.member == "PropertyChange" and event.detail == "accessible-name" and text in event.text]
        return sorted(said, key=lambda item: item[1])

    def expect_said_once(self, text, since, what):
        said = self.texts_said(text, since)
        print("  said    %-30s %s" % ("'%s'" % text, ["%s %+.0f ms" % (kind, (at - since) * 1000)
                                                         for kind, at, _ in said]), flush=True)
        if len(said) != 1:
            self.fail("%s: '%s' reached the reader %d times, not once" % (what, text, len(said)))

    def check(self, rows, where):
        """The role table's check, and for a choice also its parts: a text a reader could type into
        inside a combo box makes the reader call the whole choice editable."""
        super().check(rows, where)
        for role, wanted, _present, _absent in rows:
            node = self.named(wanted, role) if role == COMBO else None
            parts = self.editable_parts(node) if node is not None else []
            if parts:
                self.fail("%s: '%s' holds editable parts: %s" % (where, node.name, parts))

    def editable_parts(self, node, depth=0):
        found = []
        try:
            for i in range(node.childCount if depth < 6 else 0):
                child = node.getChildAtIndex(i)
                if child is None:
                    continue
                states = child.getState()
                if states.contains(EDITABLE) or child.getRoleName() in (ENTRY, PASSWORD):
                    found.append("%s '%s'%s" % (child.getRoleName(), child.name,
                                                " editable" if states.contains(EDITABLE) else ""))
                found += self.editable_parts(child, depth + 1)
        except Exception:  # noqa: BLE001 - a part gone while we looked
            pass
        return found


def refused_code_heard_once(walk):
    """A refused code: the code field takes the keyboard back empty (not the refused code, read out
    again as a selection), and the refusal is heard once."""
    print("refused code", flush=True)
    walk.type_text(AMOUNT)
    walk.stop(walk.press_for_focus("Return"), ENTRY, "付款码", "scan sheet")
    walk.type_text(REFUSED_CODE, delay_ms=5)
    since = len(walk.focus_log)
    sent_at = walk.press_key_at("Return")
    walk.wait_until(lambda: walk.heard(REFUSED_TEXT), "the refusal")
    field = walk.wait_for_focus_on(since, ENTRY, "付款码", "the code field after the refusal")
    walk.wait_quiet()
    if field is not None:
        text = field.accessible.queryText()
        shown = text.getText(0, -1)
        selections = text.getNSelections()
        print("  code field: '%s', %d selection(s)" % (shown, selections), flush=True)
        if shown or selections:
            walk.fail("the code field took the keyboard back holding the refused code '%s'" % shown)
    walk.expect_said_once(REFUSED_TEXT, sent_at, "refused code")
    back_to_amount(walk)


def back_to_amount(walk):
    since = len(walk.focus_log)
    for _ in range(3):
        if any("收款金额" in focus.name for focus in walk.focus_log[since:]):
            break
        walk.press_for_focus("Escape")
    walk.stop(walk.wait_for_focus_on(since, ENTRY, "收款金额", "the amount again"), ENTRY, "收款金额", "amount")
    walk.wait_quiet()


def refund_heard_once(walk):
    """A refund's success is heard once, though the dialog's line, a notice and the detail's rows
    all hold it."""
    print("refund", flush=True)
    walk.pay_by_code(AMOUNT, CUSTOMER_CODE)
    walk.stop(walk.press_for_focus("F3"), LABEL, AMOUNT + "元", "F3: the payment's row")
    walk.stop(walk.press_for_focus("Return"), HEADING, "交易信息", "detail: first focus")
    walk.wait_quiet()
    since = len(walk.focus_log)
    sent_at = walk.refund_from_detail(REFUND, PASSWORD_TEXT)
    walk.expect_result("退款成功", sent_at)
    # The dialog closes by itself and the detail's refunds take the keyboard, under their heading.
    walk.stop(walk.wait_for_focus_on(since, HEADING, "退款信息", "the detail's refunds after the refund"), HEADING,
              "退款信息", "refund done: the detail's refunds")
    walk.wait_quiet(1.0)
    walk.expect_said_once("退款成功", sent_at, "refund")
    print("  focus after: %s" % [str(focus) for focus in walk.focus_log if focus.at > sent_at], flush=True)
    back_to_amount(walk)


def filter_count_heard(walk):
    """Applying a filter: the reader hears how many orders the list now holds."""
    print("filter", flush=True)
    walk.stop(walk.press_for_focus("ctrl+Tab"), TAB, "收款订单", "Ctrl+Tab: orders tab")
    walk.wait_quiet()
    walk.tab_to(BUTTON, "筛选", "orders: filter")
    since = len(walk.focus_log)
    walk.keys("Return")
    walk.wait_until(lambda: len(walk.focus_log) > since, "the filter sheet's focus")
    walk.wait_quiet()
    walk.tab_to(BUTTON, "应用筛选", "filter: apply")
    applied_at = walk.press_key_at("Return")
    walk.expect_result("筛选结果：共", applied_at)
    walk.wait_quiet()


def escape_on_orders_rail_tab(walk):
    """Escape on the rail's orders tab takes the keyboard to the start of the orders page, as on the
    collect tab's it goes to the amount."""
    print("escape on the rail", flush=True)
    walk.tab_to(TAB, "订单管理", "rail: orders tab", key="shift+Tab", limit=40)
    walk.stop(walk.press_for_focus("Escape"), TAB, "收款订单", "Escape: the orders page's start")
    walk.stop(walk.press_for_focus("F1"), ENTRY, "收款金额", "F1: amount")
    walk.wait_quiet()


def headings_and_choices(walk):
    """Section titles are headings and fixed choices combo boxes a reader does not call editable:
    on the collect tab, the settings menu and its voice pane."""
    walk.check(COLLECT_CHOICES, "collect tab choices")
    since = len(walk.focus_log)
    walk.keys("F9")
    walk.stop(walk.wait_for_focus_on(since, PASSWORD, "密码", "the identity check before the settings"), PASSWORD,
              "密码", "F9: identity check")
    walk.type_text(PASSWORD_TEXT)
    walk.keys("Return")
    walk.wait_named("设置", HEADING, "the settings menu")
    walk.check(SETTINGS_MENU, "settings menu")
    walk.tab_to(BUTTON, "语音播报设置", "settings: voice")
    walk.keys("Return")
    walk.wait_named("多终端语音播报", HEADING, "the voice pane")
    walk.check(VOICE_PANE, "voice pane")


def main():
    walk = start_logged_in(NoiseWalk)
    if walk is None:
        return 1
    refund_heard_once(walk)
    refused_code_heard_once(walk)
    filter_count_heard(walk)
    escape_on_orders_rail_tab(walk)
    headings_and_choices(walk)
    return walk.report("noise walk", [], NAMED_ROLES)


if __name__ == "__main__":
    sys.exit(main())
