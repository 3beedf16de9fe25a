import QtQuick
import QtQuick.Controls
import MerloApp
import ".."
import "../PageValues.js" as Values

// One row of a phone detail list: a heading, a labelled value card (with the payer-history
// button on a history row), an empty or message line, an action button or choice, a text
// field, or a line of the product table. Each row speaks as one node and follows the
// screen reader's focus through its list.
Item {
    id: listItem

    required property CashierPage page
    property var itemData: ({})
    property var owningList: null
    property int itemIndex: -1
    property bool keyboardBrowseMode: false

    readonly property string itemType: itemData && itemData.type ? String(itemData.type) : "row"
    readonly property bool isHistoryRow: itemType === "historyRow"
    readonly property bool isRowLike: itemType === "row" || isHistoryRow || itemType === "empty" || itemType === "message"
    readonly property bool isButtonLike: itemType === "button" || itemType === "choice"
    readonly property bool isProductTableItem: itemType === "productHeader" || itemType === "productRow"
    // Browsed from the keyboard, a row is a Tab stop when its list names it: the current row in its
    // block, the heading of every other block.
    readonly property bool keyboardTabCurrent: keyboardBrowseMode && !!owningList
                                               && (owningList.currentIndex === itemIndex
                                                   || (owningList.browseTabStops || []).indexOf(itemIndex) >= 0)
    readonly property string rowLabel: Values.textOf(itemData ? itemData.label : "")
    readonly property string rowValue: Values.textOf(itemData ? itemData.value : "")
    readonly property string buttonText: Values.textOf(itemData ? itemData.text : "")
                                         + (itemType === "choice" && itemData.selected ? qsTr("，已选择") : "")
    readonly property bool danger: !!(itemData && itemData.danger)
    readonly property alias historyButton: historyButton
    readonly property Item mainControl: itemType === "section" ? heading
                                        : isProductTableItem ? productCard
                                        : isRowLike ? rowCard
                                        : isButtonLike ? actionButton
                                        : itemType === "field" ? field : null

    width: owningList ? owningList.width : implicitWidth

    // The list hands its current row the keyboard when it takes it; the row itself is no stop of
    // its own, so the keyboard goes on to the control that reads it.
    onActiveFocusChanged: {
        if (activeFocus && keyboardBrowseMode && Window.activeFocusItem === listItem)
            Qt.callLater(function () {
                if (Window.activeFocusItem === listItem)
                    listItem.focusSelf()
            })
    }
    height: {
        switch (itemType) {
        case "section": return 54
        case "button":
        case "choice": return 70
        case "field": return 100
        case "productHeader": return 52
        case "productRow": return Math.max(68, nameText.implicitHeight + 24, specText.implicitHeight + 24)
        }
        return Math.max(72, labelText.implicitHeight + valueText.implicitHeight + 34)
    }

    function messageColor(part) {
        const dark = page.darkMode
        if (part === "fill")
            return danger ? (dark ? "#3b1f24" : "#fff1f1") : (dark ? "#173422" : "#eefbf3")
        if (part === "border")
            return danger ? (dark ? "#7f1d1d" : "#f3b5b5") : (dark ? "#166534" : "#bde9cb")
        return danger ? (dark ? "#fca5a5" : "#e53935") : (dark ? "#86efac" : "#16a34a")
    }

    function keepVisible() {
        if (owningList && itemIndex >= 0)
            owningList.positionViewAtIndex(itemIndex, ListView.Contain)
    }

    function focusSelf() {
        if (owningList && itemIndex >= 0) {
            owningList.currentIndex = itemIndex
            owningList.positionViewAtIndex(itemIndex, ListView.Contain)
        }
        if (mainControl) {
            const target = itemType === "field" ? field.input : mainControl
            target.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    function onAccessibleFocusEntered() {
        const touchExplored = page.recentTouchExploreFocus()
        const direction = page.focusDirectionForListOwner(owningList, itemIndex)
        if (touchExplored)
            return
        keepVisible()
        if (direction !== 0)
            primeNeighborNearViewportEdge(direction)
    }

    // Brings the next row in the direction of travel into view near the viewport's edge.
    function primeNeighborNearViewportEdge(direction) {
        if (!owningList || itemIndex < 0 || direction === 0 || page.recentAccessibilityAutoPrime())
            return
        Qt.callLater(function () {
            const list = listItem.owningList
            if (!list || listItem.itemIndex < 0 || page.recentAccessibilityAutoPrime())
                return
            const edgePadding = Math.round(Math.max(72, listItem.height * 0.45))
            const top = listItem.y
            const bottom = top + listItem.height
            if (direction > 0 && listItem.itemIndex < list.count - 1 && bottom >= list.contentY + list.height - edgePadding) {
                page.markAccessibilityAutoPrime()
                list.positionViewAtIndex(listItem.itemIndex + 1, ListView.Contain)
            } else if (direction < 0 && listItem.itemIndex > 1 && top <= list.contentY + edgePadding) {
                page.markAccessibilityAutoPrime()
                list.positionViewAtIndex(listItem.itemIndex - 1, ListView.Contain)
            }
        })
    }

    function move(delta) {
        if (keyboardBrowseMode && owningList && typeof owningList.moveDetailCurrent === "function")
            owningList.moveDetailCurrent(delta)
    }

    // Tab and Shift+Tab from a row its list browses: the list's next stop by place.
    function handleTab(event) {
        if (!keyboardBrowseMode || !owningList || typeof owningList.tabFrom !== "function"
                || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier)))
            return
        if (event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier)))
            event.accepted = owningList.tabFrom(itemIndex, -1)
        else if (event.key === Qt.Key_Tab)
            event.accepted = owningList.tabFrom(itemIndex, 1)
    }

    // Up and Down never reach the list's own navigation.
    function handleArrow(event, fromRowCard) {
        handleTab(event)
        if (event.key === Qt.Key_Up) {
            event.accepted = true
            move(-1)
        } else if (event.key === Qt.Key_Down) {
            event.accepted = true
            if (fromRowCard && isHistoryRow)
                historyButton.forceActiveFocus(Qt.TabFocusReason)
            else
                move(1)
        }
    }

    HoverHandler {
        enabled: listItem.page.screenReaderTouchModeActive
        onHoveredChanged: {
            if (hovered)
                listItem.page.markTouchExploreFocus()
        }
    }

    Text {
        id: heading

        visible: listItem.itemType === "section"
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        text: Values.textOf(listItem.itemData ? listItem.itemData.title : "")
        font.pixelSize: 22
        font.bold: true
        color: listItem.page.primaryTextColor
        maximumLineCount: 1
        verticalAlignment: Text.AlignVCenter
        activeFocusOnTab: visible && (!listItem.keyboardBrowseMode || listItem.keyboardTabCurrent)
        Accessible.role: Accessible.Heading
        Accessible.name: text
        Accessible.focusable: true
        Accessible.onFocusedChanged: if (Accessible.focused) listItem.onAccessibleFocusEntered()
        onActiveFocusChanged: if (activeFocus) listItem.onAccessibleFocusEntered()
        Keys.onPressed: function (event) { listItem.handleArrow(event, false) }

        FocusRing {
            backdrop: listItem.page.pageBackgroundColor
        }
    }

    Rectangle {
        id: productCard

        visible: listItem.isProductTableItem
        width: Math.min(listItem.width - 48, listItem.page.desktopMode ? 1100 : listItem.width)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        color: listItem.itemType === "productHeader" ? listItem.page.summaryPanelColor : listItem.page.surfaceColor
        border.color: listItem.page.softBorderColor
        activeFocusOnTab: visible && (!listItem.keyboardBrowseMode || listItem.keyboardTabCurrent)
        Accessible.role: Accessible.StaticText
        Accessible.name: listItem.itemType === "productHeader"
                         ? qsTr("商品明细表，商品名称，规格，数量，单价，小计")
                         : qsTr("商品名称 %1，规格 %2，数量 %3，单价 %4，小计 %5")
                           .arg(productField("name", qsTr("暂无"))).arg(productField("spec", qsTr("无")))
                           .arg(productField("quantity", "0")).arg(productField("unitPrice", "0"))
                           .arg(productField("subtotal", "0"))
        Accessible.focusable: true
        Accessible.onFocusedChanged: if (Accessible.focused) listItem.onAccessibleFocusEntered()
        onActiveFocusChanged: if (activeFocus) listItem.onAccessibleFocusEntered()
        Keys.onPressed: function (event) { listItem.handleArrow(event, false) }

        function productField(key, fallback) {
            const text = Values.textOf(listItem.itemData ? listItem.itemData[key] : "")
            return text.length > 0 ? text : fallback
        }

        readonly property bool header: listItem.itemType === "productHeader"
        readonly property real inner: width - 28

        // Inside: a row of the table touches the next one.
        FocusRing {
            backdrop: productCard.color
            inside: true
        }

        Row {
            x: 14
            width: productCard.inner
            height: parent.height
            Accessible.ignored: true

            Text {
                id: nameText

                width: productCard.inner * 0.34
                height: parent.height
                text: productCard.header ? qsTr("商品名称") : productCard.productField("name", qsTr("暂无"))
                font.pixelSize: productCard.header ? 15 : 17
                font.bold: productCard.header
                color: productCard.header ? listItem.page.mutedTextColor : listItem.page.primaryTextColor
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            Text {
                id: specText

                width: productCard.inner * 0.26
                height: parent.height
                text: productCard.header ? qsTr("规格") : productCard.productField("spec", qsTr("无"))
                font.pixelSize: productCard.header ? 15 : 16
                font.bold: productCard.header
                color: productCard.header ? listItem.page.mutedTextColor : listItem.page.secondaryTextColor
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            Text {
                width: productCard.inner * 0.10
                height: parent.height
                text: productCard.header ? qsTr("数量") : productCard.productField("quantity", "0")
                font.pixelSize: productCard.header ? 15 : 16
                font.bold: productCard.header
                color: productCard.header ? listItem.page.mutedTextColor : listItem.page.primaryTextColor
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Text {
                width: productCard.inner * 0.15
                height: parent.height
                text: productCard.header ? qsTr("单价") : productCard.productField("unitPrice", "0")
                font.pixelSize: productCard.header ? 15 : 16
                font.bold: productCard.header
                color: productCard.header ? listItem.page.mutedTextColor : listItem.page.primaryTextColor
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            Text {
                width: productCard.inner * 0.15
                height: parent.height
                text: productCard.header ? qsTr("小计") : productCard.productField("subtotal", "0")
                font.pixelSize: productCard.header ? 15 : 16
                font.bold: productCard.header
                color: productCard.header ? listItem.page.mutedTextColor : listItem.page.primaryTextColor
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Rectangle {
        id: rowCard

        readonly property bool labelled: listItem.itemType === "row" || listItem.isHistoryRow
        readonly property bool message: listItem.itemType === "message"

        visible: listItem.isRowLike
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        radius: 10
        color: message ? listItem.messageColor("fill") : listItem.page.surfaceColor
        border.color: message ? listItem.messageColor("border") : listItem.page.softBorderColor
        activeFocusOnTab: visible && (!listItem.keyboardBrowseMode || listItem.keyboardTabCurrent)
        Accessible.role: Accessible.StaticText
        Accessible.name: labelled ? listItem.rowLabel + "，" + listItem.rowValue : listItem.rowValue
        Accessible.focusable: true
        Accessible.onFocusedChanged: if (Accessible.focused) listItem.onAccessibleFocusEntered()
        onActiveFocusChanged: if (activeFocus) listItem.onAccessibleFocusEntered()
        Keys.onPressed: function (event) { listItem.handleArrow(event, true) }

        FocusRing {
            backdrop: listItem.page.pageBackgroundColor
            ownerRadius: rowCard.radius
        }

        Text {
            id: labelText

            visible: rowCard.labelled
            x: 14
            y: 10
            width: parent.width - 28 - (listItem.isHistoryRow ? historyButton.width + 12 : 0)
            text: listItem.rowLabel
            font.pixelSize: 15
            color: listItem.page.disabledTextColor
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }

        Text {
            id: valueText

            x: 14
            y: rowCard.labelled ? labelText.y + labelText.height + 4 : 12
            width: labelText.width
            text: listItem.rowValue
            font.pixelSize: rowCard.message ? 15 : 18
            color: rowCard.message ? listItem.messageColor("text") : listItem.page.primaryTextColor
            wrapMode: Text.WordWrap
            Accessible.ignored: true
        }
    }

    ActionButton {
        id: historyButton

        page: listItem.page
        visible: listItem.isHistoryRow
        secondary: true
        width: 138
        height: 44
        topPadding: 0
        bottomPadding: 0
        anchors.right: parent.right
        anchors.rightMargin: 36
        anchors.verticalCenter: rowCard.verticalCenter
        text: qsTr("查询历史订单")
        font.pixelSize: 15
        onClicked: listItem.page.openPaymentIdentifierHistory(listItem.itemData)
        onActiveFocusChanged: if (activeFocus) listItem.onAccessibleFocusEntered()
        Keys.onUpPressed: function (event) {
            event.accepted = true
            rowCard.forceActiveFocus(Qt.BacktabFocusReason)
        }
        Keys.onDownPressed: function (event) {
            event.accepted = true
            listItem.move(1)
        }
    }

    ActionButton {
        id: actionButton

        page: listItem.page
        visible: listItem.isButtonLike
        secondary: true
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        text: listItem.buttonText
        enabled: !(listItem.itemData && listItem.itemData.enabled === false)
        // A control is a Tab stop of its own in every mode.
        activeFocusOnTab: visible
        onClicked: listItem.page.triggerMobileDetailAction(
                       listItem.itemType === "choice"
                       ? "complaintChoice" : Values.textOf(listItem.itemData ? listItem.itemData.action : ""),
                       listItem.itemData)
        Accessible.onFocusedChanged: if (Accessible.focused) listItem.onAccessibleFocusEntered()
        onActiveFocusChanged: if (activeFocus) listItem.onAccessibleFocusEntered()
        Keys.onUpPressed: function (event) {
            event.accepted = true
            listItem.move(-1)
        }
        Keys.onDownPressed: function (event) {
            event.accepted = true
            listItem.move(1)
        }
        Keys.onPressed: function (event) { listItem.handleTab(event) }
    }

    LabeledField {
        id: field

        page: listItem.page
        visible: listItem.itemType === "field"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 4
        label: listItem.rowLabel
        placeholderText: Values.textOf(listItem.itemData ? listItem.itemData.placeholderText : "")
        text: visible ? listItem.page.mobileDetailFieldText(Values.textOf(listItem.itemData.field)) : ""
        onEdited: function (value) {
            listItem.page.setMobileDetailFieldText(Values.textOf(listItem.itemData.field), value)
        }
        onFocusEntered: listItem.onAccessibleFocusEntered()
    }
}
