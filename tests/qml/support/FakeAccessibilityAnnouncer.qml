import QtQuick

// Keeps what was announced, newest last.
QtObject {
    property var announcements: []

    function reset() {
        announcements = []
    }

    function announce(text) {
        announcements = announcements.concat([String(text)])
    }

    function last() {
        return announcements.length > 0 ? announcements[announcements.length - 1] : ""
    }
}
