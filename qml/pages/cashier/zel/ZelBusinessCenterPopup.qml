import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "ZelBusiness.js" as ZelBusiness

// The store's after-sale requests, appointments and refund records, searched and filtered by
// status; a record opens in the detail popup.
Popup {
    id: popup

    required property CashierPage page
    readonly property var filters: ZelBusiness.statusFilters(page.zelBusinessTab)
    readonly property alias backButton: backButton
    readonly property alias refreshButton: refreshButton
    readonly property alias afterSaleTab: afterSaleTab
    readonly property alias appointmentTab: appointmentTab
    readonly property alias refundTab: refundTab
    readonly property alias searchField: searchField
    readonly property alias statusBox: statusBox
    readonly property alias searchButton: searchButton
    readonly property alias statusLine: statusLine
    readonly property alias recordList: recordList
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: qsTr("Zelmart业务管理")
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    x: 0
    y: 0
    width: page.width
    height: page.height
    padding: 0

    onOpened: {
        page.detailOverlayVisible = true
        backButton.forceActiveFocus(Qt.OtherFocusReason)
    }
    onClosed: page.detailOverlayVisible = false

    background: Rectangle {
        color: "#99000000"
    }

    contentItem: Rectangle {
        color: popup.page.surfaceColor
        Accessible.ignored: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 66
                color: popup.page.surfaceColor
                border.width: 1
                border.color: popup.page.softBorderColor

                // Its ends keep clear of the floating window over the header.
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Math.max(12, popup.page.headerLeftInset)
                    anchors.rightMargin: Math.max(12, popup.page.headerRightInset)
                    spacing: 10

                    ActionButton {
                        id: backButton

                        page: popup.page
                        secondary: true
                        text: "‹"
                        font.pixelSize: 32
                        topPadding: 0
                        bottomPadding: 4
                        Accessible.name: qsTr("返回订单列表")
                        onClicked: popup.close()
                    }

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Zelmart业务管理")
                        font.pixelSize: 24
                        font.bold: true
                        color: popup.page.primaryTextColor
                        elide: Text.ElideRight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    ActionButton {
                        id: refreshButton

                        page: popup.page
                        secondary: true
                        text: qsTr("刷新")
                        font.pixelSize: 16
                        onClicked: popup.page.loadZelBusinessRecords()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                spacing: 0

                SegmentButton {
                    id: afterSaleTab

                    Layout.fillWidth: true
                    page: popup.page
                    visible: popup.page.zelController().zelAuthenticated === true
                             && (popup.page.zelController().zelHasPermission("order.read")
                                 || popup.page.zelController().zelHasPermission("order.refund"))
                    text: qsTr("售后申请")
                    checked: popup.page.zelBusinessTab === 0
                    onClicked: ZelBusiness.selectTab(popup.page, 0)

                    FocusRing {
                        backdrop: popup.page.surfaceColor
                        inside: true
                    }
                }
                SegmentButton {
                    id: appointmentTab

                    Layout.fillWidth: true
                    page: popup.page
                    visible: popup.page.zelController().zelAuthenticated === true
                             && popup.page.zelController().zelHasPermission("appointment.manage")
                    text: qsTr("预约管理")
                    checked: popup.page.zelBusinessTab === 1
                    onClicked: ZelBusiness.selectTab(popup.page, 1)

                    FocusRing {
                        backdrop: popup.page.surfaceColor
                        inside: true
                    }
                }
                SegmentButton {
                    id: refundTab

                    Layout.fillWidth: true
                    page: popup.page
                    visible: popup.page.zelController().zelAuthenticated === true
                             && popup.page.zelController().zelHasPermission("order.refund")
                    text: qsTr("退款记录")
                    checked: popup.page.zelBusinessTab === 2
                    onClicked: ZelBusiness.selectTab(popup.page, 2)

                    FocusRing {
                        backdrop: popup.page.surfaceColor
                        inside: true
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 10
                spacing: 10

                RetailFormField {
                    id: searchField

                    page: popup.page
                    text: popup.page.zelBusinessSearchText
                    placeholderText: ZelBusiness.searchPlaceholder(popup.page.zelBusinessTab)
                    inputMethodHints: Qt.ImhPreferLatin | Qt.ImhNoPredictiveText
                    onEdited: function (value) { popup.page.zelBusinessSearchText = value }
                    onAccepted: popup.page.loadZelBusinessRecords()
                    onNativeAccepted: popup.page.loadZelBusinessRecords()
                }

                ChoiceBox {
                    id: statusBox

                    // Never narrower than its longest choice: in a narrow window the search field
                    // beside it gives up the width instead ("全…" told nothing).
                    // Laid out as a Text lays it out: font metrics alone miss the fallback font the
                    // Chinese labels are drawn in.
                    readonly property real widestLabel: statusProbe.implicitWidth
                    // The box's own padding, then the text's (as contentItem below sets it).
                    Layout.minimumWidth: Math.ceil(widestLabel) + leftPadding + rightPadding + 12 + indicator.width + 4
                                         + 1
                    Layout.preferredWidth: Math.max(popup.page.desktopMode ? 180 : 132, Layout.minimumWidth)
                    Layout.preferredHeight: 48
                    model: popup.filters
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: ZelBusiness.statusFilterIndex(popup.page.zelBusinessTab, popup.page.zelBusinessStatus)
                    font.pixelSize: 15
                    activeFocusOnTab: true
                    Accessible.role: Accessible.ComboBox
                    Accessible.name: qsTr("状态筛选，当前") + displayText
                    onActivated: function (index) {
                        ZelBusiness.selectStatus(popup.page, index)
                        // A choice by hand replaces the binding; the page's filter stays the source.
                        currentIndex = Qt.binding(function () {
                            return ZelBusiness.statusFilterIndex(popup.page.zelBusinessTab, popup.page.zelBusinessStatus)
                        })
                    }

                    // The longest choice, never shown.
                    Text {
                        id: statusProbe

                        visible: false
                        font: statusBox.font
                        text: popup.filters.reduce(function (longest, filter) {
                            const label = String(filter.label)
                            return label.length > longest.length ? label : longest
                        }, "")
                        Accessible.ignored: true
                    }

                    // Drawn like the text fields beside it rather than in the style's grey.
                    contentItem: Text {
                        leftPadding: 12
                        rightPadding: statusBox.indicator.width + 4
                        text: statusBox.displayText
                        font: statusBox.font
                        color: popup.page.primaryTextColor
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                    background: Rectangle {
                        radius: 8
                        color: statusBox.pressed ? popup.page.surfaceAltColor : popup.page.surfaceColor
                        border.width: 1
                        border.color: popup.page.softBorderColor
                    }

                    FocusRing {
                        backdrop: popup.page.surfaceColor
                        ownerRadius: 8
                    }
                }

                ActionButton {
                    id: searchButton

                    page: popup.page
                    text: qsTr("搜索")
                    font.pixelSize: 16
                    onClicked: popup.page.loadZelBusinessRecords()
                }
            }

            Text {
                id: statusLine

                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 8
                text: popup.page.zelBusinessMessage
                font.pixelSize: 15
                wrapMode: Text.Wrap
                color: popup.page.zelBusinessError ? "#e53935" : popup.page.mutedTextColor
                Accessible.role: popup.page.zelBusinessError ? Accessible.AlertMessage : Accessible.StaticText
                Accessible.name: text
            }

            ListView {
                id: recordList

                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 8
                clip: true
                spacing: 6
                leftMargin: 14
                rightMargin: 14
                topMargin: 14
                bottomMargin: 14
                activeFocusOnTab: true
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                Accessible.role: Accessible.List
                Accessible.name: popup.page.zelBusinessTabTitle()
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }
                // The entries carry the popup: a delegate cannot reach its ids.
                model: popup.page.zelBusinessRecords.map(function (record) {
                    return { record: record, popup: popup }
                })
                delegate: ZelBusinessRecordButton {
                    required property var modelData

                    width: ListView.view.width - 28
                    page: modelData.popup.page
                    record: modelData.record
                }

                FocusRing {
                    backdrop: popup.page.surfaceColor
                    inside: true
                }
            }
        }
    }
}
