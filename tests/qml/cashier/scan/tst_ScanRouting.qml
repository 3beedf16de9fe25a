import QtQuick
import QtTest
import MerloApp

// Where a completed scanner or wedge code goes: the page's routing by its state,
// fed through the real scan controller the way a keyboard-wedge scanner types.
TestCase {
    id: testCase

    name: "ScanRouting"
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

    property var page: null
    property string completedAfterCode: ""
    // The store platform's record outlives a test: each counts the lookups after its start.
    property int lookupsBefore: 0

    function init() {
        AppPlatform.profile = "windows"
        if (loginController.authenticated)
            loginController.logout()
        paymentController.clearPaymentResult()
        paymentController.authCode = ""
        cashierController.clear()
        scanController.clear()
        foregroundTyping.reset(true)
        page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        lookupsBefore = productLookups()
    }

    function productLookups() {
        return storePlatform.requestedApiPaths().filter(function (path) {
            return path.indexOf("products/lookup") >= 0
        }).length
    }

    // One capture at a time: each takes the message handler over from the one before.
    function cleanup() {
        logCapture.stop()
        spokenLog.stop()
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        settingsController.offlineRetailModeEnabled = false
    }

    // What the screens a code reached did with it, as their log lines tell (never the code itself),
    // and the product lookups the store platform received.
    function routedCalls() {
        const effects = []
        logCapture.lines().forEach(function (line) {
            let match = /Coupon lookup requested: type=(\d) openMode=(\w+) length=(\d+)/.exec(line)
            if (match)
                effects.push(["lookup", Number(match[1]), match[2], Number(match[3])])
            match = /Unattended verify input source=(\w+) kind=(\w+)/.exec(line)
            if (match)
                effects.push(["unattended", match[1], match[2]])
            match = /Background coupon verify serial input kind=(\w+) length=(\d+)/.exec(line)
            if (match)
                effects.push(["background", match[1], Number(match[2])])
        })
        for (let i = lookupsBefore; i < productLookups(); ++i)
            effects.push(["retailLookup"])
        return effects
    }

    function wedge(code) {
        scanController.inputText(code + "\r")
    }

    function route(code, fromSerial) {
        if (fromSerial) {
            page.handleSerialScanCompleted(code, true)
            page.handleSerialScanCompleted("   ", true)
            return
        }
        wedge(code)
        completedAfterCode = scanController.completedCode
        // White space alone is no code and reaches nobody.
        wedge("   ")
    }

    // Each row sets up one page state; the code must reach only that row's target.
    function test_route_data() {
        return [
            { tag: "code plate dialog takes every code", state: "fixedQr", code: "NV-PLATE-001",
              route: "fixedQrBind", calls: [] },
            { tag: "code plate dialog over an open sheet and a waiting cross-program scan", state: "fixedQrOverAll",
              code: "NV-PLATE-002", route: "fixedQrBind", calls: [] },
            { tag: "coupon amount payment starting drops", state: "couponAmountStarting", code: "134567890123456789",
              route: "dropped", calls: [] },
            { tag: "coupon choice open drops even for the sheet", state: "couponChoiceOverSheet",
              code: "134567890123456789", route: "dropped", calls: [] },
            { tag: "cross-program scan", state: "crossProgram", code: "6901234567892",
              route: "crossProgram", calls: [] },
            { tag: "open coupon sheet queries the coupon", state: "couponSheet", code: "818ABCDEF123456",
              route: "scanSheet", calls: [["lookup", 3, "sheet", 15]] },
            { tag: "wedge code skips background verification", state: "backgroundAndUnattended",
              code: "134567890123456789", route: "unattendedVerify",
              calls: [["unattended", "serial", "payment"]] },
            { tag: "wedge code with only background verification is dropped", state: "background",
              code: "134567890123456789", route: "dropped", calls: [] },
            { tag: "box code goes to background verification", state: "backgroundAndUnattended", fromSerial: true,
              code: "134567890123456789", route: "backgroundCouponVerify",
              calls: [["background", "payment", 18]] },
            { tag: "box code while another purpose holds the box", state: "backgroundWithRetail", fromSerial: true,
              code: "134567890123456789", route: "dropped", calls: [] },
            { tag: "unattended verification", state: "unattended", code: "12.50", route: "unattendedVerify",
              calls: [["unattended", "serial", "amount"]] },
            { tag: "desktop coupon field, Douyin link", state: "desktopCoupon", code: "https://v.douyin.com/Ab12",
              route: "desktopCoupon", calls: [["lookup", 2, "inline", 25]] },
            { tag: "desktop coupon field, store-platform ticket", state: "desktopCoupon", code: "818 abcdef 123456",
              route: "desktopCoupon", calls: [["lookup", 3, "inline", 17]] },
            { tag: "desktop coupon field, Meituan number", state: "desktopCoupon", code: "0123456789",
              route: "desktopCoupon", calls: [["lookup", 1, "inline", 10]] },
            { tag: "product checkout looks the product up", state: "retail", code: "6901234567892",
              route: "retailProduct", calls: [["retailLookup"]] },
            { tag: "nobody wants it", state: "idle", code: "134567890123456789", route: "dropped", calls: [] },
        ]
    }

    function applyState(state) {
        switch (state) {
        case "fixedQr":
            page.fixedQrBindDialog.open()
            break
        case "fixedQrOverAll":
            page.scanSheet.open()
            page.crossProgramScanWaiting = true
            page.fixedQrBindDialog.open()
            break
        case "couponAmountStarting":
            page.couponAmountPaymentStarting = true
            break
        case "couponChoiceOverSheet":
            page.scanSheet.open()
            page.wechatCouponSelectPopup.open()
            break
        case "crossProgram":
            page.crossProgramScanWaiting = true
            page.crossProgramRawScanText = "6901234567892\r\n"
            break
        case "couponSheet":
            page.scanPurpose = "coupon"
            page.scanSheet.open()
            break
        case "backgroundAndUnattended":
            page.backgroundCouponVerifyActive = true
            page.unattendedVerifyActive = true
            break
        case "background":
            page.backgroundCouponVerifyActive = true
            break
        case "backgroundWithRetail":
            page.backgroundCouponVerifyActive = true
            page.activeSmartScanPurpose = "retailProduct"
            break
        case "unattended":
            page.unattendedVerifyActive = true
            break
        case "desktopCoupon":
            page.activeSmartScanPurpose = "desktopCoupon"
            break
        case "retail":
            storePlatform.setStores([{ id: "r-1", name: "一店", permissions: ["offline.cashier"] }], "r-1")
            storePlatform.setOpenAnswer("GET", "api/open/v1/products/lookup", [])
            verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
            settingsController.offlineRetailModeEnabled = true
            page.activeTab = 0
            page.desktopPaymentMode = 1
            verify(page.desktopRetailModeSelected())
            break
        }
    }

    function test_route(data) {
        logCapture.start()
        applyState(data.state)
        route(data.code, data.fromSerial === true)
        // Closing the sheet empties the scan buffer; every other route leaves the code there.
        if (data.fromSerial !== true && data.route !== "scanSheet")
            compare(completedAfterCode, data.code.trim())
        compare(routedCalls(), data.calls)
        if (data.route === "fixedQrBind")
            compare(page.fixedQrBindDialog.ensure().linkText, data.code)
        else
            compare(page.fixedQrBindDialog.ensure().linkText, "")
        if (data.route === "crossProgram") {
            verify(!page.crossProgramScanWaiting)
            compare(page.crossProgramRawScanText, "")
            compare(page.blockedSmartScanPurpose, "crossProgram")
            compare(foregroundTyping.typed(), ["6901234567892\n"])
        } else {
            compare(foregroundTyping.typed(), [])
        }
        if (data.state === "fixedQrOverAll")
            verify(page.crossProgramScanWaiting)
        if (data.route === "retailProduct") {
            compare(page.retailProductInputText, data.code)
            compare(page.retailMessage, "未找到商品")
            compare(page.blockedSmartScanPurpose, "retailProduct")
        }
        if (data.route === "desktopCoupon") {
            compare(page.desktopCouponCodeText, data.code)
            compare(page.blockedSmartScanPurpose, "desktopCoupon")
            compare(page.activeSmartScanPurpose, "")
        }
        if (data.route === "scanSheet") {
            compare(paymentController.authCode, data.code)
            verify(!page.scanSheet.opened)
        } else {
            compare(paymentController.authCode, "")
        }
    }

    // The foreground program gets one line: the scanner's first line (else the
    // code), no control characters, at most 512 characters, Enter only when the
    // scanner ended the line.
    function test_crossProgramLine_data() {
        const longLine = "A".repeat(600)
        return [
            { tag: "scanner line with its end", raw: "6901234567892\r\n", code: "6901234567892",
              typed: "6901234567892\n" },
            { tag: "what followed the first line end stays back", raw: "CODE1\r\nrm -rf /\r\n", code: "CODE1",
              typed: "CODE1\n" },
            { tag: "wedge code without raw text", raw: "", code: "ABC123", typed: "ABC123" },
            { tag: "control characters removed", raw: "AB\u0007C\u001bD\tE\r", code: "ABCDE", typed: "ABCDE\n" },
            { tag: "long line cut", raw: longLine + "\r", code: longLine, typed: "A".repeat(512) + "\n" },
        ]
    }

    function test_crossProgramLine(data) {
        spokenLog.start()
        page.crossProgramScanWaiting = true
        page.crossProgramRawScanText = data.raw
        page.handleSerialScanCompleted(data.code, true)
        compare(foregroundTyping.typed(), [data.typed])
        verify(!page.crossProgramScanWaiting)
        compare(spokenLog.messages(), [])
    }

    function test_crossProgramTypingRefusedIsSpoken() {
        foregroundTyping.reset(false)
        spokenLog.start()
        page.crossProgramScanWaiting = true
        page.handleSerialScanCompleted("6901234567892", false)
        compare(spokenLog.messages(), ["跨程序输入失败：输入被阻止"])
        verify(!page.crossProgramScanWaiting)
    }
}
