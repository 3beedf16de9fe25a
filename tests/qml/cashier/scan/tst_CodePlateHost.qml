import QtQuick
import QtTest
import MerloApp
import "../support"

// The page hosting the code-plate dialog: it lends the dialog the scanner box on a
// pty pair, a scanned plate link is looked up on the real controller at the fake
// backend, and the page reacts to the dialog's signals.
PromptTestCase {
    id: testCase

    name: "CodePlateHost"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    property double now: 1000000
    readonly property string plateLink: "https://pay.example.com/plate?id=P1"

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testCase.now }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.smartScanEnabled = true
        scannerBox.unplug()
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), loginController.errorMessage)
        }
        fakeBackend.setJsonRoute("GET", "/fixed-qr/P1/manage-info",
                                 { code: 0, data: { id: 9001, code: "P1", name: "收银台码牌", shopId: 12, terminalId: "T05",
                                                    status: 1 } })
        fakeBackend.clearRequests()
        now = 1000000
    }

    function cleanupTestCase() {
        scannerBox.unplug()
        settingsController.smartScanEnabled = false
        AppPlatform.profile = "windows"
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function openDialog(page) {
        const dialog = page.fixedQrBindDialog.ensure()
        dialog.open()
        tryVerify(function () { return dialog.opened })
        dialog.linkField.forceActiveFocus()
        return dialog
    }

    function test_scannedLinkIsLookedUpOnce() {
        verify(scannerBox.plugIn(true))
        const page = makePage()
        // A waiting cross-program scan and the open sheet do not get the code either.
        page.crossProgramScanWaiting = true
        const dialog = openDialog(page)
        compare(page.activeSmartScanPurpose, "fixedQrBind")
        tryVerify(function () { return scannerBox.triggerCount() >= 1 }, 5000)

        scannerBox.send(plateLink + "\r")
        tryCompare(dialog, "linkText", plateLink, 5000)
        compare(page.activeSmartScanPurpose, "", "the lookup releases the box")
        tryVerify(function () { return fakeBackend.requestsTo("/fixed-qr/P1/manage-info").length === 1 }, 5000)
        tryVerify(function () { return fixedQrController.ready }, 5000)
        verify(page.crossProgramScanWaiting)
        compare(foregroundTyping.typed(), [])

        page.handleSerialScanCompleted("https://pay.example.com/plate?id=P2", false)
        compare(dialog.linkText, plateLink, "one lookup per opening")
        compare(fakeBackend.requestsTo("/fixed-qr/P2/manage-info").length, 0)

        dialog.bindingSucceeded()
        compare(page.transientNoticeMessage, "绑定成功")
        dialog.close()
        tryVerify(function () { return !dialog.opened })
    }

    // Focusing the link field again soon after a failed activation does not ask the scanner again.
    function test_failedActivationIsNotRepeatedAtOnce() {
        const page = makePage()
        ignoreWarning("Smart scanner activation failed: fixedQrBind")
        const dialog = openDialog(page)
        compare(page.lastSmartScanActivationPurpose, "fixedQrBind")
        compare(page.lastSmartScanActivationAttemptAt, 1000000)
        compare(page.activeSmartScanPurpose, "")
        now += 4000
        page.forceActiveFocus()
        dialog.linkField.forceActiveFocus()
        compare(page.lastSmartScanActivationAttemptAt, 1000000)
        dialog.close()
    }

    function test_latinInputFollowsTheLinkField_data() {
        return [
            { tag: "windows", profile: "windows", latin: true },
            { tag: "elsewhere", profile: "macos", latin: false },
        ]
    }

    function test_latinInputFollowsTheLinkField(data) {
        AppPlatform.profile = data.profile
        settingsController.smartScanEnabled = false
        const page = makePage()
        const dialog = openDialog(page)
        verify(dialog.latinInputFocused)
        compare(page.latinInputFieldFocused, data.latin)
        dialog.close()
        tryVerify(function () { return !dialog.opened })
        verify(!page.latinInputFieldFocused)
    }
}
