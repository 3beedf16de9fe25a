import QtQuick
import QtQuick.Controls
import QtTest
import MerloApp
import "../cashier/support"

// The detail-list row components on the cashier page: how a phone row reads each item type,
// the keys of its history row, and the desktop label-value rows under their browse owner.
PromptTestCase {
    id: testCase

    name: "DetailRows"
    when: windowShown
    width: 1280
    height: 800

    // The sheets of the current test, destroyed before its page.
    property var pageBound: []

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            width: 1280
            height: 800
        }
    }

    // A phone-style list of the given items in a popup, as the detail sheets hold them.
    Component {
        id: mobileListComponent

        Popup {
            id: popup

            required property CashierPage page
            readonly property alias list: list

            parent: Overlay.overlay
            width: 600
            height: 700
            modal: true
            focus: true

            ListView {
                id: list

                property int lastAccessibilityFocusIndex: -1

                anchors.fill: parent
                model: []
                delegate: MobileDetailListItem {
                    required property var modelData
                    required property int index

                    page: popup.page
                    owningList: list
                    itemIndex: index
                    itemData: modelData
                }
            }
        }
    }

    // A desktop sheet body in a popup: a browse owner with three rows, the third hidden; the
    // test adds a fourth. Beside it, a row outside any owner.
    Component {
        id: ownerComponent

        Popup {
            id: sheet

            required property CashierPage page
            readonly property alias owner: owner
            readonly property alias loose: loose

            parent: Overlay.overlay
            width: 600
            height: 300
            modal: true
            focus: true

            DetailBrowseOwner {
                id: owner

                readonly property alias first: first
                readonly property alias second: second
                readonly property alias column: column

                width: 600
                height: 120
                contentHeight: column.height
                clip: true

                Column {
                    id: column

                    width: owner.width
                    spacing: 12

                    DetailRow { id: first; page: sheet.page; label: "订单号"; value: "G1" }
                    DetailRow { id: second; page: sheet.page; label: "门店"; value: "" }
                    DetailRow { page: sheet.page; label: "隐藏"; value: "x"; visible: false }
                }
            }

            DetailRow {
                id: loose

                y: 200
                width: 600
                page: sheet.page
                label: "订单号"
                value: "G1"
            }
        }
    }

    Component {
        id: rowComponent

        DetailRow {}
    }

    // The page the item rows share: it only holds their list.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase.Window.window ? testCase.Window.window.contentItem : null
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function init() {
        AppPlatform.profile = "android"
    }

    function cleanup() {
        AppPlatform.profile = "windows"
        pageBound.forEach(function (object) { object.destroy() })
        pageBound = []
    }

    // Sheets made here bind to the page they are given; they go before the page does, or their
    // bindings would read a page that is already gone.
    function makePageBound(component, page) {
        const object = component.createObject(page, { page: page })
        verify(object !== null)
        pageBound = pageBound.concat([object])
        return object
    }

    // The page takes the focus back when the window turns active: that happens before a test
    // puts the focus on a row.
    function makePage(shared) {
        // A test with a page of its own has it alone in the window.
        if (!shared) {
            sharedPage.release()
            wait(0)
        }
        const page = shared ? sharedPage.take() : createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null)
        keyClick(Qt.Key_Shift)
        wait(0)
        return page
    }

    function mobileList(page, items) {
        const popup = makePageBound(mobileListComponent, page)
        popup.open()
        tryCompare(popup, "opened", true)
        const list = popup.list
        list.model = items
        tryCompare(list, "count", items.length)
        return list
    }

    function test_mobileItemTypes_data() {
        return [
            { tag: "no type", item: { label: "商家订单号", value: "42" }, control: "rowCard",
              name: "商家订单号，42" },
            { tag: "section", item: { type: "section", title: "交易信息" }, control: "heading", name: "交易信息",
              height: 54 },
            { tag: "empty", item: { type: "empty", value: "暂无退款记录" }, control: "rowCard", name: "暂无退款记录" },
            { tag: "message", item: { type: "message", value: "订单号无效", danger: 1 }, control: "rowCard",
              name: "订单号无效" },
            { tag: "button without enabled", item: { type: "button", text: "撤销核销券", action: "groupRevoke" },
              control: "actionButton", name: "撤销核销券", enabled: true, height: 70 },
            { tag: "disabled button", item: { type: "button", text: "撤销核销券", enabled: false },
              control: "actionButton", name: "撤销核销券", enabled: false },
            { tag: "selected choice", item: { type: "choice", text: "已退款", value: "R", selected: true },
              control: "actionButton", name: "已退款，已选择" },
            { tag: "choice", item: { type: "choice", text: "已退款", value: "R" }, control: "actionButton",
              name: "已退款" },
            { tag: "product without fields", item: { type: "productRow" }, control: "productCard",
              name: "商品名称 暂无，规格 无，数量 0，单价 0，小计 0" },
            { tag: "product header", item: { type: "productHeader" }, control: "productCard",
              name: "商品明细表，商品名称，规格，数量，单价，小计", height: 52 }
        ]
    }

    function test_mobileItemTypes(data) {
        const page = makePage(true)
        const list = mobileList(page, [data.item])
        const row = list.itemAtIndex(0)
        compare(row.mainControl.Accessible.name, data.name)
        verify(row.mainControl.visible)
        if (data.enabled !== undefined)
            compare(row.mainControl.enabled, data.enabled)
        if (data.height !== undefined)
            compare(row.height, data.height)
        verify(!row.historyButton.visible)
    }

    // On a phone Up and Down move nothing but the history row's own focus.
    function test_phoneHistoryRowKeys() {
        const page = makePage()
        const list = mobileList(page, [{ type: "row", label: "商家订单号", value: "42" },
                                       { type: "historyRow", label: "sub_openid", value: "oSub", queryType: 2 },
                                       { type: "row", label: "收银员", value: "Lin" }])
        const row = list.itemAtIndex(1)
        row.focusSelf()
        const card = row.mainControl
        verify(card.activeFocus)

        compare(card.Accessible.name, "sub_openid，oSub")
        keyClick(Qt.Key_Down)
        verify(row.historyButton.activeFocus, "Down reaches the history button")
        keyClick(Qt.Key_Up)
        verify(card.activeFocus, "Up returns to the card")
        keyClick(Qt.Key_Up)
        verify(card.activeFocus, "Up elsewhere does nothing")
        compare(list.currentIndex, 1, "the list keeps its current row")
        row.historyButton.forceActiveFocus()
        keyClick(Qt.Key_Down)
        verify(row.historyButton.activeFocus)
        compare(list.currentIndex, 1)
    }

    function openOwner(page) {
        const sheet = makePageBound(ownerComponent, page)
        sheet.open()
        tryCompare(sheet, "opened", true)
        return sheet
    }

    function test_desktopRowsBrowse() {
        const page = makePage()
        const owner = openOwner(page).owner
        const last = rowComponent.createObject(owner.column, { page: page, label: "时间", value: "2024-04-02 09:00:00" })
        tryVerify(function () { return owner.desktopDetailRows.length === 4 })
        tryVerify(function () {
            const shown = page.visibleDesktopDetailRows(owner)
            return shown.length === 3 && shown[0] === owner.first && shown[1] === owner.second && shown[2] === last
        }, 2000, "rows are kept from top to bottom")
        verify(owner.desktopDetailRows[0] === owner.first)
        verify(owner.desktopDetailCurrentRow === owner.first)
        verify(owner.first.activeFocusOnTab)
        verify(!owner.second.activeFocusOnTab, "one Tab stop for the sheet")
        compare(owner.second.Accessible.name, "门店，", "an empty value is spoken as nothing")

        page.focusDesktopDetailRow(owner, null, 0)
        verify(owner.first.activeFocus)
        keyClick(Qt.Key_Up)
        verify(owner.first.activeFocus, "Up on the first row stays")
        keyClick(Qt.Key_Down)
        verify(owner.second.activeFocus)
        keyClick(Qt.Key_Down)
        verify(last.activeFocus, "the hidden row is skipped")
        verify(owner.contentY > 0, "the owner scrolled the row into view")
        keyClick(Qt.Key_Down)
        verify(last.activeFocus, "Down on the last row stays")
        verify(last.activeFocusOnTab && !owner.first.activeFocusOnTab)

        last.destroy()
        tryVerify(function () { return owner.desktopDetailRows.length === 3 })
        verify(owner.desktopDetailCurrentRow === owner.first, "the first remaining row becomes current")
    }

    function test_rowOutsideAnOwner() {
        const page = makePage()
        const row = openOwner(page).loose
        verify(row.desktopBrowseOwner === null)
        verify(!row.activeFocusOnTab)
        row.forceActiveFocus()
        verify(row.activeFocus)
        keyClick(Qt.Key_Down)
        verify(row.activeFocus, "the keys do nothing")
        compare(row.Accessible.name, "订单号，G1")
    }
}
