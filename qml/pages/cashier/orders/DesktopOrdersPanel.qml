import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The order lists of the desktop layout: kind tabs with search, time, filter and export, the
// summary strip, the loading strip, a status line and the order table. The orders tab shows
// it in full; the collect tab shows the compact home panel under the payment panels.
Rectangle {
    id: panel

    required property CashierPage page
    property bool showSummary: true
    property bool showExportButton: true
    property bool showComplaintTab: true
    readonly property bool homePanel: !showSummary && !showExportButton && !showComplaintTab
    readonly property int effectiveOrderTab: !showComplaintTab && page.orderTab === 2 ? 0 : page.orderTab
    readonly property alias orderTable: orderTable
    readonly property alias searchField: desktopOrderSearchField
    readonly property alias statusLine: statusLine
    readonly property alias timePresetBox: timePresetBox
    readonly property alias zelStoreBar: zelStoreBar
    readonly property alias paymentKindTab: paymentKindTab
    readonly property alias groupKindTab: groupKindTab
    readonly property bool zelAuthenticated: {
        const group = page.groupBuyControllerObject()
        return !!group && group.zelAuthenticated === true
    }
    readonly property var timePresets: [{ value: "today", label: qsTr("当日") },
        { value: "yesterday", label: qsTr("昨日") }, { value: "beforeYesterday", label: qsTr("前日") },
        { value: "currentMonth", label: qsTr("当月") }, { value: "lastMonth", label: qsTr("上月") }]

    function dropComplaintTab() {
        if (page && !showComplaintTab && page.orderTab === 2)
            page.orderTab = 0
    }

    function statusText() {
        const tab = effectiveOrderTab
        if (tab === 2) {
            const complaints = page.complaintControllerObject()
            const message = complaints ? String(complaints.errorMessage || "") : ""
            return message.length > 0 ? page.friendlyError(message, qsTr("客诉订单暂时无法加载，正在自动重试")) : ""
        }
        if (tab === 0) {
            const orders = page.orderControllerObject()
            const error = orders ? String(orders.errorMessage || "") : ""
            if (error.length > 0)
                return page.friendlyError(error, qsTr("收款订单暂时无法加载，正在自动重试"))
            return showExportButton && orders && String(orders.lastExportPath || "").length > 0 ? qsTr("订单已导出") : ""
        }
        // The list's own load, not whatever else the group-buy controller did last.
        const group = page.groupBuyControllerObject()
        const groupError = tab === 1 ? page.groupOrderListError : page.zelOrderListError
        if (groupError.length > 0)
            return page.friendlyError(groupError, tab === 1 ? qsTr("团购订单暂时无法加载，正在自动重试")
                                                            : qsTr("Zelmart订单暂时无法加载，正在自动重试"))
        if (showExportButton && group && String(group.lastExportPath || "").length > 0)
            return tab === 1 ? qsTr("团购订单已导出") : qsTr("Zelmart订单已导出")
        return ""
    }

    function statusError() {
        const tab = effectiveOrderTab
        if (tab === 2)
            return true
        if (tab !== 0)
            return (tab === 1 ? page.groupOrderListError : page.zelOrderListError).length > 0
        const controller = page.orderControllerObject()
        return !!controller && String(controller.errorMessage || "").length > 0
    }

    // Enough of the search field to read what was typed.
    readonly property int minimumSearchWidth: 200

    // The tools' row at its narrowest: the search field at its minimum, the rest whole.
    function toolsMinimumWidth() {
        let width = 0
        let count = 0
        for (const tool of [desktopOrderSearchField, timePresetBox, searchButton, filterButton, exportButton]) {
            if (!tool.visible)
                continue
            width += tool === desktopOrderSearchField ? minimumSearchWidth
                                                      : tool === timePresetBox ? timePresetBox.Layout.preferredWidth
                                                                               : tool.implicitWidth
            ++count
        }
        return width + Math.max(0, count - 1) * 8
    }

    // The home panel's search field does not fill its row: 320 wide, less when the row is short of room.
    function homeSearchWidth() {
        const row = width - 28 - (headerRow.wraps ? 0 : kindTabs.implicitWidth + headerRow.columnSpacing)
        // The other tools and the spacer after the field, with their gaps.
        const others = toolsMinimumWidth() - minimumSearchWidth + 8
        return Math.max(minimumSearchWidth, Math.min(320, row - others))
    }

    // The panel's first stop: the tab of the order kind it shows.
    function focusFirstControl() {
        const tabs = [paymentKindTab, groupKindTab, complaintKindTab, zelKindTab]
        const shown = tabs[effectiveOrderTab]
        ;(shown && shown.visible ? shown : paymentKindTab).forceActiveFocus(Qt.TabFocusReason)
    }

    function exportOrders() {
        if (effectiveOrderTab === 1)
            page.exportGroupBuyOrdersWithActions()
        else if (effectiveOrderTab === 3)
            page.exportZelOrdersWithActions()
        else
            page.exportLoadedOrdersWithActions()
    }

    radius: 12
    color: page.surfaceColor
    border.color: page.softBorderColor
    clip: true
    Accessible.ignored: true
    onShowComplaintTabChanged: dropComplaintTab()
    Component.onCompleted: dropComplaintTab()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        // The kind tabs and the tools share one row while it holds them with room to type a search;
        // in a narrower window the tools take a row of their own.
        GridLayout {
            id: headerRow

            readonly property bool wraps: panel.width - 28
                                          < kindTabs.implicitWidth + columnSpacing + panel.toolsMinimumWidth()

            Layout.fillWidth: true
            columns: wraps ? 1 : 2
            columnSpacing: 8
            rowSpacing: 8

            // The order kinds, one tab list to screen readers; the store-platform after-sale
            // button among them opens a popup and stays a push button.
            RowLayout {
                id: kindTabs

                spacing: 8
                Accessible.role: Accessible.PageTabList
                Accessible.name: qsTr("订单类型")

                DesktopSegmentTab {
                    id: paymentKindTab

                    page: panel.page
                    text: qsTr("收款订单")
                    checked: panel.effectiveOrderTab === 0
                    onClicked: panel.page.orderTab = 0
                }
                DesktopSegmentTab {
                    id: groupKindTab

                    page: panel.page
                    text: qsTr("团购订单")
                    checked: panel.effectiveOrderTab === 1
                    onClicked: panel.page.orderTab = 1
                }
                DesktopSegmentTab {
                    id: zelKindTab

                    page: panel.page
                    text: qsTr("Zelmart订单")
                    checked: panel.effectiveOrderTab === 3
                    onClicked: panel.page.orderTab = 3
                }
                DesktopSegmentButton {
                    page: panel.page
                    text: qsTr("Zelmart售后")
                    visible: panel.showComplaintTab && panel.zelAuthenticated
                    onClicked: panel.page.openZelBusinessCenter(0)
                }
                DesktopSegmentTab {
                    id: complaintKindTab

                    page: panel.page
                    text: qsTr("客诉订单")
                    visible: panel.showComplaintTab
                    checked: panel.effectiveOrderTab === 2
                    onClicked: panel.page.orderTab = 2
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                StandardTextField {
                    id: desktopOrderSearchField

                    Layout.fillWidth: !panel.homePanel
                    Layout.minimumWidth: panel.minimumSearchWidth
                    Layout.preferredWidth: panel.homePanel ? panel.homeSearchWidth() : 420
                    Layout.maximumWidth: panel.homePanel ? 380 : 640
                    visible: panel.effectiveOrderTab !== 2
                    text: panel.page.orderSearchText
                    placeholderText: qsTr("输入订单号搜索")
                    accessibleLabel: qsTr("搜索订单")
                    font.pixelSize: 14
                    textColor: panel.page.primaryTextColor
                    fieldPlaceholderColor: panel.page.disabledTextColor
                    fieldBackgroundColor: panel.page.surfaceColor
                    fieldBorderColor: panel.page.softBorderColor
                    onTextEdited: panel.page.orderSearchText = text
                    onAccepted: panel.page.refreshActiveOrdersWithLoading()
                    onNativeAccepted: panel.page.refreshActiveOrdersWithLoading()
                }

                Item {
                    Layout.fillWidth: panel.homePanel
                    visible: panel.homePanel
                    Accessible.ignored: true
                }

                ChoiceBox {
                    id: timePresetBox

                    readonly property int presetIndex: {
                        for (let i = 0; i < panel.timePresets.length; ++i) {
                            if (panel.timePresets[i].value === panel.page.desktopHomeDatePreset)
                                return i
                        }
                        return 0
                    }

                    Layout.preferredWidth: 156
                    visible: panel.homePanel && panel.effectiveOrderTab !== 2
                    model: panel.timePresets
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: presetIndex
                    font.pixelSize: 14
                    Accessible.role: Accessible.ComboBox
                    Accessible.name: qsTr("时间筛选，当前") + displayText
                    onActivated: function (index) {
                        panel.page.desktopHomeDatePreset = panel.timePresets[index].value
                        panel.page.refreshActiveOrdersWithLoading()
                    }

                    // Drawn like the search field beside it rather than in the style's grey.
                    contentItem: Text {
                        leftPadding: 12
                        rightPadding: timePresetBox.indicator.width + 4
                        text: timePresetBox.displayText
                        font: timePresetBox.font
                        color: panel.page.primaryTextColor
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 8
                        color: timePresetBox.pressed ? panel.page.surfaceAltColor : panel.page.surfaceColor
                        border.width: 1
                        border.color: panel.page.softBorderColor
                    }

                    FocusRing {
                        backdrop: panel.page.surfaceColor
                        ownerRadius: 8
                    }
                }

                ActionButton {
                    id: searchButton

                    page: panel.page
                    text: qsTr("搜索")
                    visible: panel.effectiveOrderTab !== 2
                    font.pixelSize: 14
                    leftPadding: 22
                    rightPadding: 22
                    topPadding: 9
                    bottomPadding: 9
                    onClicked: panel.page.refreshActiveOrdersWithLoading()
                }

                ActionButton {
                    id: filterButton

                    page: panel.page
                    secondary: true
                    text: panel.effectiveOrderTab === 2 ? qsTr("状态筛选") : qsTr("筛选")
                    visible: !panel.homePanel
                    font.pixelSize: 14
                    leftPadding: 22
                    rightPadding: 22
                    topPadding: 9
                    bottomPadding: 9
                    Accessible.name: qsTr("筛选，") + panel.page.filterSummaryText()
                    onClicked: panel.page.openOrderFilterSheet()
                }

                ActionButton {
                    id: exportButton

                    page: panel.page
                    secondary: true
                    text: qsTr("导出")
                    visible: panel.showExportButton && panel.effectiveOrderTab !== 2
                    font.pixelSize: 14
                    leftPadding: 22
                    rightPadding: 22
                    topPadding: 9
                    bottomPadding: 9
                    onClicked: panel.exportOrders()
                }
            }
        }

        // The store-platform store bar, made from its file with the page set.
        Loader {
            id: zelStoreBar

            Layout.fillWidth: true
            active: panel.effectiveOrderTab === 3
            visible: active
            Component.onCompleted: setSource(panel.page.zelStoreBarSource,
                                             { page: panel.page, purpose: "orders", title: qsTr("查询门店") })
        }

        // Made when first shown: the home panel shows no summary, and makes none.
        PagePart {
            Layout.fillWidth: true
            page: panel.page
            file: Qt.resolvedUrl("DesktopSummaryStrip.qml")
            properties: ({ orderKind: Qt.binding(function () { return panel.effectiveOrderTab }) })
            visible: panel.showSummary && panel.effectiveOrderTab !== 2
        }

        OrderQueryLoadingStrip {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            page: panel.page
        }

        Text {
            id: statusLine

            Layout.fillWidth: true
            text: panel.statusText()
            visible: text.length > 0
            font.pixelSize: 13
            wrapMode: Text.Wrap
            color: panel.statusError() ? "#e53935" : "#16a34a"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        DesktopOrderTable {
            id: orderTable

            Layout.fillWidth: true
            Layout.fillHeight: true
            page: panel.page
            orderKind: panel.effectiveOrderTab
            applyPaymentFeatureFilter: !panel.homePanel
            applyGroupOrderFilters: !panel.homePanel
            shortcutTarget: panel.visible
        }
    }
}
