pragma Singleton

import QtQuick

// Accent colours and corner radius of the window shell, the login page and the shared controls.
QtObject {
    readonly property color background: "#f6f8fb"
    readonly property color textPrimary: "#172033"
    readonly property color primary: "#ff7a00"
    readonly property color primaryPressed: "#e66700"
    readonly property color danger: "#dc2626"
    readonly property int radius: 8

    // Shell palette shared by the window and the login page; dark only for the "dark" theme mode.
    function shellPalette(themeMode) {
        const dark = themeMode === "dark"
        return {
            backgroundColor: dark ? "#111827" : background,
            surfaceColor: dark ? "#1f2937" : "#ffffff",
            fieldBorderColor: dark ? "#374151" : "#eadfd6",
            primaryTextColor: dark ? "#f9fafb" : textPrimary,
            secondaryTextColor: dark ? "#d1d5db" : "#111111",
            placeholderColor: dark ? "#9ca3af" : "#b8a08a"
        }
    }
}
