import QtQuick
import QtQuick.Controls
import QtTest
import MerloApp
import "../cashier/support"

// The export flow on the real order controller: the save dialog's file gets the filtered
// rows (read back with openpyxl), the file manager shows it 350 ms later, a failed reveal
// leaves its message, an empty list writes nothing, and the mobile actions dialog.
PromptTestCase {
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
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            width: 1280
            height: 800
            clock: function () { return testCase.morning }
        }
    }

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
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

    // `shown`: in the window, so that the tab's screens are made.
    function makeLoadedPage(count, shown) {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, shown ? testCase.Window.window.contentItem : testCase)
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

    // The station's export folder: "NorvalyTillmoro导出" in the download folder the desktop declares.
    function exportFolder() {
        return fileManager.downloadFolder() + "/NorvalyTillmoro导出"
    }

    function test_desktopExportWritesTheFilteredRowsAndReveals_data() {
        return [
            { tag: "the proposed file, accepted in the dialog", file: "" },
            { tag: "a chosen file:///…/x.xlsx", file: "x.xlsx" }
        ]
    }

    function test_desktopExportWritesTheFilteredRowsAndReveals(data) {
        const page = makeLoadedPage(3)
        const dialog = page.desktopExportDialog.ensure()
        page.paymentRefundOnly = true
        page.exportLoadedOrdersWithActions()
        compare(page.exportTarget, "payment")
        tryCompare(dialog, "visible", true, 3000)
        compare(dialog.title, "保存订单导出")
        compare(dialog.defaultSuffix, "xlsx")
        compare(dialog.nameFilters, ["Excel 文件 (*.xlsx)"])
        compare(dialog.proposedName, "订单明细-20240301-100005.xlsx")
        compare(page.fileUrlToLocalPath(String(dialog.currentFolder)), exportFolder(), "it opens in the export folder")
        // A filter changed while the dialog is open counts: the file holds the rows as they are at acceptance.
        page.paymentRefundOnly = false
        page.orderMinAmountText = "15"

        const folderPath = data.file.length > 0 ? fileManager.filePath("chosen/x").replace(/\/x$/, "") : exportFolder()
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
        // The wait is the one checked above; the reveal it leads to need not last all of it.
        page.exportRevealTimer.interval = 20
        tryVerify(function () { return fileManager.openedFolders().length === 1 }, 5000)
        compare(fileManager.openedFolders()[0], folderPath)
        compare(page.exportActionMessage, "")

        const book = fileManager.readWorkbook(path)
        verify(book.cells !== undefined, "openpyxl reads the workbook")
        compare(String(book.cells.A1), "订单号")
        compare(columnA(book).sort(), ["702", "703"], "the rows of 15 yuan and more")
        verify(fileManager.removeFile(path))
    }

    // Where the desktop offers no file dialog, Qt's own one is shown: it opens on the proposed file in the
    // export folder, speaks Chinese, and starts in the name with the name selected.
    function test_qtSaveDialogOpensOnTheProposedFile() {
        const page = makeLoadedPage(3)
        verify(fileManager.removeFolder(exportFolder()))
        page.exportLoadedOrdersWithActions()
        const dialog = page.desktopExportDialog.ensure()
        const fallback = dialog.fallback
        tryVerify(function () { return fallback.fileNameField !== null }, 3000, "Qt's dialog is shown")
        verify(fileManager.folderExists(exportFolder()), "the export folder is made for the dialog to show")
        compare(page.fileUrlToLocalPath(String(dialog.currentFolder)), exportFolder())
        compare(fallback.fileNameField.text, "订单明细-20240301-100005.xlsx")
        tryVerify(function () { return fallback.fileNameField.activeFocus }, 3000, "typing goes to the name")
        compare(fallback.fileNameField.selectedText, fallback.fileNameField.text)
        compare(fallback.acceptButton.text, "保存")
        compare(fallback.rejectButton.text, "取消", "Qt's own texts are translated")
        waitForFrame(fallback.folderList)
        grabImage(testCase).save(qrReader.screenshotPath("cashier-order-export-save-dialog"))
        dialog.close()
    }

    // Qt's save dialog: its controls without a text of their own have a spoken name, and no stop that
    // Tab reaches in it is left without a name or a text to speak (Qt's controls speak their text).
    function test_qtSaveDialogNames_data() {
        return [
            { tag: "the name field", item: "fileNameField", name: "文件名" },
            { tag: "the folder-up button", item: "upButton", name: "上一级文件夹" }
        ]
    }

    function test_qtSaveDialogNames(data) {
        const page = makeLoadedPage(3)
        page.exportLoadedOrdersWithActions()
        const dialog = page.desktopExportDialog.ensure()
        const fallback = dialog.fallback
        tryVerify(function () { return fallback.fileNameField !== null }, 3000, "Qt's dialog is shown")
        const item = fallback[data.item]
        verify(item !== null, data.item + " is found")
        verify(item.visible && item.activeFocusOnTab, data.item + " is a Tab stop")
        compare(item.Accessible.name, data.name)
        const unnamed = []
        const walk = function (at) {
            if (!at || !at.visible)
                return
            // A field's text is what was typed, not what it is.
            const spoken = at.Accessible.name || (at.Accessible.role === Accessible.EditableText ? ""
                                                                                                 : at.text || at.displayText)
            if (at.activeFocusOnTab && at.enabled && String(spoken || "").length === 0)
                unnamed.push(String(at))
            for (let i = 0; i < at.children.length; ++i)
                walk(at.children[i])
        }
        walk(fallback.folderList.parent)
        compare(unnamed, [], "unnamed Tab stops of the dialog")
        dialog.close()
    }

    // The keyboard answers Qt's save dialog: Return saves from the name and on 保存, answers 取消, and
    // entering a folder from the list keeps the name.
    function test_qtSaveDialogKeys_data() {
        return [
            { tag: "Return in the name field", focus: "name", key: Qt.Key_Return, file: "订单明细-20240301-100005.xlsx" },
            { tag: "a typed name, Enter", focus: "name", typed: "may", key: Qt.Key_Enter, file: "may.xlsx" },
            { tag: "Return on 保存", focus: "accept", key: Qt.Key_Return, file: "订单明细-20240301-100005.xlsx" },
            { tag: "Return on 取消", focus: "reject", key: Qt.Key_Return, file: "" },
            { tag: "Return on a folder of the list, then on 保存", focus: "folder", key: Qt.Key_Return,
              file: "archive/订单明细-20240301-100005.xlsx" },
            { tag: "a typed name, then into a folder", focus: "folder", typed: "may", key: Qt.Key_Return,
              file: "archive/may.xlsx" }
        ]
    }

    function test_qtSaveDialogKeys(data) {
        const page = makeLoadedPage(3)
        accessibilityAnnouncer.reset()
        verify(fileManager.removeFolder(exportFolder()))
        if (data.focus === "folder")
            verify(fileManager.makeFolder(exportFolder() + "/archive"))
        const exportedBefore = orderController.lastExportPath
        page.exportLoadedOrdersWithActions()
        const dialog = page.desktopExportDialog.ensure()
        const fallback = dialog.fallback
        tryVerify(function () { return fallback.fileNameField !== null && fallback.fileNameField.activeFocus }, 3000)
        if (data.typed) {
            for (let i = 0; i < data.typed.length; ++i)
                keyClick(data.typed.charAt(i))
            compare(fallback.fileNameField.text, data.typed)
        }
        if (data.focus === "accept") {
            fallback.acceptButton.forceActiveFocus()
        } else if (data.focus === "reject") {
            fallback.rejectButton.forceActiveFocus()
        } else if (data.focus === "folder") {
            // Down the list to the folder, then into it.
            fallback.folderList.forceActiveFocus()
            tryVerify(function () { return fallback.folderList.count > 0 }, 3000, "the list shows the folder")
            keyClick(Qt.Key_Down)
            tryVerify(function () {
                const row = fallback.folderList.currentItem
                return row !== null && row.fileIsDir && row.fileName === "archive"
            }, 3000)
            compare(fallback.fileNameField.text, data.typed ? data.typed : "订单明细-20240301-100005.xlsx",
                    "a folder row does not take the name's place")
            keyClick(Qt.Key_Return)
            tryVerify(function () { return String(dialog.currentFolder).endsWith("/archive") }, 3000, "into the folder")
            tryCompare(fallback.fileNameField, "text", data.typed ? data.typed : "订单明细-20240301-100005.xlsx")
            verify(dialog.visible)
            fallback.acceptButton.forceActiveFocus()
        }
        keyClick(data.key, data.key === Qt.Key_Enter ? Qt.KeypadModifier : Qt.NoModifier)
        tryCompare(dialog, "visible", false, 3000)
        if (data.file.length === 0) {
            compare(orderController.lastExportPath, exportedBefore, "nothing written")
            verify(!page.exportRevealTimer.running)
            verify(accessibilityAnnouncer.announcements.indexOf("订单已导出") < 0, "nothing said written")
            return
        }
        const path = exportFolder() + "/" + data.file
        verify(fileManager.fileExists(path), "saved as " + path + ", not " + orderController.lastExportPath)
        compare(accessibilityAnnouncer.last(), "订单已导出")
        compare(page.lastExportFilePath, path)
        verify(fileManager.removeFile(path))
    }

    function test_failedRevealLeavesTheMessage() {
        const page = makeLoadedPage(3)
        page.exportLoadedOrdersWithActions()
        const path = fileManager.filePath("exports/gone.xlsx")
        page.exportLoadedOrdersToDesktopPath("file://" + encodeURI(path))
        verify(page.exportRevealTimer.running)
        // The file disappears before the reveal: the file manager cannot show it.
        verify(fileManager.removeFile(path))
        // The wait's length is checked by the export test above; here only what follows it counts.
        page.exportRevealTimer.interval = 20
        tryCompare(page, "exportActionMessage", "订单已导出：" + path, 5000)
        compare(fileManager.openedFolders(), [])
        compare(page.pendingExportRevealPath, "")
        page.desktopExportDialog.close()
    }

    // An empty list is said before any dialog opens, in the list's status line.
    function test_emptyListWritesNothing() {
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [] })
        const page = makeLoadedPage(0, true)
        const exportedBefore = orderController.lastExportPath
        page.exportLoadedOrdersWithActions()
        compare(orderController.errorMessage, "暂无可导出的订单数据")
        compare(accessibilityAnnouncer.last(), "暂无可导出的订单数据")
        compare(page.desktopExportDialog.item, null, "no dialog is made")
        tryVerify(function () { return page.shellContent.ordersPanel !== null }, 3000)
        compare(page.shellContent.ordersPanel.statusLine.text, "暂无可导出的订单数据")
        compare(orderController.lastExportPath, exportedBefore)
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
        const controller = data.controller === "order" ? orderController : groupBuyController
        compare(controller.errorMessage, data.message, "said at once")
        verify(!page.desktopExportDialog.visible, "no dialog opens")
        if (data.profile === "windows") {
            // A file chosen anyway goes to the same controller, which refuses the same way.
            page.exportLoadedOrdersToDesktopPath("file://" + encodeURI(path))
            compare(controller.errorMessage, data.message)
        }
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
        waitForFrame(dialog.contentItem)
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
