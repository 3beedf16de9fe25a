import QtQuick

// Every fake the QML tests publish; each property becomes a root-context object
// of the same name, as the program publishes its controllers.
QtObject {
    property QtObject loginController: FakeLoginController {}
    property QtObject settingsController: FakeSettingsController {}
    property QtObject privacyConsentController: FakePrivacyConsentController {}
    property QtObject accessibilityAnnouncer: FakeAccessibilityAnnouncer {}
}
