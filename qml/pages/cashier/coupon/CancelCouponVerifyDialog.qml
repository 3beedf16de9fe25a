import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Asks before a looked-up, not yet verified coupon is dropped.
Popup {
    id: dialog

    required property CashierPage page
    readonly property string title: qsTr("取消核销")
    readonly property string message: qsTr("您当前尚有卡券未核销，确认取消吗")
    readonly property bool verificationBusy: !!page.securityControllerObject()
                                             && page.securityControllerObject().biometricBusy === true
    readonly property alias keepButton: keepButton
    readonly property alias confirmButton: confirmButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: dialog.title
        description: dialog.message
    }

    modal: true
    focus: true
    // Escape closes it on its release (below): closed on the press, the release would reach the
    // coupon sheet under it, whose Escape asks this question again.
    closePolicy: Popup.NoAutoClose
    padding: 18
    width: Math.min(page.width - 48, 420)
    height: column.implicitHeight + 36
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: keepButton.forceActiveFocus(Qt.OtherFocusReason)

    background: Rectangle {
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    contentItem: FocusScope {
        // The press that reached this dialog; a press that closed a popup above it is not ours.
        property bool escapePressed: false

        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        focus: true
        Accessible.ignored: true
        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                escapePressed = true
                event.accepted = true
            }
        }
        Keys.onReleased: function (event) {
            if (event.key !== Qt.Key_Escape && event.key !== Qt.Key_Back)
                return
            event.accepted = true
            // The page's back order: a popup above this one closes first. A running system
            // verification keeps the question open.
            if (escapePressed && !dialog.verificationBusy)
                dialog.page.closeTopOverlayForBack()
            escapePressed = false
        }

        ColumnLayout {
            id: column

            anchors.fill: parent
            spacing: 14

            Text {
                Layout.fillWidth: true
                text: dialog.title
                font.pixelSize: 20
                font.bold: true
                color: dialog.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                Layout.fillWidth: true
                text: dialog.message
                font.pixelSize: 16
                color: dialog.page.secondaryTextColor
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                ActionButton {
                    id: keepButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    secondary: true
                    text: qsTr("继续核销")
                    Accessible.name: qsTr("继续核销，不取消")
                    onClicked: dialog.close()
                }

                ActionButton {
                    id: confirmButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: qsTr("确认取消")
                    Accessible.name: qsTr("确认取消卡券核销")
                    onClicked: {
                        dialog.close()
                        dialog.page.confirmCancelCouponVerify()
                    }
                }
            }
        }
    }
}
