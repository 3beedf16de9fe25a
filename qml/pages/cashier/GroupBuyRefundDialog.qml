import QtQuick
import QtQuick.Controls
import "PageValues.js" as Values

// Place of the two-step group-buy coupon refund popup until its form is built: the members
// the page binds and calls. Opening refuses as the popup does and then shows the order it was
// opened for; it never submits, so it never waits for a verification.
Popup {
    id: dialog

    required property var controller
    property bool permitted: false
    property string account: ""
    property bool verificationBusy: false
    property color surfaceColor
    property color textColor
    property color borderColor
    readonly property bool submitting: false
    readonly property bool verificationPending: false

    signal verificationRequested(string reason, string detail, var callback)
    signal resultReady(bool success, string resultMessage)
    signal refreshRequested

    function openForOrder(record, title, number) {
        if (!permitted || submitting || verificationBusy)
            return false
        if (controller && String(controller.groupRefundUnavailableReason(record ? record : {})).length > 0)
            return false
        cancelVerification()
        shown.title = Values.textOf(title)
        shown.number = Values.textOf(number)
        open()
        return true
    }

    function cancelVerification() {}

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 360
    height: 160
    QtObject {
        id: shown

        property string title: ""
        property string number: ""
    }

    contentItem: Column {
        spacing: 8

        Text {
            text: qsTr("团购券退款")
            font.pixelSize: 18
            font.bold: true
            color: dialog.textColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            text: shown.title
            color: dialog.textColor
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            text: qsTr("核销记录号：") + shown.number
            color: dialog.textColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    background: Rectangle {
        color: dialog.surfaceColor
        border.color: dialog.borderColor
        radius: 12
    }
}
