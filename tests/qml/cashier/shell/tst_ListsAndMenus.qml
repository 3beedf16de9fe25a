import QtQuick
import QtQuick.Controls
import QtTest
import MerloApp
import "../support"

// Keyboard menus that wrap around, the desktop order menu's placement and
// moving the focus into a registered desktop order list.
PromptTestCase {
    id: testCase

    name: "ListsAndMenus"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1000
            height: 700

            property alias menu: menu
            property alias row: row
            property alias list: list

            Rectangle {
                id: row

                x: 900
                y: 650
                width: 100
                height: 40
            }

            Menu {
                id: menu

                MenuItem { text: "退款"; property bool menuLoopSelectable: true }
                MenuItem { text: "复制订单号"; property bool menuLoopSelectable: true }
                MenuItem { text: "打印"; property bool menuLoopSelectable: true }
                MenuItem { text: "撤销"; enabled: false; property bool menuLoopSelectable: true }
            }

            ListView {
                id: list

                width: 300
                height: 200
                model: 5
                delegate: Rectangle {
                    required property int index
                    width: 300
                    height: 40
                    activeFocusOnTab: true
                }

                function forceCurrentFocus() {
                    if (currentItem)
                        currentItem.forceActiveFocus(Qt.ShortcutFocusReason)
                    else
                        forceActiveFocus(Qt.ShortcutFocusReason)
                }
            }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        return page
    }

    function test_downWrapsPastADisabledLastItem() {
        const page = makePage()
        page.menu.open()
        tryCompare(page.menu, "opened", true)
        page.menu.currentIndex = 2
        verify(page.moveLoopingMenuSelection(page.menu, 1))
        compare(page.menu.currentIndex, 0)
        verify(page.moveLoopingMenuSelection(page.menu, -1))
        compare(page.menu.currentIndex, 2, "up from the first skips the disabled last item")
    }

    function test_menuWithoutSelectableItems() {
        const page = makePage()
        for (let i = 0; i < page.menu.count; ++i)
            page.menu.itemAt(i).enabled = false
        verify(!page.moveLoopingMenuSelection(page.menu, 1))
        verify(!page.focusFirstLoopingMenuItem(page.menu))
        verify(!page.moveLoopingMenuSelection(page.menu, 0))
    }

    function test_menuNearTheBottomRightOpensAboveThePoint() {
        const page = makePage()
        page.popupDesktopOrderMenu(page.menu, page.row, 90, 40)
        tryCompare(page.menu, "opened", true)
        const menuHeight = Math.max(page.menu.implicitHeight, page.menu.count * 40 + 16)
        compare(page.menu.x, 1000 - Math.max(page.menu.implicitWidth, 180) - 8)
        compare(page.menu.y, 690 - menuHeight)
        page.menu.close()
    }

    function test_menuAtTheDefaultAnchor() {
        const page = makePage()
        page.row.x = 100
        page.row.y = 100
        page.popupDesktopOrderMenu(page.menu, page.row)
        tryCompare(page.menu, "opened", true)
        compare(page.menu.x, 124)
        compare(page.menu.y, 140)
        page.menu.close()
    }

    function test_focusDesktopOrderList_data() {
        return [
            { tag: "from the mine tab", tab: 2, expectedTab: 0 },
            { tag: "on the order tab", tab: 1, expectedTab: 1 }
        ]
    }

    function test_focusDesktopOrderList(data) {
        const page = makePage()
        page.activeTab = data.tab
        page.orderTab = 2
        page.list.currentIndex = 3
        page.focusDesktopOrderList(0)
        // The tab switch lets the panel now on screen register its own table; the test's
        // list takes its place before the focus moves.
        verify(page.desktopPaymentOrderList !== null)
        page.desktopPaymentOrderList = page.list
        compare(page.activeTab, data.expectedTab)
        compare(page.orderTab, 0)
        compare(page.list.currentIndex, 3, "the focus moves on the next turn of the event loop")
        tryCompare(page.list, "currentIndex", 0)
        tryVerify(function () { return page.list.currentItem && page.list.currentItem.activeFocus })
    }

    function test_focusDesktopOrderListWithoutRows() {
        const page = makePage()
        page.activeTab = 2
        page.focusDesktopOrderList(1)
        compare(page.activeTab, 0)
        compare(page.orderTab, 1)
        const list = page.desktopGroupOrderList
        verify(list !== null, "the home panel's group-buy table serves F4")
        tryVerify(function () { return list.activeFocus }, 2000, "the empty list itself takes the focus")
        compare(list.currentIndex, -1)
    }

    Component {
        id: paneComponent

        Flickable {
            width: 200
            height: 300
            contentHeight: 1000

            property alias target: target

            Rectangle {
                id: target

                y: 600
                width: 200
                height: 50
            }
        }
    }

    function test_keepItemVisible_data() {
        return [
            { tag: "below the view", itemY: 600, contentY: 0, padding: 56, expected: 406 },
            { tag: "above the view", itemY: 100, contentY: 300, padding: 56, expected: 44 },
            { tag: "already inside", itemY: 200, contentY: 100, padding: 24, expected: 100 },
            { tag: "padding at least 24", itemY: 600, contentY: 0, padding: 4, expected: 374 },
            { tag: "clamped at the end", itemY: 960, contentY: 0, padding: 56, expected: 700 }
        ]
    }

    function test_keepItemVisible(data) {
        const page = makePage()
        const pane = createTemporaryObject(paneComponent, page)
        pane.target.y = data.itemY
        pane.contentY = data.contentY
        page.keepItemVisibleInFlickable(pane, pane.target, data.padding)
        compare(pane.contentY, data.expected)
    }

    function test_focusDirection() {
        const page = makePage()
        const owner = { lastAccessibilityFocusIndex: -1, lastAccessibilityOrderKind: 0 }
        compare(page.focusDirectionForListOwner(owner, 2, 0), 0)
        compare(page.focusDirectionForListOwner(owner, 3, 0), 1)
        compare(page.focusDirectionForListOwner(owner, 1, 0), -1)
        compare(page.focusDirectionForListOwner(owner, 5, 1), 0, "an order-kind change starts over")
    }
}
