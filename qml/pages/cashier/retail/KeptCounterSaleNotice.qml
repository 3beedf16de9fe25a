import QtQuick
import QtQuick.Layouts
import MerloApp

// A counter sale whose outcome is unknown, on the collect tab wherever its checkout is not on
// screen (a restart, quick payment, a narrow window, the store platform signed out): its amount and
// when it went out, and what its lookup needs. The customer may have been charged, so it stays in
// view until it is looked up or set aside.
Rectangle {
    id: notice

    required property CashierPage page
    readonly property string text: page.retailKeptSaleNoticeText()
    readonly property alias line: line

    visible: text.length > 0
    implicitHeight: line.implicitHeight + 16
    radius: 8
    color: "#fff7ed"
    border.width: 1
    border.color: "#f59e0b"
    Accessible.ignored: true

    Text {
        id: line

        anchors.fill: parent
        anchors.margins: 8
        text: notice.text
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 14
        font.bold: true
        color: "#b45309"
        activeFocusOnTab: notice.visible
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        Accessible.description: qsTr("按F6处理这笔收款")
        Accessible.focusable: notice.visible

        FocusRing {
            backdrop: "#fff7ed"
            ownerRadius: 4
        }
    }
}
