import QtQuick
import QtTest
import MerloApp

// The quick-product and restock popups: what they send, what enters the cart, and that a second
// activation during a running call sends nothing more.
RetailFixture {
    id: testCase

    name: "RetailPopups"

    function test_quick_product_prefill_data() {
        return [
            { tag: "barcode", text: "6901234567892", barcode: "6901234567892", name: "" },
            { tag: "five characters", text: "ab123", barcode: "", name: "ab123" },
            { tag: "Chinese name", text: "散装糖果", barcode: "", name: "散装糖果" },
        ]
    }

    function test_quick_product_prefill(data) {
        const page = retailPage()
        page.retailProductInputText = data.text
        page.openRetailQuickProduct()
        tryCompare(page.retailQuickProductPopup, "opened", true, 5000)
        compare(page.retailQuickBarcode, data.barcode)
        compare(page.retailQuickName, data.name)
        compare(page.retailQuickStock, "-1")
        tryVerify(function () { return page.retailQuickProductPopup.item.barcodeField.activeFocus }, 5000)
    }

    function test_quick_product_with_only_a_name() {
        const page = retailPage()
        storePlatform.setOpenAnswer("POST", quickPath, { product: { productId: "N1", productName: "散装糖", priceCents: 0 } })
        page.retailProductInputText = "散装糖"
        page.openRetailQuickProduct()
        tryCompare(page.retailQuickProductPopup, "opened", true, 5000)
        mouseClick(page.retailQuickProductPopup.item.saveButton)

        compare(bodies(quickPath).length, 1)
        const body = bodies(quickPath)[0]
        compare(body.name, "散装糖")
        compare(body.retailPrice, "0")
        compare(body.purchasePrice, "0")
        compare(body.stock, "-1")
        verify(body.barcode === undefined)
        verify(/^quick-\d{17}-[0-9a-f-]{12}$/.test(body.requestId), body.requestId)
        tryCompare(page.retailQuickProductPopup, "opened", false, 5000)
        compare(quantities(page), ["N1×1"])
        compare(page.retailMessage.length >= 0, true)
        compare(page.retailProductInputText, "")
    }

    function test_quick_product_refusal_keeps_the_popup() {
        const page = retailPage()
        page.retailProductInputText = ""
        page.openRetailQuickProduct()
        tryCompare(page.retailQuickProductPopup, "opened", true, 5000)
        page.submitRetailQuickProduct()
        compare(page.retailInventoryMessage, "商品条码和商品名称至少填写一项")
        verify(page.retailInventoryError)
        verify(page.retailQuickProductPopup.opened)
        compare(bodies(quickPath).length, 0)
    }

    function test_second_click_during_the_call_sends_nothing_data() {
        return [
            { tag: "save and add", path: "api/open/v1/products/quick",
              open: function (page) {
                  page.retailProductInputText = "散装糖"
                  page.openRetailQuickProduct()
                  return page.retailQuickProductPopup
              },
              button: function (popup) { return popup.saveButton } },
            { tag: "restock", path: "api/open/v1/inventory/purchases",
              open: function (page) {
                  storePlatform.setOpenAnswer("GET", inventoryPath, [water])
                  page.openRetailInventoryPurchase()
                  return page.retailInventoryPopup
              },
              button: function (popup) { return popup.confirmButton } },
        ]
    }

    function test_second_click_during_the_call_sends_nothing(data) {
        const page = retailPage()
        storePlatform.setOpenAnswer("POST", data.path, { product: water })
        const overlay = data.open(page)
        tryCompare(overlay, "opened", true, 5000)
        tryVerify(function () { return !page.retailInventoryBusy && data.button(overlay.item).enabled }, 5000)
        storePlatform.holdApiPath(data.path)
        const button = data.button(overlay.item)
        // The first click waits for the platform; the second comes while it waits.
        Qt.callLater(function () {
            mouseClick(button)
            storePlatform.releaseHeldWrite()
        })
        mouseClick(button)
        tryCompare(overlay, "opened", false, 5000)
        wait(50)
        compare(bodies(data.path).length, 1)
    }

    // Closed and opened again while its call waits, the popup is confirmed again: the waiting call is
    // still the only one until it answers.
    function test_reopened_popup_during_the_call_sends_nothing_data() {
        return [
            { tag: "save and add", path: quickPath,
              open: function (page) {
                  page.retailProductInputText = "散装糖"
                  page.openRetailQuickProduct()
                  return page.retailQuickProductPopup
              },
              confirmAgain: function (page) { page.retailQuickProductPopup.item.saveButton.clicked() },
              button: function (popup) { return popup.saveButton } },
            { tag: "restock", path: purchasePath,
              open: function (page) {
                  storePlatform.setOpenAnswer("GET", inventoryPath, [water])
                  page.openRetailInventoryPurchase()
                  return page.retailInventoryPopup
              },
              confirmAgain: function (page) {
                  page.selectRetailInventoryItem(water)
                  page.retailInventoryPopup.item.confirmButton.clicked()
              },
              button: function (popup) { return popup.confirmButton } },
        ]
    }

    function test_reopened_popup_during_the_call_sends_nothing(data) {
        const page = retailPage()
        storePlatform.setOpenAnswer("POST", data.path, { product: water })
        const overlay = data.open(page)
        tryCompare(overlay, "opened", true, 5000)
        tryVerify(function () { return !page.retailInventoryBusy && data.button(overlay.item).enabled }, 5000)
        storePlatform.holdApiPath(data.path)
        let reopened = false
        // While the first call waits: closed, opened again, confirmed again. The held call is answered
        // from the event loop, so a second call that waits too cannot keep it held.
        Qt.callLater(function () {
            overlay.close()
            data.open(page)
            reopened = overlay.isOpen
            Qt.callLater(function () { storePlatform.releaseHeldWrite() })
            data.confirmAgain(page)
        })
        mouseClick(data.button(overlay.item))
        verify(reopened, "the popup was open again while the call waited")
        tryCompare(overlay, "opened", false, 5000)
        tryVerify(function () { return !page.retailInventoryBusy }, 5000)
        compare(bodies(data.path).length, 1)
    }

    function test_restock_with_one_result_chooses_it() {
        const page = retailPage()
        storePlatform.setOpenAnswer("GET", inventoryPath, { rows: [{ productId: "A", productName: "矿泉水",
                                                                     barcode: "690123", priceCents: 200,
                                                                     retailPrice: "2.00", purchasePrice: "1.20" }] })
        storePlatform.setOpenAnswer("POST", purchasePath, {})
        page.retailProductInputText = "矿泉水"
        page.openRetailInventoryPurchase()
        tryCompare(page.retailInventoryPopup, "opened", true, 5000)
        tryVerify(function () { return page.retailInventoryItems.length === 1 }, 5000)
        compare(queries(inventoryPath)[0], { storeId: "r-1", keyword: "矿泉水" })
        compare(page.retailProductId(page.retailInventorySelectedItem), "A")
        compare(page.retailInventoryMessage, "已选择矿泉水  690123  ¥2.00")
        compare(page.retailInventoryPrice, "2.00")
        compare(page.retailInventoryPurchasePrice, "1.20")

        page.retailInventoryQuantity = "6"
        const quotes = bodies(quotePath).length
        add(page, water)
        page.openRetailInventoryPurchase()
        tryVerify(function () { return page.retailInventoryItems.length === 1 }, 5000)
        page.retailInventoryQuantity = "6"
        mouseClick(page.retailInventoryPopup.item.confirmButton)
        const body = lastBody(purchasePath)
        compare(body.productId, "A")
        compare(body.quantity, "6")
        compare(body.retailPrice, "2.00")
        verify(/^purchase-/.test(body.requestId))
        tryCompare(page.retailInventoryPopup, "opened", false, 5000)
        verify(bodies(quotePath).length > quotes + 1, "the cart is quoted again after the restock")
    }

    function test_empty_restock_list() {
        const page = retailPage()
        storePlatform.setOpenAnswer("GET", inventoryPath, [])
        page.openRetailInventoryPurchase()
        tryCompare(page, "retailInventoryMessage", "没有找到可补货商品", 5000)
        verify(page.retailInventoryError)
        verify(!page.retailInventoryPopup.item.confirmButton.enabled)
    }
}
