import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// Android native inputs are placed in device pixels. This set runs at two device pixels per point.
PromptTestCase {
    id: testCase

    name: "NativeInputScale"
    when: windowShown
    visible: true
    width: 800
    height: 720

    Component {
        id: loginComponent

        LoginPage {
            anchors.fill: parent
        }
    }

    Component {
        id: fieldComponent

        StandardTextField {
            x: 30
            y: 40
            width: 200
        }
    }

    function init() {
        AppPlatform.profile = "android"
        loginController.reset()
        androidAccessibilityInput.reset()
    }

    function cleanup() {
        AppPlatform.profile = "windows"
    }

    // x, y, width and height of the latest placement of one native input.
    function placedRect(key) {
        const updates = androidAccessibilityInput.callsNamed("update").filter(function (call) {
            return call.args[0] === key
        })
        return updates.length > 0 ? updates[updates.length - 1].args.slice(1, 5) : []
    }

    function test_placedInDevicePixels_data() {
        return [
            { tag: "login account", field: "accountField", key: "loginAccount" },
            { tag: "login password", field: "passwordField", key: "loginPassword" },
            { tag: "text field" }
        ]
    }

    function test_placedInDevicePixels(data) {
        compare(testCase.Screen.devicePixelRatio, 2, "QT_SCALE_FACTOR=2")
        let field = null
        let key = data.key
        if (data.field) {
            field = createTemporaryObject(loginComponent, testCase)[data.field]
        } else {
            field = createTemporaryObject(fieldComponent, testCase)
            tryVerify(function () { return field.nativeInputKey.length > 0 })
            key = field.nativeInputKey
        }
        const expected = function () {
            const topLeft = field.mapToItem(null, 0, 0)
            return [Math.round(topLeft.x * 2), Math.round(topLeft.y * 2), Math.round(field.width * 2),
                    Math.round(field.height * 2)]
        }
        // Checked again until the layout has settled and the field been placed anew.
        tryVerify(function () { return JSON.stringify(placedRect(key)) === JSON.stringify(expected()) }, 3000,
                  "the latest placement is the field's rectangle in device pixels")
    }
}
