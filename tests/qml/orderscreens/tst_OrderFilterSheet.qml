import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The filter sheet and the date-time sheet on the real order controller and the fake
// merchant backend: device-side chips change the list at once, server-side ones wait for
// "确定"; the day follows the month's length; amounts are normalised when editing ends.
PromptTestCase {
    id: testCase

    name: "OrderFilterSheet"
    when: windowShown
    width: 1280
    height: 800

    // 1 March 2024 10:00 local, inside the business day that began at 06:00.
    readonly property real morning: new Date(2024, 2, 1, 10, 0).getTime()
    readonly property string listPath: "/transaction/list"
    readonly property var terminalList: [
        { id: 1, name: "Till 1", shopId: 12, storeName: "West" },
        { id: 3, name: "Till 3", shopId: 7, storeName: "East" }
    ]
    readonly property var twoOrders: [
        { id: 601, terminalId: 1, payType: "WX", amount: 10, status: 1, createTime: "2024-03-01 09:00:00" },
        { id: 602, terminalId: 1, payType: "ALIPAY", amount: 20, status: 1, refundAmount: 5,
          createTime: "2024-03-01 09:10:00" }
    ]

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            // A tab's query waits 10 ms for more changes here, not the page's 120.
            orderLoadingRefreshDelayMs: 10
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
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: twoOrders })
    }

    function cleanup() {
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        settingsController.businessDayStartTime = ""
    }

    // The order tab on screen with both orders loaded and no request recorded since.
    function makeLoadedPage() {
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
        tryCompare(page.paymentOrders, "length", 2, 5000)
        fakeBackend.clearRequests()
        return page
    }

    function openSheet(page) {
        page.openOrderFilterSheet()
        tryCompare(page.filterSheet, "opened", true, 3000)
        // The chips are laid out before the next frame; a click before it could land on a neighbour.
        waitForFrame(page.filterSheet.ensure().contentItem)
    }

    function typeText(text) {
        for (const ch of String(text))
            keyClick(ch)
    }

    // Arrays and the order controller's row lists alike (their slice() is an array).
    function rowIds(rows) {
        return rows.slice().map(function (row) { return Number(row.id) })
    }

    function test_deviceChipActsAtOnceServerChipWaitsForApply() {
        const page = makeLoadedPage()
        openSheet(page)
        const sheet = page.filterSheet.ensure()

        const refund = sheet.chip("有退款")
        verify(refund !== null, "the order-condition chips are shown for payment orders")
        compare(refund.Accessible.name, "有退款")
        mouseClick(refund)
        compare(page.paymentRefundOnly, true)
        compare(refund.Accessible.name, "有退款，已选择")
        tryVerify(function () { return JSON.stringify(rowIds(page.filteredPaymentOrders())) === "[602]" }, 3000,
                  "the refunded order alone is listed while the sheet is still open")
        verify(sheet.opened)

        const wechat = sheet.chip("微信")
        verify(wechat !== null)
        compare(wechat.brandLabel, "微信", "channels show as brand pills")
        verify(wechat.brandPill.visible && wechat.brandPill.label === "微信", "the chip draws the shared brand pill")
        compare(wechat.brandPill.fontSize, 15)
        compare(sheet.chip("全部").brandPill, null, "a plain chip builds no pill")
        mouseClick(wechat)
        compare(page.paymentChannelFilter, "wx")
        wait(page.orderLoadingRefreshDelayMs + 100)
        compare(fakeBackend.requestsTo(listPath).length, 0, "a server-side chip sends nothing by itself")
        compare(page.paymentOrders.length, 2)

        waitForFrame(sheet.contentItem)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-order-filter-sheet"))
        mouseClick(sheet.applyButton)
        verify(!sheet.opened, "确定 closes the sheet")
        tryVerify(function () { return fakeBackend.requestsTo(listPath).length === 1 }, 5000)
        tryCompare(page, "orderQueryLoading", false, 5000)
        tryVerify(function () { return JSON.stringify(rowIds(page.paymentOrders)) === "[601]" }, 5000,
                  "the answer keeps the WeChat order only")
        wait(page.orderLoadingRefreshDelayMs + 100)
        compare(fakeBackend.requestsTo(listPath).length, 1, "one query for one 确定")
    }

    function test_sectionsFollowTheKind_data() {
        return [
            { tag: "payment orders", tab: 0, title: "收款订单筛选", shown: ["微信", "有优惠", "当日", "全部门店"],
              hidden: ["美团", "待处理"] },
            { tag: "group-buy records", tab: 1, title: "团购订单筛选", shown: ["美团", "已撤销", "上月", "全部门店"],
              hidden: ["微信", "有退款", "客户新回复"] },
            { tag: "complaints", tab: 2, title: "客诉订单筛选", shown: ["客户新回复", "用户撤诉"],
              hidden: ["当日", "微信", "全部门店"] }
        ]
    }

    function test_sectionsFollowTheKind(data) {
        const page = makeLoadedPage()
        page.orderTab = data.tab
        openSheet(page)
        const sheet = page.filterSheet.ensure()
        compare(sheet.titles[page.orderTab], data.title)
        for (const text of data.shown)
            verify(sheet.chip(text) !== null, text + " is offered")
        for (const text of data.hidden)
            verify(sheet.chip(text) === null, text + " is not offered")
        compare(sheet.minAmountField.visible, data.tab !== 2)
    }

    // One sheet kept across openings: each shows the chips of the kind then on screen, a kind
    // not shown before included, and none of the kind shown last.
    function test_reopenedSheetFollowsTheKind() {
        const page = makeLoadedPage()
        const kinds = test_sectionsFollowTheKind_data()
        for (const data of kinds.concat([kinds[0]])) {
            page.orderTab = data.tab
            openSheet(page)
            const sheet = page.filterSheet.ensure()
            compare(sheet.titleText.text, data.title)
            for (const text of data.shown)
                verify(sheet.chip(text) !== null, data.tag + ": " + text + " is offered")
            for (const text of data.hidden)
                verify(sheet.chip(text) === null, data.tag + ": " + text + " is not offered")
            keyClick(Qt.Key_Escape)
            tryCompare(page.filterSheet, "opened", false, 3000)
        }
    }

    // The start and end chips come with 自定义 and go with another preset; they open the picker.
    function test_customTimesFollowTheCustomPreset() {
        const page = makeLoadedPage()
        openSheet(page)
        const sheet = page.filterSheet.ensure()
        const startText = function () { return "开始时间：" + page.customStartTime }
        verify(sheet.chip(startText()) === null, "no time chips before 自定义")
        // By keyboard: the lower chips may lie below the scrolled view.
        const press = function (chip) {
            chip.forceActiveFocus()
            keyClick(Qt.Key_Space)
        }
        press(sheet.chip("自定义"))
        compare(page.datePreset, "custom")
        waitForFrame(sheet.contentItem)
        const start = sheet.chip(startText())
        verify(start !== null, "the start time is offered")
        verify(sheet.chip("结束时间：" + page.customEndTime) !== null, "the end time is offered")
        press(start)
        const picker = page.dateTimeSheet.ensure()
        tryCompare(picker, "opened", true, 3000)
        compare(picker.contentItem.parent.Accessible.name, "选择开始时间")
        mouseClick(picker.cancelButton)
        tryCompare(picker, "opened", false, 3000)
        press(sheet.chip("当日"))
        compare(page.datePreset, "today")
        verify(sheet.chip(startText()) === null, "the time chips go with another preset")
    }

    function test_storeChipTogglesTheShop() {
        const page = makeLoadedPage()
        verify(page.orderFilterStoreSectionVisible(), "two shops enable the store section")
        const options = page.orderFilterStoreOptions()
        compare(options.map(function (o) { return o.name }), ["全部门店", "West", "East"])
        openSheet(page)
        verify(page.orderFilterStoreSelected(options[0].key), "all shops at first")
        const west = page.filterSheet.ensure().chip("West")
        verify(west !== null)
        mouseClick(west)
        verify(page.orderFilterStoreSelected(options[1].key), "selected: " + page.orderShopFilter)
        verify(!page.orderFilterStoreSelected(options[0].key))
        verify(!page.orderFilterStoreSelected(options[2].key))
        compare(west.Accessible.name, "West，已选择")
        page.orderTab = 2
        verify(!page.orderFilterStoreSectionVisible(), "complaints have no store section")
    }

    // The closed sheet still follows the window's size: after it was open with its store chips and
    // then closed, the window takes the counters' sizes, and the sheet opens again with the chips.
    function test_resizeAfterClosing() {
        const page = makeLoadedPage()
        openSheet(page)
        const sheet = page.filterSheet.ensure()
        verify(sheet.chip("West") !== null)
        keyClick(Qt.Key_Escape)
        tryCompare(page.filterSheet, "opened", false, 3000)
        const restore = Qt.size(page.Window.window.width, page.Window.window.height)
        try {
            for (const size of counterSizes) {
                resizePageAndWindow(page, size)
                compare(sheet.width, size.width)
            }
            openSheet(page)
            const west = sheet.chip("West")
            verify(west !== null)
            verify(west.width > 0 && west.width < sheet.width / 2, "two chips a row: " + west.width)
            keyClick(Qt.Key_Escape)
            tryCompare(page.filterSheet, "opened", false, 3000)
        } finally {
            // The window is the file's: the later tests find it as it was.
            resizePageAndWindow(page, restore)
        }
    }

    function test_closingKeepsThePickedPreset() {
        const page = makeLoadedPage()
        openSheet(page)
        mouseClick(page.filterSheet.ensure().chip("上月"))
        keyClick(Qt.Key_Escape)
        tryCompare(page.filterSheet, "opened", false, 3000)
        compare(page.datePreset, "lastMonth")
        verify(page.refreshActiveOrders())
        tryVerify(function () { return fakeBackend.requestsTo(listPath).length === 1 }, 5000)
        const query = String(fakeBackend.requestsTo(listPath)[0].query)
        verify(query.indexOf("stime=202402010600") >= 0, "February's range is asked for: " + query)
    }

    function test_dayFollowsTheMonth_data() {
        return [
            { tag: "31 January to February of a leap year", bound: "202401311030", month: 2, year: 0,
              expected: "202402291030", days: 29 },
            { tag: "31 January to February of a common year", bound: "202301311030", month: 2, year: 0,
              expected: "202302281030", days: 28 },
            { tag: "29 February 2024 to 2023 by the year", bound: "202402290800", month: 0, year: 2023,
              expected: "202302280800", days: 28 },
            { tag: "30 April stays 30 in June", bound: "202404300000", month: 6, year: 0,
              expected: "202406300000", days: 30 }
        ]
    }

    function test_dayFollowsTheMonth(data) {
        const page = makeLoadedPage()
        page.datePreset = "custom"
        page.customStartTime = data.bound
        page.customEndTime = "202412312359"
        page.openDateTimePicker("start")
        const sheet = page.dateTimeSheet.ensure()
        tryCompare(sheet, "opened", true, 3000)
        compare(page.dateTimeTarget, "start")
        compare(sheet.daySpin.value, Number(data.bound.substring(6, 8)))
        if (data.month > 0) {
            sheet.monthSpin.field.forceActiveFocus()
            sheet.monthSpin.field.selectAll()
            keyClick(String(data.month))
            keyClick(Qt.Key_Tab)
            compare(sheet.monthSpin.value, data.month)
        }
        if (data.year > 0) {
            sheet.yearSpin.field.forceActiveFocus()
            sheet.yearSpin.field.selectAll()
            typeText(String(data.year))
            keyClick(Qt.Key_Tab)
            compare(sheet.yearSpin.value, data.year)
        }
        compare(sheet.daySpin.to, data.days)
        tryCompare(sheet.daySpin, "value", Math.min(Number(data.bound.substring(6, 8)), data.days))
        mouseClick(sheet.applyButton)
        tryCompare(sheet, "opened", false, 3000)
        compare(page.customStartTime, data.expected)
        compare(page.customEndTime, "202412312359", "the other bound stays")
        wait(page.orderLoadingRefreshDelayMs + 100)
        compare(fakeBackend.requestsTo(listPath).length, 0, "picking a bound sends nothing")
    }

    function test_spinBounds_data() {
        return [
            { tag: "a year typed below 2020 snaps to 2020", spin: "yearSpin", type: "2019", press: "", expected: 2020 },
            { tag: "minus at 2020 stays", spin: "yearSpin", type: "2020", press: "minus", expected: 2020 },
            { tag: "plus on minute 59 stays", spin: "minuteSpin", type: "59", press: "plus", expected: 59 },
            { tag: "plus on hour 7", spin: "hourSpin", type: "7", press: "plus", expected: 8 }
        ]
    }

    function test_spinBounds(data) {
        const page = makeLoadedPage()
        page.openDateTimePicker("end")
        const sheet = page.dateTimeSheet.ensure()
        tryCompare(sheet, "opened", true, 3000)
        const spin = sheet[data.spin]
        spin.field.forceActiveFocus()
        spin.field.selectAll()
        typeText(data.type)
        keyClick(Qt.Key_Tab)
        if (data.press === "plus")
            spin.increase()
        else if (data.press === "minus")
            spin.decrease()
        compare(spin.value, data.expected)
        compare(spin.field.text, String(data.expected))
    }

    // The overlay an Android native input would get: the last update of that key.
    function lastNativeUpdate(key) {
        const updates = androidAccessibilityInput.callsNamed("update").filter(function (call) {
            return call.args[0] === key
        })
        return updates.length > 0 ? updates[updates.length - 1].args : null
    }

    // The binder follows the field on its next tick once the sheet's layout has settled.
    function compareOverlay(field, key) {
        const placed = function () {
            const args = lastNativeUpdate(key)
            return args !== null ? JSON.stringify([args[1], args[2], args[3], args[4]]) : "none"
        }
        const topLeft = field.mapToItem(null, 0, 0)
        const expected = JSON.stringify([Math.round(topLeft.x), Math.round(topLeft.y), Math.round(field.width),
                                         Math.round(field.height)])
        tryVerify(function () { return placed() === expected }, 3000,
                  "the native input lies exactly over the field: " + placed() + " for " + expected)
        const args = lastNativeUpdate(key)
        verify(args[3] > 0 && args[4] > 0)
        return args
    }

    // On Android the spin field is a plain field under a native number input (scripted here):
    // the native input lies over it, screen readers read that one, and its edits commit.
    function test_mobileSpinFieldUnderTheNativeInput() {
        const page = makeLoadedPage()
        androidAccessibilityInput.reset()
        AppPlatform.profile = "android"
        page.customEndTime = "202401311030"
        page.openDateTimePicker("end")
        const sheet = page.dateTimeSheet.ensure()
        tryCompare(sheet, "opened", true, 3000)
        const field = sheet.monthSpin.field
        const binder = sheet.monthSpin.nativeBinder
        verify(field.visible)
        compare(field.Accessible.name, "月")
        compare(field.Accessible.role, Accessible.SpinBox)
        tryVerify(function () { return binder.nativeInputCreated }, 3000, "the native input is made for the open sheet")
        const args = compareOverlay(field, binder.nativeInputKey)
        compare(args[5], "月", "the native input's hint")
        compare(args[6], "1")
        compare(args[8], 1, "a digits keyboard")
        compare(String(field.color), "#00000000", "the field draws nothing under the native input")
        verify(field.Accessible.ignored, "screen readers read the native input instead")

        androidAccessibilityInput.setValue(binder.nativeInputKey, "2")
        tryCompare(sheet.monthSpin, "value", 2, 3000)
        compare(sheet.daySpin.to, 29)
        tryCompare(sheet.daySpin, "value", 29)
        mouseClick(sheet.applyButton)
        compare(page.customEndTime, "202402291030")
        AppPlatform.profile = "windows"
    }

    // The amount fields on Android: the native input over each, its edits written unchanged,
    // its focus loss normalising the amount and its submit applying the sheet.
    function test_amountFieldUnderTheNativeInput() {
        const page = makeLoadedPage()
        androidAccessibilityInput.reset()
        AppPlatform.profile = "android"
        openSheet(page)
        const sheet = page.filterSheet.ensure()
        const field = sheet.minAmountField
        tryVerify(function () { return field.nativeInputCreated }, 3000)
        const key = field.nativeInputKey
        const args = compareOverlay(field, key)
        compare(args[5], "最小金额")
        compare(args[8], 2, "a number keyboard")
        verify(field.Accessible.ignored)

        androidAccessibilityInput.setValue(key, "12.50")
        tryCompare(page, "orderMinAmountText", "12.50", 3000)
        androidAccessibilityInput.activeKeys = ({ [key]: true })
        tryVerify(function () { return field.nativeInputWasActive }, 3000)
        androidAccessibilityInput.activeKeys = ({})
        tryCompare(page, "orderMinAmountText", "12.5", 3000)

        fakeBackend.clearRequests()
        androidAccessibilityInput.submit(key)
        tryCompare(sheet, "opened", false, 3000)
        tryVerify(function () { return fakeBackend.requestsTo(listPath).length === 1 }, 5000, "the submit applies the sheet")
        AppPlatform.profile = "windows"
    }

    function test_mobileSpinFieldUnderTouchExploration() {
        const page = makeLoadedPage()
        AppPlatform.profile = "android"
        page.liveScreenReaderTouchMode = true
        page.openDateTimePicker("start")
        const sheet = page.dateTimeSheet.ensure()
        tryCompare(sheet, "opened", true, 3000)
        const field = sheet.hourSpin.field
        field.forceActiveFocus()
        verify(field.readOnly, "focus alone only reads the value out")
        page.showKeyboardForField(field)
        verify(!field.readOnly, "a press opens it for typing")
        sheet.minuteSpin.field.forceActiveFocus()
        verify(field.readOnly, "leaving it locks it again")
        page.liveScreenReaderTouchMode = false
        AppPlatform.profile = "windows"
    }

    function test_amountNormalisedWhenEditingEnds_data() {
        return [
            { tag: "12.50", typed: "12.50", expected: "12.5" },
            { tag: "12.00", typed: "12.00", expected: "12" },
            { tag: "0.5", typed: "0.5", expected: "0.5" },
            { tag: "empty", typed: "", expected: "" }
        ]
    }

    function test_amountNormalisedWhenEditingEnds(data) {
        const page = makeLoadedPage()
        openSheet(page)
        const field = page.filterSheet.ensure().minAmountField
        field.forceActiveFocus()
        if (data.typed.length > 0)
            typeText(data.typed)
        compare(page.orderMinAmountText, data.typed, "each edit writes the text unchanged")
        keyClick(Qt.Key_Tab)
        compare(page.orderMinAmountText, data.expected)
        compare(field.text, data.expected)
    }

    function test_amountRangeFiltersAtOnceAndSwapsOnApply() {
        const page = makeLoadedPage()
        openSheet(page)
        page.filterSheet.ensure().minAmountField.forceActiveFocus()
        typeText("15")
        tryVerify(function () { return JSON.stringify(rowIds(page.filteredPaymentOrders())) === "[602]" }, 3000)
        page.filterSheet.ensure().maxAmountField.forceActiveFocus()
        typeText("5")
        // A minimum above the maximum is read as swapped and written back swapped by 确定.
        mouseClick(page.filterSheet.ensure().applyButton)
        compare(page.orderMinAmountText, "5")
        compare(page.orderMaxAmountText, "15")
        tryVerify(function () { return fakeBackend.requestsTo(listPath).length === 1 }, 5000)
    }

    function test_chipActivatesByKeyAndScreenReader_data() {
        return [
            { tag: "Return on the focused chip", how: "return" },
            { tag: "Enter on the focused chip", how: "enter" },
            { tag: "a screen reader's press", how: "accessible" }
        ]
    }

    function test_chipActivatesByKeyAndScreenReader(data) {
        const page = makeLoadedPage()
        openSheet(page)
        const chip = page.filterSheet.ensure().chip("有优惠")
        if (data.how === "accessible") {
            page.triggerAccessibleButton(chip)
        } else {
            chip.forceActiveFocus()
            keyClick(data.how === "return" ? Qt.Key_Return : Qt.Key_Enter)
        }
        compare(page.paymentDiscountOnly, true)
        verify(chip.selected)
        compare(chip.Accessible.name, "有优惠，已选择")
        compare(page.paymentRefundOnly, false)
        verify(page.filterSheet.opened)
    }

    // A chip's choice is a checked state, not only a word in its name: picked by the mouse, Return, Space or
    // a screen reader, or set from elsewhere, the chips' checked states follow the value; picking the
    // checked chip again keeps it checked.
    function test_chipsCarryACheckedState_data() {
        return [
            { tag: "a time preset by mouse", chip: "昨日", how: "mouse", was: "当日" },
            { tag: "a time preset by Return", chip: "昨日", how: "return", was: "当日" },
            { tag: "a time preset by Space", chip: "上月", how: "space", was: "当日" },
            { tag: "a time preset by a screen reader", chip: "前日", how: "accessible", was: "当日" },
            { tag: "the checked preset again", chip: "当日", how: "space", was: "" },
            { tag: "an order condition by Space", chip: "有优惠", how: "space", was: "" }
        ]
    }

    function test_chipsCarryACheckedState(data) {
        const page = makeLoadedPage()
        page.datePreset = "today"
        openSheet(page)
        const sheet = page.filterSheet.ensure()
        const chip = sheet.chip(data.chip)
        const was = data.was.length > 0 ? sheet.chip(data.was) : null
        verify(chip.checkable, "a chip is checkable")
        verify(!was || was.checked, "the current value's chip starts checked")
        if (data.how === "mouse") {
            mouseClick(chip)
        } else if (data.how === "accessible") {
            page.triggerAccessibleButton(chip)
        } else {
            chip.forceActiveFocus(Qt.TabFocusReason)
            const key = data.how === "return" ? Qt.Key_Return : Qt.Key_Space
            keyPress(key)
            keyRelease(key)
        }
        verify(chip.selected)
        verify(chip.checked, "the picked chip is checked")
        compare(chip.Accessible.name, data.chip + "，已选择")
        verify(!was || !was.checked, "the chip of the old value is no longer checked")
        // The state stays bound to the value after the click.
        if (data.chip === "有优惠")
            page.paymentDiscountOnly = false
        else
            page.datePreset = "yesterday"
        compare(chip.checked, data.chip === "昨日", "the checked state follows a value set from elsewhere")
        sheet.close()
    }

    // The sheet's opening is heard: the keyboard starts on its title, which names the kind's filters.
    function test_openingFocusesTheTitle_data() {
        return [
            { tag: "payment orders", kind: 0, title: "收款订单筛选" },
            { tag: "group-buy records", kind: 1, title: "团购订单筛选" },
            { tag: "complaints", kind: 2, title: "客诉订单筛选" }
        ]
    }

    function test_openingFocusesTheTitle(data) {
        const page = makeLoadedPage()
        page.orderTab = data.kind
        openSheet(page)
        const sheet = page.filterSheet.ensure()
        tryVerify(function () { return sheet.titleText.activeFocus }, 3000,
                  "the title has the keyboard, not " + page.Window.window.activeFocusItem)
        compare(sheet.titleText.Accessible.name, data.title)
        compare(sheet.titleText.Accessible.role, Accessible.Heading)
        verify(sheet.titleText.activeFocusOnTab, "Shift+Tab comes back to it")
        keyClick(Qt.Key_Tab)
        verify(page.Window.window.activeFocusItem !== sheet.titleText, "Tab goes on into the filters")
        keyPress(Qt.Key_Escape)
        keyRelease(Qt.Key_Escape)
        tryCompare(sheet, "opened", false, 3000)
    }

    function test_controlsNamedForScreenReaders() {
        const page = makeLoadedPage()
        openSheet(page)
        const sheet = page.filterSheet.ensure()
        compare(sheet.contentItem.parent.Accessible.name, "收款订单筛选")
        compare(sheet.applyButton.Accessible.role, Accessible.Button)
        compare(sheet.applyButton.Accessible.name, "应用筛选，" + page.filterSummaryText())
        compare(sheet.resetButton.Accessible.name, "重置筛选")
        compare(sheet.minAmountField.Accessible.name.indexOf("最小金额"), 0)
        compare(sheet.maxAmountField.Accessible.name.indexOf("最大金额"), 0)
        keyClick(Qt.Key_Escape)
        page.openDateTimePicker("start")
        const picker = page.dateTimeSheet.ensure()
        tryCompare(picker, "opened", true, 3000)
        compare(picker.contentItem.parent.Accessible.name, "选择开始时间")
        compare(picker.yearSpin.field.Accessible.role, Accessible.SpinBox)
        compare(picker.yearSpin.field.Accessible.name.indexOf("年"), 0)
        compare(picker.applyButton.Accessible.name, "确定选择时间")
        compare(picker.cancelButton.Accessible.name, "取消选择时间")
        waitForFrame(picker.contentItem)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-order-date-time-sheet"))
        mouseClick(picker.cancelButton)
        tryCompare(picker, "opened", false, 3000)
    }

    // The store-platform kind's sheet first needs the store-platform login and stores: signed
    // out, the store-platform account sheet opens instead.
    function test_storePlatformKindGoesToItsOwnSheet() {
        const page = makeLoadedPage()
        page.orderTab = 3
        page.openOrderFilterSheet()
        wait(0)
        verify(!page.filterSheet.opened, "the shared sheet waits for the store-platform checks")
        tryCompare(page.zelAccountSheet, "opened", true, 3000)
        verify(!page.orderFilterStoreSectionVisible(), "no store section without a store-platform session")
        page.zelAccountSheet.close()
    }
}
