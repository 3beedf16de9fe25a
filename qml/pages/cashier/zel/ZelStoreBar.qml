import QtQuick
import QtQuick.Layouts
import MerloApp

// The working store of one purpose above a store-platform screen, with the
// switch button while more than one store serves that purpose.
Rectangle {
    id: bar

    required property CashierPage page
    property string purpose: "orders"
    property string title: qsTr("门店")
    readonly property var availableStores: page.zelStoresForPurpose(purpose)
    readonly property alias switchButton: switchButton

    implicitHeight: 50
    radius: 6
    color: page.surfaceAltColor
    border.width: 1
    border.color: page.softBorderColor
    Accessible.role: Accessible.StaticText
    Accessible.name: title + qsTr("，") + page.zelSelectedStoreName()

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 8
        spacing: 10

        Text {
            text: bar.title
            font.pixelSize: 15
            color: bar.page.mutedTextColor
            Accessible.ignored: true
        }

        Text {
            Layout.fillWidth: true
            text: bar.page.zelSelectedStoreName()
            font.pixelSize: 17
            font.bold: true
            color: bar.page.primaryTextColor
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        ActionButton {
            id: switchButton

            page: bar.page
            secondary: true
            visible: bar.availableStores.length > 1
            text: qsTr("切换门店")
            font.pixelSize: 15
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            bottomPadding: 8
            Accessible.name: qsTr("切换") + bar.title
            onClicked: bar.page.openZelStorePicker(bar.purpose, false)
        }
    }
}
