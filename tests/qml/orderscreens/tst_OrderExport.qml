import QtQuick
import QtQuick.Controls
import QtTest
import MerloApp

// The export flow on the real order controller: the save dialog's file gets the filtered
// rows (read back with openpyxl), the file manager shows it 350 ms later, a failed reveal
// leaves its message, an empty list writes nothing, and the mobile actions dialog.
TestCase {
    id: testCase

    name: "OrderExport"
    when: windowShown
    width: 1280
    height: 800

    readonly property real morning: new Date(2024, 2, 1, 10, 0, 5).getTime()
    readonly property string listPath: "/transaction/list"
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
    readonly property var threeOrders: [
        { id: 701, terminalId: 1, payType: "WX", amount: 10, status: 1, createTime: "2024-03-01 09:00:00" },
        { id: 702, terminalId: 1, payType: "ALIPAY", amount: 20, status: 1, refundAmount: 5,
          createTime: "2024-03-01 09:10:00" },
        { id: 703, terminalId: 1, payType: "WX", amount: 30, status: 2, refundAmount: 30,
          createTime: "2024-03-01 09:20:00" }
    ]

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testCase.morning }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.businessDayStartTime = "06:00"
        localNetworkMonitor.online = true
        fileManager.clear()
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: threeOrders })
    }

    function cleanup() {
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        settingsController.businessDayStartTime = ""
        AppPlatform.profile = "windows"
    }

    function makeLoadedPage(count) {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.terminals = terminalList
        page.activeTab = 1
        wait(0)
        tryVerify(function () {
            return !page.deferredOrdersRefreshTimer.running && !orderController.ordersLoading && !page.orderQueryLoading
        }, 5000, "the page's first refresh is over")
        tryCompare(page.paymentOrders, "length", count, 5000)
        return page
    }

    function columnA(book) {
        const values = []
        for (let row = 2; book.cells["A" + row] !== undefined; ++row)
            values.push(String(book.cells["A" + row]))
        return values
    }

    function test_desktopExportWritesTheFilteredRowsAndReveals_data() {
        return [
            { tag: "the proposed file, accepted in the dialog", folder: "proposed", file: "" },
            { tag: "a chosen file:///…/x.xlsx", folder: "chosen", file: "x.xlsx" }
        ]
    }

    function test_desktopExportWritesTheFilteredRowsAndReveals(data) {
        const page = makeLoadedPage(3)
        const dialog = page.desktopExportDialog.ensure()
        const marker = fileManager.filePath(data.folder + "/exports/x")
        const folderPath = marker.substring(0, marker.lastIndexOf("/"))
        dialog.currentFolder = "file://" + encodeURI(folderPath)
        page.paymentRefundOnly = true
        page.exportLoadedOrdersWithActions()
        compare(page.exportTarget, "payment")
        tryCompare(dialog, "visible", true, 3000)
        compare(dialog.title, "保存订单导出")
        compare(dialog.defaultSuffix, "xlsx")
        compare(dialog.nameFilters, ["Excel 文件 (*.xlsx)"])
        compare(dialog.proposedName, "订单明细-20240301-100005.xlsx")
        // A filter changed while the dialog is open counts: the file holds the rows as they are at acceptance.
        page.paymentRefundOnly = false
        page.orderMinAmountText = "15"

        const path = folderPath + "/" + (data.file.length > 0 ? data.file : dialog.proposedName)
        verify(!fileManager.fileExists(path))
        if (data.file.length > 0) {
            dialog.close()
            page.exportLoadedOrdersToDesktopPath("file://" + encodeURI(path))
        } else {
            dialog.accept()
        }
        verify(fileManager.fileExists(path), "the order controller wrote the chosen file: " + dialog.selectedFile)
        compare(orderController.lastExportPath, path)
        compare(page.lastExportFilePath, path)
        compare(page.pendingExportRevealPath, path)
        verify(page.exportRevealTimer.running)
        compare(page.exportRevealTimer.interval, 350)
        compare(fileManager.openedFolders(), [], "the reveal waits for the timer")
        tryVerify(function () { return fileManager.openedFolders().length === 1 }, 5000)
        compare(fileManager.openedFolders()[0], folderPath)
        compare(page.exportActionMessage, "")

        const book = fileManager.readWorkbook(path)
        verify(book.cells !== undefined, "openpyxl reads the workbook")
        compare(String(book.cells.A1), "订单号")
        compare(columnA(book).sort(), ["702", "703"], "the rows of 15 yuan and more")
    }

    function test_failedRevealLeavesTheMessage() {
        const page = makeLoadedPage(3)
        page.exportLoadedOrdersWithActions()
        const path = fileManager.filePath("exports/gone.xlsx")
        page.exportLoadedOrdersToDesktopPath("file://" + encodeURI(path))
        verify(page.exportRevealTimer.running)
        // The file disappears before the reveal: the file manager cannot show it.
        verify(fileManager.removeFile(path))
        tryCompare(page, "exportActionMessage", "订单已导出：" + path, 5000)
        compare(fileManager.openedFolders(), [])
        compare(page.pendingExportRevealPath, "")
    }

    function test_emptyListWritesNothing() {
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [] })
        const page = makeLoadedPage(0)
        page.exportLoadedOrdersWithActions()
        const path = fileManager.filePath("exports/empty.xlsx")
        page.desktopExportDialog.ensure().selectedFile = "file://" + encodeURI(path)
        page.desktopExportDialog.ensure().accept()
        verify(!fileManager.fileExists(path))
        compare(orderController.errorMessage, "暂无可导出的订单数据")
        verify(!page.exportRevealTimer.running)
        compare(page.lastExportFilePath, "")
        verify(!page.exportActionsDialog.opened)
    }

    // Each kind's button sends its rows to the controller that owns the kind; with nothing
    // loaded each controller refuses in its own words, and nothing opens.
    function test_exportGoesToTheKindsController_data() {
        return [
            { tag: "payment orders, desktop", profile: "windows", start: "exportLoadedOrdersWithActions",
              target: "payment", controller: "order", message: "暂无可导出的订单数据" },
            { tag: "group-buy records, desktop", profile: "windows", start: "exportGroupBuyOrdersWithActions",
              target: "groupbuy", controller: "groupbuy", message: "暂无可导出的团购订单数据" },
            { tag: "store-platform orders, desktop", profile: "windows", start: "exportZelOrdersWithActions",
              target: "zel", controller: "groupbuy", message: "暂无可导出的Zelmart订单数据" },
            { tag: "group-buy records, android", profile: "android", start: "exportGroupBuyOrdersWithActions",
              target: "groupbuy", controller: "groupbuy", message: "暂无可导出的团购订单数据" },
            { tag: "payment orders, android", profile: "android", start: "exportLoadedOrdersWithActions",
              target: "payment", controller: "order", message: "暂无可导出的订单数据" }
        ]
    }

    function test_exportGoesToTheKindsController(data) {
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [] })
        const page = makeLoadedPage(0)
        AppPlatform.profile = data.profile
        const path = fileManager.filePath("kinds/" + data.target + ".xlsx")
        page[data.start]()
        compare(page.exportTarget, data.target)
        if (data.profile === "windows") {
            tryCompare(page.desktopExportDialog, "visible", true, 3000)
            page.desktopExportDialog.close()
            page.exportLoadedOrdersToDesktopPath("file://" + encodeURI(path))
        }
        const controller = data.controller === "order" ? orderController : groupBuyController
        compare(controller.errorMessage, data.message)
        verify(!fileManager.fileExists(path))
        verify(!page.exportRevealTimer.running)
        verify(!page.exportActionsDialog.opened)
        compare(page.lastExportFilePath, "")
    }

    function test_cancelledDialogExportsNothing() {
        const page = makeLoadedPage(3)
        page.exportLoadedOrdersWithActions()
        tryCompare(page.desktopExportDialog, "visible", true, 3000)
        page.desktopExportDialog.ensure().reject()
        verify(!page.exportRevealTimer.running)
        compare(page.lastExportFilePath, "")
    }

    function test_mobileExportOffersShareAndLocation_data() {
        return [
            { tag: "share", button: "shareButton", message: "无法打开系统分享，请到文件管理中查找导出文件。" },
            { tag: "open location", button: "openLocationButton",
              message: "无法打开文件位置，请到文件管理中查找导出文件。" }
        ]
    }

    function test_mobileExportOffersShareAndLocation(data) {
        const page = makeLoadedPage(3)
        AppPlatform.profile = "android"
        verify(page.mobilePlatform)
        page.exportLoadedOrdersWithActions()
        const dialog = page.exportActionsDialog.ensure()
        tryCompare(dialog, "opened", true, 3000)
        verify(!page.desktopExportDialog.visible)
        compare(page.lastExportFilePath, orderController.lastExportPath)
        verify(fileManager.fileExists(page.lastExportFilePath), "the controller wrote to its default folder")
        compare(page.exportActionMessage, "订单已导出，可以直接分享给别人，或打开文件所在位置。")
        compare(dialog.contentItem.parent.Accessible.name, "订单导出完成")
        // At most 420 wide, centred over the window, 36 taller than its content.
        const overlay = dialog.parent
        compare(dialog.width, Math.min(420, overlay.width - 48))
        compare(dialog.x, (overlay.width - dialog.width) / 2)
        compare(dialog.y, (overlay.height - dialog.height) / 2)
        compare(dialog.height, dialog.contentItem.implicitHeight + 36)
        verify(dialog.modal)
        compare(dialog.closePolicy, Popup.CloseOnEscape | Popup.CloseOnPressOutside)
        waitForRendering(dialog.contentItem)
        grabImage(dialog.contentItem.parent).save(qrReader.screenshotPath("cashier-order-export-actions-" + data.tag.replace(/ /g, "-")))
        const control = page.exportActionsDialog.ensure()[data.button]
        compare(control.Accessible.name, control.text)
        mouseClick(control)
        compare(page.exportActionMessage, data.message)
        verify(dialog.opened, "the dialog stays for the message")
        fileManager.removeFile(page.lastExportFilePath)
    }

    function test_noFileToShare() {
        const page = makeLoadedPage(3)
        page.shareLastExportFile()
        compare(page.exportActionMessage, "没有可分享的导出文件")
        page.openLastExportLocation()
        compare(page.exportActionMessage, "没有可打开位置的导出文件")
    }

    function test_fileUrlsAndPaths_data() {
        return [
            { tag: "windows drive url", profile: "windows", url: "file:///C:/Users/a%20b/x.xlsx",
              path: "C:/Users/a b/x.xlsx" },
            { tag: "linux url", profile: "linux", url: "file:///home/a/x.xlsx", path: "/home/a/x.xlsx" },
            { tag: "plain text stays", profile: "linux", url: "/tmp/y.xlsx", path: "/tmp/y.xlsx" }
        ]
    }

    function test_fileUrlsAndPaths(data) {
        AppPlatform.profile = data.profile
        const page = createTemporaryObject(pageComponent, testCase)
        compare(page.fileUrlToLocalPath(data.url), data.path)
        compare(page.localPathToFileUrl(""), "")
        if (data.profile === "windows")
            compare(page.localPathToFileUrl("C:\\Users\\a b\\x.xlsx"), "file:///C:/Users/a%20b/x.xlsx")
        else
            compare(page.localPathToFileUrl("/home/a b/x.xlsx"), "file:///home/a%20b/x.xlsx")
    }
}
