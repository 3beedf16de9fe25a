import QtQuick
import QtTest
import MerloApp
import "../support"

// Escape on a tab of the desktop rail takes the keyboard to the start of the page that tab shows:
// the amount on the collect tab (cleared, as Escape clears it there), the order kind on the
// orders tab, the account card on the mine tab. Real controllers on the fake merchant backend.
PromptTestCase {
    id: testCase

    name: "RailEscape"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            orderLoadingRefreshDelayMs: 10
            orderRefreshDeferralMs: 10
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号收银台", shopId: 1, shopName: "演示门店" }] })
        if (loginController.authenticated)
            loginController.logout()
        cashierController.clear()
    }

    function cleanup() {
        cashierController.clear()
    }

    function test_escapeOnTheShownTab_data() {
        return [
            { tag: "collect", tab: 0, button: "collectTabButton", amount: "0.00",
              start: function (page) { return page.desktopAmountFocusItem } },
            { tag: "orders", tab: 1, button: "orderTabButton", amount: "5",
              start: function (page) { return page.shellContent.ordersPanel.paymentKindTab } },
            { tag: "mine", tab: 2, button: "mineTabButton", amount: "5",
              start: function (page) { return page.shellContent.mineTab.accountInfoCard } }
        ]
    }

    function test_escapeOnTheShownTab(data) {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase, { width: 1280, height: 800 })
        verify(page !== null, "the page loads")
        tryCompare(paymentController, "terminalId", 9, 5000)
        tryVerify(function () { return page.desktopAmountFocusItem && page.desktopAmountFocusItem.activeFocus }, 5000,
                  "the page's start focus")
        cashierController.pressKey("5")
        if (data.tab === 1)
            page.openOrderManagementTab()
        else
            page.activeTab = data.tab
        tryCompare(page, "activeTab", data.tab)
        const button = page.shellContent[data.button]
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(button.activeFocus)
        tryVerify(function () { return data.start(page) !== null && data.start(page) !== undefined }, 5000,
                  "the tab's page is made")

        keyClick(Qt.Key_Escape)
        compare(page.activeTab, data.tab, "Escape stays on the tab")
        tryVerify(function () { return data.start(page).activeFocus }, 5000, "the keyboard is at the tab's start")
        compare(cashierController.amountText, data.amount)
    }
}
