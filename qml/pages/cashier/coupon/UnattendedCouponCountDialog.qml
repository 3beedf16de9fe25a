import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The customer chooses how many uses of the scanned coupon to verify, by button or digit key.
Popup {
    id: dialog

    required property CashierPage page
    readonly property int available: page.couponDetailAvailableCount()
    readonly property alias content: content
    readonly property alias allButton: allButton
    readonly property alias cancelButton: cancelButton
    readonly property alias countRepeater: countRepeater
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: qsTr("确认核销数量")
        description: qsTr("请确认卡券核销数量")
    }

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 20
    width: Math.min(page.width - 48, 460)
    height: column.implicitHeight + 40
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    function countEntries() {
        const entries = []
        for (let count = 1; count <= 5; ++count)
            entries.push({ count: count, dialog: dialog })
        return entries
    }

    // Digit keys choose; 2 to 5 only while that many uses are available.
    function chooseByKey(key) {
        if (key === Qt.Key_0) {
            page.submitUnattendedCouponCount(0)
            return true
        }
        const count = key - Qt.Key_0
        if (count >= 1 && count <= 5 && (count === 1 || count <= available)) {
            page.submitUnattendedCouponCount(count)
            return true
        }
        return false
    }

    onOpened: Qt.callLater(function () { allButton.forceActiveFocus(Qt.OtherFocusReason) })

    background: Rectangle {
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.accentBorderColor
    }

    contentItem: FocusScope {
        id: content

        implicitHeight: column.implicitHeight
        Keys.onPressed: function (event) {
            if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9) {
                dialog.chooseByKey(event.key)
                event.accepted = true
            } else if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                dialog.page.cancelUnattendedCouponCount()
                event.accepted = true
            }
        }

        ColumnLayout {
            id: column

            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 14

            Text {
                Layout.fillWidth: true
                text: qsTr("确认核销数量")
                font.pixelSize: 20
                font.bold: true
                color: dialog.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                Layout.fillWidth: true
                text: qsTr("请确认卡券核销数量")
                font.pixelSize: 16
                color: dialog.page.secondaryTextColor
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Flow {
                Layout.fillWidth: true
                spacing: 10

                ActionButton {
                    id: allButton

                    page: dialog.page
                    text: qsTr("全部")
                    Accessible.name: qsTr("全部核销，按数字0")
                    onClicked: dialog.page.submitUnattendedCouponCount(0)
                }

                Repeater {
                    id: countRepeater

                    // The entries carry the dialog: a delegate cannot reach its ids.
                    model: dialog.countEntries()

                    ActionButton {
                        required property var modelData

                        page: modelData.dialog.page
                        visible: modelData.count <= Math.max(1, modelData.dialog.available)
                        text: qsTr("%1份").arg(modelData.count)
                        Accessible.name: qsTr("核销%1份，按数字%1").arg(modelData.count)
                        onClicked: modelData.dialog.page.submitUnattendedCouponCount(modelData.count)
                    }
                }
            }

            ActionButton {
                id: cancelButton

                Layout.fillWidth: true
                page: dialog.page
                secondary: true
                text: qsTr("取消")
                Accessible.name: qsTr("取消本次人工确认")
                onClicked: dialog.page.cancelUnattendedCouponCount()
            }
        }
    }
}
