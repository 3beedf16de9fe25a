import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."

// The full-window detail of one group-buy verification with its after-sale actions. Phones
// scroll a touch list of the page's detail items; desktop systems show the rows as label and
// value cards that the arrow keys browse, with the actions in a card of their own. The sheet
// keeps fixed light colours whatever the page theme.
Popup {
    id: sheet

    required property CashierPage page
    readonly property bool phoneLayout: page.mobilePlatform
    readonly property alias groupDetailListView: groupDetailListView
    readonly property alias groupDetailFlickable: groupDetailFlickable
    readonly property alias backButton: backButton
    readonly property alias refreshButton: refreshButton
    readonly property alias printButton: printButton
    readonly property alias revokeButton: revokeButton
    readonly property alias actionCard: actionCard
    readonly property alias messageLine: messageLine
    readonly property alias cardRevokeButton: cardRevokeButton
    readonly property alias refundButton: refundButton
    readonly property alias externalRefundButton: externalRefundButton
    readonly property alias detailRows: detailRepeater

    // Each rule reads the selected record and the login's permissions, so the actions follow both.
    readonly property bool revokeAllowed: page.canRevokeGroupOrder() === true
    readonly property bool refundAllowed: page.canRefundGroupOrder(page.selectedGroupOrderRow) === true
    readonly property bool externalRefundAllowed: page.canMarkGroupOrderExternalRefund() === true
    readonly property string message: String(page.groupActionMessage || "")
    readonly property bool actionsShown: revokeAllowed || refundAllowed || externalRefundAllowed || message.length > 0
    readonly property var fields: page.groupDetailFields()

    readonly property color sheetColor: "#f3f4f6"
    readonly property color cardColor: "#ffffff"
    readonly property color cardBorderColor: "#e5e7eb"
    readonly property color textColor: "#111111"
    readonly property color labelColor: "#6b7280"

    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: qsTr("团购订单详情")
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#99000000" }
    background: Rectangle { color: sheet.sheetColor }

    onOpened: {
        page.detailOverlayVisible = true
        page.hideOrderSearchNativeInputs()
        groupDetailFlickable.contentY = 0
        groupDetailListView.lastAccessibilityFocusIndex = -1
        groupDetailListView.positionViewAtBeginning()
        if (page.screenReaderTouchModeActive)
            Qt.callLater(function () { page.prepareListViewForScreenReader(groupDetailListView, true) })
        if (!page.mobilePlatform)
            Qt.callLater(function () {
                if (sheet.opened)
                    page.focusDesktopDetailRow(groupDetailFlickable, null, 0)
            })
    }
    onClosed: page.detailOverlayVisible = false

    contentItem: ColumnLayout {
        spacing: 0

        // The title is centred on the sheet; a phone puts the actions on a second line.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: sheet.phoneLayout ? 120 : 68
            color: sheet.cardColor

            Button {
                id: backButton

                // The ends keep clear of the floating window over the header.
                x: Math.max(16, sheet.page.headerLeftInset)
                y: (68 - height) / 2
                width: 72
                text: qsTr("返回")
                font.pixelSize: 17
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("返回订单列表")
                Accessible.onPressAction: sheet.close()
                onClicked: sheet.close()
            }

            Text {
                readonly property real sideWidth: Math.max(backButton.x + backButton.width,
                                                            sheet.phoneLayout ? 0 : parent.width - headerActions.x) + 8

                anchors.horizontalCenter: parent.horizontalCenter
                y: (68 - height) / 2
                width: Math.max(0, parent.width - 2 * sideWidth)
                text: qsTr("团购订单详情")
                font.pixelSize: 24
                font.bold: true
                color: sheet.textColor
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Row {
                id: headerActions

                anchors.right: parent.right
                anchors.rightMargin: Math.max(16, sheet.page.headerRightInset)
                y: sheet.phoneLayout ? 68 : (68 - height) / 2
                spacing: 8

                ActionButton {
                    id: refreshButton

                    page: sheet.page
                    width: 86
                    secondary: true
                    text: qsTr("刷新")
                    font.pixelSize: 16
                    Accessible.name: qsTr("刷新团购订单详情")
                    onClicked: sheet.page.refreshSelectedGroupOrderDetail()
                }
                ActionButton {
                    id: printButton

                    page: sheet.page
                    width: 106
                    secondary: true
                    text: qsTr("打印小票")
                    font.pixelSize: 16
                    Accessible.name: qsTr("打印团购小票")
                    onClicked: sheet.page.printSelectedGroupOrder(true)
                }
                ActionButton {
                    id: revokeButton

                    page: sheet.page
                    visible: sheet.revokeAllowed
                    width: 124
                    text: qsTr("撤销核销券")
                    font.pixelSize: 16
                    Accessible.name: qsTr("撤销核销券")
                    onClicked: sheet.page.revokeSelectedGroupOrder(false)
                }
            }
        }

        // Up and Down step through the detail rows below.
        DetailBrowseOwner {
            id: groupDetailFlickable

            visible: !sheet.phoneLayout
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: false
            contentWidth: width
            contentHeight: cards.implicitHeight + 36
            Accessible.role: Accessible.List
            Accessible.name: qsTr("团购订单详情数据，按上下光标逐行浏览")
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Column {
                id: cards

                x: 24
                y: 18
                width: groupDetailFlickable.width - 48
                spacing: 16

                Rectangle {
                    width: parent.width
                    height: infoColumn.implicitHeight + 40
                    radius: 12
                    color: sheet.cardColor
                    border.color: sheet.cardBorderColor

                    Column {
                        id: infoColumn

                        x: 24
                        y: 20
                        width: parent.width - 48
                        spacing: 16

                        Text {
                            text: qsTr("核销信息")
                            font.pixelSize: 18
                            font.bold: true
                            color: sheet.textColor
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }

                        Grid {
                            id: rowGrid

                            readonly property int cellWidth: Math.floor((width - (columns - 1) * columnSpacing) / columns)

                            width: parent.width
                            columns: width >= 900 ? 3 : width >= 560 ? 2 : 1
                            columnSpacing: 32
                            rowSpacing: 18

                            Repeater {
                                id: detailRepeater

                                model: sheet.fields.length

                                // A Repeater's delegate has no typed way to the sheet in Qt 6.4.
                                // qmllint disable unqualified
                                DetailRow {
                                    required property int index

                                    page: sheet.page
                                    width: rowGrid.cellWidth
                                    label: index < sheet.fields.length ? sheet.fields[index].label : ""
                                    value: index < sheet.fields.length ? String(sheet.fields[index].value) : ""
                                    labelColor: sheet.labelColor
                                    valueColor: sheet.textColor
                                }
                                // qmllint enable unqualified
                            }
                        }
                    }
                }

                Rectangle {
                    id: actionCard

                    visible: sheet.actionsShown
                    width: parent.width
                    height: actionColumn.implicitHeight + 40
                    radius: 12
                    color: sheet.cardColor
                    border.color: sheet.cardBorderColor

                    Column {
                        id: actionColumn

                        x: 24
                        y: 20
                        width: parent.width - 48
                        spacing: 14

                        Text {
                            text: qsTr("订单操作")
                            font.pixelSize: 18
                            font.bold: true
                            color: sheet.textColor
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }

                        Text {
                            id: messageLine

                            visible: text.length > 0
                            width: parent.width
                            text: sheet.message
                            color: sheet.page.groupActionError ? "#e53935" : "#16a34a"
                            font.pixelSize: 15
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Flow {
                            width: parent.width
                            spacing: 12

                            ActionButton {
                                id: cardRevokeButton

                                page: sheet.page
                                visible: sheet.revokeAllowed
                                secondary: true
                                text: qsTr("撤销核销券")
                                font.pixelSize: 16
                                onClicked: sheet.page.revokeSelectedGroupOrder(false)
                            }
                            ActionButton {
                                id: refundButton

                                page: sheet.page
                                visible: sheet.refundAllowed
                                secondary: true
                                text: qsTr("团购券退款")
                                font.pixelSize: 16
                                onClicked: sheet.page.openGroupRefund(sheet.page.selectedGroupOrderRow)
                            }
                            ActionButton {
                                id: externalRefundButton

                                page: sheet.page
                                visible: sheet.externalRefundAllowed
                                secondary: true
                                text: qsTr("标记外部平台退款")
                                font.pixelSize: 16
                                onClicked: sheet.page.revokeSelectedGroupOrder(true)
                            }
                        }
                    }
                }
            }
        }

        PageListView {
            id: groupDetailListView

            property bool screenReaderActive: sheet.page.screenReaderTouchModeActive
            property int lastAccessibilityFocusIndex: -1

            page: sheet.page
            visible: sheet.phoneLayout
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 2
            topMargin: 10
            bottomMargin: 18
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            keyNavigationEnabled: false
            cacheBuffer: screenReaderActive ? Math.max(1200, 2 * height) : Math.max(900, 1.8 * height)
            displayMarginBeginning: screenReaderActive ? Math.max(1800, 3 * height) : 0
            displayMarginEnd: screenReaderActive ? Math.max(1800, 3 * height) : 0
            model: visible && sheet.visible ? sheet.page.groupDetailItems() : []
            Accessible.role: Accessible.List
            Accessible.name: qsTr("团购订单详情")
            Accessible.onScrollDownAction: sheet.page.scrollMobileDetailList(groupDetailListView, 1)
            Accessible.onScrollRightAction: sheet.page.scrollMobileDetailList(groupDetailListView, 1)
            Accessible.onNextPageAction: sheet.page.scrollMobileDetailList(groupDetailListView, 1)
            Accessible.onScrollUpAction: sheet.page.scrollMobileDetailList(groupDetailListView, -1)
            Accessible.onScrollLeftAction: sheet.page.scrollMobileDetailList(groupDetailListView, -1)
            Accessible.onPreviousPageAction: sheet.page.scrollMobileDetailList(groupDetailListView, -1)
            ScrollBar.vertical: ScrollBar {
                visible: !sheet.phoneLayout
                focusPolicy: Qt.NoFocus
                Accessible.ignored: true
            }
            onScreenReaderActiveChanged: {
                if (screenReaderActive && sheet.opened)
                    sheet.page.prepareListViewForScreenReader(groupDetailListView, true)
            }
            onCountChanged: {
                if (screenReaderActive && sheet.opened)
                    sheet.page.prepareListViewForScreenReader(groupDetailListView, false)
            }

            delegate: MobileDetailListItem {
                required property var modelData
                required property int index

                page: (ListView.view as PageListView).page
                owningList: ListView.view
                itemIndex: index
                itemData: modelData
            }
        }
    }
}
