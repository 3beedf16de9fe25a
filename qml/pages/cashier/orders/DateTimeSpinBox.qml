import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."

// One number of the date-time sheet: a label, "+", the number field and "-". The value is
// always clamped to from..to; bounds that move re-clamp it silently on the next turn.
ColumnLayout {
    id: spin

    required property CashierPage page
    property string label: ""
    property int from: 0
    property int to: 99
    property int value: 0
    property bool ready: false
    // The number field in use: the standard field on the desktop, the native-input one on mobile.
    readonly property Item field: mobileField.visible ? mobileField : numberField
    readonly property alias nativeBinder: binder

    signal valueModified

    spacing: 6
    Layout.fillWidth: true

    function boundedValue(candidate) {
        let number = parseInt(String(candidate === undefined || candidate === null ? "" : candidate), 10)
        if (isNaN(number))
            number = 0
        return Math.max(from, Math.min(to, number))
    }

    function setSpinValue(candidate, notify) {
        const bounded = boundedValue(candidate)
        if (bounded !== value) {
            value = bounded
            if (notify !== false)
                valueModified()
        } else if (ready) {
            // An out-of-range entry snaps back to the value it could not change.
            numberField.text = String(value)
            mobileField.text = String(value)
        }
    }

    function increase() { setSpinValue(value + 1, true) }
    function decrease() { setSpinValue(value - 1, true) }
    function commitInput(textValue) { setSpinValue(textValue, true) }

    function syncFieldText() {
        if (!ready)
            return
        if (!numberField.activeFocus)
            numberField.text = String(value)
        if (!mobileField.activeFocus)
            mobileField.text = String(value)
    }

    onValueChanged: syncFieldText()
    // Bounds given at creation need no re-clamp: a late one would undo what is typed right after opening.
    onFromChanged: {
        if (ready)
            Qt.callLater(function () { spin.setSpinValue(spin.value, false) })
    }
    onToChanged: {
        if (ready)
            Qt.callLater(function () { spin.setSpinValue(spin.value, false) })
    }
    Component.onCompleted: {
        ready = true
        setSpinValue(value, false)
        numberField.text = String(value)
        mobileField.text = String(value)
    }

    Text {
        Layout.fillWidth: true
        text: spin.label
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 15
        font.bold: true
        color: "#111111"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Button {
        id: plusButton

        Layout.fillWidth: true
        Layout.preferredHeight: 34
        background: Rectangle {
            radius: 8
            color: plusButton.pressed ? "#e5e7eb" : "#f3f4f6"
        }
        text: "+"
        font.pixelSize: 20
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: spin.label + qsTr("加一")
        Accessible.onPressAction: spin.increase()
        onClicked: spin.increase()

        FocusRing { backdrop: "#ffffff" }
    }

    StandardTextField {
        id: numberField

        Layout.fillWidth: true
        visible: !(spin.page && spin.page.mobilePlatform)
        horizontalAlignment: TextInput.AlignHCenter
        font.pixelSize: 18
        inputMethodHints: Qt.ImhDigitsOnly
        validator: IntValidator { bottom: spin.from; top: spin.to }
        nativeInputEnabled: false
        textColor: "#111111"
        accessibleLabel: spin.label
        Accessible.role: Accessible.SpinBox
        Accessible.onIncreaseAction: spin.increase()
        Accessible.onDecreaseAction: spin.decrease()
        onAccepted: spin.commitInput(text)
        onEditingFinished: spin.commitInput(text)
        onActiveFocusChanged: {
            if (!activeFocus)
                spin.commitInput(text)
        }
    }

    TextField {
        id: mobileField

        // Under touch exploration the field only reads out until it is pressed or the keyboard shows.
        property bool editingActivated: false

        Layout.fillWidth: true
        visible: !numberField.visible
        readOnly: spin.page !== null && spin.page.screenReaderTouchModeActive && !editingActivated
        horizontalAlignment: TextInput.AlignHCenter
        font.pixelSize: 18
        inputMethodHints: Qt.ImhDigitsOnly
        validator: IntValidator { bottom: spin.from; top: spin.to }
        color: binder.nativeInputCreated ? "transparent" : "#111111"
        background: Rectangle {
            radius: 8
            color: binder.nativeInputCreated ? "transparent" : "#ffffff"
            border.width: 1
            border.color: mobileField.activeFocus ? "#7cc35f" : "#eadfd6"
        }
        // Once the native field lies over it, screen readers read that one instead.
        Accessible.ignored: binder.nativeInputCreated
        Accessible.role: Accessible.SpinBox
        Accessible.name: spin.label
        Accessible.onIncreaseAction: spin.increase()
        Accessible.onDecreaseAction: spin.decrease()
        Accessible.onPressAction: spin.page.showKeyboardForField(mobileField)
        onPressed: spin.page.showKeyboardForField(mobileField)
        onAccepted: spin.commitInput(text)
        onEditingFinished: spin.commitInput(text)
        onActiveFocusChanged: {
            if (activeFocus) {
                spin.page.hideKeyboardForFocusOnly(mobileField)
            } else {
                editingActivated = false
                spin.commitInput(text)
            }
        }

        Timer {
            interval: 120
            repeat: true
            running: mobileField.activeFocus && mobileField.readOnly
            onTriggered: {
                // Qt 6.4 describes Qt.inputMethod as a plain QObject; at run time it has `visible`.
                if (Qt.inputMethod.visible) // qmllint disable type
                    mobileField.editingActivated = true
            }
        }

        AndroidNativeTextInputBinder {
            id: binder

            page: spin.page
            target: mobileField
            label: spin.label
            inputKind: 1
            active: mobileField.visible
            onNativeTextEdited: function (value) { spin.commitInput(value) }
            onNativeEditingFinished: function (value) { spin.commitInput(value) }
            onNativeAccepted: spin.commitInput(mobileField.text)
        }
    }

    Button {
        id: minusButton

        Layout.fillWidth: true
        Layout.preferredHeight: 34
        background: Rectangle {
            radius: 8
            color: minusButton.pressed ? "#e5e7eb" : "#f3f4f6"
        }
        text: "-"
        font.pixelSize: 20
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: spin.label + qsTr("减一")
        Accessible.onPressAction: spin.decrease()
        onClicked: spin.decrease()

        FocusRing { backdrop: "#ffffff" }
    }
}
