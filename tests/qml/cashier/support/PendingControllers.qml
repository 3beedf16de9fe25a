import QtQuick

// Controllers the cashier page reaches whose real classes are not in this build
// yet; each property becomes a root-context value of the same name. When a real
// class arrives, the runner publishes it instead and its line here goes.
QtObject {
    property QtObject androidAccessibilityInput: FakeAndroidAccessibilityInput {}
}
