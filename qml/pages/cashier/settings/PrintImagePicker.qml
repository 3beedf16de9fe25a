import QtQuick
import QtQuick.Layouts
import MerloApp

// A receipt picture: its caption, the chosen path, and buttons to choose another or clear it.
// The pane stores the path; the picker only reports the wish.
ColumnLayout {
    id: control

    required property CashierPage page
    property string label: ""
    property string path: ""
    readonly property bool hasPath: path.length > 0
    readonly property alias chooseButton: chooseButton
    readonly property alias clearButton: clearButton

    signal choose
    signal clear

    Layout.fillWidth: true
    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: label + "，" + (hasPath ? qsTr("已选择") : qsTr("未选择"))
    Accessible.onScrollDownAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onScrollRightAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onNextPageAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onScrollUpAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onScrollLeftAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onPreviousPageAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onFocusedChanged: {
        if (Accessible.focused)
            page.keepSettingsControlVisible(control)
    }

    Text {
        Layout.fillWidth: true
        text: control.label
        color: control.page.mutedTextColor
        font.pixelSize: 14
        Accessible.ignored: true
    }

    Text {
        Layout.fillWidth: true
        text: control.hasPath ? control.path : qsTr("未选择图片")
        color: control.hasPath ? control.page.secondaryTextColor : control.page.disabledTextColor
        font.pixelSize: 13
        elide: Text.ElideMiddle
        Accessible.ignored: true
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Accessible.ignored: true

        ActionButton {
            id: chooseButton

            page: control.page
            secondary: true
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            font.pixelSize: 15
            text: control.hasPath ? qsTr("重新选择图片") : qsTr("选择图片")
            Accessible.name: control.label + "，" + text
            onClicked: control.choose()
        }

        ActionButton {
            id: clearButton

            page: control.page
            secondary: true
            visible: control.hasPath
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            font.pixelSize: 15
            text: qsTr("清除图片")
            Accessible.name: control.label + "，" + text
            onClicked: control.clear()
        }
    }
}
