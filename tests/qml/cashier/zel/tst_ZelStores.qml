import QtQuick
import QtTest
import MerloApp
import "../support"

// The store picker and store bar on the real group-buy controller and the demo store platform:
// which store serves which purpose, the silent switch to the only one, the sheet for several.
PromptTestCase {
    id: testCase

    name: "ZelStores"
    when: windowShown

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    // The readers' page, made once for the file.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase.Window.window ? testCase.Window.window.contentItem : null
        resets: []
    }

    function store(id, name, permissions) {
        return { id: id, name: name, address: name + "路1号", permissions: permissions }
    }

    function signIn(stores) {
        storePlatform.setStores(stores)
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        return page
    }

    readonly property var cartEntry: ({ productId: "P1", specId: "", productName: "矿泉水", specName: "",
                                         priceCents: 200, stock: -1, quantity: 2 })

    function cleanupTestCase() {
        sharedPage.release()
    }

    function readerPage() {
        const page = sharedPage.take()
        verify(page, "the shared page loads")
        return page
    }

    // Before a test that logs in or loads on a page of its own: no shared page answers beside it.
    function dropSharedPage() {
        sharedPage.release()
        wait(0)
    }

    function cleanup() {
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
    }

    function test_supports_data() {
        return [
            { tag: "retail by permission", store: { id: "s", permissions: ["offline.cashier"] }, purpose: "retail", serves: true },
            { tag: "orders by permission", store: { id: "s", permissions: ["order.read"] }, purpose: "orders", serves: true },
            { tag: "other permission only", store: { id: "s", permissions: ["order.read"] }, purpose: "retail", serves: false },
            { tag: "capitalised capability text 1", store: { id: "s", permissions: ["order.read"], Capabilities: { OfflineCashier: "1" } },
              purpose: "retail", serves: true },
            { tag: "capability true", store: { id: "s", capabilities: { orderRead: true } }, purpose: "orders", serves: true },
            { tag: "capability number 1", store: { id: "s", capabilities: { offlineCashier: 1 } }, purpose: "retail", serves: true },
            { tag: "capability other text", store: { id: "s", capabilities: { orderRead: "yes" } }, purpose: "orders", serves: false },
            { tag: "capability false text", store: { id: "s", capabilities: { orderRead: " TRUE " } }, purpose: "orders", serves: true },
            { tag: "nothing", store: { id: "s" }, purpose: "orders", serves: false }
        ]
    }

    function test_supports(data) {
        const page = readerPage()
        compare(page.zelStoreSupports(data.store, data.purpose), data.serves)
    }

    function test_name_and_id_readers() {
        const page = readerPage()
        compare(page.zelStoreIdValue({ storeId: " 7 " }), "7")
        compare(page.zelStoreIdValue({ StoreId: 12 }), "12")
        compare(page.zelStoreNameValue({ StoreName: " 东店 ", id: "x" }), "东店")
        compare(page.zelStoreNameValue({ id: "x-9" }), "x-9", "the id stands in for a missing name")
    }

    function test_two_retail_stores_open_the_sheet() {
        dropSharedPage()
        const page = makePage()
        signIn([store("two-a", "甲店", ["offline.cashier"]), store("two-b", "乙店", ["offline.cashier", "order.read"])])
        compare(groupBuyController.zelStoreId, "", "no rule chooses between two stores")

        compare(page.ensureZelStoreForPurpose("retail"), false)
        tryCompare(page.zelStoreSheet, "opened", true, 5000)
        compare(page.zelStorePickerPurpose, "retail")
        compare(groupBuyController.zelStoreId, "", "nothing switched before a choice")
        const list = page.zelStoreSheet.ensure().storeList
        tryCompare(list, "count", 2)
        tryVerify(function () { return list.itemAtIndex(0) && list.itemAtIndex(0).activeFocus }, 5000,
                  "the first store takes the focus")
        // A sheet made on first use lays its list out on the next frame.
        tryVerify(function () { return list.itemAtIndex(1) !== null })
        compare(list.itemAtIndex(1).Accessible.name, "乙店")

        mouseClick(list.itemAtIndex(1))
        compare(groupBuyController.zelStoreId, "two-b")
        tryCompare(page.zelStoreSheet, "visible", false, 5000)
        compare(page.desktopPaymentMode, 1, "a retail choice enters product checkout")
        compare(page.zelStorePickerPurpose, "")
        verify(page.ensureZelStoreForPurpose("retail"), "the chosen store now serves the purpose")
    }

    function test_one_retail_store_is_switched_silently() {
        dropSharedPage()
        const page = makePage()
        signIn([store("one-a", "甲店", ["offline.cashier"]), store("one-b", "乙店", ["order.read"])])
        compare(groupBuyController.zelStoreId, "")
        page.retailCartItems = [cartEntry]

        compare(page.ensureZelStoreForPurpose("retail"), false, "the caller still stops")
        compare(groupBuyController.zelStoreId, "one-a")
        compare(page.zelStoreSheet.opened, false)
        compare(page.desktopPaymentMode, 1)
        compare(page.retailCartItems.length, 0, "a new store empties the cart")
    }

    function test_no_store_for_purpose_explains_why() {
        dropSharedPage()
        const page = makePage()
        signIn([store("none-a", "甲店", ["order.read"]), store("none-b", "乙店", ["order.read"])])
        page.transientNoticeMessage = ""
        compare(page.ensureZelStoreForPurpose("retail"), false)
        compare(page.zelStoreSheet.opened, false)
        compare(page.transientNoticeMessage, "当前账号可管理2个门店，但这些门店未开通商品收银权限")
    }

    function test_choosing_the_current_store_keeps_the_cart() {
        dropSharedPage()
        const page = makePage()
        signIn([store("cur-a", "甲店", ["order.read"]), store("cur-b", "乙店", ["order.read"])])
        verify(page.chooseZelStore("cur-a"))
        page.retailCartItems = [cartEntry]
        page.openZelStorePicker("orders", false)
        tryCompare(page.zelStoreSheet, "opened", true, 5000)
        compare(page.zelStoreSheet.ensure().storeList.itemAtIndex(0).Accessible.name, "甲店，当前门店")
        verify(page.chooseZelStore("cur-a"))
        tryCompare(page.zelStoreSheet, "visible", false, 5000)
        compare(page.retailCartItems.length, 1)
    }

    function test_closing_the_retail_picker_goes_back_to_quick_payment() {
        dropSharedPage()
        const page = makePage()
        signIn([store("close-a", "甲店", ["offline.cashier"]), store("close-b", "乙店", ["offline.cashier"])])
        page.desktopPaymentMode = 1
        page.ensureZelStoreForPurpose("retail")
        tryCompare(page.zelStoreSheet, "opened", true, 5000)
        keyClick(Qt.Key_Escape)
        tryCompare(page.zelStoreSheet, "visible", false, 5000)
        compare(page.desktopPaymentMode, 0)
        compare(page.zelStorePickerPurpose, "")
    }

    Component {
        id: barComponent

        ZelStoreBar {}
    }

    function test_store_bar() {
        dropSharedPage()
        const page = makePage()
        signIn([store("bar-a", "甲店", ["offline.cashier", "order.read"]), store("bar-b", "乙店", ["order.read"])])
        const retailBar = createTemporaryObject(barComponent, page, { page: page, purpose: "retail", title: "收银门店" })
        compare(retailBar.Accessible.name, "收银门店，未选择门店")
        compare(retailBar.switchButton.visible, false, "one retail store: nothing to switch")

        const ordersBar = createTemporaryObject(barComponent, page, { page: page, purpose: "orders", title: "查询门店" })
        verify(ordersBar.switchButton.visible)
        compare(ordersBar.switchButton.Accessible.name, "切换查询门店")
        mouseClick(ordersBar.switchButton)
        tryCompare(page.zelStoreSheet, "opened", true, 5000)
        compare(page.zelStorePickerPurpose, "orders")
        compare(groupBuyController.zelStoreId, "", "the bar never chooses by itself")
        verify(page.chooseZelStore("bar-b"))
        tryVerify(function () { return ordersBar.Accessible.name === "查询门店，乙店" }, 5000, ordersBar.Accessible.name)
    }
}
