import QtQuick
import QtQuick.Controls
import MerloApp
import ".."
import "../PageValues.js" as Values

// One row of the desktop payment detail list: the whole row is one button, spoken as one
// node, and the list's current row is its only Tab stop; Up and Down browse the list.
Item {
    id: listItem

    required property CashierPage page
    property var itemData: ({})
    property var owningList: null
    property int itemIndex: -1

    readonly property string itemType: itemData && itemData.type ? String(itemData.type) : "row"
    readonly property string rowLabel: Values.textOf(itemData ? itemData.label : "")
    readonly property string rowValue: Values.textOf(itemData ? itemData.value : "")
    readonly property string sectionTitle: Values.textOf(itemData ? itemData.title : "")
    readonly property bool isHistoryRow: itemType === "historyRow"
    readonly property bool isSection: itemType === "section"
    readonly property bool isMessage: itemType === "message"
    readonly property bool isRowLike: itemType === "row" || isHistoryRow
    readonly property bool danger: !!(itemData && itemData.danger)
    // A row without a value shows and says "暂无", so it is never read as its label and a bare comma.
    readonly property string shownValue: isRowLike && rowValue.length === 0 ? qsTr("暂无") : rowValue
    readonly property string spokenText: isSection ? sectionTitle : isRowLike ? rowLabel + "，" + shownValue : rowValue
    readonly property alias rowButton: rowButton
    // Made on a history row only: a hidden button on every row would still reach screen readers.
    readonly property Item historyButton: historyButtonLoader.item as Item

    width: owningList ? owningList.width : implicitWidth
    height: isSection ? 44 : Math.max(56, measure.height + 24)

    function messageColor(part) {
        const dark = page.darkMode
        if (part === "fill")
            return danger ? (dark ? "#3b1f24" : "#fff1f1") : (dark ? "#173422" : "#eefbf3")
        return danger ? (dark ? "#fca5a5" : "#e53935") : (dark ? "#86efac" : "#16a34a")
    }

    function focusSelf() {
        if (owningList && itemIndex >= 0) {
            owningList.currentIndex = itemIndex
            owningList.positionViewAtIndex(itemIndex, ListView.Contain)
        }
        rowButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    // Keeps the row and its neighbour in the direction of travel in view.
    function keepVisible() {
        if (!owningList || itemIndex < 0)
            return
        const direction = page.focusDirectionForListOwner(owningList, itemIndex)
        owningList.positionViewAtIndex(itemIndex, ListView.Contain)
        const list = owningList
        const index = itemIndex
        Qt.callLater(function () {
            if (!list)
                return
            if (direction > 0 && index < list.count - 1)
                list.positionViewAtIndex(index + 1, ListView.Contain)
            else if (direction < 0 && index > 0)
                list.positionViewAtIndex(index - 1, ListView.Contain)
        })
    }

    function move(delta) {
        if (owningList && typeof owningList.moveDetailCurrent === "function")
            owningList.moveDetailCurrent(delta)
    }

    // The value's wrapped height in its column, for the row height.
    Text {
        id: measure

        visible: false
        width: listItem.isRowLike ? Math.max(1, listItem.width - 48 - 170 - 16 - (listItem.isHistoryRow ? 138 + 12 : 0))
                                  : Math.max(1, listItem.width - 48)
        text: listItem.shownValue
        font.pixelSize: listItem.isRowLike ? 16 : 15
        wrapMode: Text.Wrap
    }

    // The row's one node. A plain item rather than a Button: under Qt 6.4 a control reports its own
    // role to AT-SPI (a Button is read as a push button) whatever role it is given.
    Item {
        id: rowButton

        readonly property bool hovered: hover.hovered
        readonly property real leftPadding: listItem.isSection ? 22 : 24
        readonly property real rightPadding: 24

        anchors.fill: parent
        activeFocusOnTab: !!listItem.owningList && listItem.owningList.currentIndex === listItem.itemIndex

        // A section's title is a heading, so a reader can jump between the detail's sections.
        Accessible.role: listItem.isSection ? Accessible.Heading : Accessible.StaticText
        Accessible.name: listItem.spokenText
        Accessible.focusable: true

        onActiveFocusChanged: {
            if (activeFocus)
                listItem.keepVisible()
        }
        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Up) {
                event.accepted = true
                listItem.move(-1)
            } else if (event.key === Qt.Key_Down) {
                event.accepted = true
                if (listItem.isHistoryRow)
                    listItem.historyButton.forceActiveFocus(Qt.TabFocusReason)
                else
                    listItem.move(1)
            }
        }

        HoverHandler {
            id: hover
        }

        // Takes the press, as the button it replaces did, so nothing under the row gets it.
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: listItem.focusSelf()
        }

        Rectangle {
            anchors.fill: parent
            radius: listItem.isSection ? 0 : 10
            color: listItem.isMessage ? listItem.messageColor("fill")
                                      : listItem.isSection ? "transparent"
                                                           : (rowButton.hovered || rowButton.activeFocus)
                                                             ? listItem.page.orangeSoftColor : listItem.page.surfaceColor
            border.width: rowButton.activeFocus ? 2 : (listItem.isRowLike ? 1 : 0)
            border.color: rowButton.activeFocus ? listItem.page.accentBorderColor : listItem.page.softBorderColor
        }

        Item {
            anchors.fill: parent
            anchors.leftMargin: rowButton.leftPadding
            anchors.rightMargin: rowButton.rightPadding

            // Each kind's text is laid out only in a row of that kind: shaping and wrapping are what a
            // row costs as the detail first opens.
            Text {
                visible: listItem.isSection
                anchors.fill: parent
                text: listItem.isSection ? listItem.sectionTitle : ""
                font.pixelSize: 18
                font.bold: true
                color: listItem.page.primaryTextColor
                elide: Text.ElideRight
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }

            Row {
                visible: listItem.isRowLike
                anchors.fill: parent
                anchors.rightMargin: listItem.isHistoryRow ? 138 + 12 : 0
                spacing: 16

                Text {
                    width: 170
                    height: parent.height
                    text: listItem.isRowLike ? listItem.rowLabel : ""
                    font.pixelSize: 15
                    color: listItem.page.disabledTextColor
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }

                Text {
                    width: Math.max(1, parent.width - 170 - 16)
                    height: parent.height
                    text: listItem.isRowLike ? listItem.shownValue : ""
                    font.pixelSize: 16
                    color: listItem.page.primaryTextColor
                    wrapMode: Text.Wrap
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
            }

            Text {
                visible: listItem.itemType === "empty" || listItem.isMessage
                anchors.fill: parent
                text: listItem.itemType === "empty" || listItem.isMessage ? listItem.rowValue : ""
                font.pixelSize: 15
                color: listItem.isMessage ? listItem.messageColor("text") : listItem.page.disabledTextColor
                wrapMode: Text.Wrap
                horizontalAlignment: listItem.isMessage ? Text.AlignLeft : Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
        }
    }

    Loader {
        id: historyButtonLoader

        active: listItem.isHistoryRow
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter

        // The row's ids, read from an unbound component: a bound one cannot be made inside a list's
        // delegate under Qt 6.4.
        // qmllint disable unqualified
        sourceComponent: ActionButton {
            page: listItem.page
            secondary: true
            width: 138
            height: 38
            topPadding: 0
            bottomPadding: 0
            text: qsTr("查询历史订单")
            font.pixelSize: 15
            activeFocusOnTab: false
            onClicked: listItem.page.openPaymentIdentifierHistory(listItem.itemData)
            Keys.onUpPressed: function (event) {
                event.accepted = true
                rowButton.forceActiveFocus(Qt.BacktabFocusReason)
            }
            Keys.onDownPressed: function (event) {
                event.accepted = true
                listItem.move(1)
            }
        }
        // qmllint enable unqualified
    }
}
