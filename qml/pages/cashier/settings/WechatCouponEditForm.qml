import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The form of the WeChat coupon editor; every field is a page property `wechatCouponEdit…`.
FocusScope {
    id: scope

    required property CashierPage page
    required property string title
    readonly property bool desktop: page.desktopMode
    readonly property bool daysShown: page.wechatCouponEditScheduleType !== "none"
    readonly property int lastDay: page.wechatCouponEditScheduleType === "month" ? 31 : 7
    readonly property alias titleText: titleText
    readonly property alias nameField: nameField
    readonly property alias tagField: tagField
    readonly property alias activityButton: activityButton
    readonly property alias activityStartField: activityStartField
    readonly property alias activityEndField: activityEndField
    readonly property alias scheduleButtons: scheduleButtons
    readonly property alias selectAllButton: selectAllButton
    readonly property alias clearDaysButton: clearDaysButton
    readonly property alias dayButtons: dayButtons
    readonly property alias startTimeField: startTimeField
    readonly property alias endTimeField: endTimeField
    readonly property alias thresholdField: thresholdField
    readonly property alias modeButtons: modeButtons
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton
    readonly property alias scroll: scroll

    focus: true
    Accessible.ignored: true

    // The focused field stays in view inside the editor's own scroll area.
    Connections {
        target: scope.Window.window

        function onActiveFocusItemChanged() {
            const item = scope.Window.window ? scope.Window.window.activeFocusItem : null
            if (item && scope.page.itemBelongsToFlickable(item, scroll))
                scope.page.keepItemVisibleInFlickable(scroll, item, 24)
        }
    }

    Rectangle {
        width: Math.min(scope.width - 32, 760)
        height: Math.min(scope.height - 32, 820)
        x: Math.round((scope.width - width) / 2)
        y: Math.round((scope.height - height) / 2)
        radius: 8
        color: scope.page.surfaceColor
        border.width: 1
        border.color: scope.page.softBorderColor
        Accessible.ignored: true

        Flickable {
            id: scroll

            anchors.fill: parent
            anchors.margins: 20
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            activeFocusOnTab: false
            Accessible.ignored: true

            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
                Accessible.ignored: true
            }

            ColumnLayout {
                id: column

                width: scroll.width
                spacing: 12

                Text {
                    id: titleText

                    Layout.fillWidth: true
                    text: scope.title
                    color: scope.page.primaryTextColor
                    font.pixelSize: 22
                    font.bold: true
                    activeFocusOnTab: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.focusable: true

                    FocusRing {
                        backdrop: scope.page.surfaceColor
                    }
                }

                LabeledField {
                    id: nameField

                    page: scope.page
                    label: qsTr("优惠券名称")
                    placeholderText: qsTr("例如 满100元优惠")
                    text: scope.page.wechatCouponEditName
                    onEdited: value => scope.page.wechatCouponEditName = value
                }

                LabeledField {
                    id: tagField

                    page: scope.page
                    label: qsTr("微信优惠标记")
                    placeholderText: qsTr("多个标记使用 | 分隔")
                    asciiOnly: true
                    inputMethodHints: Qt.ImhPreferLatin | Qt.ImhNoPredictiveText
                    text: scope.page.wechatCouponEditTag
                    onEdited: value => scope.page.wechatCouponEditTag = value
                }

                SettingCheckButton {
                    id: activityButton

                    page: scope.page
                    Layout.fillWidth: true
                    text: qsTr("启用活动有效期")
                    checked: scope.page.wechatCouponEditActivityPeriodEnabled
                    onClicked: {
                        scope.page.wechatCouponEditActivityPeriodEnabled = checked
                        if (!checked) {
                            scope.page.wechatCouponEditActivityStartAt = ""
                            scope.page.wechatCouponEditActivityEndAt = ""
                        }
                    }
                }

                GridLayout {
                    Layout.fillWidth: true
                    visible: scope.page.wechatCouponEditActivityPeriodEnabled
                    columns: scope.desktop ? 2 : 1
                    rowSpacing: 10
                    columnSpacing: 10

                    LabeledField {
                        id: activityStartField

                        page: scope.page
                        Layout.preferredWidth: 1
                        label: qsTr("活动开始日期和时间")
                        placeholderText: qsTr("例如 202609041030")
                        asciiOnly: true
                        dateTimeMinute: true
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: scope.page.wechatCouponEditActivityStartAt
                        onEdited: value => scope.page.wechatCouponEditActivityStartAt = value
                    }

                    LabeledField {
                        id: activityEndField

                        page: scope.page
                        Layout.preferredWidth: 1
                        label: qsTr("活动结束日期和时间")
                        placeholderText: qsTr("例如 202609302359")
                        asciiOnly: true
                        dateTimeMinute: true
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: scope.page.wechatCouponEditActivityEndAt
                        onEdited: value => scope.page.wechatCouponEditActivityEndAt = value
                    }
                }

                Text {
                    Layout.fillWidth: true
                    text: qsTr("使用时段")
                    color: scope.page.mutedTextColor
                    font.pixelSize: 14
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 8

                    Repeater {
                        id: scheduleButtons

                        // The rows carry the form: a delegate cannot reach its ids.
                        model: [
                            { label: qsTr("不限使用时段"), value: "none", form: scope },
                            { label: qsTr("按周"), value: "week", form: scope },
                            { label: qsTr("按月"), value: "month", form: scope }
                        ]

                        SettingChoiceButton {
                            required property int index
                            required property var modelData

                            page: modelData.form.page
                            width: modelData.form.desktop ? 180 : index === 0 ? parent.width : (parent.width - 8) / 2
                            text: modelData.label
                            checked: modelData.form.page.wechatCouponEditScheduleType === modelData.value
                            onClicked: modelData.form.page.setWechatCouponScheduleType(modelData.value)
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    visible: scope.daysShown
                    spacing: 8

                    Text {
                        Layout.fillWidth: true
                        text: scope.page.wechatCouponEditScheduleType === "month"
                              ? qsTr("选择每月使用日期（未选择表示不限）") : qsTr("选择每周使用日期（未选择表示不限）")
                        color: scope.page.mutedTextColor
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    ActionButton {
                        id: selectAllButton

                        page: scope.page
                        secondary: true
                        font.pixelSize: 15
                        topPadding: 8
                        bottomPadding: 8
                        text: qsTr("全选")
                        Accessible.name: qsTr("全选使用日期")
                        onClicked: scope.page.wechatCouponEditDaysText
                                   = scope.page.defaultWechatCouponDaysText(scope.page.wechatCouponEditScheduleType)
                    }

                    ActionButton {
                        id: clearDaysButton

                        page: scope.page
                        secondary: true
                        font.pixelSize: 15
                        topPadding: 8
                        bottomPadding: 8
                        text: qsTr("清空")
                        Accessible.name: qsTr("清空使用日期")
                        onClicked: scope.page.wechatCouponEditDaysText = ""
                    }
                }

                Flow {
                    Layout.fillWidth: true
                    visible: scope.daysShown
                    spacing: 6

                    Repeater {
                        id: dayButtons

                        // The rows carry the form: a delegate cannot reach its ids.
                        model: scope.daysShown ? Array.from({ length: scope.lastDay },
                                                             (unused, at) => ({ day: at + 1, form: scope })) : []

                        SettingChoiceButton {
                            id: dayButton

                            required property var modelData
                            readonly property var form: modelData.form
                            readonly property int day: modelData.day
                            readonly property string label: dayButton.form.page.wechatCouponDayLabel(
                                                                dayButton.form.page.wechatCouponEditScheduleType, day)

                            page: dayButton.form.page
                            width: dayButton.form.lastDay === 31 ? 76 : 88
                            autoExclusive: false
                            text: label
                            checked: dayButton.form.page.wechatCouponDaySelected(day)
                            Accessible.role: Accessible.Button
                            Accessible.checkable: false
                            Accessible.name: label + (checked ? qsTr("，已选中") : qsTr("，未选中"))
                            onClicked: dayButton.form.page.toggleWechatCouponDay(day)
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    visible: scope.daysShown
                    spacing: 10

                    LabeledField {
                        id: startTimeField

                        page: scope.page
                        Layout.preferredWidth: 1
                        label: qsTr("开始时间")
                        placeholderText: qsTr("留空不限")
                        asciiOnly: true
                        fourDigitTime: true
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: scope.page.wechatCouponEditStartTime
                        onEdited: value => {
                            scope.page.wechatCouponEditStartTime = value
                            scope.page.refreshWechatCouponTimeError()
                        }
                    }

                    LabeledField {
                        id: endTimeField

                        page: scope.page
                        Layout.preferredWidth: 1
                        label: qsTr("结束时间")
                        placeholderText: qsTr("留空不限")
                        asciiOnly: true
                        fourDigitTime: true
                        inputMethodHints: Qt.ImhDigitsOnly
                        text: scope.page.wechatCouponEditEndTime
                        onEdited: value => {
                            scope.page.wechatCouponEditEndTime = value
                            scope.page.refreshWechatCouponTimeError()
                        }
                    }
                }

                LabeledField {
                    id: thresholdField

                    page: scope.page
                    label: qsTr("使用门槛金额（元）")
                    placeholderText: qsTr("例如 100.00")
                    asciiOnly: true
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: scope.page.wechatCouponEditThresholdText
                    onEdited: value => scope.page.wechatCouponEditThresholdText = value
                }

                Text {
                    Layout.fillWidth: true
                    text: qsTr("使用方式")
                    color: scope.page.mutedTextColor
                    font.pixelSize: 14
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 8

                    Repeater {
                        id: modeButtons

                        // The rows carry the form: a delegate cannot reach its ids.
                        model: [
                            { label: qsTr("手动选择"), value: "manual", form: scope },
                            { label: qsTr("金额等于门槛"), value: "exact", form: scope },
                            { label: qsTr("金额等于或大于门槛"), value: "atLeast", form: scope }
                        ]

                        SettingChoiceButton {
                            required property var modelData

                            page: modelData.form.page
                            width: modelData.form.desktop ? 180 : parent.width
                            text: modelData.label
                            checked: modelData.form.page.wechatCouponEditMode === modelData.value
                            onClicked: modelData.form.page.wechatCouponEditMode = modelData.value
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10

                    ActionButton {
                        id: cancelButton

                        page: scope.page
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        secondary: true
                        text: qsTr("取消")
                        onClicked: scope.page.wechatCouponEditPopup.close()
                    }

                    ActionButton {
                        id: confirmButton

                        page: scope.page
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: qsTr("确定")
                        onClicked: scope.page.saveWechatCouponEdit()
                    }
                }
            }
        }
    }
}
