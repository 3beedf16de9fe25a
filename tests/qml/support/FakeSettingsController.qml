import QtQuick

// The settings the window and the login page read.
QtObject {
    property string themeMode: "light"
    property bool systemDarkMode: false
    property bool kioskModeEnabled: false
    property bool androidFullscreenEnabled: false
    property bool desktopAutoMinimizeEnabled: false
    property bool desktopFloatingWindowEnabled: false

    // The page re-reads the stored settings after a login; nothing is stored here.
    function reload() {}

    function reset() {
        themeMode = "light"
        systemDarkMode = false
        kioskModeEnabled = false
        androidFullscreenEnabled = false
        desktopAutoMinimizeEnabled = false
        desktopFloatingWindowEnabled = false
    }
}
