import QtQuick
import QtTest
import MerloApp
import "../support"

// The scan sheet on the real controllers: the smart scanner box on a socat
// pseudo-terminal pair, the fake merchant backend over real sockets, wedge keys
// typed at the page, picture decoding, and the missing-scanner prompt.
PromptTestCase {
    id: testCase

    name: "ScanSheet"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    property double now: 1000000

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testCase.now }
        }
    }

    Component {
        id: qrImageComponent

        Image {
            width: 240
            height: 240
            cache: false
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.smartScanEnabled = true
        scannerBox.unplug()
        if (loginController.authenticated)
            loginController.logout()
        paymentController.clearPaymentResult()
        paymentController.authCode = ""
        cashierController.clear()
        scanController.clear()
        fakeBackend.clearRequests()
        now = 1000000
    }

    function cleanup() {
        spokenLog.stop()
        logCapture.stop()
    }

    function cleanupTestCase() {
        scannerBox.unplug()
        settingsController.smartScanEnabled = false
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function logIn() {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号收银台", shopId: 1, shopName: "演示门店" }] })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    function logInWithTerminal() {
        logIn()
        const page = makePage()
        page.loadPaymentTerminals()
        tryCompare(paymentController, "terminalId", 9, 5000)
        return page
    }

    // The coupon lookups and typed-amount payments the page started, as their log lines tell.
    function lookups() {
        return logCapture.lines().map(function (line) {
            return /Coupon lookup requested: type=(\d) openMode=(\w+) length=(\d+)/.exec(line)
        }).filter(function (match) { return match !== null }).map(function (match) {
            return [Number(match[3]), Number(match[1]), match[2]]
        })
    }

    function amountPayments() {
        return logCapture.lines().map(function (line) {
            return /Coupon amount payment requested: amountCents=(\d+)/.exec(line)
        }).filter(function (match) { return match !== null }).map(function (match) { return [Number(match[1])] })
    }

    function plugInBox() {
        verify(scannerBox.plugIn(true), "the box answers on the pty pair")
        verify(serialScannerService.smartScannerReady)
    }

    // 12.50 on the keypad, a payment scan, a customer code from the box, the push.
    function test_boxPaymentFromKeypadToSuccess() {
        plugInBox()
        const page = logInWithTerminal()
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9101, status: "WAITING" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9101/sync", { code: 0, data: { status: "WAITING" } })
        pushLink.start([9])
        tryVerify(function () { return pushLink.connected() }, 5000)
        for (const key of ["1", "2", ".", "5", "0"])
            cashierController.pressKey(key)
        compare(cashierController.amountText, "12.50")

        scannerBox.clearReceived()
        spokenLog.start()
        page.startScan("payment")
        const sheet = page.scanSheet.ensure()
        verify(sheet.opened)
        verify(sheet.scannerLayout)
        verify(sheet.scannerPanel.visible)
        verify(sheet.scannerAnimation.running)
        compare(sheet.scannerStatus.text, "扫码盒已连接，请让顾客出示付款码")
        verify(sheet.manualField.activeFocus)
        // The feedback controller says amounts without trailing zeros.
        compare(spokenLog.messages(), ["本次消费 12.5 元，请出示付款码"])
        spokenLog.stop()
        compare(page.paymentFlowHint, "请扫付款码")
        compare(page.activeSmartScanPurpose, "scan-payment")
        // Opening the port checks the box with one trigger frame, arming it sends another.
        tryVerify(function () { return scannerBox.triggerCount() >= 2 }, 5000)
        compare(scannerBox.triggerCount(), 2)

        fakeBackend.clearRequests()
        scannerBox.send("134567890123456789\r")
        tryVerify(function () { return fakeBackend.requestsTo("/transaction/barcode").length === 1 }, 5000)
        const body = JSON.parse(fakeBackend.requestsTo("/transaction/barcode")[0].body)
        compare(body.amount, 12.5)
        compare(body.code, "134567890123456789")
        compare(paymentController.amountCents, 1250)
        tryVerify(function () { return sheet.progressView.visible })
        compare(sheet.progressStatus.text, "支付中")
        compare(sheet.progressAmount.text, "收款金额：12.50 元")
        verify(!sheet.scannerPanel.visible)
        verify(!sheet.scannerAnimation.running)
        compare(page.blockedSmartScanPurpose, "scan-payment")

        // From 支付中 to 支付成功 the progress view stays up: hidden for a moment, it and the code row
        // would reach a screen reader as a burst of hidden and shown controls around the result.
        let progressHidden = 0
        const countHiding = function () {
            if (!sheet.progressView.visible)
                ++progressHidden
        }
        sheet.progressView.visibleChanged.connect(countHiding)
        const notice = { _type: "orderNotify", _requestId: "s1",
                         order: { id: 9101, terminalId: 9, status: 1, amount: 12.5, payType: "WX" } }
        compare(fakeBackend.pushText(JSON.stringify(notice)), 1)
        tryCompare(sheet.progressStatus, "text", "支付成功", 5000)
        sheet.progressView.visibleChanged.disconnect(countHiding)
        compare(progressHidden, 0, "the progress view did not hide on the way to 支付成功")
        verify(!sheet.manualField.visible)
        verify(sheet.opened)
        verify(page.scanPaymentSuccessCloseTimer.running)
        compare(page.scanPaymentSuccessCloseTimer.interval, 1000)
        // The close's own delay is checked above; the wait for it need not last it.
        page.scanPaymentSuccessCloseTimer.interval = 20
        tryCompare(sheet, "opened", false, 5000)
        compare(page.activeSmartScanPurpose, "")
    }

    // Two unforced activations reach the box once, a forced one goes through, a
    // blocked purpose is refused even forced. Frames arrive in order, so the count
    // after the last activation shows that the refused ones sent nothing.
    function test_purposeWindowAtTheBox() {
        plugInBox()
        const page = makePage()
        scannerBox.clearReceived()
        // The first opens the port (a check frame) and arms the box; the second is not sent.
        verify(page.activateDesktopSmartScan("desktopCoupon", false))
        now += 1000
        verify(page.activateDesktopSmartScan("desktopCoupon", false), "already armed")
        verify(page.activateDesktopSmartScan("desktopCoupon", true))
        tryVerify(function () { return scannerBox.triggerCount() >= 3 }, 5000)
        compare(scannerBox.triggerCount(), 3)

        page.finishDesktopSmartScan("desktopCoupon")
        compare(page.blockedSmartScanPurpose, "desktopCoupon")
        verify(!page.activateDesktopSmartScan("desktopCoupon", true))
        now += 60000
        verify(!page.activateDesktopSmartScan("desktopCoupon", false))

        page.resetDesktopSmartScanBlock("desktopCoupon")
        verify(page.activateDesktopSmartScan("desktopCoupon", true))
        // Re-opening the released port checks the box with one trigger, then arms it with another.
        tryVerify(function () { return scannerBox.triggerCount() >= 5 }, 5000)
        compare(scannerBox.triggerCount(), 5)
        compare(page.activeSmartScanPurpose, "desktopCoupon")
    }

    // Wedge keys typed while the page, not the sheet, holds the focus: capitals come with
    // Shift and keypad digits with the keypad flag; Ctrl+V is no part of a code.
    function test_wedgeKeysWithThePageFocused() {
        logCapture.start()
        const page = makePage()
        page.scanPurpose = "coupon"
        page.scanSheet.open()
        page.forceActiveFocus()
        verify(page.activeFocus)
        keyClick("6")
        keyClick(Qt.Key_V, Qt.ControlModifier)
        keyClick("A", Qt.ShiftModifier)
        keyClick(Qt.Key_5, Qt.KeypadModifier)
        keyClick("2")
        keyClick("3")
        keyClick(Qt.Key_Return)
        // Closing the sheet empties the scan buffer: the query shows what it completed.
        compare(lookups(), [[5, 1, "sheet"]])
        verify(!page.scanSheet.opened, "a coupon code closes the sheet")
    }

    function openCouponSheet() {
        logIn()
        const page = makePage()
        page.startScan("coupon")
        const sheet = page.scanSheet.ensure()
        verify(sheet.opened)
        compare(page.paymentFlowHint, "")
        verify(sheet.pictureButton.visible)
        verify(!sheet.scannerPanel.visible)
        tryVerify(function () { return sheet.manualField.activeFocus })
        return page
    }

    // A typed amount with Enter pays it; the same text from a scanner is a coupon.
    function test_couponSheetAmountOrCoupon_data() {
        return [
            { tag: "typed with Enter", scanned: false, amountPayment: [[1250]], query: [] },
            { tag: "from the scanner", scanned: true, amountPayment: [], query: [[4, 1, "sheet"]] },
        ]
    }

    function test_couponSheetAmountOrCoupon(data) {
        logCapture.start()
        const page = openCouponSheet()
        if (data.scanned) {
            scanController.inputText("12.5\r")
        } else {
            for (const key of ["1", "2", ".", "5"])
                keyClick(key)
            compare(page.scanSheet.ensure().manualField.text, "12.5")
            keyClick(Qt.Key_Return)
        }
        compare(amountPayments(), data.amountPayment)
        compare(lookups(), data.query)
    }

    function test_couponPictureReachesTheCouponQuery() {
        logCapture.start()
        const page = openCouponSheet()
        const image = createTemporaryObject(qrImageComponent, testCase, { source: "image://qr/818ABCDEF123456" })
        tryCompare(image, "status", Image.Ready, 5000)
        const path = qrReader.screenshotPath("coupon-qr-for-picture-input")
        let saved = false
        image.grabToImage(function (result) { saved = result.saveToFile(path) })
        tryVerify(function () { return saved }, 5000)

        page.decodeCouponImageFromFile("file://" + path)
        compare(lookups(), [[15, 3, "sheet"]])
        verify(!page.scanSheet.opened)
        verify(!page.scanImagePickerActive)
    }

    function test_pictureErrors_data() {
        return [
            { tag: "no file", url: "", message: "没有选择图片" },
            { tag: "no code in the picture", url: "blank", message: "未识别到团购券码，请换一张更清晰的图片" },
        ]
    }

    function test_pictureErrors(data) {
        logCapture.start()
        const page = openCouponSheet()
        let url = data.url
        if (url === "blank") {
            const path = qrReader.screenshotPath("blank-picture-input")
            let saved = false
            page.scanSheet.ensure().pictureButton.grabToImage(function (result) { saved = result.saveToFile(path) })
            tryVerify(function () { return saved }, 5000)
            url = "file://" + path
        }
        page.decodeCouponImageFromFile(url)
        verify(page.scanSheet.opened)
        compare(page.scanImageDecodeMessage.length > 0, true)
        if (data.url === "")
            compare(page.scanImageDecodeMessage, data.message)
        compare(lookups(), [])
    }

    function errorFromTheBox() {
        // A box that never answers leaves the service with its "not found" error.
        verify(!scannerBox.plugIn(false))
        verify(!serialScannerService.smartScannerReady)
        verify(serialScannerService.errorMessage.length > 0)
    }

    function test_missingScannerPopup_data() {
        return [
            { tag: "logged in", loggedIn: true },
            { tag: "logged out", loggedIn: false },
        ]
    }

    function test_missingScannerPopup(data) {
        if (data.loggedIn)
            logIn()
        const page = makePage()
        const popup = page.desktopSmartScannerMissingPopup.ensure()
        errorFromTheBox()
        verify(page.desktopSmartScannerMissingPromptTimer.running)
        compare(page.desktopSmartScannerMissingPromptTimer.interval, 1200)
        verify(!popup.opened, "not before the timer")
        // The prompt's own delay is checked above; the waits for it need not last it.
        page.desktopSmartScannerMissingPromptTimer.interval = 20
        tryVerify(function () { return !page.desktopSmartScannerMissingPromptTimer.running }, 5000)
        compare(popup.opened, data.loggedIn)
        if (!data.loggedIn)
            return
        tryVerify(function () { return popup.message.activeFocus })
        compare(accessibilityAnnouncer.announcements[accessibilityAnnouncer.announcements.length - 1],
                "智能扫码盒未连接。未找到智能扫码盒，请确认设备已插好。")
        keyClick(Qt.Key_Escape)
        verify(popup.opened, "Escape does not close it")

        mouseClick(popup.dismissButton)
        verify(!popup.opened)
        verify(page.desktopSmartScannerMissingIgnored)
        errorFromTheBox()
        tryVerify(function () { return !page.desktopSmartScannerMissingPromptTimer.running }, 5000)
        verify(!popup.opened, "知道了 keeps it shut while the box stays missing")

        plugInBox()
        verify(!page.desktopSmartScannerMissingIgnored, "a ready box lifts the dismissal")
        verify(!scannerBox.plugIn(false))
        tryVerify(function () { return popup.opened }, 5000)
    }

    function test_retryFindsTheBox() {
        logIn()
        const page = makePage()
        page.desktopSmartScannerMissingPromptTimer.interval = 20
        errorFromTheBox()
        tryVerify(function () { return page.desktopSmartScannerMissingPopup.opened }, 5000)
        const popup = page.desktopSmartScannerMissingPopup.ensure()
        scannerBox.setAnswering(true)
        page.retryDesktopSmartScannerDetection()
        verify(page.desktopSmartScannerRetrying)
        compare(popup.retryButton.text, "检测中")
        verify(!popup.retryButton.enabled)
        tryVerify(function () { return !page.desktopSmartScannerRetrying }, 5000)
        verify(serialScannerService.smartScannerReady)
        verify(!popup.opened)
    }

    // A look at the sheet by eye: build/screenshots/cashier-scan-sheet.png.
    function test_screenshot() {
        plugInBox()
        const page = logInWithTerminal()
        cashierController.replaceAmountText("12.50")
        page.startScan("payment")
        verify(page.scanSheet.opened)
        wait(50)
        const shot = grabImage(page.scanSheet.ensure().contentItem)
        shot.save(qrReader.screenshotPath("cashier-scan-sheet"))
        const card = page.scanSheet.ensure().card
        compare(card.width, 640)
        compare(card.height, 500)
        compare(card.y, 72)
        compare(String(shot.pixel(Math.round(card.x) + 9, Math.round(card.y + card.height / 2))),
                String(page.surfaceColor))
    }

    // The picture's geometry comes from its host's size; the caps give way on a narrow host.
    function test_animationGeometry_data() {
        return [
            { tag: "desktop panel", width: 400, height: 128, boxWidth: 190, boxHeight: 54, boxY: 72, phoneWidth: 94,
              travel: 28, glowWidth: 148.2, glowHeight: 33.28 },
            { tag: "narrow host", width: 200, height: 148, boxWidth: 104, boxHeight: 54, boxY: 92, phoneWidth: 54,
              travel: 50.96, glowWidth: 81.12, glowHeight: 38.48 },
        ]
    }

    function test_animationGeometry(data) {
        const component = Qt.createComponent("qrc:/qt/qml/MerloApp/pages/cashier/SmartScannerPaymentAnimation.qml")
        compare(component.status, Component.Ready, component.errorString())
        const picture = createTemporaryObject(component, testCase, { page: makePage(), width: data.width, height: data.height })
        verify(picture.running)
        compare(picture.periodMs, 2000)
        compare(picture.scannerBox.width, data.boxWidth)
        compare(picture.scannerBox.height, data.boxHeight)
        compare(picture.scannerBox.y, data.boxY)
        compare(picture.phone.width, data.phoneWidth)
        fuzzyCompare(picture.phone.height, data.phoneWidth * 1.52, 0.001)
        fuzzyCompare(picture.phoneTravel, data.travel, 0.01)
        fuzzyCompare(picture.scanGlow.width, data.glowWidth, 0.01)
        fuzzyCompare(picture.scanGlow.height, data.glowHeight, 0.01)
        compare(picture.scanGlow.y + picture.scanGlow.height, picture.scannerBox.y + 8)
        compare(picture.qrPattern.length, 81)
        compare(picture.qrPattern.filter(function (cell) { return cell === 1 }).length, 49)
        picture.visible = false
        verify(!picture.running)
    }

    function test_closingTheSheet_data() {
        return [
            { tag: "while paying asks and keeps the payment until confirmed", succeeded: false },
            { tag: "after success keeps the result", succeeded: true },
        ]
    }

    function test_closingTheSheet(data) {
        const page = logInWithTerminal()
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9101, status: "WAITING" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9101/sync", { code: 0, data: { status: "WAITING" } })
        cashierController.replaceAmountText("8")
        page.startScan("payment")
        scanController.inputText("134567890123456789\r")
        verify(page.scanPaymentProcessing)
        compare(paymentController.orderId, 9101)
        if (data.succeeded) {
            page.showPaymentSuccessUi("test")
            verify(page.scanPaymentSuccessVisible)
        }
        page.scanSheet.close()
        if (!data.succeeded) {
            // The customer may still confirm on the phone: the cashier is asked first.
            tryCompare(page.cancelQrPaymentDialog, "opened", true)
            verify(page.scanSheet.opened)
            compare(paymentController.orderId, 9101)
            verify(page.scanPaymentProcessing)
            mouseClick(page.cancelQrPaymentDialog.ensure().confirmButton)
            tryCompare(page.cancelQrPaymentDialog, "visible", false)
        }
        tryVerify(function () { return !page.scanSheet.opened })
        compare(paymentController.orderId, data.succeeded ? 9101 : 0)
        verify(!page.scanPaymentProcessing)
        verify(!page.scanPaymentSuccessVisible)
        compare(page.activeSmartScanPurpose, "")
    }

    // A payment code typed into the manual field goes by itself a second after the last key.
    function test_manualFieldAutoSubmit() {
        const page = logInWithTerminal()
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9101, status: "WAITING" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9101/sync", { code: 0, data: { status: "WAITING" } })
        cashierController.replaceAmountText("8")
        page.startScan("payment")
        const field = page.scanSheet.ensure().manualField
        tryVerify(function () { return field.activeFocus })
        for (const key of "13456789012345")
            keyClick(key)
        verify(!page.scanSheet.ensure().autoSubmitTimer.running, "14 digits are no payment code yet")
        keyClick("6")
        keyClick("7")
        verify(page.scanSheet.ensure().autoSubmitTimer.running)
        compare(page.scanSheet.ensure().autoSubmitTimer.interval, 1000)
        page.scanSheet.ensure().autoSubmitTimer.interval = 20
        tryVerify(function () { return fakeBackend.requestsTo("/transaction/barcode").length === 1 }, 5000)
        compare(JSON.parse(fakeBackend.requestsTo("/transaction/barcode")[0].body).code, "1345678901234567")
        compare(page.lastManualScanSubmittedText, "1345678901234567")
        verify(page.scanPaymentProcessing)
    }

    // Spoken connection state: nothing before the start-up prompt has finished, the
    // failure once per missing period, the success once the box is back.
    function test_connectionAnnouncements() {
        plugInBox()
        const page = makePage()
        const failure = page.smartScannerConnectionFailureTimer
        const success = page.smartScannerConnectionSuccessTimer
        spokenLog.start()
        errorFromTheBox()
        verify(failure.running)
        compare(failure.interval, 5000)

        failure.triggered()
        compare(failure.interval, 500, "checks again soon while the start-up prompt shows")
        verify(failure.running)
        compare(spokenLog.messages(), [])

        page.desktopStartupPromptCompleted = true
        failure.triggered()
        failure.triggered()
        compare(spokenLog.messages(), ["扫码盒子连接失败，请插拔设备一次"])
        verify(page.smartScannerConnectionFailureAnnounced)

        scannerBox.setAnswering(true)
        verify(serialScannerService.retrySmartScannerDetection())
        verify(!page.smartScannerConnectionFailureAnnounced)
        verify(success.running)
        compare(success.interval, 600)
        success.triggered()
        compare(spokenLog.messages(), ["扫码盒子连接失败，请插拔设备一次", "智能扫码盒连接成功"])
    }

    // On Android a coupon scan uses the system's camera scanner and the album; where
    // the camera controller cannot open them its own error text is shown.
    function test_androidCameraAndAlbumRefused() {
        logIn()
        AppPlatform.profile = "android"
        const page = makePage()
        verify(permissionController.cameraPermissionGranted)
        page.startScan("coupon")
        verify(!page.scanSheet.opened, "the native scanner replaces the sheet")
        verify(!page.nativeCameraScanAwaitingResult)
        verify(!page.nativeCameraScanTimer.running)
        compare(page.permissionMessage, cameraScanController.errorMessage)
        verify(page.permissionMessage.length > 0)
        verify(page.permissionNotice.opened)

        page.permissionNotice.close()
        page.scanPurpose = "coupon"
        page.scanSheet.open()
        page.chooseCouponImageForScan()
        compare(page.scanImageDecodeMessage, cameraScanController.errorMessage)
        verify(!page.scanImagePickerActive)
        verify(!page.couponImagePickerAwaitingResult)
        verify(cameraScanController.active, "the camera comes back on")
        verify(page.scanSheet.opened)
        page.scanSheet.close()
        verify(!cameraScanController.active)
    }
}
