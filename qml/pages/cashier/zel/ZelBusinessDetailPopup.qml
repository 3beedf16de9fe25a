import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "ZelBusiness.js" as ZelBusiness

// One after-sale request, appointment or refund record with what may be done with it: a reply
// and a status for a request, the next step, a new time or a cancellation for an appointment.
Popup {
    id: popup

    required property CashierPage page
    readonly property var record: page.zelBusinessSelected
    readonly property string status: ZelBusiness.text(record, ["status"])
    readonly property string type: ZelBusiness.text(record, ["type"])
    readonly property bool finished: status === "completed" || status === "cancelled"
    readonly property alias backButton: backButton
    readonly property alias replyArea: replyArea
    readonly property alias startField: startField
    readonly property alias endField: endField
    readonly property alias reasonField: reasonField
    readonly property alias startButton: startButton
    readonly property alias completeMessageButton: completeMessageButton
    readonly property alias cancelRequestButton: cancelRequestButton
    readonly property alias refundButton: refundButton
    readonly property alias confirmButton: confirmButton
    readonly property alias serveButton: serveButton
    readonly property alias completeServiceButton: completeServiceButton
    readonly property alias rescheduleButton: rescheduleButton
    readonly property alias cancelAppointmentButton: cancelAppointmentButton
    readonly property alias rowsRepeater: rowsRepeater
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: popup.page.zelBusinessTabTitle() + qsTr("详情")
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    width: page.desktopMode ? Math.min(680, page.width - 60) : page.width
    height: page.desktopMode ? Math.min(760, page.height - 40) : page.height
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: backButton.forceActiveFocus(Qt.OtherFocusReason)

    background: Rectangle {
        radius: popup.page.desktopMode ? 8 : 0
        color: popup.page.surfaceColor
        border.width: 1
        border.color: popup.page.softBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 10
        Accessible.ignored: true

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8

            ActionButton {
                id: backButton

                page: popup.page
                secondary: true
                text: "‹"
                font.pixelSize: 30
                topPadding: 0
                bottomPadding: 4
                Accessible.name: qsTr("返回业务列表")
                onClicked: popup.close()
            }

            Text {
                Layout.fillWidth: true
                text: popup.page.zelBusinessTabTitle() + qsTr("详情")
                font.pixelSize: 22
                font.bold: true
                color: popup.page.primaryTextColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            clip: true
            contentWidth: availableWidth

            ColumnLayout {
                width: parent.width
                spacing: 6

                Repeater {
                    id: rowsRepeater

                    // The rows carry the page: a delegate cannot reach the popup's ids. Not emptied when
                    // the popup closes: the closed popup still follows the window's size, and on opening
                    // at a new width this column would lay out rows already gone.
                    model: popup.page.zelBusinessDetailRows().map(function (row) {
                        return { label: row.label, value: row.value, page: popup.page }
                    })

                    Rectangle {
                        id: detailRow

                        required property var modelData

                        Layout.fillWidth: true
                        implicitHeight: Math.max(label.implicitHeight, value.implicitHeight) + 22
                        radius: 4
                        color: detailRow.modelData.page.surfaceAltColor
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.label + "，" + modelData.value

                        Text {
                            id: label

                            x: 10
                            y: 11
                            width: detailRow.modelData.page.desktopMode ? 140 : 96
                            text: detailRow.modelData.label
                            font.pixelSize: 15
                            wrapMode: Text.WordWrap
                            color: detailRow.modelData.page.mutedTextColor
                            Accessible.ignored: true
                        }
                        Text {
                            id: value

                            x: label.x + label.width + 10
                            y: 11
                            width: detailRow.width - x - 10
                            text: detailRow.modelData.value
                            font.pixelSize: 16
                            wrapMode: Text.WrapAnywhere
                            color: detailRow.modelData.page.primaryTextColor
                            Accessible.ignored: true
                        }
                    }
                }

                TextArea {
                    id: replyArea

                    Layout.fillWidth: true
                    Layout.preferredHeight: 92
                    visible: popup.page.zelBusinessTab === 0
                    text: popup.page.zelBusinessReply
                    placeholderText: qsTr("输入商家回复")
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 16
                    color: popup.page.primaryTextColor
                    activeFocusOnTab: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("商家回复")
                    onTextChanged: popup.page.zelBusinessReply = text
                    // Tab leaves the reply rather than typing into it.
                    Keys.onTabPressed: function (event) {
                        nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    }
                    Keys.onBacktabPressed: function (event) {
                        nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    }
                    background: Rectangle {
                        radius: 8
                        color: popup.page.surfaceColor
                        border.width: 1
                        border.color: popup.page.softBorderColor
                    }

                    FocusRing {
                        backdrop: popup.page.surfaceColor
                        ownerRadius: 8
                    }
                }

                RetailFormField {
                    id: startField

                    visible: popup.page.zelBusinessTab === 1
                    page: popup.page
                    text: popup.page.zelAppointmentStartAt
                    placeholderText: qsTr("改期开始时间，例如 2026-07-28T10:00+08:00")
                    accessibleLabel: qsTr("预约开始时间")
                    inputMethodHints: Qt.ImhPreferLatin | Qt.ImhNoPredictiveText
                    onEdited: function (value) { popup.page.zelAppointmentStartAt = value }
                }
                RetailFormField {
                    id: endField

                    visible: popup.page.zelBusinessTab === 1
                    page: popup.page
                    text: popup.page.zelAppointmentEndAt
                    placeholderText: qsTr("改期结束时间，例如 2026-07-28T11:00+08:00")
                    accessibleLabel: qsTr("预约结束时间")
                    inputMethodHints: Qt.ImhPreferLatin | Qt.ImhNoPredictiveText
                    onEdited: function (value) { popup.page.zelAppointmentEndAt = value }
                }
                RetailFormField {
                    id: reasonField

                    visible: popup.page.zelBusinessTab === 1
                    page: popup.page
                    text: popup.page.zelAppointmentReason
                    placeholderText: qsTr("改期或取消原因")
                    accessibleLabel: qsTr("预约处理原因")
                    onEdited: function (value) { popup.page.zelAppointmentReason = value }
                }
            }
        }

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: text.length > 0
            text: popup.page.zelBusinessError ? popup.page.zelBusinessMessage : ""
            font.pixelSize: 15
            wrapMode: Text.Wrap
            color: "#e53935"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            spacing: 10

            ActionButton {
                id: startButton

                page: popup.page
                visible: popup.page.zelBusinessTab === 0 && popup.status === "pending"
                text: qsTr("开始处理")
                onClicked: popup.page.updateSelectedZelAfterSale("processing")
            }
            ActionButton {
                id: completeMessageButton

                page: popup.page
                visible: popup.page.zelBusinessTab === 0 && popup.type === "message" && !popup.finished
                text: qsTr("完成留言")
                onClicked: popup.page.updateSelectedZelAfterSale("completed")
            }
            ActionButton {
                id: cancelRequestButton

                page: popup.page
                visible: popup.page.zelBusinessTab === 0 && !popup.finished
                secondary: true
                text: qsTr("取消申请")
                onClicked: popup.page.updateSelectedZelAfterSale("cancelled")
            }
            ActionButton {
                id: refundButton

                page: popup.page
                visible: popup.page.zelBusinessTab === 0 && popup.type === "refund"
                         && popup.page.zelController().zelHasPermission("order.refund")
                text: qsTr("进入退款")
                onClicked: popup.page.openZelRefund(ZelBusiness.refundOrderOf(popup.record))
            }
            ActionButton {
                id: confirmButton

                page: popup.page
                visible: popup.page.zelBusinessTab === 1 && popup.status === "pending"
                text: qsTr("确认预约")
                onClicked: popup.page.updateSelectedZelAppointment("confirm")
            }
            ActionButton {
                id: serveButton

                page: popup.page
                visible: popup.page.zelBusinessTab === 1 && popup.status === "confirmed"
                text: qsTr("开始服务")
                onClicked: popup.page.updateSelectedZelAppointment("start")
            }
            ActionButton {
                id: completeServiceButton

                page: popup.page
                visible: popup.page.zelBusinessTab === 1 && popup.status === "serving"
                text: qsTr("完成服务")
                onClicked: popup.page.updateSelectedZelAppointment("complete")
            }
            ActionButton {
                id: rescheduleButton

                page: popup.page
                visible: popup.page.zelBusinessTab === 1 && !popup.finished
                secondary: true
                text: qsTr("确认改期")
                onClicked: popup.page.updateSelectedZelAppointment("reschedule")
            }
            ActionButton {
                id: cancelAppointmentButton

                page: popup.page
                visible: popup.page.zelBusinessTab === 1 && !popup.finished
                secondary: true
                text: qsTr("取消预约")
                onClicked: popup.page.updateSelectedZelAppointment("cancel")
            }
        }
    }
}
