pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."

// The order filter sheet. Its chips write the page's filter properties directly: filters
// applied on the device change the lists at once, those the server applies wait for "确定".
Popup {
    id: sheet

    required property CashierPage page
    readonly property alias minAmountField: minAmountField
    readonly property alias maxAmountField: maxAmountField
    readonly property alias applyButton: applyButton
    readonly property alias resetButton: resetButton
    readonly property alias titleText: titleText

    readonly property int tab: page ? page.orderTab : 0
    readonly property var titles: [qsTr("收款订单筛选"), qsTr("团购订单筛选"), qsTr("客诉订单筛选"), qsTr("Zelmart订单筛选")]
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: sheet.titles[Math.max(0, Math.min(3, sheet.tab))]
    }

    // The chip of this text in the open sheet, for keyboard and test access.
    function chip(text) { return findChip(content, String(text)) }
    function findChip(item, text) {
        if (!item)
            return null
        if (item.hasOwnProperty("brandLabel") && item.text === text && item.visible)
            return item
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) {
            const found = findChip(children[i], text)
            if (found)
                return found
        }
        return null
    }

    parent: Overlay.overlay
    width: parent ? parent.width : 0
    height: parent ? Math.min(780, parent.height - 16) : 0
    x: 0
    y: parent ? parent.height - height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#99000000" }
    // The keyboard starts on the title, so that opening says which filters these are.
    onOpened: Qt.callLater(function () {
        if (sheet.opened)
            titleText.forceActiveFocus(Qt.PopupFocusReason)
    })
    background: Rectangle {
        radius: 22
        color: sheet.page.surfaceColor
    }

    component Heading: Text {
        property bool fixedColour: false
        Layout.fillWidth: true
        font.pixelSize: 16
        font.bold: true
        color: fixedColour ? "#555555" : sheet.page.secondaryTextColor
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    // A heading and its chips; `current` is the property's value, `pick` writes it.
    component ChipSection: ColumnLayout {
        id: section

        property string heading: ""
        property bool fixedColour: false
        property int columns: 2
        property var options: []
        property var current
        property var pick: function (value) {}
        property var brands: []

        Layout.fillWidth: true
        spacing: 10

        Heading {
            text: section.heading
            fixedColour: section.fixedColour
        }
        GridLayout {
            Layout.fillWidth: true
            columns: section.columns
            rowSpacing: 10
            columnSpacing: 10

            Repeater {
                model: section.options

                FilterChip {
                    required property var modelData
                    page: sheet.page
                    text: modelData.label
                    brandLabel: section.brands.indexOf(modelData.label) >= 0 ? modelData.label : ""
                    selected: section.current === modelData.value
                    onClicked: section.pick(modelData.value)
                }
            }
        }
    }

    contentItem: Item {
        Item {
            id: panel

            anchors.fill: parent

            Flickable {
                id: scroller

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: footer.top
                anchors.topMargin: 22
                anchors.leftMargin: 22
                anchors.rightMargin: 22
                anchors.bottomMargin: 12
                // A short window holds only part of the sheet: the chip the keyboard reaches is scrolled
                // into sight, as the collect tab's controls are.
                readonly property Item focusedItem: Window.activeFocusItem

                clip: true
                contentWidth: width
                contentHeight: content.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                onFocusedItemChanged: sheet.page.keepFocusedItemInFlickable(scroller, focusedItem, 12)
                ScrollBar.vertical: ScrollBar {
                    policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                    interactive: false
                }

                ColumnLayout {
                    id: content

                    width: scroller.width
                    spacing: 18

                    Text {
                        id: titleText

                        Layout.fillWidth: true
                        text: sheet.titles[Math.max(0, Math.min(3, sheet.tab))]
                        font.pixelSize: 24
                        font.bold: true
                        color: sheet.page.primaryTextColor
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        Accessible.focusable: true

                        FocusRing { backdrop: sheet.page.surfaceColor }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: sheet.opened && sheet.page.orderFilterStoreSectionVisible()
                        spacing: 10

                        Heading { text: qsTr("门店") }
                        GridLayout {
                            Layout.fillWidth: true
                            columns: 2
                            rowSpacing: 10
                            columnSpacing: 10

                            Repeater {
                                // Not emptied when the sheet closes: the closed sheet still follows the
                                // window's size, and this grid then lays out chips already gone.
                                model: sheet.page.orderFilterStoreOptions()

                                FilterChip {
                                    required property var modelData
                                    page: sheet.page
                                    text: modelData.name
                                    selected: sheet.page.orderShopFilter.length >= 0
                                              && sheet.page.orderFilterStoreSelected(modelData.key)
                                    onClicked: sheet.page.toggleOrderFilterStore(modelData.key)
                                }
                            }
                        }
                    }

                    // Filters shown only on some order tabs (or after a choice) are built the first time the open
                    // sheet shows them, then kept: building every tab's chips up front made the first opening slow.
                    // A one-item Repeater rather than a Loader: a Loader cannot build this file's bound components.
                    Repeater {
                        readonly property bool needed: sheet.tab === 0 && sheet.visible

                        model: 0
                        onNeededChanged: if (needed) model = 1

                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: sheet.tab === 0
                            spacing: 18

                            ChipSection {
                                heading: qsTr("支付通道")
                                options: [{ label: qsTr("全部"), value: "all" }, { label: qsTr("微信"), value: "wx" },
                                          { label: qsTr("支付宝"), value: "alipay" }, { label: qsTr("银联"), value: "unionpay" },
                                          { label: qsTr("数字人民币"), value: "dc" }, { label: qsTr("拉卡拉POS"), value: "lakala" }]
                                brands: [qsTr("微信"), qsTr("支付宝"), qsTr("银联"), qsTr("数字人民币"), qsTr("拉卡拉POS")]
                                current: sheet.page.paymentChannelFilter
                                pick: function (value) { sheet.page.paymentChannelFilter = value }
                            }
                            ChipSection {
                                heading: qsTr("订单条件")
                                columns: 3
                                options: [{ label: qsTr("全部"), value: "all" }, { label: qsTr("有优惠"), value: "discount" },
                                          { label: qsTr("有退款"), value: "refund" }]
                                current: !sheet.page.paymentDiscountOnly && !sheet.page.paymentRefundOnly ? "all"
                                         : sheet.page.paymentDiscountOnly && !sheet.page.paymentRefundOnly ? "discount"
                                         : !sheet.page.paymentDiscountOnly ? "refund" : "both"
                                pick: function (value) {
                                    if (value === "all") {
                                        sheet.page.paymentDiscountOnly = false
                                        sheet.page.paymentRefundOnly = false
                                    } else if (value === "discount") {
                                        sheet.page.paymentDiscountOnly = !sheet.page.paymentDiscountOnly
                                    } else {
                                        sheet.page.paymentRefundOnly = !sheet.page.paymentRefundOnly
                                    }
                                }
                            }
                        }
                    }
                    Repeater {
                        readonly property bool needed: sheet.tab === 1 && sheet.visible

                        model: 0
                        onNeededChanged: if (needed) model = 1

                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: sheet.tab === 1
                            spacing: 18

                            ChipSection {
                                heading: qsTr("团购平台")
                                fixedColour: true
                                columns: 3
                                options: [{ label: qsTr("全部"), value: "all" }, { label: qsTr("美团"), value: "mt" },
                                          { label: qsTr("抖音"), value: "dy" }]
                                brands: [qsTr("美团"), qsTr("抖音")]
                                current: sheet.page.groupPlatformFilter
                                pick: function (value) { sheet.page.groupPlatformFilter = value }
                            }
                            ChipSection {
                                heading: qsTr("团购状态")
                                fixedColour: true
                                options: [{ label: qsTr("全部"), value: "all" }, { label: qsTr("已撤销"), value: "revoked" }]
                                current: sheet.page.groupStatusFilter
                                pick: function (value) { sheet.page.groupStatusFilter = value }
                            }
                        }
                    }
                    Repeater {
                        readonly property bool needed: sheet.tab === 3 && sheet.visible

                        model: 0
                        onNeededChanged: if (needed) model = 1

                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: sheet.tab === 3
                            spacing: 18

                            ChipSection {
                                heading: qsTr("履约类型")
                                options: [{ label: qsTr("全部"), value: "all" }, { label: qsTr("到店或自提"), value: "ticket" },
                                          { label: qsTr("无需核销"), value: "none" }, { label: qsTr("配送"), value: "shipping" },
                                          { label: qsTr("自动发码"), value: "code" }]
                                current: sheet.page.zelDeliveryModeFilter
                                pick: function (value) { sheet.page.zelDeliveryModeFilter = value }
                            }
                            ChipSection {
                                heading: qsTr("核销状态")
                                options: [{ label: qsTr("全部"), value: "all" }, { label: qsTr("未核销"), value: "unverified" },
                                          { label: qsTr("部分核销"), value: "partial_verified" },
                                          { label: qsTr("已核销"), value: "verified" }, { label: qsTr("含撤销流水"), value: "revoked" }]
                                current: sheet.page.zelVerifyStatusFilter
                                pick: function (value) { sheet.page.zelVerifyStatusFilter = value }
                            }
                            ChipSection {
                                heading: qsTr("售后状态")
                                options: [{ label: qsTr("全部"), value: "all" }, { label: qsTr("待处理"), value: "pending" },
                                          { label: qsTr("处理中"), value: "processing" },
                                          { label: qsTr("已完成"), value: "completed" }, { label: qsTr("已取消"), value: "cancelled" }]
                                current: sheet.page.zelAfterSaleStatusFilter
                                pick: function (value) { sheet.page.zelAfterSaleStatusFilter = value }
                            }
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: sheet.tab !== 2
                        spacing: 10

                        Heading { text: qsTr("金额区间") }
                        GridLayout {
                            id: amountGrid

                            Layout.fillWidth: true
                            columns: width < 520 ? 1 : 2
                            rowSpacing: 10
                            columnSpacing: 10

                            StandardTextField {
                                id: minAmountField

                                Layout.fillWidth: true
                                text: sheet.page.orderMinAmountText
                                placeholderText: qsTr("不限")
                                accessibleLabel: qsTr("最小金额")
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: RegularExpressionValidator { regularExpression: /^\d{0,9}(\.\d{0,2})?$/ }
                                onTextEdited: sheet.page.orderMinAmountText = text
                                onNativeTextEdited: function (value) { sheet.page.orderMinAmountText = value }
                                onEditingFinished: sheet.page.normalizeOrderAmountFilterField("min")
                                onAccepted: sheet.page.applyOrderFilterSheet()
                                onNativeEditingFinished: sheet.page.normalizeOrderAmountFilterField("min")
                                onNativeAccepted: sheet.page.applyOrderFilterSheet()
                            }
                            StandardTextField {
                                id: maxAmountField

                                Layout.fillWidth: true
                                text: sheet.page.orderMaxAmountText
                                placeholderText: qsTr("不限")
                                accessibleLabel: qsTr("最大金额")
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                validator: RegularExpressionValidator { regularExpression: /^\d{0,9}(\.\d{0,2})?$/ }
                                onTextEdited: sheet.page.orderMaxAmountText = text
                                onNativeTextEdited: function (value) { sheet.page.orderMaxAmountText = value }
                                onEditingFinished: sheet.page.normalizeOrderAmountFilterField("max")
                                onAccepted: sheet.page.applyOrderFilterSheet()
                                onNativeEditingFinished: sheet.page.normalizeOrderAmountFilterField("max")
                                onNativeAccepted: sheet.page.applyOrderFilterSheet()
                            }
                        }
                    }

                    Repeater {
                        readonly property bool needed: sheet.tab === 2 && sheet.visible

                        model: 0
                        onNeededChanged: if (needed) model = 1

                        ChipSection {
                            Layout.fillWidth: true
                            visible: sheet.tab === 2
                            heading: qsTr("客诉状态")
                            fixedColour: true
                            columns: 1
                            options: [{ label: qsTr("全部"), value: -1 }, { label: qsTr("待处理"), value: 0 },
                                      { label: qsTr("处理中"), value: 1 }, { label: qsTr("客户新回复"), value: 2 },
                                      { label: qsTr("已完成"), value: 10 }, { label: qsTr("用户撤诉"), value: 11 }]
                            current: sheet.page.complaintStatusFilter
                            pick: function (value) { sheet.page.complaintStatusFilter = value }
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: sheet.tab !== 2
                        spacing: 10

                        Heading {
                            text: qsTr("时间筛选")
                            fixedColour: true
                        }
                        GridLayout {
                            Layout.fillWidth: true
                            columns: 3
                            rowSpacing: 10
                            columnSpacing: 10

                            Repeater {
                                model: [{ label: qsTr("当日"), value: "today" }, { label: qsTr("昨日"), value: "yesterday" },
                                        { label: qsTr("前日"), value: "beforeYesterday" },
                                        { label: qsTr("当月"), value: "currentMonth" },
                                        { label: qsTr("上月"), value: "lastMonth" },
                                        { label: qsTr("前月"), value: "beforeLastMonth" }]

                                FilterChip {
                                    required property var modelData
                                    page: sheet.page
                                    text: modelData.label
                                    selected: sheet.page.datePreset === modelData.value
                                    onClicked: sheet.page.datePreset = modelData.value
                                }
                            }
                            FilterChip {
                                Layout.columnSpan: 3
                                page: sheet.page
                                text: qsTr("自定义")
                                selected: sheet.page.datePreset === "custom"
                                onClicked: {
                                    sheet.page.datePreset = "custom"
                                    sheet.page.ensureCustomDateTimes()
                                }
                            }
                        }
                    }

                    Repeater {
                        readonly property bool needed: (sheet.tab !== 2 && sheet.page.datePreset === "custom") && sheet.visible

                        model: 0
                        onNeededChanged: if (needed) model = 1

                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: sheet.tab !== 2 && sheet.page.datePreset === "custom"
                            spacing: 10

                            FilterChip {
                                page: sheet.page
                                text: qsTr("开始时间：") + sheet.page.customStartTime
                                selected: true
                                onClicked: {
                                    sheet.page.ensureCustomDateTimes()
                                    sheet.page.openDateTimePicker("start")
                                }
                            }
                            FilterChip {
                                page: sheet.page
                                text: qsTr("结束时间：") + sheet.page.customEndTime
                                selected: true
                                onClicked: {
                                    sheet.page.ensureCustomDateTimes()
                                    sheet.page.openDateTimePicker("end")
                                }
                            }
                        }
                    }
                }
            }

            RowLayout {
                id: footer

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 22
                spacing: 12

                Button {
                    id: resetButton

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 48
                    text: qsTr("重置筛选")
                    font.pixelSize: 16
                    activeFocusOnTab: true
                    background: Rectangle {
                        radius: 10
                        color: resetButton.pressed ? sheet.page.orangePanelColor : sheet.page.surfaceAltColor
                        border.width: 1
                        border.color: sheet.page.softBorderColor
                    }
                    contentItem: Text {
                        text: resetButton.text
                        font: resetButton.font
                        color: sheet.page.primaryTextColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        Accessible.ignored: true
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: sheet.page.triggerAccessibleButton(resetButton)
                    onClicked: {
                        sheet.page.playAndroidTapFeedback("filter-reset")
                        sheet.page.resetCurrentOrderFilterDraft()
                    }

                    FocusRing { backdrop: sheet.page.surfaceColor }
                }
                ActionButton {
                    id: applyButton

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 48
                    page: sheet.page
                    text: qsTr("确定")
                    Accessible.name: qsTr("应用筛选，") + sheet.page.filterSummaryText()
                    onClicked: sheet.page.applyOrderFilterSheet()
                }
            }
        }
    }
}
