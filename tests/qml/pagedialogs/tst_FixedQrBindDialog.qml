import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The code-plate binding dialog on the real code-plate controller and the fake merchant
// backend: scans it ignores, the stores and terminals it proposes, what closing releases,
// and a late binding that finds it closed.
PromptTestCase {
    id: testCase

    name: "FixedQrBindDialog"
    when: windowShown
    width: 1280
    height: 800

    readonly property string plateLink: "https://pay.example.com/plate?id=P1"
    property var page: null
    property var dialog: null

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    SignalSpy {
        id: releasedSpy

        signalName: "scannerReleased"
    }

    SignalSpy {
        id: succeededSpy

        signalName: "bindingSucceeded"
    }

    function terminal(id, name, shopId, shopName) {
        return { id: id, name: name, shopId: shopId, shopName: shopName }
    }

    function init() {
        AppPlatform.profile = "windows"
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), loginController.errorMessage)
        }
        fakeBackend.setJsonRoute("GET", "/fixed-qr/P1/manage-info",
                                 { code: 0, data: { id: 9001, code: "P1", name: "收银台码牌", status: 1 } })
        fakeBackend.clearRequests()
        page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        dialog = page.fixedQrBindDialog.ensure()
        releasedSpy.target = dialog
        succeededSpy.target = dialog
        releasedSpy.clear()
        succeededSpy.clear()
        dialog.open()
        tryCompare(dialog, "opened", true)
    }

    function cleanup() {
        if (dialog && dialog.opened)
            dialog.close()
        tryVerify(function () { return !fixedQrController.busy }, 5000)
    }

    function lookUp(terminals) {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminals })
        dialog.acceptScan("  " + plateLink + " ")
        compare(dialog.linkText, plateLink)
        tryVerify(function () { return fixedQrController.ready }, 5000)
    }

    function test_scansWhileBusyOrReadyAreIgnored() {
        fakeBackend.holdRoute("GET", "/fixed-qr/P1/manage-info")
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: [terminal(1, "前台", 12, "西店")] })
        dialog.acceptScan(plateLink)
        tryVerify(function () { return fakeBackend.heldCount("/fixed-qr/P1/manage-info") === 1 }, 5000)
        verify(dialog.busy)
        compare(dialog.busyNote.text, "正在查询…")
        dialog.acceptScan("https://pay.example.com/plate?id=P2")
        compare(dialog.linkText, plateLink, "a scan during the query is ignored")
        verify(fakeBackend.answerHeld("/fixed-qr/P1/manage-info",
                                      { code: 0, data: { id: 9001, code: "P1", name: "收银台码牌", status: 1 } }))
        tryVerify(function () { return fixedQrController.ready }, 5000)
        dialog.acceptScan("https://pay.example.com/plate?id=P2")
        compare(dialog.linkText, plateLink, "a queried plate is not replaced")
        compare(fakeBackend.requestsTo("/fixed-qr/P2/manage-info").length, 0)
    }

    function test_oneStoreWithOneTerminalIsPreselected() {
        lookUp([terminal(1, "前台", 12, "西店")])
        compare(dialog.cardName, "收银台码牌")
        compare(dialog.shopBox.currentIndex, 0)
        compare(dialog.terminalBox.currentIndex, 0)
        verify(dialog.terminalBox.enabled)
        tryVerify(function () { return dialog.nameField.activeFocus })
    }

    function test_severalStoresWithoutProposalSelectNone() {
        lookUp([terminal(1, "前台", 12, "西店"), terminal(2, "前台", 13, "东店")])
        compare(dialog.shopBox.currentIndex, -1)
        compare(dialog.shopBox.displayText, "请选择门店")
        verify(!dialog.terminalBox.enabled)
    }

    function test_aStoreWithoutTerminals() {
        // A terminal id ending in 00 is the store's own and cannot be bound.
        lookUp([terminal(1, "前台", 12, "西店"), terminal(1300, "总台", 13, "东店")])
        dialog.shopBox.currentIndex = 1
        dialog.shopBox.activated(1)
        verify(dialog.noTerminalNote.visible)
        compare(dialog.noTerminalNote.text, "该门店没有可绑定的收款终端")
        verify(!dialog.terminalBox.enabled)
        dialog.submitBinding()
        tryVerify(function () { return dialog.messageText.visible }, 5000)
        tryVerify(function () { return dialog.messageText.activeFocus }, 5000)
    }

    function test_editingAQueriedLinkStartsOver() {
        lookUp([terminal(1, "前台", 12, "西店")])
        // The answer moves the focus to the name on a later turn; typing waits for it, or the
        // keys could land there.
        tryVerify(function () { return dialog.nameField.activeFocus })
        dialog.linkField.forceActiveFocus()
        verify(dialog.linkField.activeFocus)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_X)
        verify(!fixedQrController.ready)
        keyClick(Qt.Key_Space)
        verify(dialog.linkText.indexOf(" ") < 0, "a space is refused")
    }

    function test_closingReleasesAndResets() {
        lookUp([terminal(1, "前台", 12, "西店")])
        releasedSpy.clear()
        dialog.close()
        tryCompare(dialog, "opened", false)
        compare(releasedSpy.count, 1)
        verify(!fixedQrController.ready)
        // A binding that ends after the close changes nothing.
        fixedQrController.bound()
        compare(succeededSpy.count, 0)
        verify(!dialog.opened)
    }

    function test_boundClosesAndReports() {
        lookUp([terminal(1, "前台", 12, "西店")])
        fixedQrController.bound()
        compare(succeededSpy.count, 1)
        tryCompare(dialog, "opened", false)
    }
}
