"""The cashier page's screens opened by key in the real program, as a screen reader hears them.

Run by tests/app/atspi/run_keyboard_walk.sh (a private X server, D-Bus session and AT-SPI bus, the
demo backend). After the login each screen is opened once, its first opening in this process: the
key is pressed and released through XTest and the time runs to the bus's arrival of the first focus
event on a control of the program (not a container, a heading or a label). For each it prints one
tab-separated line for bench_cashier_page:
    focus-opening <name> <ms to the first focus> <ms to the first control, or -> <first focus> <control>
or "focus-opening <name> failed <why>" when the screen could not be reached.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app", "atspi"))

from atspi_walk import BUTTON, start_logged_in, xtest_press  # noqa: E402

# Where a focus shows no control to act on: a container, a heading, a text.
NOT_CONTROLS = {"panel", "filler", "dialog", "frame", "window", "heading", "label", "static", "section",
                "scroll pane", "page tab list", "list", "table", "tool bar", "unknown", "gone", "alert",
                "notification", "grouping", "layered pane", "internal frame", "redundant object",
                "document frame", "landmark", "description term", "paragraph"}
# A screen's first control comes within this of its first focus, or the screen gives none.
CONTROL_WAIT_S = 3.0


def arrival(walk, focus, pressed_at):
    """The bus's arrival of a focus event, not the moment the walk looked."""
    events = [event for event in walk.program_events(pressed_at) if event.focuses and event.path == focus.path]
    return min((event.at for event in events), default=focus.at)


def opening(walk, name, *keys):
    """Presses the keys and prints the times to the first focus after them and to the first control
    focused; a screen that puts the keyboard on no control within CONTROL_WAIT_S has none."""
    walk.pump_pending()
    since = len(walk.focus_log)
    pressed_at = xtest_press(*keys)
    if not walk.wait_until(lambda: len(walk.focus_log) > since, "a focus after %s" % "+".join(keys), timeout=20.0):
        print("focus-opening\t%s\tfailed\tno focus after the key" % name, flush=True)
        return False

    def control():
        return next((focus for focus in walk.focus_log[since:] if focus.role not in NOT_CONTROLS), None)
    end = time.monotonic() + CONTROL_WAIT_S
    while control() is None and time.monotonic() < end:
        walk.pump_pending()
        time.sleep(0.005)
    first = walk.focus_log[since]
    found = control()
    print("focus-opening\t%s\t%.1f\t%s\t%s\t%s" % (
        name, (arrival(walk, first, pressed_at) - pressed_at) * 1000,
        "-" if found is None else "%.1f" % ((arrival(walk, found, pressed_at) - pressed_at) * 1000),
        first, "none" if found is None else found), flush=True)
    walk.wait_quiet(0.3, timeout=5.0)
    return True


def close(walk):
    walk.keys("Escape")
    walk.wait_quiet(0.3, timeout=5.0)


def main():
    walk = start_logged_in()
    if walk is None:
        return 1
    walk.wait_quiet(0.5, timeout=10.0)

    # The collect tab's amount holds the keyboard after the login: an amount, then Enter.
    walk.type_text("12.5")
    opening(walk, "scan", "Return")
    close(walk)
    if opening(walk, "check", "F9"):
        walk.type_text("demo1234")
        opening(walk, "settings", "Return")
    close(walk)
    # F3 puts the keyboard on the first payment order of the collect tab's list; Enter opens its detail.
    walk.press_for_focus("F3")
    walk.wait_quiet(0.3, timeout=5.0)
    opening(walk, "detail", "Return")
    close(walk)
    if opening(walk, "orders-tab", "Control_L", "Tab"):
        walk.failures.clear()
        if walk.tab_to(BUTTON, "筛选", "the filter button", limit=40) is not None:
            opening(walk, "filter", "Return")
            close(walk)
        else:
            print("focus-opening\tfilter\tfailed\tno filter button within 40 Tabs", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
