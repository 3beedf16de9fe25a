import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."
import "../KeyPaging.js" as Paging

// The full-window detail of one store-platform order: its fields, fulfilment, card codes,
// refunds, appointments, after-sale requests and verify journal as one detail list, with
// refresh, receipt, revoke and refund actions in the header. The list is bound to the page's
// item builder and rebuilds as a whole. At a keyboard (any width of a desktop window) its rows are
// browsed with the arrow and page keys, and Tab stops at each section and each control.
Popup {
    id: sheet

    required property CashierPage page
    readonly property var zel: page.zelController()
    readonly property bool refundAllowed: typeof zel.zelHasPermission === "function"
                                          && zel.zelHasPermission("order.refund") === true
    readonly property alias listView: zelDetailListView
    readonly property alias backButton: backButton
    readonly property alias refreshButton: refreshButton
    readonly property alias printButton: printButton
    readonly property alias revokeButton: revokeButton
    readonly property alias refundButton: refundButton
    // Every width of a desktop window is worked from the keyboard.
    readonly property bool keyboardBrowse: !page.mobilePlatform
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: qsTr("Zelmart订单详情")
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

    // The header's shown controls in Tab order.
    function headerStops() {
        const stops = []
        for (const button of [backButton, refreshButton, printButton, revokeButton, refundButton]) {
            if (button.visible)
                stops.push(button)
        }
        return stops
    }

    // Tab past the header's last control and Shift+Tab before its first go on to the list's first
    // and last stops by place: the window's focus chain follows the order the rows were made in,
    // and a list rebuilt while scrolled makes the rows in view first.
    function headerTab(button, event) {
        const stops = headerStops()
        const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0
        if (button !== stops[back ? 0 : stops.length - 1]) {
            event.accepted = false
            return
        }
        event.accepted = zelDetailListView.tabFrom(back ? zelDetailListView.count : -1, back ? -1 : 1)
    }

    // Set while the sheet opens to show a result: the keyboard then goes to the message row.
    property bool messageFocusPending: false

    // The result of an action is where the keyboard is: the message row of "订单操作", at the end
    // of the list, becomes current, scrolls into view and takes the keyboard once the list holds it.
    function focusActionMessage() {
        messageFocusPending = true
        Qt.callLater(function () {
            if (!sheet.opened || !sheet.messageFocusPending)
                return
            sheet.messageFocusPending = false
            const items = zelDetailListView.model
            for (let i = (items ? items.length : 0) - 1; i >= 0; --i) {
                if (items[i].type === "message") {
                    zelDetailListView.currentIndex = i
                    zelDetailListView.positionViewAtIndex(i, ListView.Contain)
                    zelDetailListView.focusCurrentItem()
                    return
                }
            }
        })
    }

    onOpened: {
        page.detailOverlayVisible = true
        page.hideOrderSearchNativeInputs()
        zelDetailListView.positionViewAtBeginning()
        zelDetailListView.lastAccessibilityFocusIndex = -1
        zelDetailListView.currentIndex = zelDetailListView.count > 0 ? 0 : -1
        if (keyboardBrowse)
            Qt.callLater(function () {
                if (sheet.opened && !sheet.messageFocusPending)
                    zelDetailListView.focusCurrentItem()
            })
    }
    onClosed: {
        page.detailOverlayVisible = false
        messageFocusPending = false
    }

    contentItem: ColumnLayout {
        spacing: 0

        // The page keys move the detail's view wherever the keyboard is on the sheet.
        Keys.onPressed: function (event) {
            if (sheet.keyboardBrowse && (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp)) {
                event.accepted = true
                zelDetailListView.pageDetailCurrent(event.key === Qt.Key_PageDown ? 1 : -1)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 68
            color: sheet.page.darkMode ? sheet.page.surfaceColor : "#ffffff"

            // Its ends keep clear of the floating window over the header.
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Math.max(16, sheet.page.headerLeftInset)
                anchors.rightMargin: Math.max(16, sheet.page.headerRightInset)
                spacing: 8

                Button {
                    id: backButton

                    Keys.onBacktabPressed: function (event) { sheet.headerTab(backButton, event) }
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
                    text: qsTr("Zelmart订单详情")
                    font.pixelSize: 24
                    font.bold: true
                    color: sheet.page.primaryTextColor
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                ActionButton {
                    id: refreshButton

                    page: sheet.page
                    secondary: true
                    text: qsTr("刷新")
                    font.pixelSize: 16
                    Accessible.name: qsTr("刷新Zelmart订单详情")
                    onClicked: sheet.page.refreshSelectedZelOrderDetail()
                }
                ActionButton {
                    id: printButton

                    Keys.onTabPressed: function (event) { sheet.headerTab(printButton, event) }
                    page: sheet.page
                    secondary: true
                    text: qsTr("打印小票")
                    font.pixelSize: 16
                    Accessible.name: qsTr("打印Zelmart小票")
                    onClicked: sheet.page.printZelOrderFromMenu(sheet.page.zelDetailSource())
                }
                ActionButton {
                    id: revokeButton

                    Keys.onTabPressed: function (event) { sheet.headerTab(revokeButton, event) }
                    page: sheet.page
                    visible: sheet.page.canRevokeZelOrder(sheet.page.zelRevokeSource())
                    secondary: true
                    text: qsTr("撤销核销券")
                    font.pixelSize: 16
                    onClicked: sheet.page.openZelRevokeDialog()
                }
                ActionButton {
                    id: refundButton

                    Keys.onTabPressed: function (event) { sheet.headerTab(refundButton, event) }
                    page: sheet.page
                    visible: sheet.refundAllowed
                    text: sheet.page.zelOrderIsOffline(sheet.page.zelDetailSource()) ? qsTr("退货") : qsTr("退款")
                    font.pixelSize: 16
                    onClicked: sheet.page.openZelRefund(sheet.page.zelDetailSource())
                }
            }
        }

        PageListView {
            id: zelDetailListView

            property bool screenReaderActive: sheet.page.screenReaderTouchModeActive
            property int lastAccessibilityFocusIndex: -1

            function focusCurrentItem() {
                if (currentIndex < 0 && count > 0)
                    currentIndex = 0
                const row = currentItem as MobileDetailListItem
                if (row)
                    row.focusSelf()
                else
                    forceActiveFocus(Qt.TabFocusReason)
            }

            function moveDetailCurrent(delta) {
                if (count === 0)
                    return
                currentIndex = Math.max(0, Math.min(count - 1, currentIndex + delta))
                positionViewAtIndex(currentIndex, ListView.Contain)
                Qt.callLater(focusCurrentItem)
            }

            // The list's Tab stops in order: a row of each block and every control.
            function tabStopIndexes() {
                const items = model || []
                const stops = browseTabStops.slice()
                for (let i = 0; i < items.length; ++i) {
                    const type = items[i] ? items[i].type : ""
                    if ((type === "button" || type === "choice" || type === "field") && stops.indexOf(i) < 0)
                        stops.push(i)
                }
                return stops.sort(function (a, b) { return a - b })
            }

            // Tab from a row walks the stops by their place in the list, not by the order the rows
            // were made in (a row below the view may be made later); past either end it goes on to
            // the header, the sheet's first and last stops.
            function tabFrom(from, direction) {
                const stops = tabStopIndexes()
                const after = stops.filter(function (index) { return direction > 0 ? index > from : index < from })
                if (after.length === 0) {
                    const header = sheet.headerStops()
                    header[direction > 0 ? 0 : header.length - 1].forceActiveFocus(
                        direction > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                    return true
                }
                const target = direction > 0 ? after[0] : after[after.length - 1]
                positionViewAtIndex(target, ListView.Contain)
                const row = itemAtIndex(target) as MobileDetailListItem
                if (row)
                    row.focusSelf()
                return true
            }

            function pageDetailCurrent(direction) {
                const target = Paging.pageListTarget(zelDetailListView, direction, 40)
                if (target >= 0)
                    moveDetailCurrent(target - currentIndex)
            }

            // The rows Tab stops at, read by the rows.
            readonly property var browseTabStops: Paging.blockTabStops(model, currentIndex)

            page: sheet.page
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 2
            topMargin: 10
            bottomMargin: 18
            // Every row is made, so that the view's length is the rows' own and not a guess from some.
            cacheBuffer: 100000
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            focus: true
            activeFocusOnTab: false
            keyNavigationEnabled: false
            highlightFollowsCurrentItem: false
            model: sheet.visible ? sheet.page.zelDetailItems() : []
            Accessible.role: Accessible.List
            Accessible.name: sheet.keyboardBrowse ? qsTr("Zelmart订单详情数据，按上下光标逐行浏览") : qsTr("Zelmart订单详情")
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
                interactive: false
                Accessible.ignored: true
            }
            Keys.onUpPressed: function (event) {
                if (sheet.keyboardBrowse)
                    moveDetailCurrent(-1)
                else
                    event.accepted = false
            }
            Keys.onDownPressed: function (event) {
                if (sheet.keyboardBrowse)
                    moveDetailCurrent(1)
                else
                    event.accepted = false
            }

            delegate: MobileDetailListItem {
                required property var modelData
                required property int index

                page: (ListView.view as PageListView).page
                owningList: ListView.view
                itemIndex: index
                itemData: modelData
                keyboardBrowseMode: !page.mobilePlatform
            }
        }
    }
}
