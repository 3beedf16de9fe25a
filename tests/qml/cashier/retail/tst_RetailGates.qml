import QtQuick
import QtTest
import MerloApp

// The ways into and out of product checkout, and what a payment still awaited keeps closed.
RetailFixture {
    id: testCase

    name: "RetailGates"

    function test_mode_gates_data() {
        return [
            { tag: "setting off", setting: false, signedIn: true, notice: "请先在通用设置中启用商品收银",
              accountSheet: false },
            { tag: "no session", setting: true, signedIn: false, notice: "商品收银需要先登录Zelmart账号",
              accountSheet: true },
        ]
    }

    function test_mode_gates(data) {
        resetStation()
        if (data.signedIn)
            signIn()
        settingsController.offlineRetailModeEnabled = data.setting
        const page = makePage()
        page.transientNoticeMessage = ""
        page.selectDesktopPaymentMode(1)
        compare(page.desktopPaymentMode, 0)
        compare(page.transientNoticeMessage, data.notice)
        compare(page.zelAccountSheet.opened, data.accountSheet)
        verify(!page.offlineRetailModeActive())
    }

    function test_store_without_retail_stays_in_quick_payment() {
        resetStation()
        storePlatform.setStores([{ id: "o-1", name: "一店", permissions: ["order.read"] }], "o-1")
        verify(groupBuyController.loginZel("demo", "demo1234"))
        settingsController.offlineRetailModeEnabled = true
        const page = makePage()
        page.selectDesktopPaymentMode(1)
        compare(page.desktopPaymentMode, 0)
        compare(page.transientNoticeMessage, "当前账号可管理1个门店，但这些门店未开通商品收银权限")
    }

    function test_all_gates_open_the_workspace_and_focus_the_product_field() {
        const page = retailPage()
        verify(page.offlineRetailModeActive())
        verify(page.desktopRetailModeSelected())
        const workspace = workspaceOf(page)
        tryVerify(function () { return workspace.productField.activeFocus }, 5000)
        verify(!page.shellContent.refreshButton.visible, "no refresh button in product checkout")
        page.selectDesktopPaymentMode(0)
        compare(page.desktopPaymentMode, 0)
        verify(!workspace.visible)
    }

    function test_turning_the_setting_off_empties_the_cart() {
        const page = retailPage()
        add(page, water)
        compare(page.retailCartItems.length, 1)
        page.setOfflineRetailModeEnabled(false)
        compare(settingsController.offlineRetailModeEnabled, false)
        compare(page.desktopPaymentMode, 0)
        compare(page.retailCartItems.length, 0)
        verify(page.shellContent.paymentTab.visible, "quick payment is shown")
    }

    function test_turning_the_setting_on_needs_a_session() {
        resetStation()
        const page = makePage()
        page.setOfflineRetailModeEnabled(true)
        compare(settingsController.offlineRetailModeEnabled, false)
        compare(page.transientNoticeMessage, "商品收银需要先登录Zelmart账号")
        verify(page.zelAccountSheet.opened)
    }

    // While an order's payment result is awaited, nothing may clear the cart: its polling,
    // success popup and receipt hang on it.
    function test_awaited_payment_refuses_what_clears_the_cart_data() {
        return [
            { tag: "store switch", act: function (page) { return page.openZelStorePicker("retail", false) } },
            { tag: "store chosen", act: function (page) { return page.chooseZelStore("r-2") } },
            { tag: "setting off", act: function (page) { page.setOfflineRetailModeEnabled(false) } },
            { tag: "logout", act: function (page) { page.logoutZelAccount() } },
        ]
    }

    function test_awaited_payment_refuses_what_clears_the_cart(data) {
        const page = retailPage()
        storePlatform.setStores([{ id: "r-1", name: "一店", permissions: ["offline.cashier"] },
                                 { id: "r-2", name: "二店", permissions: ["offline.cashier"] }], "r-1")
        verify(groupBuyController.refreshZelStores())
        add(page, water)
        storePlatform.setOpenAnswer("POST", payPath, { order: { id: "ZR-9", status: "pending" } })
        page.retailPaymentPollIntervalMs = 60000
        verify(page.retailSubmitPay("134567890123456789"))
        compare(page.retailPaymentOrderId, "ZR-9")
        page.transientNoticeMessage = ""

        data.act(page)

        compare(page.transientNoticeMessage, "请先完成当前付款")
        compare(page.retailPaymentOrderId, "ZR-9")
        compare(page.retailCartItems.length, 1)
        verify(page.zelRetailPaymentPollTimer.running)
        verify(groupBuyController.zelAuthenticated)
        compare(groupBuyController.zelStoreId, "r-1")
        compare(settingsController.offlineRetailModeEnabled, true)
        verify(!page.zelStoreSheet.opened)
    }
}
