"""What a screen reader is told by the running program, read over AT-SPI.

The walks press keys with xdotool and wait for the events the program sends in answer (focus
changes, notifications), each wait bounded; nothing waits a fixed time for the program to catch
up. Searches of the accessibility tree stay small: the cashier page's tree is large, and a full
walk over D-Bus takes seconds on a busy machine.
"""

import argparse
import ctypes
import faulthandler
import os
import subprocess
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

TIMEOUT_S = 60.0
# A walk still running this long hangs: it says what it saw last and where it waits, before the
# test's own bound (300 s) would end it without a word.
WALK_LIMIT_S = float(os.environ.get("CASHIER_WALK_LIMIT_S", "240"))

# What a screen reader (Orca) listens to, and so what it queues. Registering them is also what makes
# the program send them at all: its bridge sends only the kinds some listener asked for.
READER_EVENT_KINDS = ("focus:", "window:", "object:children-changed", "object:state-changed",
                      "object:property-change", "object:text-changed", "object:text-caret-moved",
                      "object:text-selection-changed", "object:selection-changed",
                      "object:active-descendant-changed", "object:value-changed")
READER_STATES = {"showing", "focused", "checked", "selected", "sensitive", "expanded", "pressed", "busy", "active"}
READER_PROPERTIES = {"accessible-name", "accessible-description", "accessible-value"}
# Orca's queue: above this many waiting events it drops name, description, text, showing and
# children-added events that do not come from the focused object.
READER_FLOOD = 50
# Events closer than this come as one run into the reader's queue.
BURST_GAP_S = 0.1
# A result is heard within this long of the screen change that causes it. A sanitizer build runs
# the station several times slower and says by how much in CASHIER_TEST_TIME_SCALE.
RESULT_LIMIT_S = 1.0 * float(os.environ.get("CASHIER_TEST_TIME_SCALE", "1"))

LABEL = "label"
HEADING = "heading"
COMBO = "combo box"
BUTTON = "push button"
CHECK = "check box"
RADIO = "radio button"
TAB = "page tab"
ENTRY = "text"
PASSWORD = "password text"
ALERT = "alert"


def xtest_press(*keysym_names):
    """Presses the keys in order and releases them in reverse through XTest; gives the moment the
    last press was sent."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    codes = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode())) for name in keysym_names]
    pressed_at = 0.0
    for code in codes:
        xtest.XTestFakeKeyEvent(display, code, 1, 0)
        x11.XFlush(display)
        pressed_at = time.monotonic()
    for code in reversed(codes):
        xtest.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return pressed_at


class Event:
    """One event a screen reader would queue, with the moment the bus brought it."""

    def __init__(self, at, sender, path, member, detail, detail1, text):
        self.at, self.sender, self.path = at, sender, path
        self.member, self.detail, self.detail1, self.text = member, detail, detail1, text

    @property
    def focuses(self):
        return (self.member == "StateChanged" and self.detail == "focused" and self.detail1 == 1) \
            or self.member == "Focus"

    @property
    def droppable(self):
        """The kinds a flooded reader drops unless they come from the focused object."""
        return (self.member == "PropertyChange" and self.detail in ("accessible-name", "accessible-description")) \
            or self.member == "TextChanged" \
            or (self.member == "ChildrenChanged" and self.detail.startswith("add")) \
            or (self.member == "StateChanged" and self.detail in ("showing", "sensitive"))

    def __str__(self):
        return "%.3f %s %s:%s:%d %s" % (self.at, self.path.rsplit("/", 1)[-1], self.member, self.detail,
                                        self.detail1, self.text[:40])


class EventRecorder:
    """Records every reader-queued event on the accessibility bus as it arrives.

    A monitor connection hands each message to a filter on GDBus's own thread, so the arrival time
    is the bus's, not the moment the walk next looks (it may be busy pressing keys).
    """

    def __init__(self):
        self.events = []
        self._lock = threading.Lock()
        self._pids = {}
        address = Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
            GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self._ask = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self._monitor = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self._monitor.add_filter(self._on_message)
        rules = ["type='signal',interface='org.a11y.atspi.Event.%s'" % kind for kind in ("Object", "Window", "Focus")]
        self._monitor.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
                                "BecomeMonitor", GLib.Variant("(asu)", (rules, 0)), None,
                                Gio.DBusCallFlags.NONE, 5000, None)

    def _on_message(self, _connection, message, incoming, *_data):
        # Handed on unchanged: the monitor's own replies come this way too.
        if incoming and message.get_message_type() == Gio.DBusMessageType.SIGNAL:
            self._record(message)
        return message

    def _record(self, message):
        at = time.monotonic()
        interface, member = message.get_interface() or "", message.get_member() or ""
        if not interface.startswith("org.a11y.atspi.Event."):
            return
        try:
            detail, detail1, _detail2, data = message.get_body().unpack()[:4]
        except Exception:  # noqa: BLE001 - not an event's body
            return
        if member == "StateChanged" and detail not in READER_STATES:
            return
        if member == "PropertyChange" and detail not in READER_PROPERTIES:
            return
        text = data if isinstance(data, str) else ""
        if member == "TextChanged" and not text:
            text = str(data)
        event = Event(at, message.get_sender() or "", message.get_path() or "", member, detail, detail1, text)
        with self._lock:
            self.events.append(event)

    def pid_of(self, sender):
        if sender not in self._pids:
            try:
                self._pids[sender] = self._ask.call_sync(
                    "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetConnectionUnixProcessID", GLib.Variant("(s)", (sender,)), GLib.VariantType.new("(u)"),
                    Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
            except Exception:  # noqa: BLE001 - gone: not the program any more
                self._pids[sender] = 0
        return self._pids[sender]

    def of(self, pid, since=0.0):
        """The events the process sent from `since` on, in arrival order."""
        with self._lock:
            events = [event for event in self.events if event.at >= since]
        return [event for event in events if self.pid_of(event.sender) == pid]


def extents(focus):
    """Where a focused object stands on the screen, or None once it is gone."""
    try:
        box = focus.accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height
    except Exception:  # noqa: BLE001 - gone already
        return None


def bursts(events):
    """Splits events into runs whose gaps are all under BURST_GAP_S."""
    runs = []
    for event in events:
        if runs and event.at - runs[-1][-1].at < BURST_GAP_S:
            runs[-1].append(event)
        else:
            runs.append([event])
    return runs


def delivery_verdict(events, delivery, cause_at):
    """Whether a flooded reader still speaks the result `delivery` brings, and in time; None when it
    does, else the reason. `events` are the program's, in arrival order, and hold `delivery`."""
    if delivery.at - cause_at > RESULT_LIMIT_S:
        return "sent %.0f ms after the screen change" % ((delivery.at - cause_at) * 1000)
    if delivery.focuses:
        return None
    locus = None
    for event in events:
        if event is delivery:
            break
        if event.focuses:
            locus = event.path
    if delivery.member == "PropertyChange" and delivery.path == locus:
        return None
    run = next(run for run in bursts(events) if any(event is delivery for event in run))
    if len(run) > READER_FLOOD:
        return "sent inside a burst of %d events" % len(run)
    return None


class Focus:
    """One focus event: the object and what it said of itself when the event came."""

    def __init__(self, accessible):
        self.accessible = accessible
        self.at = time.monotonic()
        self.path = getattr(accessible, "path", "")
        try:
            self.role = accessible.getRoleName()
            self.name = accessible.name or ""
            self.states = set(accessible.getState().getStates())
        except Exception:  # noqa: BLE001 - gone already: it showed nothing
            self.role, self.name, self.states = "gone", "", set()

    @property
    def showing(self):
        return pyatspi.STATE_SHOWING in self.states

    def __str__(self):
        return "%s '%s'%s" % (self.role, self.name, "" if self.showing else " (not showing)")


def start(walk_class):
    """Listens for the program's events, says so, then learns the started program's process id.

    The harness starts the program only once the ready file exists, and then writes its process id:
    nothing the program says while it starts is missed. Events that come before the id is read wait
    in the bus connection until the walk reads them.
    """
    parser = argparse.ArgumentParser()
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--pid-file", required=True)
    args = parser.parse_args()
    # The stacks of every thread, then exit: shown even when the walk waits inside a bus call.
    faulthandler.dump_traceback_later(WALK_LIMIT_S + 5, exit=True)
    walk = walk_class()
    hung = threading.Timer(WALK_LIMIT_S, lambda: print("FAIL: the walk still runs after %.0f s; saw last: %s"
                                                         % (WALK_LIMIT_S, walk.last_seen()), flush=True))
    hung.daemon = True
    hung.start()
    with open(args.ready_file, "w", encoding="ascii"):
        pass
    end = time.monotonic() + TIMEOUT_S
    while not os.path.exists(args.pid_file) and time.monotonic() < end:
        time.sleep(0.02)
    with open(args.pid_file, encoding="ascii") as pid_file:
        walk.pid = int(pid_file.read().strip())
    return walk


def start_logged_in(walk_class=None):
    """A task walk (a StopWalk unless told) from the cashier page's first focus: the program found,
    the consent accepted and the demo account logged in, that last landing checked as a reader hears
    it and counted as the walk's first stop. None when the program never came up."""
    walk = start(walk_class or StopWalk)
    if not walk.wait_for_program():
        return None
    print("log in", flush=True)
    landing = walk.log_in()
    walk.stop(landing, ENTRY, "收款金额", "page: first focus")
    walk.check_landing(landing)
    return walk


class SpareKey:
    """A key code with no symbol in the server's map, bound to one character at a time."""

    def __init__(self):
        self.x11 = x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = None
        self.code = 0
        self.per_code = 0

    def __enter__(self):
        x11 = self.x11
        self.display = x11.XOpenDisplay(None)
        low, high, per_code = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(self.display, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        symbols = x11.XGetKeyboardMapping(self.display, low.value, count, ctypes.byref(per_code))
        self.per_code = per_code.value
        for index in range(count - 1, -1, -1):
            if not any(symbols[index * self.per_code + level] for level in range(self.per_code)):
                self.code = low.value + index
                break
        x11.XFree(symbols)
        if not self.code:
            raise RuntimeError("no spare key code in the keyboard map")
        return self

    def _bind(self, keysym):
        symbols = (ctypes.c_ulong * self.per_code)(*([keysym] * self.per_code))
        self.x11.XChangeKeyboardMapping(self.display, self.code, self.per_code, symbols, 1)

    def tap(self, char):
        """Binds the key to the character and presses and releases it; the binding stays until the
        next tap, so the program reads the map it needs however late it reads it."""
        point = ord(char)
        self._bind(point if 0x20 <= point < 0x7f or 0xa0 <= point <= 0xff else 0x01000000 + point)
        self.xtest.XTestFakeKeyEvent(self.display, self.code, 1, 0)
        self.xtest.XTestFakeKeyEvent(self.display, self.code, 0, 0)
        self.x11.XSync(self.display, 0)

    def __exit__(self, *_exc):
        self._bind(0)
        self.x11.XSync(self.display, 0)
        self.x11.XCloseDisplay(self.display)
        return False


class Walk:
    def __init__(self):
        self.pid = None
        self.focused = None
        self.focused_at = 0.0
        # Every focus the program gave, read when it came.
        self.focus_log = []
        self.logged_in_at = 0.0
        self.notifications = []
        # The notification objects shown, by object path: the bus events carry no names.
        self.notice_paths = {}
        self.failures = []
        # The program's window a screen reader takes as the active one: the last that said
        # window:activate and has not said window:deactivate since. Orca drops the focus events of
        # every other window; so does the walk, and keeps them apart (with their window) to say what
        # it dropped and to present a window's focus once the window is activated.
        self.active_frame = None
        self.dropped_focus = []
        self.recorder = EventRecorder()
        pyatspi.Registry.registerEventListener(self._on_window, "window:activate", "window:deactivate")
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(self._on_showing, "object:state-changed:showing")
        pyatspi.Registry.registerEventListener(self._on_any, *READER_EVENT_KINDS)

    # --- events -----------------------------------------------------------------
    def _on_window(self, event):
        if not self._ours(event.source):
            return
        path = getattr(event.source, "path", "")
        if event.type.startswith("window:activate"):
            self.active_frame = path
            # A reader presents the focused object of the window it now takes as active: the
            # window's last dropped focus, if its object still has the focus.
            latest = next(((frame, focus) for frame, focus in reversed(self.dropped_focus) if frame == path), None)
            if latest is not None:
                try:
                    still = latest[1].accessible.getState().contains(pyatspi.STATE_FOCUSED)
                except Exception:  # noqa: BLE001 - gone: nothing to present
                    still = False
                if still:
                    self.focused = latest[1].accessible
                    self.focused_at = time.monotonic()
                    self.focus_log.append(Focus(latest[1].accessible))
        elif path == self.active_frame:
            self.active_frame = None

    @staticmethod
    def frame_of(accessible):
        """The path of the program's window (the application's child) that holds the object."""
        node = accessible
        for _ in range(60):
            parent = node.parent
            if parent is None:
                return ""
            if parent.getRole() == pyatspi.ROLE_APPLICATION:
                return getattr(node, "path", "")
            node = parent
        return ""

    def _on_focus(self, event):
        if event.detail1 != 1 or not self._ours(event.source):
            return
        try:
            frame = self.frame_of(event.source)
        except Exception:  # noqa: BLE001 - gone already: no window holds it
            frame = ""
        if frame != self.active_frame or not frame:
            self.dropped_focus.append((frame, Focus(event.source)))
            return
        self.focused = event.source
        self.focused_at = time.monotonic()
        self.focus_log.append(Focus(event.source))

    def _on_showing(self, event):
        if event.detail1 == 1 and self._ours(event.source):
            try:
                if event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                    self.notifications.append(event.source.name)
                    self.notice_paths.setdefault(event.source.path, []).append(event.source.name or "")
            except Exception:  # the object may be gone already
                pass

    def _on_any(self, event):
        """Only asked for so that the program sends it; the recorder times it."""

    def _ours(self, accessible):
        try:
            return accessible.get_process_id() == self.pid
        except Exception:
            return False

    def pump_pending(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def wait_until(self, predicate, what, timeout=TIMEOUT_S, seen=None):
        """Waits for the predicate within the bound; a timeout says what it waited for and what it saw
        last: `seen()` when given, else the last focus and notification."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump_pending()
            if self._accepts(predicate):
                return True
            time.sleep(0.01)
        try:
            last = seen() if seen is not None else self.last_seen()
        except Exception as error:  # noqa: BLE001 - the object looked at is gone
            last = "nothing readable (%s)" % error
        self.fail("timed out waiting for %s; saw last: %s" % (what, last))
        return False

    def last_seen(self):
        focus = self.focus_log[-1] if self.focus_log else None
        dropped = self.dropped_focus[-1][1] if self.dropped_focus else None
        return "focus %s%s, notification '%s'%s" % (
            focus if focus is not None else "none",
            "" if focus is None else " %.1f s ago" % (time.monotonic() - focus.at),
            self.notifications[-1] if self.notifications else "",
            "" if dropped is None or (focus is not None and dropped.at < focus.at)
            else "; dropped as a focus of a window that is not active: %s (%d in all)"
            % (dropped, len(self.dropped_focus)))

    def fail(self, message):
        print("FAIL: " + message, flush=True)
        self.failures.append(message)

    # --- the program ----------------------------------------------------------------
    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and self._ours(app):
                return app
        return None

    def window_id(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                             capture_output=True, text=True).stdout.split()
        return int(out[0]) if out else 0

    def focus_window(self):
        """Waits until a window of the program has the X input focus and a screen reader takes one
        of its windows as the active one.

        The walk gives no focus itself: a kiosk session has no window manager, and nobody there
        would; the program takes the focus for its window, or the window manager (when one runs)
        gives it. Keys pressed before would go to the window under the pointer, which a screen
        reader does not follow.
        """
        def focused():
            out = subprocess.run(["xdotool", "getwindowfocus", "getwindowpid"], capture_output=True, text=True)
            return out.returncode == 0 and out.stdout.strip() == str(self.pid) and self.active_frame is not None
        return self.wait_until(focused, "the program's window to take the X input focus and be active",
                               seen=lambda: "X focus on %s, active window %s; %s" % (
                                   subprocess.run(["xdotool", "getwindowfocus"], capture_output=True,
                                                  text=True).stdout.strip() or "none",
                                   self.active_frame, self.last_seen()))

    def keys(self, *names):
        for name in names:
            subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)

    def press_key_at(self, keysym_name):
        """Presses and releases one key through XTest and gives the moment the press was sent.

        For timings measured from a key press: xdotool's own start-up is not part of them.
        """
        return xtest_press(keysym_name)

    def type_text(self, text, delay_ms=20):
        """Types into the focused field. Text beyond the keyboard map goes one character at a time
        on a spare key that keeps its character until the field shows it: xdotool binds such a key
        and unbinds it at once, and a program that reads the changed map after that (a busy machine,
        a window manager reading it too) types another character."""
        if text.isascii():
            subprocess.run(["xdotool", "type", "--delay", str(delay_ms), text], check=True)
            return
        field = self.focused

        def shown():
            return field.queryText().getText(0, -1)
        with SpareKey() as key:
            for count in range(1, len(text) + 1):
                key.tap(text[count - 1])
                if not self.wait_until(lambda: shown().endswith(text[:count]), "'%s' in the field" % text[:count],
                                       seen=lambda: "the field holds '%s'" % shown()):
                    return

    def press_and_read(self, key):
        """Presses a key and gives the object that took the focus."""
        self.pump_pending()
        self.focused = None
        self.keys(key)
        self.wait_until(lambda: self.focused is not None, "a focus event after " + key)
        return self.focused

    @staticmethod
    def _accepts(predicate, *args):
        try:
            return predicate(*args)
        except Exception:  # noqa: BLE001 - an object gone meanwhile is not the one awaited
            return False

    @staticmethod
    def describe(accessible):
        if accessible is None:
            return "nothing"
        try:
            return "%s '%s'" % (accessible.getRoleName(), accessible.name)
        except Exception as error:  # noqa: BLE001
            return "gone (%s)" % error

    def expect(self, accessible, role, name_part, where, states=()):
        """The focused object has the role, a name holding `name_part`, the given states, and shows."""
        desc = self.describe(accessible)
        if accessible is None:
            self.fail("%s: no focused object, expected %s '%s'" % (where, role, name_part))
            return False
        try:
            got_role, got_name = accessible.getRoleName(), accessible.name or ""
            state = accessible.getState()
        except Exception:  # noqa: BLE001
            self.fail("%s: focused object vanished" % where)
            return False
        print("  %-24s %s" % (where, desc), flush=True)
        before = len(self.failures)
        if got_role != role:
            self.fail("%s: role %s, expected %s" % (where, got_role, role))
        if not got_name.strip():
            self.fail("%s: empty accessible name" % where)
        elif name_part not in got_name:
            self.fail("%s: name '%s' lacks '%s'" % (where, got_name, name_part))
        if not state.contains(pyatspi.STATE_SHOWING):
            self.fail("%s: the focused object is not showing" % where)
        for wanted in states:
            if not state.contains(wanted):
                self.fail("%s: state %s missing" % (where, pyatspi.stateToString(wanted)))
        return len(self.failures) == before

    def expect_focus(self, focus, role, name_part, where, states=()):
        """As expect, on what the object said of itself when it took the focus."""
        if focus is None:
            self.fail("%s: no focus event, expected %s '%s'" % (where, role, name_part))
            return False
        print("  %-24s %s" % (where, focus), flush=True)
        before = len(self.failures)
        if focus.role != role:
            self.fail("%s: role %s, expected %s" % (where, focus.role, role))
        if not focus.name.strip():
            self.fail("%s: empty accessible name" % where)
        elif name_part not in focus.name:
            self.fail("%s: name '%s' lacks '%s'" % (where, focus.name, name_part))
        if not focus.showing:
            self.fail("%s: the focused object is not showing" % where)
        for wanted in states:
            if wanted not in focus.states:
                self.fail("%s: state %s missing" % (where, pyatspi.stateToString(wanted)))
        return len(self.failures) == before

    def press_for_focus(self, key):
        """Presses a key and gives the first focus event that follows."""
        self.pump_pending()
        since = len(self.focus_log)
        self.keys(key)
        if self.wait_until(lambda: len(self.focus_log) > since, "a focus event after " + key):
            return self.focus_log[since]
        return None

    def wait_for_focus_on(self, since, role, name_part, what):
        """The first focus event after the first `since` ones that lands on such an object."""
        def found():
            return next((focus for focus in self.focus_log[since:]
                         if focus.role == role and name_part in focus.name), None)
        self.wait_until(lambda: found() is not None, what)
        return found()

    def tab_through(self, stops, where, key="Tab"):
        """Tabs once round the stops, starting after the current one, and checks each."""
        for index, stop in enumerate(stops):
            role, name_part = stop[0], stop[1]
            states = stop[2] if len(stop) > 2 else ()
            self.expect(self.press_and_read(key), role, name_part, "%s #%d" % (where, index + 1), states)

    def find(self, root, predicate, depth=0):
        if root is None or depth > 40:
            return None
        try:
            if predicate(root):
                return root
            for i in range(root.childCount):
                found = self.find(root.getChildAtIndex(i), predicate, depth + 1)
                if found is not None:
                    return found
        except Exception:  # noqa: BLE001
            return None
        return None

    def focused_in_tree(self):
        """The focused object itself: Qt marks the focus scopes around it (a popup's dialog) focused
        too, and they come first in the tree."""
        focused = self.find(self.application(), lambda a: a.getState().contains(pyatspi.STATE_FOCUSED))
        while focused is not None:
            inner = None
            try:
                for i in range(focused.childCount):
                    child = focused.getChildAtIndex(i)
                    inner = self.find(child, lambda a: a.getState().contains(pyatspi.STATE_FOCUSED))
                    if inner is not None:
                        break
            except Exception:  # noqa: BLE001 - gone while we looked
                return focused
            if inner is None:
                return focused
            focused = inner
        return focused

    def wait_for_focus(self, what, tree_fallback=False):
        """The object that took the focus; at start it may have moved before we listened."""
        end = time.monotonic() + TIMEOUT_S
        while time.monotonic() < end:
            self.pump_pending()
            if self.focused is not None:
                return self.focused
            found = self.focused_in_tree() if tree_fallback else None
            if found is not None:
                return found
            time.sleep(0.2 if tree_fallback else 0.01)
        self.fail("timed out waiting for " + what)
        return None

    def notices(self):
        """The notification objects shown now. The announcer puts them straight under a window."""
        found = []
        app = self.application()
        try:
            for i in range(app.childCount if app is not None else 0):
                window = app.getChildAtIndex(i)
                for j in range(window.childCount if window is not None else 0):
                    child = window.getChildAtIndex(j)
                    if child is not None and child.getRole() == pyatspi.ROLE_NOTIFICATION:
                        found.append(child)
        except Exception:  # noqa: BLE001 - a notice gone while we looked
            pass
        return found

    def heard(self, text):
        """A notification carrying the text was shown, or still is; or a control said it as it took
        the focus, or changed its name or description to it."""
        if any(text in n for n in self.notifications):
            return True
        if any(text in focus.name for focus in self.focus_log):
            return True
        if any(event.member == "PropertyChange" and text in event.text for event in self.program_events()):
            return True
        return any(text in (notice.name or "") for notice in self.notices())

    # --- what a flooded reader still speaks ----------------------------------------
    def program_events(self, since=0.0):
        self.pump_pending()
        return self.recorder.of(self.pid, since)

    def wait_quiet(self, quiet_s=0.5, timeout=10.0):
        """Waits until the program has sent nothing for `quiet_s`, within the bound."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            events = self.program_events(time.monotonic() - quiet_s)
            if not events:
                return True
            time.sleep(0.05)
        return False

    def screen_change(self, since, what):
        """Prints the events the screen change after `since` sent: its first burst and the whole
        second after. Gives the first burst's size."""
        self.wait_quiet()
        events = self.program_events(since)
        runs = bursts(events)
        first = len(runs[0]) if runs else 0
        within = sum(1 for event in events if events and event.at - events[0].at <= RESULT_LIMIT_S)
        print("  events: %-30s %4d in its first burst, %4d within 1 s, %4d in %d bursts, largest %d"
              % (what, first, within, len(events), len(runs), max((len(run) for run in runs), default=0)),
              flush=True)
        return first

    def check_landing(self, landing, since=None, what="login -> page"):
        """A landing as Orca hears it (by default the login's, on the amount field): its queue keeps a
        field's caret and text events amid a flood, and a caret event of the field before its focus
        event moves the reader there in silence; so the field's focus event must come before any
        caret or text event of it, in a burst under READER_FLOOD events. Prints the landing's
        bursts."""
        since = self.logged_in_at if since is None else since
        self.screen_change(since, what)
        if landing is None:
            return
        events = self.program_events(since)
        focus = next((event for event in events if event.focuses and event.path == landing.path), None)
        if focus is None:
            self.fail("%s: no focus event of the field on the bus" % what)
            return
        text_events = ("TextCaretMoved", "TextChanged", "TextSelectionChanged")
        before = [event for event in events[:events.index(focus)]
                  if event.path == landing.path and event.member in text_events]
        if before:
            self.fail("%s: the field sent %s %.0f ms before its focus event"
                      % (what, before[0].member, (focus.at - before[0].at) * 1000))
        run = next(run for run in bursts(events) if focus in run)
        print("  landing: the field's focus in a burst of %d, %d events from the key to it"
              % (len(run), events.index(focus) + 1), flush=True)
        if len(run) >= READER_FLOOD:
            self.fail("%s: the field's focus came in a burst of %d events" % (what, len(run)))

    def _deliveries(self, text, events, since):
        focus_paths = {focus.path for focus in self.focus_log if focus.at >= since - 1 and text in focus.name}
        notice_paths = {path for path, names in self.notice_paths.items() if any(text in name for name in names)}
        found = []
        for event in events:
            if event.focuses and event.path in focus_paths:
                found.append(event)
            elif event.member == "StateChanged" and event.detail == "showing" and event.detail1 == 1 \
                    and event.path in notice_paths:
                found.append(event)
            elif event.member == "PropertyChange" and event.detail in ("accessible-name", "accessible-description") \
                    and text in event.text:
                found.append(event)
        return found

    def expect_result(self, text, since, caused_at=None, timeout=TIMEOUT_S):
        """A result the screen change after `since` brings must reach a reader that floods as Orca
        does: on the focused object (its focus event, or a name or description change of it), or
        by a droppable event outside any burst of more than READER_FLOOD events; and within
        RESULT_LIMIT_S of the change: `caused_at` (a key press), or else the run of events before
        the delivery's own."""
        def delivered():
            return self._deliveries(text, self.program_events(since), since)
        if not self.wait_until(lambda: delivered(), "'%s' to be sent to the reader" % text, timeout):
            self.fail("never sent to the reader: '%s'" % text)
            return False
        self.wait_quiet(BURST_GAP_S * 3, timeout=2.0)
        events = self.program_events(since)
        found = self._deliveries(text, events, since)
        runs = bursts(events)
        if caused_at is None:
            # Came by itself (a backend's answer): the change is the run of events before the
            # delivery's own, or that run when nothing came before it.
            index = next(i for i, run in enumerate(runs) if found[0] in run)
            caused_at = runs[max(index - 1, 0)][0].at
        verdicts = [(event, delivery_verdict(events, event, caused_at)) for event in found]
        good = next(((event, why) for event, why in verdicts if why is None), None)
        event, why = good if good is not None else verdicts[0]
        run = next(run for run in runs if event in run)
        change = next((run for run in runs if run[-1].at >= caused_at), run)
        print("  result  %-30s %s:%s, burst of %d; the change's burst %d; %.0f ms after the change%s"
              % ("'%s'" % text, event.member, event.detail, len(run), len(change), (event.at - caused_at) * 1000,
                 "" if why is None else " FAILS"), flush=True)
        if why is not None:
            print("  runs after the change (start ms, length ms, events): %s" % [
                (round((r[0].at - caused_at) * 1000), round((r[-1].at - r[0].at) * 1000), len(r))
                for r in runs if r[-1].at >= caused_at][:12], flush=True)
            self.fail("'%s' %s" % (text, why))
            return False
        return True

    def request_close(self):
        """Sends WM_DELETE_WINDOW to the main window, as a window manager would."""
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

        display = x11.XOpenDisplay(None)
        window = self.window_id()
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)

    def wait_for_program(self):
        return self.wait_until(lambda: self.application() is not None and self.window_id() != 0,
                               "the program on the accessibility bus")

    def log_in(self, account="demo", password="demo1234", landing=(ENTRY, "收款金额")):
        """Accepts the consent and logs in with the keyboard; gives the cashier page's first focus, the
        amount (the wide layout's field, or the narrow collect tab's display, a label)."""
        self.focus_window()
        consent = self.wait_for_focus("the consent popup's focus", tree_fallback=True)
        self.expect(consent, LABEL, "隐私声明及软件使用协议", "consent: first focus")
        # Shift+Tab from the title is the accept button.
        self.expect(self.press_and_read("shift+Tab"), BUTTON, "同意隐私声明及软件使用协议并使用", "consent: accept")
        self.expect(self.press_and_read("Return"), ENTRY, "用户名", "login: first focus")
        self.type_text(account)
        self.expect(self.press_and_read("Tab"), PASSWORD, "密码", "login: password")
        self.type_text(password)
        since = len(self.focus_log)
        self.logged_in_at = self.press_key_at("Return")
        return self.wait_for_focus_on(since, landing[0], landing[1], "the cashier page's first focus")


class StopWalk(Walk):
    """A walk of a task's stops: each stop is one focus, checked and counted right or wrong."""

    def __init__(self):
        super().__init__()
        self.stops = 0
        self.stops_right = 0

    def stop(self, focus, role, name_part, where, states=()):
        """One stop of the task, checked on what the screen reader was told when the focus came."""
        self.stops += 1
        if self.expect_focus(focus, role, name_part, where, states):
            self.stops_right += 1

    def tab_to(self, role, name_part, where, limit=30, key="Tab"):
        """Tabs forward (or by `key`) until such a control has the focus: one stop, whatever it passed
        on the way."""
        for _ in range(limit):
            focus = self.press_for_focus(key)
            if focus is None:
                break
            if focus.role == role and name_part in focus.name:
                self.stop(focus, role, name_part, where)
                return focus
        self.fail("%s: no %s '%s' within %d Tabs" % (where, role, name_part, limit))
        return None

    def pay_by_code(self, amount, code):
        """From the amount field: the amount, Return to the scan sheet, a customer code typed as a
        wedge scanner would, and back on the amount once the payment is through."""
        self.type_text(amount)
        self.stop(self.press_for_focus("Return"), ENTRY, "付款码", "scan sheet")
        since = len(self.focus_log)
        self.type_text(code, delay_ms=5)
        self.keys("Return")
        self.stop(self.wait_for_focus_on(since + 1, ENTRY, "收款金额", "the amount after the payment"), ENTRY,
                  "收款金额", "paid: amount")

    def refund_from_detail(self, amount, password):
        """From an order detail: its refund button, the amount, the confirm button and the identity
        check's password; gives the moment Return on the password was pressed."""
        self.tab_to(BUTTON, "退款", "detail: refund")
        self.stop(self.press_for_focus("Return"), ENTRY, "退款金额", "refund: amount")
        self.type_text(amount)
        self.tab_to(BUTTON, "确认退款", "refund: confirm")
        since = len(self.focus_log)
        self.keys("Return")
        self.stop(self.wait_for_focus_on(since, PASSWORD, "密码", "the identity check's password"), PASSWORD, "密码",
                  "identity check: password")
        self.type_text(password)
        return self.press_key_at("Return")

    def times_heard(self, text):
        return sum(1 for notice in self.notifications if text in (notice or ""))

    def report(self, walk_name, announcements, named_roles=()):
        """Checks what every walk owes at its end and prints its figures; gives the exit status.

        Each announcement must have been heard; no focus event may land on an object that was not
        showing, nor, for the roles given, on a control without a name.
        """
        heard = sum(1 for text in announcements if self.heard(text))
        for text in announcements:
            if not self.heard(text):
                self.fail("not heard: '%s'" % text)
        unnamed = [focus for focus in self.focus_log if focus.role in named_roles and not focus.name.strip()]
        for focus in unnamed:
            self.fail("a control took the focus without a name: %s" % focus)
        # A focus the next one replaced within a burst's gap is not counted: a reader speaks the
        # later one, and by the time it was asked the earlier object may have gone (a payment the
        # backend refused at once hides the progress line that had just taken the keyboard).
        hidden = [index for index, focus in enumerate(self.focus_log) if not focus.showing
                  and not (index + 1 < len(self.focus_log) and self.focus_log[index + 1].at - focus.at < BURST_GAP_S)]
        for index in hidden:
            # Its neighbours tell which screen change it belongs to.
            around = ["%+d ms %s" % (round((other.at - self.focus_log[index].at) * 1000), other)
                      for other in self.focus_log[max(0, index - 1):index + 2] if other is not self.focus_log[index]]
            self.fail("focus on an object that was not showing: %s (%s)" % (self.focus_log[index], "; ".join(around)))
        print("stops right / total: %d / %d" % (self.stops_right, self.stops), flush=True)
        print("announcements heard / expected: %d / %d" % (heard, len(announcements)), flush=True)
        if named_roles:
            print("unnamed controls: %d, focus on hidden objects: %d, of %d focus events"
                  % (len(unnamed), len(hidden), len(self.focus_log)), flush=True)
        else:
            print("focus on hidden objects: %d of %d focus events" % (len(hidden), len(self.focus_log)), flush=True)
        if self.failures:
            print("%d failure(s)" % len(self.failures), flush=True)
            return 1
        print("%s passed" % walk_name, flush=True)
        return 0

    def stops_through(self, key, stops, where):
        for index, (role, name_part, *states) in enumerate(stops):
            self.stop(self.press_for_focus(key), role, name_part, "%s #%d" % (where, index + 1),
                      states[0] if states else ())
