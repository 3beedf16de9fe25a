import QtQuick
// The scripted Android input bridge the cashier page tests use as well.
import "../cashier/support"

// Every fake the QML tests publish; each property becomes a root-context value
// of the same name, as the program publishes its controllers.
QtObject {
    // The test runner is a widgets application, so Qt Labs Platform can make a tray icon.
    property bool systemTrayAvailable: true
    property QtObject loginController: FakeLoginController {}
    property QtObject settingsController: FakeSettingsController {}
    property QtObject privacyConsentController: FakePrivacyConsentController {}
    property QtObject accessibilityAnnouncer: FakeAccessibilityAnnouncer {}
    property QtObject paymentController: FakePaymentController {}
    property QtObject cashierController: FakeCashierController {}
    // Published on every profile, as the program does; only the Android profile uses it.
    property QtObject androidAccessibilityInput: FakeAndroidAccessibilityInput {}
}
