import QtQuick

// The settings the window and the login page read.
QtObject {
    property string themeMode: "light"
    property bool systemDarkMode: false
    property bool kioskModeEnabled: false
    property bool androidFullscreenEnabled: false
    property bool desktopAutoMinimizeEnabled: false
    property bool desktopFloatingWindowEnabled: false
    // What start-up found to say (a damaged settings file or encryption key), taken once.
    property string startupNotice: ""

    // The page re-reads the stored settings after a login; nothing is stored here.
    function reload() {}

    function takeStartupNotice() {
        const text = startupNotice
        startupNotice = ""
        return text
    }

    function reset() {
        themeMode = "light"
        systemDarkMode = false
        kioskModeEnabled = false
        androidFullscreenEnabled = false
        desktopAutoMinimizeEnabled = false
        desktopFloatingWindowEnabled = false
        startupNotice = ""
    }
}
