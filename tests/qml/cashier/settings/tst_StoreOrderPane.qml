import QtQuick
import QtTest
import MerloApp
import "../support"

// The store order pane over the terminals the fake backend lists: moving a card, its highlight
// and spoken position, the end buttons, restoring and cancelling.
PromptTestCase {
    id: testCase

    name: "StoreOrderPane"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        }
    }

    function cleanup() {
        settingsController.discardChanges()
        fakeBackend.restoreDemoRoutes()
    }

    function openPane(shops) {
        const list = shops.map((name, i) => ({ id: 70 + i, name: name + "收银台", shopId: 700 + i, shopName: name }))
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: list })
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.loadPaymentTerminals()
        tryVerify(() => page.orderShopGroups().length === shops.length, 5000, "the stores are loaded")
        page.settingsCategory = "storeOrder"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        return page
    }

    function titles(pane) {
        const found = []
        for (let i = 0; i < pane.cards.count; ++i)
            found.push(pane.cards.itemAt(i).titleText.text)
        return found
    }

    function enabledButtons(card) {
        const found = []
        for (let i = 0; i < card.buttons.count; ++i)
            found.push(card.buttons.itemAt(i).enabled)
        return found
    }

    function test_moveDownHighlightsTheMovedStore() {
        const page = openPane(["东店", "西店", "南店"])
        const pane = page.settingsSheet.item.storeOrderPane
        compare(titles(pane), ["1. 东店", "2. 西店", "3. 南店"])
        compare(enabledButtons(pane.cards.itemAt(0)), [false, false, true, true])
        compare(enabledButtons(pane.cards.itemAt(2)), [true, true, false, false])
        verify(!pane.restoreStoreOrderButton.enabled)
        const down = pane.cards.itemAt(0).buttons.itemAt(2)
        compare(down.Accessible.name, "东店下移")
        mouseClick(down)
        compare(titles(pane), ["1. 西店", "2. 东店", "3. 南店"])
        const moved = pane.cards.itemAt(1)
        verify(moved.selected)
        compare(String(moved.color), String(page.orangeSoftColor))
        verify(!pane.cards.itemAt(0).selected)
        compare(moved.Accessible.name, "东店，第2个，上面是西店，下面是南店")
        verify(pane.restoreStoreOrderButton.enabled)

        mouseClick(pane.restoreStoreOrderButton)
        compare(titles(pane), ["1. 东店", "2. 西店", "3. 南店"])
        compare(page.selectedStoreOrderKey, "")
        verify(!pane.restoreStoreOrderButton.enabled)
    }

    function test_cancelRestoresTheStoredOrder() {
        const page = openPane(["东店", "西店", "南店"])
        const pane = page.settingsSheet.item.storeOrderPane
        mouseClick(pane.cards.itemAt(2).buttons.itemAt(0))
        compare(titles(pane), ["1. 南店", "2. 东店", "3. 西店"])
        mouseClick(page.settingsSheet.item.cancelButton)
        compare(page.orderShopGroups().map(group => group.name), ["东店", "西店", "南店"])
    }

    function test_oneStore() {
        const page = openPane(["东店"])
        const pane = page.settingsSheet.item.storeOrderPane
        compare(enabledButtons(pane.cards.itemAt(0)), [false, false, false, false])
        verify(!pane.emptyHint.visible)
    }
}
