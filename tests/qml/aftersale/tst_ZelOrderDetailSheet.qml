import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The store-platform order detail sheet on the real group-buy controller and the fake store
// platform: the detail list of a loaded order, reopening, refresh, the refund button, closing
// by Escape and by a function key, and a grab of the sheet.
PromptTestCase {
    id: testCase

    name: "ZelOrderDetailSheet"
    when: windowShown
    width: 1280
    height: 800

    readonly property string detailPath: "api/open/v1/orders/ZO-1"
    // The list's row of the order: what the orders page carried, its verify record among it.
    readonly property var listRow: ({ id: "ZO-1", orderNo: "ZO-1", productName: "双人餐", orderAmount: 99,
                                      deliveryMode: "ticket", verifiedQuantity: 3, verifyRecords: [verifyRecord] })
    readonly property var verifyRecord: ({ id: "VR-1", verifyNo: "VER-1", status: "valid", revokableQuantity: 3.7,
                                           verifiedQuantity: 3, verifiedAtText: "2024-05-02 12:00",
                                           operatorAccount: "demo", storeName: "一店" })
    readonly property var detailOrder: ({
        orderNo: "ZO-1", tillmoroOrderNo: "T-900", thirdPartyPaymentOrderNo: "4200009", providerOrderNoLabel: "微信订单号",
        items: [{ productName: "双人餐", specName: "周末", quantity: 2, price: 49.5, totalAmount: 99 }],
        quantity: 5, verifiedQuantity: 3, orderAmount: 99, discountAmount: 10, paymentMethod: "微信支付",
        deliveryMode: "ticket", verifyStatus: "partial_verified",
        cardCodeSummary: { issued: 5 },
        cardCodes: [{ maskedCode: "AB****01", issuedAtText: "2024-05-01 10:00" }, { maskedCode: "AB****02" }],
        refundOrders: [{ refundNo: "RF-1", refundAmount: 19.8, statusText: "退款成功" }],
        appointments: [{ appointmentNo: "AP-1", startAtText: "2024-05-03 18:00", storeName: "一店" }],
        verifyRecords: [verifyRecord],
        revokeRecords: [{ revokeNo: "REV-1", revokedAtText: "2024-05-02 13:00", reason: "顾客取消", quantity: 1,
                          operatorAccount: "demo" }]
    })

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

    function init() {
        AppPlatform.profile = "windows"
    }

    function cleanup() {
        storePlatform.setDemoPermissions(["order.read", "verify.revoke", "order.refund", "product.manage"])
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        tryVerify(function () { return !groupBuyController.zelOrdersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
    }

    function signIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "merchant login: " + loginController.errorMessage)
        storePlatform.setStores([{ id: "s-1", name: "一店", permissions: ["order.read"] }], "s-1")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
    }

    // The page on the store-platform kind of the order tab, its own first refresh over.
    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.activeTab = 1
        page.orderTab = 3
        wait(0)
        tryVerify(function () {
            return !page.deferredOrdersRefreshTimer.running && !groupBuyController.zelOrdersLoading
                    && !page.orderQueryLoading
        }, 10000, "the tab's own refresh is over")
        return page
    }

    function openSheet(page, row) {
        page.openZelOrderDetail(row)
        tryCompare(page.zelOrderDetailSheet, "opened", true)
        return page.zelOrderDetailSheet.ensure()
    }

    function itemsLabelled(items, label) {
        return items.filter(function (item) { return item.label === label })
    }

    function valueOf(items, label) {
        const found = itemsLabelled(items, label)
        return found.length > 0 ? found[0].value : undefined
    }

    function sectionIndex(items, title) {
        for (let i = 0; i < items.length; ++i) {
            if (items[i].type === "section" && items[i].title === title)
                return i
        }
        return -1
    }

    function test_loadedOrderRows() {
        signIn()
        storePlatform.setOrderDetail("ZO-1", detailOrder)
        const page = makePage()
        const sheet = openSheet(page, listRow)
        verify(page.detailOverlayVisible)
        const items = page.zelDetailItems()

        compare(valueOf(items, "订单号"), "ZO-1")
        compare(valueOf(items, "Tillmoro订单号"), "T-900")
        compare(valueOf(items, "微信订单号"), "4200009", "the platform names its provider number")
        const header = items.findIndex(function (item) { return item.type === "productHeader" })
        verify(header > 0)
        compare(items[header + 1], { type: "productRow", name: "双人餐", spec: "周末", quantity: "2", unitPrice: "49.5",
                                     subtotal: "99" })
        compare(valueOf(items, "订单金额"), "¥ 99.00")
        compare(valueOf(items, "优惠总额"), "¥ 10.00")
        compare(valueOf(items, "核销状态"), "部分核销")

        // No fulfilment data: the section stands alone before the card codes.
        const fulfilment = sectionIndex(items, "履约信息")
        verify(fulfilment > 0, "履约信息 is listed")
        compare(items[fulfilment + 1], { type: "section", title: "自动发码" })
        compare(valueOf(items, "已发卡密"), "5", "the issued count, not the two listed codes")
        compare(valueOf(items, "卡密1"), "AB****01")
        compare(valueOf(items, "卡密2"), "AB****02")
        compare(itemsLabelled(items, "发放时间").length, 1)

        verify(sectionIndex(items, "退款记录") > 0)
        compare(valueOf(items, "退款1"), "RF-1")
        compare(valueOf(items, "退款金额"), "19.8")
        compare(valueOf(items, "退款状态"), "退款成功")
        verify(sectionIndex(items, "预约记录") > 0)
        compare(valueOf(items, "预约1"), "AP-1")
        compare(valueOf(items, "开始时间"), "2024-05-03 18:00")
        compare(sectionIndex(items, "售后申请"), -1, "no after-sale requests, no section")

        // The journal: the verification, then the revocation built from the records.
        const journal = sectionIndex(items, "核销流水")
        verify(journal > sectionIndex(items, "预约记录"))
        compare(valueOf(items, "流水1"), "核销 有效")
        compare(valueOf(items, "流水2"), "撤销 已撤销")
        compare(valueOf(items, "业务流水号"), "VER-1")
        compare(valueOf(items, "核销记录号"), "VR-1")
        compare(valueOf(items, "撤销员工"), "demo")
        compare(valueOf(items, "撤销原因"), "顾客取消")

        // The order can be revoked: the action section ends the list.
        compare(items[items.length - 1], { type: "button", text: "撤销核销券", action: "zelRevoke", enabled: true })
        verify(sheet.revokeButton.visible)
        compare(sheet.listView.count, items.length)
        tryVerify(function () { return sheet.listView.currentIndex === 0 && sheet.listView.currentItem
                                       && sheet.listView.currentItem.mainControl.activeFocus }, 3000,
                  "row 0 has the focus")
        keyClick(Qt.Key_Down)
        tryVerify(function () { return sheet.listView.currentIndex === 1
                                       && sheet.listView.currentItem.mainControl.activeFocus })
        compare(sheet.listView.currentItem.mainControl.Accessible.name, "订单号，ZO-1")
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("aftersale-zel-order-detail"))
        sheet.listView.positionViewAtIndex(journal, ListView.Beginning)
        wait(0)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("aftersale-zel-order-detail-journal"))

        sheet.close()
        tryCompare(sheet, "visible", false)
        verify(!page.detailOverlayVisible)
    }

    // The platform answers the same text again: the controller stays silent, the page shows it anyway.
    function test_reopeningShowsTheDetailAgain() {
        signIn()
        storePlatform.setOrderDetail("ZO-1", detailOrder)
        const page = makePage()
        const loads = function () {
            return storePlatform.requestedApiPaths().filter(function (p) { return p === detailPath }).length
        }
        const before = loads()
        const sheet = openSheet(page, listRow)
        compare(page.selectedZelOrderDetail.tillmoroOrderNo, "T-900")
        sheet.close()
        tryCompare(sheet, "visible", false)

        openSheet(page, listRow)
        compare(loads(), before + 2)
        compare(page.selectedZelOrderDetail.tillmoroOrderNo, "T-900")
        compare(valueOf(page.zelDetailItems(), "已发卡密"), "5")
        sheet.close()
    }

    // The list's own revoke button opens the dialog over the order as loaded, without loading it again.
    function test_listActionOpensTheDialog() {
        signIn()
        storePlatform.setOrderDetail("ZO-1", detailOrder)
        const page = makePage()
        const loads = function () {
            return storePlatform.requestedApiPaths().filter(function (p) { return p === detailPath }).length
        }
        const sheet = openSheet(page, listRow)
        const before = loads()
        const list = sheet.listView
        list.currentIndex = list.count - 1
        list.positionViewAtIndex(list.currentIndex, ListView.Contain)
        wait(0)
        compare(list.currentItem.itemType, "button")
        mouseClick(list.currentItem.mainControl)
        tryCompare(page.zelRevokeDialog, "opened", true)
        compare(loads(), before)
        compare(page.selectedZelOrderDetail.tillmoroOrderNo, "T-900")
        compare(page.zelRevokeRecordId, "VR-1")
        compare(page.zelRevokeQuantityText, "3")
        page.zelRevokeDialog.close()
        sheet.close()
    }

    // A line's total as the platform sends it; without one, the unit price times the quantity.
    function test_productSubtotal_data() {
        return [
            { tag: "total sent", item: { productName: "水", quantity: 2, price: "2.00", totalAmount: "3.80" },
              subtotal: "3.80" },
            { tag: "price text", item: { productName: "水", quantity: 2, price: "2.00" }, subtotal: "4.00" },
            { tag: "price number", item: { productName: "可乐", quantity: 1, price: 3.5 }, subtotal: "3.50" },
            { tag: "unit amount", item: { productName: "可乐", quantity: 3, unitAmount: "1.5" }, subtotal: "4.50" },
            { tag: "no price", item: { productName: "可乐", quantity: 1 }, subtotal: "0" }
        ]
    }

    function test_productSubtotal(data) {
        signIn()
        storePlatform.setOrderDetail("ZO-1", { orderNo: "ZO-1", entryType: "offline", items: [data.item] })
        const page = makePage()
        const sheet = openSheet(page, listRow)
        const rows = page.zelDetailItems().filter(function (item) { return item.type === "productRow" })
        compare(rows.length, 1)
        compare(rows[0].subtotal, data.subtotal)
        sheet.close()
    }

    function test_quantityRow_data() {
        return [
            { tag: "zero", quantity: 0, shown: "暂无" },
            { tag: "absent", quantity: undefined, shown: "0" },
            { tag: "two", quantity: 2, shown: "2" }
        ]
    }

    function test_quantityRow(data) {
        signIn()
        const order = { orderNo: "ZO-1", deliveryMode: "ticket" }
        if (data.quantity !== undefined)
            order.quantity = data.quantity
        storePlatform.setOrderDetail("ZO-1", order)
        const page = makePage()
        const sheet = openSheet(page, listRow)
        compare(valueOf(page.zelDetailItems(), "购买数量"), data.shown)
        sheet.close()
    }

    // A failed load says nothing and shows the row's own fields.
    function test_failedLoadShowsTheRow() {
        signIn()
        storePlatform.setOrderDetail("ZO-1", detailOrder)
        storePlatform.scriptRejection(detailPath, "订单不存在")
        const page = makePage()
        const sheet = openSheet(page, listRow)
        compare(page.zelActionMessage, "")
        compare(Object.keys(page.selectedZelOrderDetail).length, 0)
        const items = page.zelDetailItems()
        compare(valueOf(items, "订单号"), "ZO-1")
        compare(valueOf(items, "商品明细"), "双人餐")
        compare(valueOf(items, "订单金额"), "¥ 99.00")
        verify(sectionIndex(items, "履约信息") > 0)
        sheet.close()
    }

    function test_refresh_data() {
        return [
            { tag: "loaded", rejection: "", message: "Zelmart订单已刷新", error: false },
            { tag: "refused", rejection: "订单不存在", message: "订单不存在", error: true },
            { tag: "unavailable", rejection: "服务繁忙，请稍后再试", message: "Zelmart订单刷新失败", error: true }
        ]
    }

    function test_refresh(data) {
        signIn()
        storePlatform.setOrderDetail("ZO-1", detailOrder)
        const page = makePage()
        const sheet = openSheet(page, listRow)
        const ordersBefore = storePlatform.requestedApiPaths().filter(function (p) { return p === "api/open/v1/orders" })
        if (data.rejection.length > 0)
            storePlatform.scriptRejection(detailPath, data.rejection)

        accessibilityAnnouncer.reset()
        mouseClick(sheet.refreshButton)
        compare(page.zelActionMessage, data.message)
        compare(page.zelActionError, data.error)
        const items = page.zelDetailItems()
        compare(items[sectionIndex(items, "订单操作") + 1], { type: "message", value: data.message, danger: data.error })
        // The result is at the end of a long list: it comes into view with the keyboard on it, and is heard.
        const list = sheet.listView
        tryVerify(function () {
            const row = list.currentItem
            return row !== null && row.itemType === "message" && row.mainControl.activeFocus
        }, 5000, "the message row has the keyboard")
        const row = list.currentItem
        compare(row.rowValue, data.message)
        verify(row.y >= list.contentY && row.y + row.height <= list.contentY + list.height,
               "the message row is in view: " + JSON.stringify([row.y, row.height, list.contentY, list.height]))
        tryCompare(accessibilityAnnouncer, "announcements", [data.message])
        tryVerify(function () {
            return storePlatform.requestedApiPaths().filter(function (p) { return p === "api/open/v1/orders" }).length
                    > ordersBefore.length
        }, 5000, "the order list reloads")
        tryVerify(function () { return !groupBuyController.zelOrdersLoading && !page.orderQueryLoading }, 10000)
        sheet.close()
    }

    function test_refundButton_data() {
        return [
            { tag: "till entry", fields: { entryType: "OFFLINE" }, text: "退货", shown: true },
            { tag: "till service mode", fields: { serviceModeText: "线下收银" }, text: "退货", shown: true },
            { tag: "till order type", fields: { orderTypeText: "线下收银订单" }, text: "退货", shown: true },
            { tag: "online", fields: { deliveryMode: "ticket", serviceModeText: "到店核销" }, text: "退款", shown: true },
            { tag: "without the permission", fields: { entryType: "offline" }, text: "退货", shown: false,
              permissions: ["order.read", "verify.revoke"] }
        ]
    }

    function test_refundButton(data) {
        if (data.permissions)
            storePlatform.setDemoPermissions(data.permissions)
        signIn()
        const order = { orderNo: "ZO-1" }
        for (const key in data.fields)
            order[key] = data.fields[key]
        storePlatform.setOrderDetail("ZO-1", order)
        const page = makePage()
        const sheet = openSheet(page, listRow)
        compare(sheet.refundButton.visible, data.shown)
        compare(sheet.refundButton.text, data.text)
        if (data.shown) {
            storePlatform.setOpenAnswer("GET", "api/open/v1/orders/ZO-1/refund-preview",
                                        { targetQuantity: 1, refundableQuantity: 1, recommendedRefundAmount: "9.90" })
            mouseClick(sheet.refundButton)
            tryCompare(page.zelRefundPopup, "opened", true, 5000)
            compare(page.zelRefundOrder.orderNo, "ZO-1", "the refund gets the loaded order")
            compare(page.zelRefundPopup.item.submitButton.text, data.text === "退货" ? "确认退货" : "确认退款")
            page.zelRefundPopup.close()
            tryCompare(page.zelRefundPopup, "visible", false, 5000)
        }
        sheet.close()
    }

    // The sheet's print sends the loaded order's receipt once and confirms on the sheet.
    function test_printFromTheSheet() {
        signIn()
        storePlatform.setOrderDetail("ZO-1", detailOrder)
        const page = makePage()
        const sheet = openSheet(page, listRow)
        receiptPrinter.setGroupBuyAttached(true)
        receiptPrinter.setAccept(true)
        receiptPrinter.clear()
        mouseClick(sheet.printButton)
        compare(receiptPrinter.scripts().length, 1)
        verify(receiptPrinter.scripts()[0].indexOf("ZO-1") >= 0, receiptPrinter.scripts()[0])
        compare(page.zelActionMessage, "打印指令已发送")
        verify(!page.zelActionError)
        sheet.close()
    }

    // Escape steps back one overlay at a time: the revoke dialog, then the sheet.
    function test_escapeClosesTheDialogThenTheSheet() {
        signIn()
        storePlatform.setOrderDetail("ZO-1", detailOrder)
        const page = makePage()
        const sheet = openSheet(page, listRow)
        mouseClick(sheet.revokeButton)
        tryCompare(page.zelRevokeDialog, "opened", true)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("aftersale-zel-revoke-dialog"))

        keyClick(Qt.Key_Escape)
        tryCompare(page.zelRevokeDialog, "visible", false)
        verify(sheet.opened, "the sheet stays under the dialog")
        keyClick(Qt.Key_Escape)
        tryCompare(sheet, "visible", false)
        verify(!page.detailOverlayVisible)
    }

    function test_functionKeyClosesTheSheet_data() {
        return [
            { tag: "sheet, F1", dialog: false, key: Qt.Key_F1 },
            { tag: "sheet and dialog, F1", dialog: true, key: Qt.Key_F1 }
        ]
    }

    function test_functionKeyClosesTheSheet(data) {
        signIn()
        storePlatform.setOrderDetail("ZO-1", detailOrder)
        const page = makePage()
        const sheet = openSheet(page, listRow)
        verify(page.desktopMainTabSwitchBlocked())
        if (data.dialog) {
            page.openZelRevokeDialog()
            tryCompare(page.zelRevokeDialog, "opened", true)
        }
        keyClick(data.key)
        tryCompare(sheet, "visible", false)
        tryCompare(page.zelRevokeDialog, "visible", false)
        verify(!page.detailOverlayVisible)
    }
}
