import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "PageValues.js" as Values

// One payment terminal in the terminal chooser.
Button {
    id: option

    required property CashierPage page
    property var terminal: null
    property bool selected: false
    property bool current: false
    readonly property string terminalName: fieldText(["name", "displayName"]) || qsTr("收款终端")
    readonly property string storeName: fieldText(["storeName"])
    readonly property string spokenName: (current ? qsTr("当前项，") : "") + (selected ? qsTr("已选，") : "")
                                         + (fieldText(["displayName", "name"]) || qsTr("收款终端"))

    signal doubleActivated

    // The first of the terminal's fields that has a value, as text.
    function fieldText(keys) {
        return Values.textOf(page.firstValue(terminal, keys, ""))
    }

    implicitHeight: 58
    leftPadding: 16
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: spokenName
    Accessible.onPressAction: page.triggerAccessibleButton(option)
    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(option, event)
    }
    onPressedChanged: page.logAccessiblePointerPress(option, "TerminalOption", pressed)
    onClicked: page.logAccessibleButtonClicked(option, "TerminalOption")

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onDoubleTapped: option.doubleActivated()
    }

    A11yTouchGuard {
        anchors.fill: parent
        page: option.page
        controlName: "TerminalOption"
        controlText: option.spokenName
    }

    background: Rectangle {
        radius: 12
        color: option.pressed ? option.page.orangePanelColor
                              : option.selected ? option.page.orangeSoftColor : option.page.surfaceAltColor
        border.width: option.current ? 2 : 1
        border.color: option.current ? "#7cc35f"
                                     : option.selected ? option.page.accentBorderColor : option.page.softBorderColor
    }

    contentItem: RowLayout {
        Accessible.ignored: true

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                Layout.fillWidth: true
                text: option.terminalName
                font.pixelSize: 17
                font.bold: true
                color: option.page.primaryTextColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }

            Text {
                Layout.fillWidth: true
                visible: option.storeName.length > 0
                text: option.storeName
                font.pixelSize: 13
                color: option.page.disabledTextColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }

        Text {
            text: option.selected ? qsTr("已选") : option.current ? qsTr("当前") : ">"
            font.pixelSize: 16
            font.bold: option.selected || option.current
            color: option.selected || option.current ? option.page.accentColor : option.page.disabledTextColor
            Accessible.ignored: true
        }
    }

    FocusRing {
        backdrop: option.page ? option.page.surfaceColor : "#ffffff"
        ownerRadius: 12
    }
}
