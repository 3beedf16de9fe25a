import QtQuick
import QtTest
import MerloApp
import "../support"

// The page root on the real settings controller: layout flags, palette, the
// theme sheet writing the settings file, the title functions.
PromptTestCase {
    id: testCase

    name: "PageRoot"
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

    // The readers' page, made once for the file.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase
        resets: ["activeTab", "orderTab"]
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function readerPage() {
        const page = sharedPage.take()
        verify(page, "the shared page loads")
        return page
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.pageTheme = "orange"
        settingsController.themeMode = "light"
        settingsFixture.setSystemDarkMode(false)
        accessibilityAnnouncer.reset()
    }

    // Before a page of the test's own: no shared page answers the settings beside it.
    function dropSharedPage() {
        sharedPage.release()
        wait(0)
    }

    function makePage() {
        dropSharedPage()
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        return page
    }

    function test_desktopMode_data() {
        return [
            { tag: "1280 windows", profile: "windows", width: 1280, desktop: true },
            { tag: "900 windows", profile: "windows", width: 900, desktop: true },
            { tag: "899 windows", profile: "windows", width: 899, desktop: false },
            { tag: "1280 android", profile: "android", width: 1280, desktop: false },
            { tag: "1280 ios", profile: "ios", width: 1280, desktop: false }
        ]
    }

    function test_desktopMode(data) {
        AppPlatform.profile = data.profile
        const page = makePage()
        page.width = data.width
        compare(page.desktopMode, data.desktop)
        compare(page.androidPlatform, data.profile !== "windows")
    }

    function test_resizeKeepsTheTab() {
        const page = makePage()
        page.width = 1000
        page.activeTab = 2
        verify(page.desktopMode)
        page.width = 899
        verify(!page.desktopMode)
        compare(page.activeTab, 2)
        page.width = 900
        verify(page.desktopMode)
    }

    function test_palette_data() {
        return [
            { tag: "dark orange surface", theme: "orange", mode: "dark", key: "surface", color: "#1f1b17" },
            { tag: "light blue accent", theme: "blue", mode: "light", key: "accent", color: "#2563eb" },
            { tag: "unknown theme is orange", theme: "teal", mode: "light", key: "accent", color: "#ff7a00" },
            { tag: "upper case with a blank", theme: "PURPLE ", mode: "light", key: "accent", color: "#8b5cf6" },
            { tag: "dark green panel", theme: "green", mode: "dark", key: "panel", color: "#0f2118" },
            { tag: "system, light system", theme: "pink", mode: "system", systemDark: false, key: "surface",
              color: "#ffffff" },
            { tag: "system, dark system", theme: "pink", mode: "system", systemDark: true, key: "surface",
              color: "#261827" }
        ]
    }

    function test_palette(data) {
        const page = readerPage()
        settingsController.pageTheme = data.theme
        settingsController.themeMode = data.mode
        settingsFixture.setSystemDarkMode(data.systemDark === true)
        compare(String(page.themeColor(data.key)), data.color)
        if (data.key === "accent")
            verify(Qt.colorEqual(page.accentColor, data.color), String(page.accentColor))
        if (data.key === "surface")
            verify(Qt.colorEqual(page.surfaceColor, data.color), String(page.surfaceColor))
    }

    function test_systemModeFollowsTheSystemWhileRunning() {
        const page = makePage()
        settingsController.themeMode = "system"
        verify(!page.darkMode)
        settingsFixture.setSystemDarkMode(true)
        verify(page.darkMode)
        verify(Qt.colorEqual(page.primaryTextColor, "#f9fafb"))
        settingsController.themeMode = "light"
        verify(!page.darkMode, "light stays light on a dark system")
    }

    function test_feedbackColor_data() {
        return [
            { tag: "light", mode: "light", strong: false, factor: 1.12 },
            { tag: "light strong", mode: "light", strong: true, factor: 1.22 },
            { tag: "dark", mode: "dark", strong: false, factor: 1.12 },
            { tag: "dark strong", mode: "dark", strong: true, factor: 1.22 }
        ]
    }

    function test_feedbackColor(data) {
        const page = readerPage()
        settingsController.themeMode = data.mode
        const base = Qt.color("#ff7a00")
        const got = Qt.color(page.themeFeedbackColor(base, data.strong))
        // HSV value scaled by the factor: down in light mode, up in dark mode.
        const expectedValue = data.mode === "light" ? base.hsvValue / data.factor
                                                    : Math.min(1, base.hsvValue * data.factor)
        fuzzyCompare(got.hsvValue, expectedValue, 0.01)
        fuzzyCompare(got.hsvHue, base.hsvHue, 0.01)
    }

    function test_titles() {
        const page = readerPage()
        compare(page.mainTabTitle(0), "收款")
        compare(page.mainTabTitle(1), "订单管理")
        compare(page.mainTabTitle(2), "我的")
        compare(page.mainTabTitle(7), "收款")
        compare(page.pageTitle(), "收款")
        page.activeTab = 1
        compare(page.pageTitle(), "订单管理")
    }

    function test_themeChoiceSavesAndCloses() {
        const page = makePage()
        page.themeSheet.open()
        tryCompare(page.themeSheet, "opened", true)
        const buttons = page.themeSheet.ensure().themeButtons
        compare(buttons.count, 6)
        compare(buttons.itemAt(0).Accessible.name, "橙色页面主题，已选择")
        compare(buttons.itemAt(1).Accessible.name, "蓝色页面主题")
        mouseClick(buttons.itemAt(1))
        compare(settingsController.pageTheme, "blue")
        compare(settingsFixture.savedSettings()["ui/pageTheme"], "blue")
        tryCompare(page.themeSheet, "visible", false)
        verify(Qt.colorEqual(page.accentColor, "#2563eb"))
    }

    function test_sameThemeStillSavesAndCloses() {
        const page = makePage()
        settingsController.pageTheme = "green"
        page.themeSheet.open()
        tryCompare(page.themeSheet, "opened", true)
        page.triggerAccessibleButton(page.themeSheet.ensure().themeButtons.itemAt(2))
        compare(settingsFixture.savedSettings()["ui/pageTheme"], "green")
        tryCompare(page.themeSheet, "visible", false)
    }

    function test_modeChoiceKeepsTheSheetOpen() {
        const page = makePage()
        page.themeSheet.open()
        tryCompare(page.themeSheet, "opened", true)
        verify(page.themeSheet.ensure().lightModeButton.checked)
        mouseClick(page.themeSheet.ensure().darkModeButton)
        compare(settingsController.themeMode, "dark")
        compare(settingsFixture.savedSettings()["ui/themeMode"], "dark")
        verify(page.themeSheet.opened)
        verify(page.themeSheet.ensure().darkModeButton.checked)
        verify(!page.themeSheet.ensure().lightModeButton.checked)
        compare(page.themeSheet.ensure().darkModeButton.Accessible.role, Accessible.RadioButton)
        // A second click on the checked mode leaves it checked.
        mouseClick(page.themeSheet.ensure().darkModeButton)
        verify(page.themeSheet.ensure().darkModeButton.checked)
    }

    // A click on a tab shows its page; the tab does not check itself, so its mark keeps following
    // the page however the page changes afterwards.
    function test_tabsFollowThePage_data() {
        return [{ tag: "rail", kind: false }, { tag: "order kinds", kind: true }]
    }

    function test_tabsFollowThePage(data) {
        const page = makePage()
        const shell = page.shellContent
        const panel = shell.paymentTab.homeOrdersPanel
        const first = data.kind ? panel.paymentKindTab : shell.desktopPaymentNavButton
        const other = data.kind ? panel.groupKindTab : shell.desktopMineNavButton
        compare(other.Accessible.role, Accessible.PageTab)
        mouseClick(other)
        compare(data.kind ? page.orderTab : page.activeTab, data.kind ? 1 : 2)
        verify(other.checked && !first.checked)
        verify(other.Accessible.selected)
        if (data.kind)
            page.orderTab = 0
        else
            page.activeTab = 0
        verify(first.checked, "the mark follows the page back")
        verify(!other.checked)
        verify(first.Accessible.selected && !other.Accessible.selected)
    }
}
