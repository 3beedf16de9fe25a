import QtQuick
import QtTest
import MerloApp
import "../support"

// The printing pane on the real settings controller over scripted system printers: the printer
// list, the receipt pictures from the page's file dialog, and the store-platform retail choices.
PromptTestCase {
    id: testCase

    name: "PrintingPane"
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

    function init() {
        AppPlatform.profile = "windows"
        settingsFixture.setSystemPrinters([], "")
        settingsController.refreshAvailablePrinterNames()
    }

    function cleanup() {
        settingsController.discardChanges()
    }

    function openPane() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.settingsCategory = "printing"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        const sheet = page.settingsSheet.item
        verify(sheet.printingPane.visible)
        verify(sheet.systemPrintButton.visible)
        return { page: page, sheet: sheet, pane: sheet.printingPane }
    }

    function refreshPrinters(pane) {
        pane.printerRefreshButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
    }

    function test_printerList_data() {
        return [
            { tag: "nothing installed or configured", installed: [], configured: "",
              list: ["默认打印机"], shown: "默认打印机", empty: true },
            { tag: "configured printer no longer installed", installed: ["Kitchen 80", "Front 58"], defaultName: "Front 58",
              configured: "Old Receipt", list: ["默认打印机", "Front 58", "Kitchen 80", "Old Receipt"],
              shown: "Old Receipt", empty: false },
            { tag: "a printer named like the default entry", installed: ["默认打印机", "Front 58"], configured: "",
              list: ["默认打印机", "Front 58"], shown: "默认打印机", empty: false }
        ]
    }

    function test_printerList(data) {
        const opened = openPane()
        settingsFixture.setSystemPrinters(data.installed, data.defaultName || "")
        settingsController.printerName = data.configured
        refreshPrinters(opened.pane)
        const combo = opened.pane.printerCombo
        compare(combo.model, data.list)
        compare(combo.displayText, data.shown)
        compare(combo.Accessible.name, "打印机，当前" + data.shown)
        compare(opened.pane.printerEmptyMessage.visible, data.empty)
        // Back to the system default by the keys: the configured name goes.
        combo.forceActiveFocus(Qt.TabFocusReason)
        for (let i = 0; i < data.list.length && combo.currentIndex > 0; ++i)
            keyClick(Qt.Key_Up)
        compare(combo.currentIndex, 0)
        compare(settingsController.printerName, "")
        mouseClick(opened.sheet.saveButton)
        compare(opened.sheet.statusText.text, "设置已保存")
        compare(opened.page.settingsCategory, "menu")
        compare(settingsFixture.savedSettings()["printing/printerName"] || "", "")
    }

    function test_choosingAPrinter() {
        const opened = openPane()
        settingsFixture.setSystemPrinters(["Kitchen 80", "Front 58"], "Front 58")
        refreshPrinters(opened.pane)
        const combo = opened.pane.printerCombo
        combo.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        compare(settingsController.printerName, "Front 58")
        compare(combo.displayText, "Front 58")
    }

    function test_pictures_data() {
        return [
            { tag: "logo from a file", target: "logo", file: "receipt pictures/logo.png" },
            { tag: "bottom picture from a file", target: "bottom", file: "receipt pictures/bottom.jpg" },
            // What a dialog returns that is not a file address is stored unchanged.
            { tag: "bottom picture as given text", target: "bottom", chosen: "content://media/42",
              stored: "content://media/42" }
        ]
    }

    function test_pictures(data) {
        const opened = openPane()
        settingsController.printLogoPath = "/old/logo.png"
        settingsController.printBottomPhotoPath = "/old/bottom.png"
        const picker = data.target === "logo" ? opened.pane.logoPicker : opened.pane.bottomPicker
        const other = data.target === "logo" ? opened.pane.bottomPicker : opened.pane.logoPicker
        compare(picker.chooseButton.text, "重新选择图片")
        picker.chooseButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(opened.page.printImageTarget, data.target)
        const dialog = opened.page.printImageDialog.item
        tryCompare(opened.page.printImageDialog, "visible", true)
        if (data.file) {
            const path = fileManager.createFile(data.file)
            // The dialog's own accept would take the file from its view; the choice is the user's.
            dialog.selectedFile = "file://" + path.split("/").map(encodeURIComponent).join("/")
            dialog.accepted()
            dialog.close()
            tryCompare(picker, "path", path, 3000, "stored as a local path")
        } else {
            dialog.reject()
            opened.page.applyPrintImageFile(data.chosen)
            compare(picker.path, data.stored)
        }
        compare(opened.page.printImageTarget, "")
        verify(other.path.indexOf("/old/") === 0, "the other picture stays")

        picker.clearButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(picker.path, "")
        verify(other.path.length > 0, "clearing one leaves the other")
        compare(picker.Accessible.name, picker.label + "，未选择")
        compare(picker.chooseButton.text, "选择图片")
        verify(!picker.clearButton.visible)
    }

    function test_retailNoReceiptUnticksTheSuppression() {
        const opened = openPane()
        settingsController.printZelRetailMode = 2
        settingsController.suppressPaymentReceiptForZelRetail = true
        const suppress = opened.pane.suppressRetailPaymentButton
        verify(suppress.enabled && suppress.checked)
        const none = opened.pane.retailButtons.itemAt(0)
        compare(opened.pane.retailButtons.itemAt(2).Accessible.name, "打印客户联和商户联，已选择")
        none.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(settingsController.printZelRetailMode, 0)
        verify(!settingsController.suppressPaymentReceiptForZelRetail)
        verify(!suppress.enabled)
        verify(!suppress.checked)
        compare(none.Accessible.name, "不打印，已选择")
    }

    function test_paperWidth() {
        const opened = openPane()
        const wide = opened.pane.widthButtons.itemAt(1)
        wide.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(settingsController.printPaperWidthMm, 80)
        compare(wide.Accessible.name, "80毫米热敏打印机，已选择")
        compare(opened.pane.widthButtons.itemAt(0).Accessible.name, "58毫米热敏打印机")
    }
}
