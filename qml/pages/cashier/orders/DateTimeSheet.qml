import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."

// Picks the start or end of a custom order range; white in every theme.
Popup {
    id: sheet

    required property CashierPage page
    readonly property alias yearSpin: yearSpin
    readonly property alias monthSpin: monthSpin
    readonly property alias daySpin: daySpin
    readonly property alias hourSpin: hourSpin
    readonly property alias minuteSpin: minuteSpin
    readonly property alias applyButton: applyButton
    readonly property alias cancelButton: cancelButton
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: sheet.page && sheet.page.dateTimeTarget === "start" ? qsTr("选择开始时间") : qsTr("选择结束时间")
    }

    function followMonthLength() {
        daySpin.to = page.daysInMonth(yearSpin.value, monthSpin.value)
    }

    parent: Overlay.overlay
    width: parent ? parent.width : 0
    height: parent ? Math.min(520, parent.height * 0.64) : 0
    x: 0
    y: parent ? parent.height - height : 0
    modal: true
    focus: true
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#99000000" }
    background: Rectangle {
        radius: 22
        color: "#ffffff"
    }

    contentItem: ColumnLayout {
        spacing: 16

        Text {
            Layout.fillWidth: true
            text: sheet.page && sheet.page.dateTimeTarget === "start" ? qsTr("选择开始时间") : qsTr("选择结束时间")
            font.pixelSize: 24
            font.bold: true
            color: "#111111"
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 3
            rowSpacing: 16
            columnSpacing: 16

            DateTimeSpinBox {
                id: yearSpin

                page: sheet.page
                label: qsTr("年")
                from: 2020
                to: 2099
                value: 2020
                onValueModified: sheet.followMonthLength()
            }
            DateTimeSpinBox {
                id: monthSpin

                page: sheet.page
                label: qsTr("月")
                from: 1
                to: 12
                value: 1
                onValueModified: sheet.followMonthLength()
            }
            DateTimeSpinBox {
                id: daySpin

                page: sheet.page
                label: qsTr("日")
                from: 1
                to: 31
                value: 1
            }
            DateTimeSpinBox {
                id: hourSpin

                page: sheet.page
                label: qsTr("小时")
                from: 0
                to: 23
            }
            DateTimeSpinBox {
                id: minuteSpin

                page: sheet.page
                label: qsTr("分钟")
                from: 0
                to: 59
            }
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Button {
                id: cancelButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 48
                text: qsTr("取消")
                font.pixelSize: 16
                activeFocusOnTab: true
                // The sheet is white in every theme, so is its plain button.
                background: Rectangle {
                    radius: 10
                    color: cancelButton.pressed ? "#e5e7eb" : "#f3f4f6"
                    border.width: 1
                    border.color: "#e5e7eb"
                }
                contentItem: Text {
                    text: cancelButton.text
                    font: cancelButton.font
                    color: "#111111"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("取消选择时间")
                Accessible.onPressAction: sheet.page.triggerAccessibleButton(cancelButton)
                onClicked: {
                    sheet.page.playAndroidTapFeedback("date-filter-cancel")
                    sheet.close()
                }

                FocusRing { backdrop: "#ffffff" }
            }
            ActionButton {
                id: applyButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 48
                page: sheet.page
                text: qsTr("确定")
                tapFeedback: true
                Accessible.name: qsTr("确定选择时间")
                onClicked: sheet.page.applyDateTimePicker()
            }
        }
    }
}
