import QtQuick

// Keeps what was announced, newest last, and whether a login holds the events of the page it builds.
QtObject {
    property var announcements: []
    property bool holding: false

    function reset() {
        announcements = []
        holding = false
    }

    function announce(text) {
        announcements = announcements.concat([String(text)])
    }

    function holdUntilFocus() {
        holding = true
    }

    function releaseHold() {
        holding = false
    }

    function last() {
        return announcements.length > 0 ? announcements[announcements.length - 1] : ""
    }
}
