import QtQuick
import QtTest
import MerloApp

// The coupon screen's code, count and mobile rules, the lookup and verification against the real
// group-buy controller, the speech of a success and the error line's 3 s life.
CouponFixture {
    id: testCase

    name: "CouponVerifyFlow"

    function init() {
        resetStation()
    }

    // What a code typed into the desktop field and submitted with Enter turns into ("81" is also an
    // amount with Enter, so it comes from the platform input without one).
    function test_submitted_code_data() {
        return [
            { tag: "ticket typed with blanks in lower case", text: "818 abcd efgh 1234", type: 3,
              scanned: "818ABCDEFGH1234", message: "" },
            { tag: "81 waits", text: "81", type: 0, scanned: "", message: "请继续扫描完整Zelmart卡券码", amount: false },
            { tag: "818 and four more wait", text: "8181234", type: 0, scanned: "",
              message: "请继续扫描完整Zelmart卡券码" },
            { tag: "a 13-digit Meituan code beginning 81 is looked up", text: "8112345678901", type: 1,
              scanned: "8112345678901", message: "" },
            { tag: "a Douyin link keeps its case", text: "HTTPS://v.douyin.com/AbCd", type: 2,
              scanned: "HTTPS://v.douyin.com/AbCd", message: "" },
            { tag: "17 characters from 818 are a Meituan code the controller refuses",
              text: "818ABCDEFGH123456", type: 1, scanned: "818ABCDEFGH123456",
              message: "Zelmart卡券码格式不正确" }
        ]
    }

    function test_submitted_code(data) {
        serveCoupon(2)
        serveTicket(2)
        const page = readyPage()
        logInZel()
        fakeBackend.clearRequests()
        page.desktopCouponCodeText = data.text
        page.submitDesktopCouponInput(page.groupBuyTypeForCode(data.text), data.amount !== false)
        compare(page.couponVerifyScannedCode, data.scanned)
        if (data.message.length > 0) {
            compare(page.couponVerifyMessage, data.message)
            verify(page.couponVerifyError)
        }
        const lookups = requestsTo("/gdpk/info")
        if (data.type === 1 || data.type === 2) {
            if (data.message.length === 0) {
                compare(lookups.length, 1)
                compare(lookups[0].query.indexOf("type=" + data.type) >= 0, true, lookups[0].query)
            }
        } else {
            compare(lookups.length, 0)
        }
        if (data.type === 3)
            verify(storePlatform.requestedApiPaths().indexOf("api/open/v1/verify/query") >= 0)
    }

    // "查询美团" is an explicit platform: a text that could still be a ticket is looked up as it is.
    function test_explicit_meituan_never_waits() {
        serveCoupon(1)
        const page = readyPage()
        page.desktopCouponCodeText = "81"
        verify(!page.submitDesktopCouponInput(1, false), "a submit waits for the rest of a ticket")
        compare(requestsTo("/gdpk/info").length, 0)
        verify(page.queryDesktopCouponVerify(1), page.couponVerifyMessage)
        compare(requestsTo("/gdpk/info").length, 1)
        compare(page.couponVerifyScannedCode, "81")
    }

    function test_count_clamp_data() {
        return [
            { tag: "zero", value: "0", available: 3, count: 1 },
            { tag: "negative", value: "-1", available: 3, count: 1 },
            { tag: "letters", value: "abc", available: 3, count: 1 },
            { tag: "fraction", value: "2.7", available: 3, count: 2 },
            { tag: "above the available", value: "9", available: 3, count: 3 },
            { tag: "none available still offers one", value: "5", available: 0, count: 1 }
        ]
    }

    function test_count_clamp(data) {
        serveCoupon(data.available)
        const page = readyPage()
        verify(page.queryCouponVerify(meituanCode, 1, "inline"))
        compare(page.clampCouponVerifyCount(data.value), data.count)
        page.setCouponVerifyCount(data.value)
        compare(page.couponVerifyCountText, String(data.count))
    }

    function test_mobile_rule_data() {
        return [
            { tag: "Meituan without a number", ticket: false, mobile: "", verified: false },
            { tag: "Meituan with ten digits", ticket: false, mobile: "138-0000-000", verified: false },
            { tag: "Meituan with eleven digits and dashes", ticket: false, mobile: "138-0000-0000", verified: true },
            { tag: "a ticket needs none", ticket: true, mobile: "", verified: true }
        ]
    }

    function test_mobile_rule(data) {
        settingsController.groupBuyMobileRequired = true
        serveCoupon(1)
        serveTicket(1)
        const page = readyPage()
        if (data.ticket)
            logInZel()
        verify(page.queryCouponVerify(data.ticket ? ticketCode : meituanCode, 0, "inline"))
        tryVerify(function () { return page.couponLoaded() }, 5000)
        page.couponVerifyMobile = data.mobile
        compare(page.submitCouponVerify(), data.verified)
        if (!data.verified) {
            compare(page.couponVerifyMessage, "请输入至少11位数字手机号")
            compare(requestsTo("/gdpk/use").length, 0)
        } else if (!data.ticket) {
            const body = JSON.parse(requestsTo("/gdpk/use")[0].body)
            compare(body.mobile, "138-0000-0000")
        }
    }

    // An error removes code, message and coupon 3 s later; the test shortens the wait.
    function test_error_clears_after_its_delay() {
        serveCoupon(2)
        const page = readyPage({ couponVerifyErrorClearDelayMs: 3000 })
        verify(page.queryCouponVerify(meituanCode, 1, "inline"))
        page.couponVerifyMobile = ""
        settingsController.groupBuyMobileRequired = true
        verify(!page.submitCouponVerify())
        verify(page.couponVerifyError)
        compare(page.couponVerifyErrorClearTimer.interval, 3000)
        verify(page.couponVerifyErrorClearTimer.running)
        page.couponVerifyErrorClearDelayMs = 30
        page.couponVerifyErrorClearTimer.restart()
        tryCompare(page, "couponVerifyMessage", "", 2000)
        verify(!page.couponVerifyError)
        verify(!page.couponLoaded(), "the loaded coupon went with the error")
    }

    function test_verify_in_sheet_speaks_once_and_resets() {
        serveCoupon(3, "双人 套餐")
        const page = readyPage()
        spokenLog.start()
        verify(page.queryCouponVerify(meituanCode, 1, "sheet"))
        tryVerify(function () { return page.groupBuyVerifySheet.opened }, 5000)
        page.setCouponVerifyCount(2)
        verify(page.submitCouponVerify())
        const use = JSON.parse(requestsTo("/gdpk/use")[0].body)
        compare(use.count, 2)
        compare(use.code, meituanCode)
        tryVerify(function () { return !page.groupBuyVerifySheet.opened }, 5000, "the sheet closes after success")
        compare(page.desktopCouponCodeText, "")
        compare(page.couponVerifyScannedCode, "")
        const said = spoken().filter(function (m) { return m.indexOf("核销成功") >= 0 })
        compare(said, ["美团券核销成功，商品双人 套餐，核销数量2张"])
        // Its push, an hour later, with the same record id: not spoken again.
        page.clock = function () { return Date.now() + 3600000 }
        compare(page.speakGroupBuySuccessNotice("双人套餐", 2, [{ useRecordId: 5001 }], "subscription", "美团"),
                "duplicate-id")
    }

    function test_sentences_data() {
        return [
            { tag: "Meituan", simple: false, zel: false, platform: "美团", text: "美团券核销成功，商品套餐A，核销数量2张" },
            { tag: "Meituan simple", simple: true, zel: false, platform: "meituan", text: "套餐A，2张，美团券核销成功" },
            { tag: "Douyin by type", simple: false, zel: false, platform: "2", text: "抖音券核销成功，商品套餐A，核销数量2张" },
            { tag: "unknown platform", simple: false, zel: false, platform: "", text: "团购券核销成功，商品套餐A，核销数量2张" },
            { tag: "store platform", simple: false, zel: true, platform: "zel", text: "NorvalyZelmart核销成功，套餐A，核销2份" },
            { tag: "store platform simple", simple: true, zel: true, platform: "zel", text: "套餐A，2份，核销成功" }
        ]
    }

    function test_sentences(data) {
        settingsController.groupBuySimpleSpeechEnabled = data.simple
        const page = makePage()
        compare(page.groupBuySuccessSpeechMessage(" 套餐A ", 2.2, data.zel, data.platform), data.text)
    }

    // The store platform's own verification and its push name the platform differently: one speech.
    function test_ticket_verified_here_and_its_push_spoken_once() {
        serveTicket(2)
        const page = readyPage()
        logInZel()
        spokenLog.start()
        verify(page.queryCouponVerify(ticketCode, 0, "inline"))
        tryVerify(function () { return page.couponLoaded() }, 5000)
        verify(page.submitCouponVerify())
        compare(page.speakGroupBuySuccessNotice("招牌套餐", 1, [{ id: "ZR1", code: ticketCode }], "subscription",
                                                "NorvalyZelmart"), "duplicate-id")
        compare(spoken().filter(function (m) { return m.indexOf("核销") >= 0 }).length, 1, JSON.stringify(spoken()))
    }

    function test_speech_off_is_rejected_and_remembers_nothing() {
        settingsController.groupBuySpeechEnabled = false
        const page = makePage()
        compare(page.speakGroupBuySuccessNotice("套餐", 1, [{ id: 1 }], "subscription", "美团"), "speech-rejected")
        compare(page.speakGroupBuySuccessNotice("套餐", 1, [{ id: 1 }], "subscription", "美团"), "speech-rejected")
        compare(page.groupBuySpeechHistory.length, 0)
    }

    function test_cancel_asks_only_for_a_loaded_coupon() {
        serveCoupon(1)
        const page = readyPage()
        verify(page.queryCouponVerify(meituanCode, 1, "sheet"))
        tryVerify(function () { return page.groupBuyVerifySheet.opened }, 5000)
        keyPress(Qt.Key_Escape)
        keyRelease(Qt.Key_Escape)
        tryVerify(function () { return page.cancelCouponVerifyDialog.opened }, 5000)
        verify(page.groupBuyVerifySheet.opened)
        page.cancelCouponVerifyDialog.item.confirmButton.clicked()
        tryVerify(function () { return !page.groupBuyVerifySheet.opened }, 5000)
        verify(!page.couponLoaded())
        // An empty sheet closes at once.
        page.groupBuyVerifySheet.open()
        page.cancelCouponVerify()
        tryVerify(function () { return !page.groupBuyVerifySheet.opened }, 5000)
        verify(!page.cancelCouponVerifyDialog.opened)
    }

    // Escape on the cancel question answers it: the dialog closes on the release of its own press,
    // and that release does not reach the sheet, which would ask again. The sheet keeps the keyboard.
    function test_escape_dismisses_the_cancel_question() {
        serveCoupon(1)
        const page = readyPage()
        verify(page.queryCouponVerify(meituanCode, 1, "sheet"))
        tryVerify(function () { return page.groupBuyVerifySheet.opened && page.couponLoaded() }, 5000)
        keyPress(Qt.Key_Escape)
        keyRelease(Qt.Key_Escape)
        const dialog = page.cancelCouponVerifyDialog
        tryVerify(function () { return dialog.opened }, 5000, "the sheet asks before dropping the coupon")
        tryVerify(function () { return dialog.item.keepButton.activeFocus }, 3000)
        keyPress(Qt.Key_Escape)
        verify(dialog.opened, "the press alone does not close the question")
        keyRelease(Qt.Key_Escape)
        tryVerify(function () { return !dialog.isOpen }, 3000, "the release closes the question")
        wait(0)
        verify(!dialog.isOpen, "the question is not asked again")
        verify(page.groupBuyVerifySheet.opened, "the sheet stays")
        verify(page.couponLoaded(), "the coupon stays")
        let inSheet = false
        for (let at = page.Window.window.activeFocusItem; at && !inSheet; at = at.parent)
            inSheet = at === page.groupBuyVerifySheet.item.contentItem
        verify(inSheet, "the sheet has the keyboard back")
        page.cancelCouponVerify()
        dialog.item.confirmButton.clicked()
        tryVerify(function () { return !page.groupBuyVerifySheet.opened }, 5000)
    }

    function focusedItem(page) {
        return page.Window.window.activeFocusItem
    }

    // Tab walks the looked-up coupon's row of the desktop panel in its visual order and then leaves
    // the panel: no two controls send the keyboard to each other.
    function test_panel_tab_order_has_no_loop_data() {
        return [
            { tag: "one use", available: 1, stops: ["mobileField", "cancelButton", "confirmButton"] },
            { tag: "several uses", available: 3,
              stops: ["mobileField", "minusButton", "countField", "plusButton", "cancelButton", "confirmButton"] }
        ]
    }

    function test_panel_tab_order_has_no_loop(data) {
        serveCoupon(data.available)
        const page = readyPage()
        const panel = panelOf(page)
        page.desktopCouponCodeText = meituanCode
        verify(page.queryDesktopCouponVerify(1))
        tryVerify(function () { return panel.detailShown }, 5000, "the coupon is shown")
        // The lookup hands the keyboard to the product row first.
        tryVerify(function () { return page.desktopCouponProductFocusItem && page.desktopCouponProductFocusItem.activeFocus },
                  3000)
        panel.mobileField.forceActiveFocus(Qt.TabFocusReason)
        tryVerify(function () { return panel.mobileField.activeFocus })
        const within = function (item, owner) {
            for (let at = item; at; at = at.parent) {
                if (at === owner)
                    return true
            }
            return false
        }
        const seen = ["mobileField"]
        for (let i = 1; i < data.stops.length; ++i) {
            keyClick(Qt.Key_Tab)
            const item = data.stops[i]
            verify(within(focusedItem(page), panel[item]), "stop " + i + " is " + item + ", not " + focusedItem(page))
        }
        keyClick(Qt.Key_Tab)
        verify(!within(focusedItem(page), panel), "Tab from the last control leaves the panel: " + focusedItem(page))
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(within(focusedItem(page), panel.confirmButton), "Shift+Tab comes back to the last control")
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(within(focusedItem(page), panel.cancelButton), "and on back along the row")
    }

    // The product row's focus ring shows whole inside the clipping view that holds the coupon's rows,
    // also where the panel is narrow and the row stands at the view's top right.
    function test_product_row_focus_ring_shows_whole_data() {
        return [
            { tag: "1366x768", width: 1366, height: 768 },
            { tag: "1024x768", width: 1024, height: 768 }
        ]
    }

    function test_product_row_focus_ring_shows_whole(data) {
        serveCoupon(2)
        const page = readyPage({ width: data.width, height: data.height })
        page.desktopCouponCodeText = meituanCode
        verify(page.queryDesktopCouponVerify(1))
        tryVerify(function () { return page.desktopCouponProductFocusItem && page.desktopCouponProductFocusItem.activeFocus },
                  3000)
        const row = page.desktopCouponProductFocusItem
        const ring = Array.from(row.children).find(child => child.objectName === "focusRing")
        verify(ring && ring.visible, "the row shows its focus ring")
        let clipper = row.parent
        while (clipper && !clipper.clip)
            clipper = clipper.parent
        verify(clipper, "the rows sit in a clipping view")
        const box = ring.mapToItem(clipper, 0, 0, ring.width, ring.height)
        verify(box.x >= 0 && box.y >= 0 && box.x + box.width <= clipper.width && box.y + box.height <= clipper.height,
               "ring " + JSON.stringify(box) + " inside " + clipper.width + "x" + clipper.height)
    }

    // A scanned code is looked up by itself and the keyboard goes to the coupon's product row; Return
    // there confirms that coupon. It never starts a payment of the amount behind the panel.
    function test_return_after_the_automatic_lookup_confirms_the_coupon() {
        serveCoupon(1)
        const page = readyPage({ desktopCouponAutoSubmitDelayMs: 20 })
        const panel = panelOf(page)
        panel.codeField.forceActiveFocus(Qt.TabFocusReason)
        tryVerify(function () { return panel.codeField.activeFocus })
        for (const digit of meituanCode)
            keyClick(digit)
        tryVerify(function () { return panel.detailShown }, 5000, "the code is looked up without Return")
        tryVerify(function () { return page.desktopCouponProductFocusItem && page.desktopCouponProductFocusItem.activeFocus },
                  3000, "the product row has the keyboard")
        compare(requestsTo("/gdpk/use").length, 0)
        keyClick(Qt.Key_Return)
        tryVerify(function () { return requestsTo("/gdpk/use").length === 1 }, 5000, "Return confirmed the coupon")
        compare(JSON.parse(requestsTo("/gdpk/use")[0].body).code, meituanCode)
        verify(!page.shellContent.paymentTab.paymentPanel.amountField.activeFocus, "the amount did not take the keyboard")
        verify(!page.scanSheet.isOpen, "no payment was started")
    }

    // The narrow layout's way to the same coupon: "卡券核销", the code typed into the scan sheet and
    // looked up by itself, the coupon's sheet with the keyboard on its detail; Return there confirms it,
    // as on the desktop, rather than doing nothing.
    function test_return_after_the_narrow_lookup_confirms_the_coupon_data() {
        return [{ tag: "800x600", width: 800, height: 600 }, { tag: "860x700", width: 860, height: 700 }]
    }

    function test_return_after_the_narrow_lookup_confirms_the_coupon(data) {
        serveCoupon(1)
        const page = readyPage({ width: data.width, height: data.height, manualScanAutoSubmitMs: 20 })
        verify(!page.desktopMode)
        tryVerify(function () { return page.narrowShell && page.narrowShell.paymentTab }, 5000, "the narrow collect tab")
        const couponButton = page.narrowShell.paymentTab.couponButton
        tryVerify(function () { return couponButton.enabled }, 5000, "the coupon button is ready")
        couponButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        tryVerify(function () { return page.scanSheet.opened && page.scanSheet.item.manualField.activeFocus }, 5000,
                  "the scan sheet's code field has the keyboard")
        for (const digit of meituanCode)
            keyClick(digit)
        const sheet = function () { return page.groupBuyVerifySheet.item }
        tryVerify(function () { return sheet() && sheet().opened && sheet().detailShown }, 5000,
                  "the code is looked up without Return")
        tryVerify(function () { return sheet().contentItem.activeFocus }, 3000, "the coupon's sheet has the keyboard")
        compare(requestsTo("/gdpk/use").length, 0)
        keyClick(Qt.Key_Return)
        tryVerify(function () { return requestsTo("/gdpk/use").length === 1 }, 5000, "Return confirmed the coupon")
        compare(JSON.parse(requestsTo("/gdpk/use")[0].body).code, meituanCode)
        verify(!page.scanSheet.isOpen, "no payment was started")
    }
}
