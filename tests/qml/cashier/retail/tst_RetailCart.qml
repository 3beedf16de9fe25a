import QtQuick
import QtTest
import MerloApp

// The product lookup as the store platform receives it, the auto-add rule, the cart's quantities
// and stock, and the quote that follows every change.
RetailFixture {
    id: testCase

    name: "RetailCart"

    function test_lookup_key_data() {
        return [
            { tag: "13 digits", text: "6901234567892", key: "barcode" },
            { tag: "six letters and digits", text: "ab12cd", key: "keyword" },
            { tag: "eight letters and digits", text: "ab12cd34", key: "barcode" },
            { tag: "name with a blank", text: "可乐 500", key: "keyword" },
            { tag: "long Chinese name with digits", text: "可口可乐330毫升装", key: "barcode" },
        ]
    }

    function test_lookup_key(data) {
        const page = retailPage()
        answerLookup([])
        page.retailLookupProduct(data.text, "button")
        const sent = queries(lookupPath)
        compare(sent.length, 1)
        const expected = { storeId: "r-1" }
        expected[data.key] = data.text
        compare(sent[0], expected)
        compare(page.retailMessage, "未找到商品")
        compare(page.retailProductInputText, "", "the field was not typed into")
    }

    function test_scanned_barcode_adds_its_product() {
        const page = retailPage()
        answerLookup([water])
        // A completed scanner code takes the route the scanner's codes take.
        page.handleSerialScanCompleted("6901234567892", true)
        compare(queries(lookupPath)[0].barcode, "6901234567892")
        compare(quantities(page), ["A×1"])
        compare(page.retailProductInputText, "")
        compare(bodies(quotePath).length, 1, "the cart is quoted")
    }

    // The box on the station's serial line: the product field arms it as it takes the focus, and the
    // barcode the box sends adds its one product without a key pressed.
    function test_barcode_from_the_scanner_box_adds_its_product() {
        const page = retailPage(true)
        tryCompare(page, "activeSmartScanPurpose", "retailProduct", 5000)
        answerLookup([water])
        scannerBox.send("6901234567892\r")
        // The page replaces its cart array on each change: ask the page each time, not one array.
        tryVerify(function () { return page.retailCartItems.length === 1 }, 5000, "the scanned product is in the cart")
        compare(queries(lookupPath)[0].barcode, "6901234567892")
        compare(quantities(page), ["A×1"])
        compare(page.retailProductInputText, "")
        tryVerify(function () { return bodies(quotePath).length === 1 }, 5000, "the cart is quoted")
    }

    function test_candidates_data() {
        return [
            { tag: "two specifications without a spec id",
              products: [{ productId: "C", productName: "T恤", specs: [{ id: "m" }, { id: "l" }] }], candidates: 1 },
            { tag: "stock zero", products: [{ productId: "D", productName: "面包", stock: 0 }], candidates: 1 },
            { tag: "two products", products: [water, cola], candidates: 2 },
            { tag: "one variant", products: [{ productId: "E", productName: "杯子", specs: [{ id: "x" }] }],
              candidates: 0 },
        ]
    }

    function test_candidates(data) {
        const page = retailPage()
        answerLookup(data.products)
        page.retailLookupProduct("x", "button")
        compare(page.retailProductCandidates.length, data.candidates)
        compare(page.retailCartItems.length, data.candidates === 0 ? 1 : 0)
        if (data.candidates > 0)
            compare(page.retailMessage, "请选择具体商品或规格")
    }

    function test_choosing_a_stock_zero_candidate_is_refused() {
        const page = retailPage()
        answerLookup([{ productId: "D", productName: "面包", stock: 0 }])
        page.retailLookupProduct("面包", "button")
        page.retailAddProduct(page.retailProductCandidates[0])
        compare(page.retailMessage, "该商品库存不足")
        compare(page.retailCartItems.length, 0)
    }

    function test_stored_stock_limits_the_quantity() {
        const page = retailPage()
        const limited = { productId: "S", productName: "限量茶", priceCents: 500, stock: 2 }
        add(page, limited)
        add(page, limited)
        compare(quantities(page), ["S×2"])
        // A newer lookup's stock does not lift the limit stored at the first add.
        add(page, { productId: "S", productName: "限量茶", priceCents: 500, stock: 99 })
        compare(page.retailMessage, "该商品库存不足")
        compare(quantities(page), ["S×2"])
        page.retailAdjustItem(0, 1)
        compare(quantities(page), ["S×2"])
    }

    function test_cart_order_and_items_payload() {
        const page = retailPage()
        add(page, cola)
        add(page, water)
        add(page, water)
        compare(quantities(page), ["A×2", "B×1"])
        compare(JSON.parse(page.retailItemsPayloadJson()),
                [{ productId: "A", quantity: 2 }, { productId: "B", quantity: 1, specId: "s1" }])
        compare(lastBody(quotePath).items,
                [{ productId: "A", quantity: 2 }, { productId: "B", quantity: 1, specId: "s1" }])
        // Raising an older entry moves it to the top.
        add(page, cola)
        compare(quantities(page), ["B×2", "A×2"])
    }

    function test_minus_at_one_sends_nothing() {
        const page = retailPage()
        add(page, water)
        const quotes = bodies(quotePath).length
        page.retailAdjustItem(0, -1)
        compare(quantities(page), ["A×1"])
        compare(bodies(quotePath).length, quotes)
    }

    function test_every_change_is_quoted_and_the_amounts_follow() {
        const page = retailPage()
        const amounts = workspaceOf(page).amounts
        storePlatform.setOpenAnswer("POST", quotePath, { amountCents: 150, payableCents: 150 })
        add(page, water)
        compare(amounts.orderAmountLabel.text, "订单金额 ¥1.50")
        compare(amounts.payableLabel.text, "待支付 ¥1.50")
        compare(amounts.discountCents, 50, "the list price 2.00 less the quoted 1.50")

        storePlatform.setOpenAnswer("POST", quotePath, { amountCents: 300, payableCents: 100,
                                                         balancePlan: { balanceAmountCents: 200 } })
        page.retailAdjustItem(0, 1)
        compare(bodies(quotePath).length, 2)
        compare(amounts.orderAmountLabel.text, "订单金额 ¥3.00")
        compare(amounts.balanceCents, 200)
        compare(amounts.payableLabel.text, "待支付 ¥1.00")
        compare(amounts.discountCents, 100)

        // A failed quote falls back to the list prices.
        storePlatform.scriptRejection(quotePath, "报价服务维护中")
        page.retailRemoveItem(0)
        compare(page.retailCartItems.length, 0)
        compare(amounts.orderAmountLabel.text, "订单金额 ¥0.00")
        add(page, cola)
        compare(page.retailMessage, "报价服务维护中")
        compare(amounts.orderAmountLabel.text, "订单金额 ¥3.50")
    }

    function test_member_and_rights_replace_each_other() {
        const page = retailPage()
        add(page, water)
        storePlatform.setOpenAnswer("POST", memberPath, { customer: { nickname: "王女士", phoneMasked: "138****0000",
                                                                      balance: { balanceCents: 8750 },
                                                                      memberTypeId: "T1" } })
        storePlatform.setOpenAnswer("POST", rightsPath, { customer: { name: "李先生" },
                                                          cards: [{ name: "月卡" }, { name: "次卡" }] })
        // A scanned 11-digit number starting with 1 is a mobile number.
        page.activeSmartScanPurpose = "retailRights"
        page.handleSerialScanCompleted("13800138000", true)
        compare(lastBody(rightsPath).phone, "13800138000")
        compare(lastBody(quotePath).rightsPhone, "13800138000")
        compare(lastBody(quotePath).useBalance, false)
        compare(workspaceOf(page).customerLine.text, "李先生，月卡等2张")

        // A member code in lower case is a member code, sent as typed; the rights card goes.
        page.handleSerialScanCompleted("zelmc_x", true)
        compare(lastBody(memberPath).code, "zelmc_x")
        compare(page.retailMemberCode, "zelmc_x")
        compare(page.retailRightsIdentity, "")
        compare(page.retailRightsMode, false)
        const quote = lastBody(quotePath)
        compare(quote.memberCode, "zelmc_x")
        compare(quote.memberTypeId, "T1")
        compare(quote.useBalance, true)
        verify(quote.rightsPhone === undefined)
        compare(workspaceOf(page).customerLine.text, "王女士 138****0000，余额87.50元")

        // A rights identity drops the member code and the balance.
        verify(page.retailResolveRights("RC-77", true))
        compare(lastBody(rightsPath).code, "RC-77")
        compare(lastBody(quotePath).rightsCode, "RC-77")
        verify(lastBody(quotePath).memberCode === undefined)
        compare(lastBody(quotePath).useBalance, false)
        compare(page.retailMemberCode, "")
    }

    function test_keyboard_on_the_cart() {
        const page = retailPage()
        const workspace = workspaceOf(page)
        add(page, { productId: "C1", productName: "甲", priceCents: 100 })
        add(page, { productId: "C2", productName: "乙", priceCents: 100 })
        add(page, { productId: "C3", productName: "丙", priceCents: 100 })
        compare(quantities(page), ["C3×1", "C2×1", "C1×1"])
        const list = workspace.cartList
        waitForRendering(list)

        // "+" names the row by its quantity and amount only.
        list.focusCartItem(1, false)
        compare(list.itemAtIndex(1).Accessible.name, "乙，数量1，金额1.00元")
        keyClick(Qt.Key_Plus)
        compare(quantities(page), ["C3×1", "C2×2", "C1×1"])
        tryVerify(function () { return list.itemAtIndex(1) && list.itemAtIndex(1).activeFocus }, 5000)
        compare(list.itemAtIndex(1).Accessible.name, "数量2，金额2.00元")
        keyClick(Qt.Key_Down)
        compare(list.itemAtIndex(2).Accessible.name, "甲，数量1，金额1.00元")

        // Delete on a middle row focuses the row that took its place.
        list.focusCartItem(1, false)
        keyClick(Qt.Key_Delete)
        compare(quantities(page), ["C3×1", "C1×1"])
        tryVerify(function () { return list.itemAtIndex(1) && list.itemAtIndex(1).activeFocus }, 5000)
        compare(page.retailCartFocusedIndex, 1)

        // On the bottom row, the new bottom row; on the only row, the product field.
        keyClick(Qt.Key_Delete)
        tryVerify(function () { return list.itemAtIndex(0) && list.itemAtIndex(0).activeFocus }, 5000)
        keyClick(Qt.Key_Delete)
        compare(page.retailCartItems.length, 0)
        tryVerify(function () { return workspace.productField.activeFocus }, 5000)
    }

    function test_typed_name_waits_and_a_barcode_looks_up_by_itself() {
        const page = retailPage()
        page.retailProductSubmitDelayMs = 30
        const workspace = workspaceOf(page)
        answerLookup([water])
        const field = workspace.productField
        field.text = "可乐"
        field.textEdited()
        verify(!workspace.productSubmitTimer.running, "a short name starts no lookup")
        field.text = "6901234567892"
        field.textEdited()
        verify(workspace.productSubmitTimer.running)
        tryVerify(function () { return page.retailCartItems.length === 1 }, 5000)
        compare(queries(lookupPath).length, 1)
    }
}
