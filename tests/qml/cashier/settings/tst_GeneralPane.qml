import QtQuick
import QtTest
import MerloApp
import "../support"

// The general pane on the real settings controller and scanner service, the box on a
// pseudo-terminal: platform rows, the scanner mode and port, and background verification.
PromptTestCase {
    id: testCase

    name: "GeneralPane"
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
        accessibilityAnnouncer.reset()
    }

    function cleanup() {
        scannerBox.unplug()
        settingsController.discardChanges()
    }

    // waitForRendering ends at the next frame; ask for one first so the wait ends when it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function openPane() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.settingsCategory = "general"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        const pane = page.settingsSheet.item.generalPane
        verify(pane.visible)
        return { page: page, pane: pane }
    }

    function checkTexts(pane) {
        const texts = []
        for (let i = 0; i < pane.children.length; ++i) {
            const child = pane.children[i]
            if (child.visible && child.Accessible.role === Accessible.CheckBox)
                texts.push(child.text)
        }
        return texts
    }

    function test_platformRows_data() {
        return [
            { tag: "windows", profile: "windows", autoStart: true, scannerRows: true },
            { tag: "macos", profile: "macos", autoStart: false, scannerRows: false }
        ]
    }

    function test_platformRows(data) {
        AppPlatform.profile = data.profile
        const opened = openPane()
        settingsController.smartScanEnabled = true
        settingsController.smartScannerMode = "serial"
        const texts = checkTexts(opened.pane)
        compare(texts.indexOf("开机自动启动") >= 0, data.autoStart)
        compare(texts.indexOf("启动后自动最小化到系统托盘") >= 0, data.autoStart)
        verify(texts.indexOf("启用提醒任务功能") >= 0, "desktop rows show on every desktop")
        verify(texts.indexOf("全屏显示") < 0, "mobile rows do not")
        compare(opened.pane.scannerModeButtons.itemAt(0).visible, data.scannerRows)
        compare(opened.pane.smartScannerPortCombo.visible, data.scannerRows)
    }

    function test_portWithoutABox_data() {
        return [
            { tag: "none configured", port: "", shown: "请选择COM口", status: "未选择COM口" },
            { tag: "configured, not listed", port: "COM9", shown: "COM9", status: "COM9，未连接" }
        ]
    }

    function test_portWithoutABox(data) {
        const opened = openPane()
        settingsController.smartScanEnabled = true
        settingsController.smartScannerMode = "serial"
        settingsController.serialScannerPortName = data.port
        const combo = opened.pane.smartScannerPortCombo
        compare(combo.displayText, data.shown)
        compare(combo.Accessible.name, "智能扫码盒串口，当前" + data.shown)
        compare(opened.pane.portStatusText.text, data.status)
        compare(String(opened.pane.portStatusText.color), String(opened.page.mutedTextColor))
        if (data.port.length > 0)
            compare(combo.model[0], data.port, "the configured port stands first")
    }

    function test_serialModeAdoptsTheRunningPort() {
        const opened = openPane()
        settingsController.smartScanEnabled = true
        verify(scannerBox.plugIn(true))
        tryCompare(serialScannerService, "smartScannerReady", true, 5000)
        const running = String(serialScannerService.runningPortName)
        verify(running.length > 0)
        settingsController.smartScannerMode = "command"
        settingsController.serialScannerPortName = "COM3"
        const serial = opened.pane.scannerModeButtons.itemAt(1)
        compare(serial.Accessible.name, "智能扫码盒模式，串口模式")
        // Far down the pane: focus brings it into view before the click.
        waitForFrame(opened.pane)
        const scroll = opened.page.settingsScrollFlickable()
        compare(scroll.contentY, 0)
        serial.forceActiveFocus(Qt.TabFocusReason)
        tryVerify(() => scroll.contentY > 0, 2000, "the sheet scrolled to the focused row")
        wait(0)
        mouseClick(serial)
        compare(settingsController.smartScannerMode, "serial")
        compare(settingsController.serialScannerPortName, running)
        compare(opened.pane.portStatusText.text, running + "，正在监听")
        compare(String(opened.pane.portStatusText.color), "#16a34a")
        // Chosen again while already serial, the port stays as configured.
        settingsController.serialScannerPortName = "COM7"
        mouseClick(serial)
        compare(settingsController.serialScannerPortName, "COM7")
    }

    function test_backgroundModeNeedsADetectedBox_data() {
        return [
            { tag: "scanning off", smartScan: false, box: false, notice: "请先启用智能扫码盒", stored: "off" },
            { tag: "box not detected", smartScan: true, box: false, notice: "请先确认智能扫码盒检测成功", stored: "off" },
            { tag: "box ready", smartScan: true, box: true, notice: "", stored: "hotkey" }
        ]
    }

    function test_backgroundModeNeedsADetectedBox(data) {
        const opened = openPane()
        settingsController.smartScanEnabled = data.smartScan
        settingsController.backgroundCouponVerifyMode = "off"
        if (data.box) {
            verify(scannerBox.plugIn(true))
            tryCompare(serialScannerService, "smartScannerReady", true, 5000)
        }
        opened.page.transientNoticeMessage = ""
        const combo = opened.pane.backgroundModeCombo
        compare(combo.displayText, "关闭")
        combo.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        compare(opened.page.transientNoticeMessage, data.notice)
        compare(settingsController.backgroundCouponVerifyMode, data.stored)
        compare(combo.displayText, data.stored === "off" ? "关闭" : "快捷键开关")
        compare(combo.Accessible.name, "卡券后台核销，当前" + combo.displayText)
    }

    function test_sharedTasksFollowReminderTasks() {
        const opened = openPane()
        settingsController.reminderTasksEnabled = true
        settingsController.reminderSharedTasksEnabled = true
        let shared = null
        for (let i = 0; i < opened.pane.children.length; ++i) {
            if (opened.pane.children[i].text === "获取连锁店共享任务")
                shared = opened.pane.children[i]
        }
        verify(shared.enabled && shared.checked)
        settingsController.reminderTasksEnabled = false
        verify(!shared.enabled)
        verify(!shared.checked)
    }
}
