import QtQuick
import QtTest
import MerloApp
import "../support"

// The settings sheet on the real settings controller and security check: opening behind the
// check, moving between menu and panes, saving into the settings file and throwing edits away.
PromptTestCase {
    id: testCase

    name: "SettingsSheet"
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

    SignalSpy {
        id: verifiedSpy

        target: securityController
        signalName: "biometricRequestFinished"
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        userVerifier.script("accept")
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        }
        settingsController.discardChanges()
        accessibilityAnnouncer.reset()
        verifiedSpy.clear()
    }

    function cleanup() {
        userVerifier.answerHeld(6)
        tryCompare(securityController, "biometricBusy", false, 5000)
        settingsController.discardChanges()
    }

    // The rows that only call the page's pure readers share one page; a test that makes a page of
    // its own drops it first, so that no second page answers the controllers beside it.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase
        resets: ["settingsCategory"]
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function readerPage() {
        const page = sharedPage.take()
        verify(page !== null, "the shared page loads")
        return page
    }

    function makePage() {
        sharedPage.release()
        wait(0)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function systemVerificationOn() {
        if (securityController.biometricEnabledForAccount("demo"))
            return
        verify(securityController.startEnableBiometricWithVerification("demo"))
        verifiedSpy.wait(5000)
        verify(securityController.biometricEnabledForAccount("demo"))
        verifiedSpy.clear()
    }

    // The sheet on a category, behind the check the system verifier accepts.
    function openSheet(page, category) {
        systemVerificationOn()
        page.openSettingsWithSecurity(category)
        tryCompare(page.settingsSheet, "opened", true, 5000)
        const sheet = page.settingsSheet.item
        // The sheet sets its scroll position on the turn after opening: a click before that frame
        // can land on the tile that was there.
        waitForRendering(sheet.contentItem, 30000)
        // Opening starts clean: a cancel's or a save's line belongs to that action.
        compare(sheet.statusText.text, "")
        verify(!sheet.statusText.visible)
        return sheet
    }

    // The command controller as the voice flows see it: counts each monitoring start it is asked
    // for, and is unavailable with a reason that only an asked-for start would announce.
    Component {
        id: countingVoiceController

        QtObject {
            property int starts: 0
            property bool running: false
            property bool available: false
            property bool recordAudioPermissionGranted: true
            property string statusMessage: "测试麦克风不可用"
            function refreshAvailability() { starts += 1 }
            function stop() {}
        }
    }

    function test_loggedOutShowsTheLoginPrompt() {
        loginController.logout()
        const page = makePage()
        const prompts = userVerifier.promptCount()
        page.openSettingsWithSecurity("general")
        tryCompare(page.loginPromptDialog, "opened", true)
        compare(page.loginPromptMessage, "请登陆后使用")
        verify(!page.securityDialog.isOpen, "no check is asked for")
        verify(!page.settingsSheet.isOpen)
        compare(userVerifier.promptCount(), prompts)
    }

    function test_checkThenOpensOnTheCategory_data() {
        return [
            { tag: "general", category: "general", shown: "general", title: "通用设置" },
            { tag: "none gives the menu", category: undefined, shown: "menu", title: "设置" },
            { tag: "empty gives the menu", category: "", shown: "menu", title: "设置" }
        ]
    }

    function test_checkThenOpensOnTheCategory(data) {
        const page = makePage()
        page.activeTab = 0
        page.settingsCategory = "push"
        // Held: the dialog shows the reason while the system verification waits.
        systemVerificationOn()
        userVerifier.script("hold")
        page.openSettingsWithSecurity(data.category)
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityDialog.ensure().reasonText.text, "进入系统设置")
        tryVerify(() => userVerifier.hasHeld(), 5000)
        verify(!page.settingsSheet.isOpen, "nothing opens before the check passes")
        // A category chosen meanwhile does not redirect the opening.
        page.settingsCategory = "printing"
        verify(userVerifier.answerHeld(0))
        tryCompare(page.settingsSheet, "opened", true, 5000)
        compare(page.activeTab, 2)
        compare(page.settingsCategory, data.shown)
        const sheet = page.settingsSheet.item
        compare(sheet.settingsSheetTitle.text, data.title)
        compare(sheet.statusText.text, "")
        compare(sheet.backButton.visible, data.shown !== "menu")
        compare(sheet.settingsCategoryGrid.visible, data.shown === "menu")
    }

    // A pane is made when its category first opens and is kept after: panes made hidden with the
    // sheet would reach a screen reader all at once as the sheet opens.
    function test_paneMadeAtItsFirstOpening_data() {
        return [
            { tag: "general", category: "general", pane: "generalPane" },
            { tag: "printing", category: "printing", pane: "printingPane" },
            { tag: "voice", category: "voice", pane: "voicePane" },
            { tag: "backup", category: "backup", pane: "backupPane" }
        ]
    }

    function test_paneMadeAtItsFirstOpening(data) {
        const page = makePage()
        const sheet = openSheet(page, "menu")
        const panes = ["generalPane", "hotkeysPane", "scheduledPane", "storeOrderPane", "printingPane",
                       "permissionsPane", "pushPane", "wechatCouponsPane", "backupPane", "voicePane", "aiVoicePane"]
        for (let i = 0; i < panes.length; ++i)
            compare(sheet[panes[i]], null, panes[i] + " is not made behind the menu")
        page.settingsCategory = data.category
        const pane = sheet[data.pane]
        verify(pane !== null && pane.visible, "the pane shows as its category opens")
        for (let i = 0; i < panes.length; ++i) {
            if (panes[i] !== data.pane)
                compare(sheet[panes[i]], null, panes[i] + " is still not made")
        }
        page.settingsCategory = "menu"
        verify(!pane.visible)
        page.settingsCategory = data.category
        verify(sheet[data.pane] === pane, "the pane made before shows again, with its state")
        verify(pane.visible)
    }

    function test_openingStartsFromTheStoredSettings() {
        const page = makePage()
        const stored = settingsController.businessDayStartTime
        settingsController.businessDayStartTime = stored === "06:30" ? "07:15" : "06:30"
        openSheet(page, "general")
        compare(settingsController.businessDayStartTime, stored, "an edit left from before is gone")
    }

    function test_editBackThenSaveLandsInTheFile() {
        const page = makePage()
        const sheet = openSheet(page, "menu")
        const stored = settingsController.businessDayStartTime
        const wanted = stored === "06:30" ? "07:15" : "06:30"
        mouseClick(sheet.categoryTiles.itemAt(0))
        compare(page.settingsCategory, "general")
        settingsController.businessDayStartTime = wanted
        mouseClick(sheet.backButton)
        compare(page.settingsCategory, "menu")
        compare(settingsController.businessDayStartTime, wanted, "返回 keeps the edit")
        verify(page.settingsSheet.opened)
        accessibilityAnnouncer.reset()
        mouseClick(sheet.saveButton)
        tryCompare(page.settingsSheet, "visible", false)
        compare(settingsFixture.savedSettings()["orders/businessDayStartTime"], wanted)
        // What the status line says is heard once.
        compare(accessibilityAnnouncer.announcements, ["设置已保存"])
    }

    function test_cancelDiscardsThenCloses() {
        const page = makePage()
        const sheet = openSheet(page, "general")
        const stored = settingsController.businessDayStartTime
        settingsController.businessDayStartTime = stored === "06:30" ? "07:15" : "06:30"
        page.settingsCategory = "push"
        settingsController.pushEndpointUrl = "https://example.invalid/first-edit"
        const storedPush = settingsFixture.savedSettings()["push/endpointUrl"]
        mouseClick(sheet.cancelButton)
        compare(page.settingsCategory, "menu")
        verify(page.settingsSheet.opened, "the first 取消 leaves the menu open")
        compare(sheet.statusText.text, "已取消未保存修改")
        compare(settingsController.businessDayStartTime, stored, "the edits of every pane are gone")
        verify(settingsController.pushEndpointUrl !== "https://example.invalid/first-edit")
        mouseClick(sheet.cancelButton)
        tryCompare(page.settingsSheet, "visible", false)
        compare(settingsFixture.savedSettings()["push/endpointUrl"], storedPush, "nothing was written")
        // The cancel's line went with it: the next opening does not say it.
        openSheet(page, "menu")
    }

    function test_escapeActsAsCancel() {
        const page = makePage()
        const sheet = openSheet(page, "printing")
        tryCompare(sheet.settingsSheetContent, "activeFocus", true)
        keyClick(Qt.Key_Escape)
        compare(page.settingsCategory, "menu")
        verify(page.settingsSheet.opened)
        keyClick(Qt.Key_Escape)
        tryCompare(page.settingsSheet, "visible", false)
    }

    // F9 opens the settings over the mine tab; closing them goes back to the tab they came from.
    function test_closingGoesBackToTheTabItCameFrom_data() {
        return [
            { tag: "collect", tab: 0 },
            { tag: "orders", tab: 1 },
            { tag: "mine", tab: 2 }
        ]
    }

    function test_closingGoesBackToTheTabItCameFrom(data) {
        const page = makePage()
        systemVerificationOn()
        page.activeTab = data.tab
        page.focusShownTabStart()
        tryVerify(() => page.keyboardFocusItem() !== null, 5000, "the keyboard is on the tab")
        keyClick(Qt.Key_F9)
        tryCompare(page.settingsSheet, "opened", true, 5000)
        compare(page.activeTab, 2)
        const sheet = page.settingsSheet.item
        tryCompare(sheet.settingsSheetContent, "activeFocus", true)
        keyClick(Qt.Key_Escape)
        tryCompare(page.settingsSheet, "visible", false)
        compare(page.activeTab, data.tab)
        // Opened again from there, and closed: the same tab again.
        keyClick(Qt.Key_F9)
        tryCompare(page.settingsSheet, "opened", true, 5000)
        tryCompare(page.settingsSheet.item.settingsSheetContent, "activeFocus", true)
        keyClick(Qt.Key_Escape)
        tryCompare(page.settingsSheet, "visible", false)
        compare(page.activeTab, data.tab)
    }

    function test_refusedSaveStaysOnThePane() {
        const page = makePage()
        const sheet = openSheet(page, "push")
        const storedEnabled = settingsController.pushEnabled
        const storedSecret = settingsController.pushSecret
        settingsController.pushEnabled = true
        settingsController.pushEndpointUrl = ""
        settingsController.pushSecret = "refused-save-secret"
        mouseClick(sheet.saveButton)
        compare(page.settingsCategory, "push")
        verify(page.settingsSheet.opened)
        compare(sheet.statusText.text, "请先输入推送地址")
        compare(String(sheet.statusText.color), "#e53935")
        compare(accessibilityAnnouncer.last(), "请先输入推送地址")
        verify(settingsController.pushEnabled, "the edit stays")
        mouseClick(sheet.cancelButton)
        compare(settingsController.pushEnabled, storedEnabled, "a later 取消 restores the stored values")
        compare(settingsController.pushSecret, storedSecret)
    }

    function test_savingStartsVoiceMonitoringOnlyForTheAssistantPane_data() {
        return [
            { tag: "aiVoice", category: "aiVoice", calls: 1 },
            { tag: "general", category: "general", calls: 0 }
        ]
    }

    function test_savingStartsVoiceMonitoringOnlyForTheAssistantPane(data) {
        const page = makePage()
        const sheet = openSheet(page, data.category)
        settingsController.aiVoicePaymentEnabled = true
        const voice = createTemporaryObject(countingVoiceController, testCase)
        page.voiceFlows.controller = voice
        page.aiVoiceManualPaused = true
        accessibilityAnnouncer.reset()
        mouseClick(sheet.saveButton)
        compare(page.settingsCategory, "menu")
        compare(voice.starts, 0, "deferred, not at once")
        wait(20)
        compare(voice.starts, data.calls)
        verify(accessibilityAnnouncer.announcements.indexOf("测试麦克风不可用") < 0, "a start of its own stays silent")
        compare(page.aiVoiceManualPaused, data.calls === 0)
    }

    // A mode change on the voice pane lists what the new mode offers; the group-buy switch lets
    // the system voices be asked for again.
    function test_settingReactions_data() {
        return [
            { tag: "speech mode to sapi5", before: () => settingsController.speechMode = "real",
              change: () => settingsController.speechMode = "sapi5",
              check: page => page.sapiVoices.length > 0 },
            { tag: "speech mode away from sapi5", before: () => settingsController.speechMode = "sapi5",
              change: () => settingsController.speechMode = "real",
              check: page => page.sapiVoices.length === 0 },
            { tag: "group-buy speech switch", before: () => {},
              change: () => settingsController.groupBuySpeechEnabled = !settingsController.groupBuySpeechEnabled,
              check: page => page.systemTtsRefreshCount === 0 }
        ]
    }

    function test_settingReactions(data) {
        settingsController.groupBuySpeechMode = "off"
        data.before()
        const page = makePage()
        page.settingsCategory = "voice"
        page.systemTtsRefreshCount = 5
        data.change()
        verify(data.check(page), "the lists follow the change")
    }

    // The default amount's text follows the setting, except while its own field is being typed in.
    function test_defaultAmountTextFollowsTheSetting_data() {
        return [
            { tag: "on another pane", category: "printing", follows: true },
            { tag: "on the general pane", category: "general", follows: false }
        ]
    }

    function test_defaultAmountTextFollowsTheSetting(data) {
        const page = makePage()
        page.settingsCategory = data.category
        page.unattendedDefaultAmountText = "12."
        settingsController.unattendedDefaultAmountCents = settingsController.unattendedDefaultAmountCents === 1250 ? 990
                                                                                                                 : 1250
        compare(page.unattendedDefaultAmountText === "12.", !data.follows)
        if (data.follows)
            compare(page.unattendedDefaultAmountText, page.formattedUnattendedDefaultAmountText())
    }

    function test_tilesWithActions() {
        const page = makePage()
        const sheet = openSheet(page, "menu")
        function tile(title) {
            for (let i = 0; i < sheet.categoryTiles.count; ++i) {
                if (sheet.categoryTiles.itemAt(i).text === title)
                    return sheet.categoryTiles.itemAt(i)
            }
            return null
        }
        // The code-plate tile opens its dialog over the sheet; closing it gives the tile the focus back.
        const codePlate = tile("绑定码牌")
        verify(page.fixedQrSettingsButton === codePlate)
        mouseClick(codePlate)
        tryCompare(page.fixedQrBindDialog, "opened", true, 30000)
        compare(page.settingsCategory, "menu")
        page.fixedQrBindDialog.close()
        tryCompare(codePlate, "activeFocus", true)
        // The tile has the keyboard as the dialog starts to close; its modal cover takes clicks until it is gone.
        tryCompare(page.fixedQrBindDialog, "visible", false)
        // The reminder manager opens over the menu.
        mouseClick(tile("提醒任务管理"))
        compare(page.settingsCategory, "menu")
        verify(page.settingsSheet.opened)
        // The manager alone: the center's other popups wait for their own first use.
        verify(page.reminderCenter.managerPopup !== null)
        compare([page.reminderCenter.editorPopup, page.reminderCenter.detailPopup, page.reminderCenter.messagePopup],
                [null, null, null], "only the manager is made")
        const manager = page.reminderCenterObject().part("managerPopup")
        // Made from its file on first use, which a loaded machine takes seconds over.
        tryCompare(manager, "opened", true, 30000)
        // Closed before the next tile: it lies over the menu.
        manager.close()
        tryCompare(manager, "visible", false)
        // The assistant's tile goes to its pane.
        mouseClick(tile("AI语音收款"))
        compare(page.settingsCategory, "aiVoice")
        compare(sheet.settingsSheetTitle.text, "AI语音收款")
    }

    function test_codePlateTileWaitsForAPendingScan() {
        const page = makePage()
        const sheet = openSheet(page, "menu")
        page.crossProgramScanWaiting = true
        mouseClick(page.fixedQrSettingsButton)
        compare(page.transientNoticeMessage, "请先完成当前收款、核销或扫码操作")
        verify(!page.fixedQrBindDialog.isOpen)
        page.crossProgramScanWaiting = false
    }

    // On a phone the screen reader's scroll gestures arrive through the accessibility input.
    function test_phoneScrollGestures() {
        AppPlatform.profile = "android"
        const page = makePage()
        page.settingsCategory = "printing"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        page.Window.window.update()
        waitForRendering(page.settingsSheet.item.contentItem)
        const scroll = page.settingsScrollFlickable()
        verify(scroll.contentHeight > scroll.height, "the pane is taller than the sheet")
        compare(scroll.contentY, 0)
        androidAccessibilityInput.generalScrollDirections = [1]
        tryVerify(() => scroll.contentY > 0, 2000, "a forward gesture scrolls one page")
        const down = scroll.contentY
        androidAccessibilityInput.generalScrollDirections = [-1]
        tryVerify(() => scroll.contentY < down, 2000, "a backward gesture scrolls back")
    }

    function test_menuTiles_data() {
        const all = ["通用设置", "微信优惠券设置", "绑定码牌", "AI语音收款", "门店排序", "快捷键设置", "语音播报设置",
                     "权限和后台", "打印设置", "定时任务", "订单推送", "提醒任务管理", "备份与还原"]
        const without = names => all.filter(title => names.indexOf(title) < 0)
        return [
            { tag: "windows", profile: "windows", columns: 2, titles: without(["权限和后台"]) },
            { tag: "macos", profile: "macos", columns: 2, titles: without(["权限和后台", "绑定码牌"]) },
            { tag: "android", profile: "android", columns: 1,
              titles: without(["绑定码牌", "快捷键设置", "定时任务", "提醒任务管理"]) }
        ]
    }

    function test_menuTiles(data) {
        AppPlatform.profile = data.profile
        const page = makePage()
        page.settingsCategory = "menu"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        const sheet = page.settingsSheet.item
        const titles = []
        for (let i = 0; i < sheet.categoryTiles.count; ++i)
            titles.push(sheet.categoryTiles.itemAt(i).text)
        compare(titles, data.titles)
        compare(sheet.settingsCategoryGrid.columns, data.columns)
        compare(page.fixedQrSettingsButton !== null, data.profile === "windows")
        // Each tile names its pane by the title that pane shows.
        const tile = sheet.categoryTiles.itemAt(titles.indexOf("打印设置"))
        compare(tile.Accessible.name, "打印设置，打印机、小票模板、58/80 毫米纸宽")
        mouseClick(tile)
        compare(page.settingsCategory, "printing")
        compare(page.settingsTitleText(), "打印设置")
    }

    function test_titleText_data() {
        return [
            { tag: "menu", category: "menu", title: "设置" },
            { tag: "hotkeys", category: "hotkeys", title: "快捷键设置" },
            { tag: "push", category: "push", title: "订单推送" },
            { tag: "unknown", category: "no-such-pane", title: "订单推送" },
            { tag: "inherited name", category: "toString", title: "订单推送" }
        ]
    }

    function test_titleText(data) {
        const page = readerPage()
        page.settingsCategory = data.category
        compare(page.settingsTitleText(), data.title)
    }

    function test_flowColumnWidth_data() {
        return [
            { tag: "one column when two would be too narrow", width: 500, spacing: 10, columns: 2, min: 260,
              result: 500 },
            { tag: "two columns", width: 600, spacing: 10, columns: 2, min: 240, result: 295 },
            { tag: "no width gives the minimum", width: 0, spacing: 10, columns: 2, min: 240, result: 240 },
            { tag: "a minimum below 80 counts as 80", width: 0, spacing: 10, columns: 2, min: 40, result: 80 },
            { tag: "absent minimum is 120", width: 170, spacing: 10, columns: 2, min: 0, result: 170 },
            { tag: "absent columns is one", width: 333, spacing: 10, columns: 0, min: 0, result: 333 },
            { tag: "three columns floor", width: 700, spacing: 10, columns: 3, min: 120, result: 226 }
        ]
    }

    function test_flowColumnWidth(data) {
        const page = readerPage()
        compare(page.settingFlowColumnWidth(data.width, data.spacing, data.columns, data.min), data.result)
    }

    function test_closeRequestOrder_data() {
        return [
            { tag: "permission notice over the sheet", over: "permissionNotice" },
            { tag: "code-plate dialog over the sheet", over: "fixedQrBindDialog" }
        ]
    }

    function test_closeRequestOrder(data) {
        const page = makePage()
        openSheet(page, "general")
        page[data.over].open()
        tryCompare(page[data.over], "opened", true)
        verify(page.handleDesktopCloseRequest())
        tryCompare(page[data.over], "visible", false)
        verify(page.settingsSheet.opened, "the overlay above goes first")
        verify(page.handleDesktopCloseRequest())
        compare(page.settingsCategory, "menu", "then the sheet cancels back to its menu")
        verify(page.settingsSheet.opened)
        verify(page.handleDesktopCloseRequest())
        tryCompare(page.settingsSheet, "visible", false)
        verify(!page.handleDesktopCloseRequest(), "the window may close")
    }

    FocusLanding {
        id: landing
    }

    function focusItem() {
        return testCase.Window.activeFocusItem
    }

    // What is wrong with where the keyboard is once it has settled ("" when nothing is): the sheet's
    // focus moves on the next turn, and a scroll into view may take one more.
    function settledProblem(check) {
        const deadline = Date.now() + 3000
        let problem = check()
        while (problem !== "" && Date.now() < deadline) {
            wait(5)
            problem = check()
        }
        return problem
    }

    function sheetProblem(sheet) {
        return settledProblem(() => landing.problem(focusItem(), sheet.contentItem.parent, sheet.settingsScroll))
    }

    function tileFor(sheet, test) {
        for (let i = 0; i < sheet.categoryTiles.count; ++i) {
            const tile = sheet.categoryTiles.itemAt(i)
            if (test(tile.modelData.entry))
                return tile
        }
        return null
    }

    function pressAndRelease(key) {
        keyPress(key)
        keyRelease(key)
    }

    // Each popup that opens over the sheet closes on Escape's release and takes nothing else with it:
    // neither the sheet's unsaved edit, nor its pane, nor (from the menu) the sheet itself.
    function test_escapeInAPopupClosesOnlyThePopup_data() {
        return [
            { tag: "count-mode picker over the general pane", category: "general",
              open: page => page.unattendedVerifyCountModePopup.open(),
              popup: page => page.unattendedVerifyCountModePopup.item },
            { tag: "page notice over the voice pane", category: "voice",
              open: page => {
                  page.permissionMessage = "语音测试失败，请检查播报模式、系统音量和语音引擎设置。"
                  page.permissionNotice.open()
              },
              popup: page => page.permissionNotice.item },
            { tag: "reminder manager over the menu", category: "menu", tile: "reminders",
              popup: page => page.reminderCenter.managerPopup },
            { tag: "code-plate dialog over the menu", category: "menu", tile: "fixedQr",
              popup: page => page.fixedQrBindDialog.item }
        ]
    }

    function test_escapeInAPopupClosesOnlyThePopup(data) {
        const page = makePage()
        const sheet = openSheet(page, data.category)
        const stored = settingsController.businessDayStartTime
        const wanted = stored === "06:30" ? "07:15" : "06:30"
        settingsController.businessDayStartTime = wanted
        if (data.tile) {
            const tile = tileFor(sheet, entry => entry.key === data.tile)
            tile.forceActiveFocus(Qt.TabFocusReason)
            pressAndRelease(Qt.Key_Return)
        } else {
            data.open(page)
        }
        const popup = data.popup(page)
        tryCompare(popup, "opened", true, 5000)
        // The popup puts the keyboard on its first control on the turn after it opens.
        tryVerify(() => popup.activeFocus && focusItem() !== popup.contentItem.parent, 5000,
                  "a control of the popup has the keyboard")

        keyPress(Qt.Key_Escape)
        verify(popup.opened, "the press leaves the popup open: it closes on the release")
        keyRelease(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        verify(page.settingsSheet.opened, "the sheet stays open")
        compare(page.settingsCategory, data.category)
        compare(settingsController.businessDayStartTime, wanted, "the sheet keeps its unsaved edit")
        compare(sheetProblem(sheet), "")
    }

    // Return on a category's tile puts the keyboard on the pane's first control; Escape back on the
    // menu puts it on that tile. Each is shown, named and scrolled into view (the later tiles lie
    // below the sheet's fold).
    function test_returnOnATileEntersItsPane_data() {
        return ["general", "wechatCoupons", "aiVoice", "storeOrder", "hotkeys", "voice", "printing", "scheduled",
                "push", "backup"].map(category => ({ tag: category, category: category }))
    }

    function test_returnOnATileEntersItsPane(data) {
        const page = makePage()
        const sheet = openSheet(page, "menu")
        const tile = tileFor(sheet, entry => entry.category === data.category)
        tryVerify(() => sheet.settingsScroll.contentHeight > sheet.settingsScroll.height, 3000,
                  "the menu, once laid out, is taller than the sheet")
        tile.forceActiveFocus(Qt.TabFocusReason)
        compare(sheetProblem(sheet), "", "the tile is in view")

        pressAndRelease(Qt.Key_Return)
        compare(page.settingsCategory, data.category)
        compare(sheetProblem(sheet), "")
        verify(landing.problem(focusItem(), sheet.settingsScroll.contentItem, null) === "",
               "the keyboard is in the pane: " + landing.describe(focusItem()))

        pressAndRelease(Qt.Key_Escape)
        compare(page.settingsCategory, "menu")
        tryVerify(() => tile.activeFocus, 3000, "back on the tile of the pane left")
        compare(sheetProblem(sheet), "")
    }

    // Tab walks a pane's controls: every stop is shown, named and scrolled into view.
    function test_tabStopsOfAPane_data() {
        return [
            { tag: "voice", category: "voice" },
            { tag: "general", category: "general" },
            { tag: "printing", category: "printing" }
        ]
    }

    function test_tabStopsOfAPane(data) {
        const page = makePage()
        const sheet = openSheet(page, "menu")
        tileFor(sheet, entry => entry.category === data.category).forceActiveFocus(Qt.TabFocusReason)
        pressAndRelease(Qt.Key_Return)
        compare(page.settingsCategory, data.category)
        compare(sheetProblem(sheet), "")
        const seen = [focusItem()]
        for (let step = 0; step < 60; ++step) {
            pressAndRelease(Qt.Key_Tab)
            const stop = focusItem()
            compare(sheetProblem(sheet), "", "Tab stop " + (step + 1))
            if (seen.indexOf(stop) >= 0)
                return
            seen.push(stop)
        }
        fail("Tab never came round: " + seen.length + " stops")
    }

    // Closing the sheet leaves the keyboard on the mine tab it was opened from, not on the collect
    // tab's amount behind it.
    function test_closingLandsOnTheTabShown_data() {
        return [
            { tag: "Escape on the menu", close: sheet => pressAndRelease(Qt.Key_Escape) },
            { tag: "取消", close: sheet => mouseClick(sheet.cancelButton) },
            { tag: "保存 by Return", close: sheet => {
                sheet.saveButton.forceActiveFocus(Qt.TabFocusReason)
                pressAndRelease(Qt.Key_Return)
            } }
        ]
    }

    function test_closingLandsOnTheTabShown(data) {
        const page = makePage()
        const sheet = openSheet(page, "menu")
        compare(page.activeTab, 2)
        tryCompare(sheet.settingsSheetContent, "activeFocus", true)
        data.close(sheet)
        tryCompare(page.settingsSheet, "visible", false)
        compare(settledProblem(() => landing.problem(focusItem(), page, null)), "")
    }

    // 保存 on a pane shows the result and goes back to the menu, the keyboard on a shown control.
    function test_saveOnAPaneKeepsTheKeyboardShown() {
        const page = makePage()
        const sheet = openSheet(page, "menu")
        const tile = tileFor(sheet, entry => entry.category === "backup")
        tile.forceActiveFocus(Qt.TabFocusReason)
        pressAndRelease(Qt.Key_Return)
        compare(page.settingsCategory, "backup")
        const stored = settingsController.businessDayStartTime
        settingsController.businessDayStartTime = stored === "06:30" ? "07:15" : "06:30"
        sheet.saveButton.forceActiveFocus(Qt.TabFocusReason)
        pressAndRelease(Qt.Key_Return)
        compare(page.settingsCategory, "menu")
        compare(sheet.statusText.text, "设置已保存")
        compare(sheetProblem(sheet), "")
    }

    // Escape leaves a pane as 取消 does; it says "已取消未保存修改" only when an edit was thrown away,
    // and the line goes with the next action, the next pane entered.
    function test_escapeFromAPane_data() {
        return [
            { tag: "nothing edited", edit: false, said: "" },
            { tag: "an edit", edit: true, said: "已取消未保存修改" }
        ]
    }

    function test_escapeFromAPane(data) {
        const page = makePage()
        const sheet = openSheet(page, "general")
        if (data.edit) {
            const stored = settingsController.businessDayStartTime
            settingsController.businessDayStartTime = stored === "06:30" ? "07:15" : "06:30"
        }
        sheet.backButton.forceActiveFocus(Qt.TabFocusReason)
        pressAndRelease(Qt.Key_Escape)
        compare(page.settingsCategory, "menu")
        compare(sheet.statusText.text, data.said)
        compare(sheet.statusText.visible, data.said.length > 0)
        page.settingsCategory = "push"
        compare(sheet.statusText.text, "", "the next pane starts without it")
        verify(!sheet.statusText.visible)
    }

    // A save from the backup pane is reported on the menu; back on the backup pane neither of its
    // lines repeats it.
    function test_backupPaneAfterASave() {
        const page = makePage()
        const sheet = openSheet(page, "backup")
        const stored = settingsController.businessDayStartTime
        settingsController.businessDayStartTime = stored === "06:30" ? "07:15" : "06:30"
        mouseClick(sheet.saveButton)
        compare(page.settingsCategory, "menu")
        compare(sheet.statusText.text, "设置已保存")
        page.settingsCategory = "backup"
        verify(!sheet.statusText.visible)
        verify(!sheet.backupPane.statusText.visible)
        compare(sheet.backupPane.statusText.text, "")
    }

    function test_narrowWindowLeavesTheCloseToTheWindow() {
        const page = makePage()
        openSheet(page, "general")
        page.width = 880
        verify(!page.desktopMode)
        verify(!page.handleDesktopCloseRequest())
        verify(page.settingsSheet.opened)
    }
}
