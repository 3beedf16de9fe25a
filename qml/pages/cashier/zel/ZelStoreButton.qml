import QtQuick
import QtQuick.Controls
import MerloApp
import "ZelStores.js" as ZelStores

// One store of the store picker: its name and a second line, marked when current.
AbstractButton {
    id: control

    required property CashierPage page
    property var store: ({})
    readonly property string storeId: ZelStores.storeIdValue(store)
    readonly property bool current: storeId.length > 0 && storeId === ZelStores.retailStoreId(page)

    signal chosen(string storeId)

    implicitHeight: 64
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.focusable: enabled && visible
    Accessible.name: ZelStores.storeNameValue(store) + (current ? qsTr("，当前门店") : "")
    Accessible.onPressAction: control.chosen(control.storeId)
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            control.chosen(control.storeId)
        }
    }
    onClicked: control.chosen(control.storeId)

    background: Rectangle {
        radius: 6
        color: control.down ? control.page.pressedColor
                            : (control.current ? control.page.orangeSoftColor : control.page.surfaceAltColor)
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? control.page.accentBorderColor : control.page.softBorderColor
    }

    contentItem: Column {
        leftPadding: 14
        rightPadding: 14
        topPadding: 10
        spacing: 4
        Accessible.ignored: true

        Text {
            width: control.width - 28
            text: ZelStores.storeNameValue(control.store)
            font.pixelSize: 18
            font.bold: true
            color: control.page.primaryTextColor
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        Text {
            width: control.width - 28
            text: ZelStores.storeDetailText(control.store)
            font.pixelSize: 14
            color: control.page.mutedTextColor
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
