import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// A labelled whole-number slider of a settings pane. The pane binds `value` to its setting and
// writes the reported value back in its `edited` handler. The inner slider is only ever moved by
// its own C++ steps (never by a script assignment), so its binding to `value` survives every move:
// each arrow key or wheel notch moves one step from where the slider stands, whether or not the
// pane's setting has followed yet.
ColumnLayout {
    id: control

    required property CashierPage page
    property string label: ""
    property int from: 0
    property int to: 100
    property int value: 0
    readonly property int shownValue: Math.round(slider.value)
    readonly property alias slider: slider

    signal edited(int value)

    Layout.fillWidth: true
    spacing: 6

    // Read from the slider itself: inside its own change handlers `shownValue` may not have
    // caught up yet, and reporting the old value would pull the slider back to it.
    function report() {
        control.edited(Math.round(slider.value))
    }

    // Horizontal sliders of the controls library ignore Up and Down; a screen-reader user expects
    // all four arrows to move it, as desktop sliders do.
    function stepBy(direction) {
        const before = slider.value
        if (direction > 0)
            slider.increase()
        else
            slider.decrease()
        if (slider.value !== before)
            report()
    }

    Text {
        Layout.fillWidth: true
        text: control.label + qsTr("：") + control.shownValue
        color: control.page.mutedTextColor
        font.pixelSize: 14
        Accessible.ignored: true
    }

    Slider {
        id: slider

        Layout.fillWidth: true
        from: control.from
        to: control.to
        value: control.value
        stepSize: 1
        snapMode: Slider.SnapAlways
        live: true
        wheelEnabled: true
        activeFocusOnTab: true
        focusPolicy: Qt.StrongFocus

        Accessible.role: Accessible.Slider
        Accessible.name: control.label + " " + control.shownValue
        Accessible.onIncreaseAction: control.stepBy(1)
        Accessible.onDecreaseAction: control.stepBy(-1)
        Accessible.onScrollDownAction: control.page.scrollSettingsControlOwner(slider, 1)
        Accessible.onScrollRightAction: control.page.scrollSettingsControlOwner(slider, 1)
        Accessible.onNextPageAction: control.page.scrollSettingsControlOwner(slider, 1)
        Accessible.onScrollUpAction: control.page.scrollSettingsControlOwner(slider, -1)
        Accessible.onScrollLeftAction: control.page.scrollSettingsControlOwner(slider, -1)
        Accessible.onPreviousPageAction: control.page.scrollSettingsControlOwner(slider, -1)
        Accessible.onFocusedChanged: {
            if (Accessible.focused)
                control.page.keepSettingsControlVisible(slider)
        }

        Keys.onUpPressed: function (event) {
            control.stepBy(1)
            event.accepted = true
        }
        Keys.onDownPressed: function (event) {
            control.stepBy(-1)
            event.accepted = true
        }
        onActiveFocusChanged: {
            if (activeFocus)
                control.page.keepSettingsControlVisible(slider)
        }
        // While pressed (a drag, or Left and Right, which press the slider for the key's length)
        // every value change is reported as it happens; `moved` then only adds the wheel, so that
        // one step gives one report.
        onValueChanged: {
            if (pressed)
                control.report()
        }
        onMoved: {
            if (!pressed)
                control.report()
        }

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 200
            implicitHeight: 6
            width: slider.availableWidth
            height: implicitHeight
            radius: 3
            color: control.page.borderColor

            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 3
                color: control.page.accentColor
            }
        }

        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 22
            implicitHeight: 22
            radius: 11
            color: slider.pressed ? control.page.accentColor : control.page.surfaceColor
            border.width: 2
            border.color: control.page.accentColor
        }

        FocusRing {
            backdrop: control.page ? control.page.surfaceColor : "#ffffff"
            ownerRadius: 11
        }
    }
}
