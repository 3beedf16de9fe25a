import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Shown while an order query or a rebuild of the row caches runs.
Rectangle {
    id: strip

    required property CashierPage page
    readonly property bool active: page.orderQueryLoading || page.orderRowsCacheRefreshPending

    visible: active
    implicitHeight: active ? 38 : 0
    radius: 8
    color: page.darkMode ? "#172033" : "#eef6ff"
    border.color: page.accentBorderColor
    Accessible.role: Accessible.StaticText
    Accessible.name: busyText.text

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        BusyIndicator {
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            running: strip.active
            Accessible.ignored: true
        }

        Text {
            id: busyText

            Layout.fillWidth: true
            text: strip.active ? strip.page.orderBusyText() : ""
            font.pixelSize: 14
            color: strip.page.primaryTextColor
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
}
