pragma Singleton

import QtQuick

// The platform profile the UI behaves as. The program publishes it as the
// context value "platformProfile"; tests may set `profile` directly. The UI
// never asks Qt for the real operating system: this build behaves as the
// Windows desktop product.
QtObject {
    property string profile: typeof platformProfile !== "undefined" && platformProfile ? platformProfile : "windows"

    readonly property bool android: profile === "android"
    readonly property bool ios: profile === "ios"
    readonly property bool macos: profile === "macos"
    readonly property bool windows: profile === "windows"
    readonly property bool mobile: android || ios
    readonly property bool desktop: !mobile
}
