import QtQuick

// Keeps what was announced, newest last. Holding a screen's events back is the real announcer's
// work on the accessibility bus: the AT-SPI walks hear it, so here it does nothing.
QtObject {
    property var announcements: []

    function reset() {
        announcements = []
    }

    function announce(text) {
        announcements = announcements.concat([String(text)])
    }

    function holdUntilFocus() {
    }

    function releaseHold() {
    }

    function last() {
        return announcements.length > 0 ? announcements[announcements.length - 1] : ""
    }
}
