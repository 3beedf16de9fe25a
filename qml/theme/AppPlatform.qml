pragma Singleton

import QtQuick

// The platform profile the UI behaves as. The program publishes it as the
// context value "platformProfile"; tests may set `profile` directly. The UI
// never asks Qt for the real operating system: this build behaves as the
// Windows desktop product.
QtObject {
    // The platform values the program publishes to the root context are read here only.
    // qmllint disable unqualified
    property string profile: typeof platformProfile !== "undefined" && platformProfile ? platformProfile : "windows"
    readonly property var publishedTextInputBridge: typeof androidAccessibilityInput !== "undefined"
                                                    ? androidAccessibilityInput : null
    // qmllint enable unqualified

    readonly property bool android: profile === "android"
    readonly property bool ios: profile === "ios"
    readonly property bool macos: profile === "macos"
    readonly property bool windows: profile === "windows"
    readonly property bool mobile: android || ios
    readonly property bool desktop: !mobile
    // The Android native text inputs laid over the text fields; null on every other profile.
    readonly property var textInputBridge: android && publishedTextInputBridge ? publishedTextInputBridge : null
    // Qt's input method. Untyped: Qt 6.4 declares Qt.inputMethod as a plain QObject, and its
    // InputMethod type does not match the object at run time.
    readonly property var inputMethod: Qt.inputMethod
}
