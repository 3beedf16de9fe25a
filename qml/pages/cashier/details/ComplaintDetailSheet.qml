import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."
import "../orders"

// The full-window detail of one customer complaint: its facts, its content, the reply or
// completion form and its handling history. Phones scroll a list of detail items; desktop
// systems scroll a column of cards whose label rows the arrow keys browse, each card one Tab stop.
Popup {
    id: sheet

    required property CashierPage page
    readonly property bool phoneLayout: page.mobilePlatform
    readonly property var complaints: page.complaintControllerObject()
    readonly property string serviceError: complaints ? String(complaints.errorMessage || "") : ""
    readonly property bool replyType: page.complaintTypeFromRow(page.selectedComplaintRow) === 1
    readonly property color cardColor: page.darkMode ? page.surfaceColor : "#ffffff"
    readonly property color cardBorderColor: page.darkMode ? page.softBorderColor : "#eeeeee"
    readonly property alias mobileList: complaintDetailListView
    readonly property alias desktopColumn: complaintDetailFlickable
    readonly property alias backButton: backButton
    readonly property alias refreshButton: refreshButton
    readonly property alias toggleButton: toggleButton
    readonly property alias textField: textField
    readonly property alias outcomeRepeater: outcomeRepeater
    readonly property alias errorLine: errorLine
    readonly property alias replyButton: replyButton
    readonly property alias completeButton: completeButton
    readonly property alias historyRepeater: historyRepeater
    readonly property alias emptyHistoryText: emptyHistoryText
    readonly property var factRows: page.complaintFactRows()
    readonly property var contentRows: page.complaintContentRows()

    function rowAt(rows, index) {
        return rows && rows[index] ? rows[index] : ({ label: "", value: "" })
    }

    // Scrolls the desktop column so that a control inside it shows whole; the keyboard's
    // focus is followed this way, since a Flickable does not follow it by itself.
    function showInColumn(item) {
        const column = complaintDetailFlickable
        if (!item || !column.visible || !column.contentItem)
            return
        let inside = false
        for (let parentItem = item.parent; parentItem && !inside; parentItem = parentItem.parent)
            inside = parentItem === column.contentItem
        if (!inside)
            return
        const top = item.mapToItem(column.contentItem, 0, 0).y
        const bottom = top + item.height
        if (top < column.contentY)
            column.contentY = Math.max(0, top - 12)
        else if (bottom > column.contentY + column.height)
            column.contentY = Math.max(0, Math.min(column.contentHeight - column.height, bottom - column.height + 12))
    }
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: qsTr("客诉详情")
    }

    // A white card of the desktop column, with an optional heading.
    component ComplaintCard: Rectangle {
        id: card

        required property CashierPage page
        property string title: ""
        default property alias content: body.data

        Layout.fillWidth: true
        implicitHeight: body.implicitHeight + 32
        radius: 14

        ColumnLayout {
            id: body

            x: 16
            y: 16
            width: card.width - 32
            spacing: 12

            Text {
                visible: card.title.length > 0
                Layout.fillWidth: true
                text: card.title
                font.pixelSize: 18
                font.bold: true
                color: card.page.primaryTextColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: "#99000000" }
    background: Rectangle { color: sheet.page.darkMode ? sheet.page.pageBackgroundColor : "#f4f4f4" }

    onOpened: {
        page.detailOverlayVisible = true
        page.hideOrderSearchNativeInputs()
        complaintDetailFlickable.contentY = 0
        complaintDetailListView.lastAccessibilityFocusIndex = -1
        complaintDetailListView.positionViewAtBeginning()
        if (page.screenReaderTouchModeActive)
            Qt.callLater(function () { page.prepareListViewForScreenReader(complaintDetailListView, true) })
        if (!phoneLayout)
            Qt.callLater(function () { page.focusDesktopDetailRow(complaintDetailFlickable, null, 0) })
    }
    onClosed: {
        page.detailOverlayVisible = false
        if (complaints)
            complaints.clearErrorMessage()
    }

    contentItem: ColumnLayout {
        readonly property Item focusedItem: Window.activeFocusItem

        spacing: 0
        onFocusedItemChanged: sheet.showInColumn(focusedItem)

        // The desktop function keys also work while the sheet holds the keyboard.
        Keys.onPressed: function (event) {
            if (sheet.page.handleDesktopFunctionShortcut(event))
                event.accepted = true
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 68
            color: sheet.cardColor

            // Its ends keep clear of the floating window over the header.
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Math.max(16, sheet.page.headerLeftInset)
                anchors.rightMargin: Math.max(16, sheet.page.headerRightInset)
                spacing: 10

                Button {
                    id: backButton

                    text: qsTr("返回")
                    font.pixelSize: 17
                    Layout.preferredWidth: 72
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("返回订单列表")
                    Accessible.onPressAction: sheet.close()
                    onClicked: sheet.close()
                }

                Text {
                    Layout.fillWidth: true
                    text: qsTr("客诉详情")
                    font.pixelSize: 24
                    font.bold: true
                    color: sheet.page.primaryTextColor
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Button {
                    id: refreshButton

                    text: qsTr("刷新")
                    font.pixelSize: 17
                    Layout.preferredWidth: 72
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("刷新客诉详情")
                    Accessible.onPressAction: sheet.page.refreshComplaintDetail()
                    onClicked: sheet.page.refreshComplaintDetail()
                }
            }
        }

        PageListView {
            id: complaintDetailListView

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
            model: visible && sheet.visible ? sheet.page.complaintDetailItems() : []
            Accessible.role: Accessible.List
            Accessible.name: qsTr("客诉详情")
            Accessible.onScrollDownAction: sheet.page.scrollMobileDetailList(complaintDetailListView, 1)
            Accessible.onScrollRightAction: sheet.page.scrollMobileDetailList(complaintDetailListView, 1)
            Accessible.onNextPageAction: sheet.page.scrollMobileDetailList(complaintDetailListView, 1)
            Accessible.onScrollUpAction: sheet.page.scrollMobileDetailList(complaintDetailListView, -1)
            Accessible.onScrollLeftAction: sheet.page.scrollMobileDetailList(complaintDetailListView, -1)
            Accessible.onPreviousPageAction: sheet.page.scrollMobileDetailList(complaintDetailListView, -1)
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOff
                focusPolicy: Qt.NoFocus
                Accessible.ignored: true
            }
            onScreenReaderActiveChanged: {
                if (screenReaderActive && sheet.opened)
                    sheet.page.prepareListViewForScreenReader(complaintDetailListView, true)
            }
            onCountChanged: {
                if (screenReaderActive && sheet.opened)
                    sheet.page.prepareListViewForScreenReader(complaintDetailListView, false)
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

        DetailBrowseOwner {
            id: complaintDetailFlickable

            visible: !sheet.phoneLayout
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: false
            contentWidth: width
            contentHeight: cards.implicitHeight + 24
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: cards

                x: 12
                y: 12
                width: complaintDetailFlickable.width - 24
                spacing: 12

                ComplaintCard {
                    page: sheet.page
                    color: sheet.cardColor
                    border.color: sheet.cardBorderColor

                    // Fixed rows bound to the texts, so that a reload keeps the focused row.
                    Repeater {
                        model: 6

                        // A Repeater's delegate has no typed way to the sheet in Qt 6.4.
                        // qmllint disable unqualified
                        DetailRow {
                            required property int index

                            page: sheet.page
                            Layout.fillWidth: true
                            label: sheet.rowAt(sheet.factRows, index).label
                            value: String(sheet.rowAt(sheet.factRows, index).value)
                        }
                        // qmllint enable unqualified
                    }
                }

                ComplaintCard {
                    page: sheet.page
                    color: sheet.cardColor
                    border.color: sheet.cardBorderColor
                    title: qsTr("投诉内容")

                    Repeater {
                        model: 4

                        // A Repeater's delegate has no typed way to the sheet in Qt 6.4.
                        // qmllint disable unqualified
                        DetailRow {
                            required property int index

                            page: sheet.page
                            browseBlock: "content"
                            Layout.fillWidth: true
                            label: sheet.rowAt(sheet.contentRows, index).label
                            value: String(sheet.rowAt(sheet.contentRows, index).value)
                        }
                        // qmllint enable unqualified
                    }
                }

                ComplaintCard {
                    page: sheet.page
                    color: sheet.cardColor
                    border.color: sheet.cardBorderColor
                    title: qsTr("处理操作")

                    ActionButton {
                        id: toggleButton

                        page: sheet.page
                        Layout.fillWidth: true
                        secondary: true
                        text: sheet.page.complaintActionExpanded ? qsTr("收起处理操作") : qsTr("处理操作")
                        font.pixelSize: 16
                        onClicked: sheet.page.complaintActionExpanded = !sheet.page.complaintActionExpanded
                    }

                    LabeledField {
                        id: textField

                        page: sheet.page
                        visible: sheet.page.complaintActionExpanded
                        Layout.fillWidth: true
                        label: sheet.replyType ? qsTr("回复内容") : qsTr("处理内容")
                        placeholderText: qsTr("请输入处理说明")
                        text: sheet.replyType ? sheet.page.complaintReplyText : sheet.page.complaintProcessText
                        onEdited: function (value) {
                            if (sheet.replyType)
                                sheet.page.complaintReplyText = value
                            else
                                sheet.page.complaintProcessText = value
                        }
                    }

                    ColumnLayout {
                        visible: sheet.page.complaintActionExpanded && !sheet.replyType
                        Layout.fillWidth: true
                        spacing: 8

                        Repeater {
                            id: outcomeRepeater

                            model: sheet.page.complaintProcessOptions()

                            // A Repeater's delegate has no typed way to the sheet in Qt 6.4.
                            // qmllint disable unqualified
                            FilterChip {
                                required property var modelData

                                page: sheet.page
                                text: modelData.text
                                selected: sheet.page.complaintProcessCode === modelData.code
                                onClicked: sheet.page.complaintProcessCode = modelData.code
                            }
                            // qmllint enable unqualified
                        }
                    }

                    Text {
                        id: errorLine

                        visible: text.length > 0
                        Layout.fillWidth: true
                        text: sheet.serviceError
                        color: "#e53935"
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }

                    RowLayout {
                        visible: sheet.page.complaintActionExpanded
                        Layout.fillWidth: true
                        spacing: 10

                        ActionButton {
                            id: replyButton

                            page: sheet.page
                            visible: sheet.replyType
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            text: qsTr("回复")
                            font.pixelSize: 16
                            onClicked: sheet.page.replyToComplaint()
                        }
                        ActionButton {
                            id: completeButton

                            page: sheet.page
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            secondary: sheet.replyType
                            text: qsTr("处理完成")
                            font.pixelSize: 16
                            onClicked: sheet.page.completeComplaint()
                        }
                    }
                }

                ComplaintCard {
                    page: sheet.page
                    color: sheet.cardColor
                    border.color: sheet.cardBorderColor
                    title: qsTr("处理历史")

                    Repeater {
                        id: historyRepeater

                        // Follows the complaint only while the sheet shows: the closed sheet still
                        // follows the window's size, and its card's layout would then lay out entries
                        // already gone (emptied on close, or by a logout clearing the complaint).
                        Binding on model {
                            value: sheet.page.complaintHistoryCards()
                            when: sheet.visible
                            restoreMode: Binding.RestoreNone
                        }

                        // A Repeater's delegate has no typed way to the sheet in Qt 6.4.
                        // qmllint disable unqualified
                        // Each entry is a stop of the arrow keys' browse, after the complaint's rows.
                        DetailBrowseRow {
                            id: historyCard

                            required property var modelData

                            page: sheet.page
                            browseBlock: "history"
                            Layout.fillWidth: true
                            implicitHeight: entryLines.implicitHeight + 24
                            Accessible.name: modelData.spoken

                            Column {
                                id: entryLines

                                x: 12
                                y: 12
                                width: parent.width - 24
                                spacing: 4
                                Accessible.ignored: true

                                Text {
                                    width: parent.width
                                    text: historyCard.modelData.kind
                                    font.pixelSize: 16
                                    font.bold: true
                                    color: sheet.page.primaryTextColor
                                    wrapMode: Text.Wrap
                                    Accessible.ignored: true
                                }
                                Text {
                                    width: parent.width
                                    text: historyCard.modelData.details
                                    font.pixelSize: 15
                                    color: sheet.page.secondaryTextColor
                                    wrapMode: Text.Wrap
                                    Accessible.ignored: true
                                }
                                Text {
                                    width: parent.width
                                    text: historyCard.modelData.byline
                                    font.pixelSize: 13
                                    color: sheet.page.mutedTextColor
                                    wrapMode: Text.Wrap
                                    Accessible.ignored: true
                                }
                            }

                            Rectangle {
                                anchors.fill: parent
                                z: -1
                                radius: 10
                                color: sheet.page.darkMode ? sheet.page.surfaceAltColor : "#f7f7f7"
                                border.width: historyCard.activeFocus ? 2 : 0
                                border.color: sheet.page.accentBorderColor
                            }
                        }
                        // qmllint enable unqualified
                    }

                    DetailBrowseRow {
                        page: sheet.page
                        browseBlock: "history"
                        visible: historyRepeater.count === 0
                        Layout.fillWidth: true
                        implicitHeight: emptyHistoryText.implicitHeight
                        Accessible.name: emptyHistoryText.text

                        Text {
                            id: emptyHistoryText

                            width: parent.width
                            visible: historyRepeater.count === 0
                            text: qsTr("暂无处理历史")
                            font.pixelSize: 15
                            color: sheet.page.disabledTextColor
                            horizontalAlignment: Text.AlignHCenter
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
