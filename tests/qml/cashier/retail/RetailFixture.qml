import QtQuick
import QtTest
import MerloApp
import "../support"

// The cashier page on the real group-buy controller and the fake store platform, signed in to a
// store that sells at the counter, with product checkout switched on and the product routes
// answering. The pipeline prints retail receipts as PDF files.
PromptTestCase {
    id: fixture

    when: windowShown
    width: 1280
    height: 800

    readonly property string lookupPath: "api/open/v1/products/lookup"
    readonly property string quotePath: "api/open/v1/cashier/quote"
    readonly property string payPath: "api/open/v1/cashier/pay"
    readonly property string memberPath: "api/open/v1/member-code/resolve"
    readonly property string rightsPath: "api/open/v1/rights-card/resolve"
    readonly property string quickPath: "api/open/v1/products/quick"
    readonly property string inventoryPath: "api/open/v1/inventory/products"
    readonly property string purchasePath: "api/open/v1/inventory/purchases"
    readonly property var water: ({ productId: "A", productName: "矿泉水", priceCents: 200, stock: -1 })
    readonly property var cola: ({ productId: "B", specId: "s1", productName: "可乐", specName: "330ml",
                                   price: "3.50", stock: 10 })

    // The platform's record is shared by the tests of a file: each reads what came after its start.
    property var seenPaths: []

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function resetStation() {
        AppPlatform.profile = "windows"
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        // An unknown outcome outlives the session; the next test starts without one.
        groupBuyController.dismissZelRetailPaymentUnknown()
        settingsController.offlineRetailModeEnabled = false
        settingsController.zelRetailSpeechEnabled = true
        settingsController.groupBuySpeechEnabled = true
        settingsController.printZelRetailMode = 1
        settingsController.smartScanEnabled = false
        settingsController.systemPrintEnabled = false
        verify(settingsController.save(), "the pipeline reads the saved settings")
        receiptPdfs.clear()
        spokenLog.stop()
        logCapture.stop()
        scannerBox.unplug()
    }

    function cleanup() {
        resetStation()
    }

    // Signed in to one retail store whose account may manage products; the setting on.
    function signIn() {
        storePlatform.setDemoPermissions(["product.manage"])
        storePlatform.setStores([{ id: "r-1", name: "一店", permissions: ["offline.cashier"] }], "r-1")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        tryCompare(groupBuyController, "zelStoreId", "r-1", 5000)
        settingsController.offlineRetailModeEnabled = true
        storePlatform.setOpenAnswer("POST", quotePath, {})
    }

    function answerLookup(products) {
        storePlatform.setOpenAnswer("GET", lookupPath, products)
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, fixture.Window.window.contentItem)
        verify(page !== null, "the page loads")
        page.retailPaymentPollIntervalMs = 20
        page.retailPaymentSuccessTickMs = 30
        return page
    }

    // The page in product checkout with its workspace on screen; with the box, the smart scanner
    // box is plugged in first, so the product field arms it as it takes the focus.
    function retailPage(withBox) {
        resetStation()
        if (withBox === true) {
            settingsController.smartScanEnabled = true
            verify(scannerBox.plugIn(true))
        }
        signIn()
        seenPaths = storePlatform.requestedApiPaths()
        const page = makePage()
        page.activeTab = 0
        page.selectDesktopPaymentMode(1)
        compare(page.desktopPaymentMode, 1)
        tryVerify(function () { return workspaceOf(page) !== null }, 5000, "the workspace is made")
        return page
    }

    function workspaceOf(page) {
        return page.shellContent ? page.shellContent.retailWorkspace : null
    }

    function add(page, product) {
        answerLookup([product])
        page.retailLookupProduct(product.productId, "button")
    }

    function earlier(path) {
        return seenPaths.filter(function (seen) { return seen === path }).length
    }

    function bodies(path) {
        return storePlatform.requestBodies(path).slice(earlier(path))
    }

    function queries(path) {
        return storePlatform.requestQueries(path).slice(earlier(path))
    }

    function requestCount(path) {
        return storePlatform.requestedApiPaths().filter(function (seen) { return seen === path }).length
               - earlier(path)
    }

    function lastBody(path) {
        const all = bodies(path)
        return all.length > 0 ? all[all.length - 1] : null
    }

    // The next pay goes out and its answer does not come back as the platform's own: a reverse
    // proxy's page, a body cut where no length marks its end, or a dropped connection.
    function losePayAnswer(how) {
        if (how === "drop")
            storePlatform.scriptDrop(payPath)
        else if (how === "cut")
            storePlatform.scriptCutAnswer(payPath, { paid: true, order: { id: "ZR-1", status: "paid" } })
        else
            storePlatform.scriptPage(payPath, how.status, how.html)
    }

    function quantities(page) {
        return page.retailCartItems.map(function (entry) { return entry.productId + "×" + entry.quantity })
    }
}
