"""A counter sale by keyboard and ear, on the demo's store platform.

Signed in to Zelmart and on product checkout (F6), the walk sells a product with a customer code;
once the success popup has given the product field back, Tab must land on a control a reader
speaks. A second sale is paid with the demo's customer code whose answer a gateway loses: the
keyboard lands on the lookup, and the unknown outcome is heard once. Ctrl+Tab to the orders tab and
back lands on the lookup again; Return on it finds the order paid, heard once.

A landing is heard as Orca hears it: a focus event on an object that is named, showing and
focusable. A text is heard each time a focus's name says it, a notification says it, a name
changes to it, or the keyboard enters a dialog whose name says it.
"""

import sys

import pyatspi

from atspi_walk import BUTTON, ENTRY, start_logged_in
from noise_walk import NoiseWalk
from zel_steps import NAMED_ROLES, PRODUCT_FIELD, cart_to_code_field, product_checkout, sign_in

CUSTOMER_CODE = "134567890123456789"
# The demo platform charges this code and a gateway's timeout page loses the answer.
LOST_ANSWER_CODE = "138999999999999999"
PAID = "支付成功3.50元"
UNKNOWN = "付款结果未知"
LOOKUP = "查询付款结果"
FOCUSABLE = pyatspi.STATE_FOCUSABLE


class CounterSaleWalk(NoiseWalk):
    def __init__(self):
        super().__init__()
        # The dialog each focus sat in when it came (its path and name), in step with focus_log.
        self.dialogs = []

    def _on_focus(self, event):
        before = len(self.focus_log)
        super()._on_focus(event)
        for focus in self.focus_log[before:]:
            self.dialogs.append((focus, self.dialog_of(focus.accessible)))

    @staticmethod
    def dialog_of(accessible):
        node = accessible
        try:
            for _ in range(40):
                node = node.parent
                if node is None or node.getRole() == pyatspi.ROLE_APPLICATION:
                    return ("", "")
                if node.getRole() == pyatspi.ROLE_DIALOG:
                    return (getattr(node, "path", ""), node.name or "")
        except Exception:  # noqa: BLE001 - gone while we looked
            pass
        return ("", "")

    def texts_said(self, text, since):
        """What a reader speaks of `text` after `since`, by its rules: a focus whose name says it, a
        notification that says it, a name change of the object that has the focus (others' name
        changes it leaves unspoken), and a dialog's name as the keyboard enters the dialog."""
        said = [("focus", focus.at, focus.name) for focus in self.focus_log
                if focus.at >= since and text in focus.name]
        events = self.program_events()
        said += [("notification", event.at, "") for event in events
                 if event.at >= since and event.member == "StateChanged" and event.detail == "showing"
                 and event.detail1 == 1 and any(text in name for name in self.notice_paths.get(event.path, []))]
        locus = ""
        for event in events:
            if event.focuses:
                locus = event.path
            elif event.at >= since and event.member == "PropertyChange" and event.detail == "accessible-name" \
                    and event.path == locus and text in event.text:
                said.append(("name change", event.at, event.text))
        previous = ""
        for focus, (path, name) in self.dialogs:
            if path and path != previous and focus.at >= since and text in name:
                said.append(("dialog", focus.at, name))
            previous = path
        return sorted(said, key=lambda item: item[1])

    def landing(self, focus, role, name_part, where):
        """A landing a reader speaks: named, showing and focusable, on the control expected."""
        self.stop(focus, role, name_part, where, (FOCUSABLE,))

    def heard_landing(self, focus, where):
        """A landing a reader speaks, on whichever control: one of the named roles, named, showing
        and focusable."""
        role = focus.role if focus is not None and focus.role in NAMED_ROLES else NAMED_ROLES[0]
        self.landing(focus, role, "", where)


def sale_then_tab(walk):
    """A paid sale, heard once; then Tab from the product field the popup gave back."""
    print("a sale", flush=True)
    cart_to_code_field(walk)
    walk.type_text(CUSTOMER_CODE, delay_ms=5)
    since = len(walk.focus_log)
    paid_at = walk.press_key_at("Return")
    walk.landing(walk.wait_for_focus_on(since, ENTRY, PRODUCT_FIELD, "the product field after the sale"), ENTRY,
                 PRODUCT_FIELD, "paid: product field")
    walk.wait_quiet()
    walk.expect_said_once(PAID, paid_at, "paid")
    walk.heard_landing(walk.press_for_focus("Tab"), "after the sale: Tab")
    walk.wait_quiet()
    walk.tab_to(ENTRY, PRODUCT_FIELD, "after the sale: Shift+Tab back", key="shift+Tab")


def unknown_sale(walk):
    """A sale whose answer is lost: the keyboard on the lookup, the unknown outcome heard once."""
    print("a sale whose answer is lost", flush=True)
    cart_to_code_field(walk)
    walk.type_text(LOST_ANSWER_CODE, delay_ms=5)
    since = len(walk.focus_log)
    sent_at = walk.press_key_at("Return")
    walk.landing(walk.wait_for_focus_on(since, BUTTON, LOOKUP, "the lookup after the lost answer"), BUTTON, LOOKUP,
                 "unknown: lookup")
    walk.wait_quiet(1.0)
    walk.expect_said_once(UNKNOWN, sent_at, "unknown outcome")


def back_to_unknown_sale(walk):
    """Ctrl+Tab away and back while the outcome is unknown: the keyboard lands on the lookup."""
    print("Ctrl+Tab away and back", flush=True)
    away = walk.press_for_focus("ctrl+Tab")
    print("  Ctrl+Tab: %s" % away, flush=True)
    walk.wait_quiet()
    since = len(walk.focus_log)
    walk.keys("ctrl+shift+Tab")
    walk.wait_until(lambda: len(walk.focus_log) > since, "a focus event after Ctrl+Shift+Tab")
    walk.wait_quiet()
    back = walk.focus_log[since:]
    print("  back: %s" % [str(focus) for focus in back], flush=True)
    # Straight there: a focus on an unnamed object on the way is a landing the reader cannot say.
    walk.landing(back[0] if back else None, BUTTON, LOOKUP, "back on the collect tab: lookup")
    if len(back) > 1:
        walk.fail("Ctrl+Shift+Tab: %d focus events, not one" % len(back))


def lookup_finds_it_paid(walk):
    print("lookup", flush=True)
    since = len(walk.focus_log)
    looked_at = walk.press_key_at("Return")
    walk.landing(walk.wait_for_focus_on(since, ENTRY, PRODUCT_FIELD, "the product field after the lookup"), ENTRY,
                 PRODUCT_FIELD, "found paid: product field")
    walk.wait_quiet()
    walk.expect_said_once(PAID, looked_at, "lookup's success")


def main():
    walk = start_logged_in(CounterSaleWalk)
    if walk is None:
        return 1
    sign_in(walk)
    product_checkout(walk)
    sale_then_tab(walk)
    unknown_sale(walk)
    back_to_unknown_sale(walk)
    lookup_finds_it_paid(walk)
    return walk.report("counter sale walk", [], NAMED_ROLES)


if __name__ == "__main__":
    sys.exit(main())
