import QtQuick
import QtTest
import MerloApp
import "../support"

// The settings sheet's controls: activation from keys, mouse and screen reader, the names they
// speak, and a keyboard walk over the sheet in which every stop has a role and a name.
PromptTestCase {
    id: testCase

    name: "SettingControls"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    property var seenChecked: []
    property int categoryClicks: 0

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    Component {
        id: checkComponent

        SettingCheckButton {
            width: 300
            text: "启用订单推送"
            onClicked: testCase.seenChecked = testCase.seenChecked.concat([checked])
        }
    }

    Component {
        id: categoryComponent

        SettingCategoryButton {
            width: 300
            onClicked: testCase.categoryClicks += 1
        }
    }

    // A pane in small: the slider shows `setting` and the handler writes each report back.
    Component {
        id: sliderPaneComponent

        Item {
            id: pane

            required property CashierPage page
            property int setting: 0
            property int from: 0
            property int to: 100
            property var reports: []
            readonly property alias slider: sliderControl

            width: 400
            height: 80

            SettingSlider {
                id: sliderControl

                width: 400
                page: pane.page
                label: "真人语音音量"
                from: pane.from
                to: pane.to
                value: pane.setting
                onEdited: function (value) {
                    pane.reports = pane.reports.concat([value])
                    pane.setting = value
                }
            }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        seenChecked = []
        categoryClicks = 0
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        }
    }

    function cleanup() {
        settingsController.discardChanges()
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function test_checkButtonFlipsBeforeItsHandler_data() {
        return [
            { tag: "Enter", activate: (page, button) => keyClick(Qt.Key_Return) },
            { tag: "keypad Enter", activate: (page, button) => keyClick(Qt.Key_Enter) },
            { tag: "Space", activate: (page, button) => keyClick(Qt.Key_Space) },
            { tag: "mouse", activate: (page, button) => mouseClick(button) },
            { tag: "screen reader press", activate: (page, button) => page.triggerAccessibleCheckButton(button) }
        ]
    }

    function test_checkButtonFlipsBeforeItsHandler(data) {
        const page = makePage()
        const button = createTemporaryObject(checkComponent, page, { page: page, checked: false })
        button.forceActiveFocus(Qt.TabFocusReason)
        compare(button.Accessible.name, "启用订单推送，已关闭")
        compare(button.Accessible.role, Accessible.CheckBox)
        data.activate(page, button)
        compare(seenChecked, [true], "the handler saw the new state once")
        compare(button.Accessible.name, "启用订单推送，已开启")
    }

    function test_repeatedScreenReaderPressActsOnce() {
        const page = makePage()
        const button = createTemporaryObject(checkComponent, page, { page: page, checked: false })
        page.triggerAccessibleCheckButton(button)
        page.triggerAccessibleCheckButton(button)
        compare(seenChecked, [true])
        verify(button.checked)
    }

    function test_categoryButton_data() {
        return [
            { tag: "with detail", text: "打印设置", detail: "打印机", name: "打印设置，打印机" },
            { tag: "without detail", text: "打印设置", detail: "", name: "打印设置" }
        ]
    }

    function test_categoryButton(data) {
        const page = makePage()
        const tile = createTemporaryObject(categoryComponent, page,
                                           { page: page, text: data.text, detail: data.detail })
        compare(tile.Accessible.name, data.name)
        compare(tile.Accessible.role, Accessible.Button)
        tile.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(categoryClicks, 1)
    }

    function test_sliderSteps_data() {
        return [
            { tag: "Right three times", start: 50, keys: [Qt.Key_Right, Qt.Key_Right, Qt.Key_Right], reports: [51, 52, 53] },
            { tag: "Left three times", start: 50, keys: [Qt.Key_Left, Qt.Key_Left, Qt.Key_Left], reports: [49, 48, 47] },
            { tag: "Up and Down", start: 50, keys: [Qt.Key_Up, Qt.Key_Up, Qt.Key_Down], reports: [51, 52, 51] },
            { tag: "clamped at the top", start: 99, keys: [Qt.Key_Right, Qt.Key_Right, Qt.Key_Up], reports: [100] },
            { tag: "clamped at the bottom", start: 1, keys: [Qt.Key_Left, Qt.Key_Down, Qt.Key_Left], reports: [0] },
            { tag: "a range from 1", start: 2, from: 1, keys: [Qt.Key_Left, Qt.Key_Left], reports: [1] }
        ]
    }

    // Every key press moves one step and reports it once, and the spoken name follows.
    function test_sliderSteps(data) {
        const page = makePage()
        const pane = createTemporaryObject(sliderPaneComponent, page,
                                           { page: page, setting: data.start, from: data.from === undefined ? 0 : data.from })
        const slider = pane.slider.slider
        slider.forceActiveFocus(Qt.TabFocusReason)
        compare(slider.Accessible.role, Accessible.Slider)
        compare(slider.Accessible.name, "真人语音音量 " + data.start)
        for (const key of data.keys)
            keyClick(key)
        compare(pane.reports, data.reports)
        const last = data.reports.length > 0 ? data.reports[data.reports.length - 1] : data.start
        compare(pane.setting, last)
        compare(slider.value, last)
        compare(slider.Accessible.name, "真人语音音量 " + last)
    }

    function test_sliderWheel_data() {
        return [
            { tag: "up two notches", start: 50, notches: [1, 1], reports: [51, 52] },
            { tag: "down a notch", start: 50, notches: [-1], reports: [49] },
            { tag: "clamped at the top", start: 100, notches: [1, 1], reports: [] },
            { tag: "clamped at the bottom", start: 0, notches: [-1], reports: [] }
        ]
    }

    function test_sliderWheel(data) {
        const page = makePage()
        const pane = createTemporaryObject(sliderPaneComponent, page, { page: page, setting: data.start })
        const slider = pane.slider.slider
        waitForRendering(slider)
        for (const notch of data.notches)
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, 120 * notch)
        compare(pane.reports, data.reports)
        compare(Math.round(slider.value), pane.setting)
    }

    // The slider keeps following its setting after the user moved it: a discard or a change from
    // elsewhere shows at once, and the next key steps from there.
    function test_sliderFollowsItsSettingAfterAMove() {
        const page = makePage()
        const pane = createTemporaryObject(sliderPaneComponent, page, { page: page, setting: 40 })
        const slider = pane.slider.slider
        slider.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Right)
        compare(pane.setting, 41)
        pane.setting = 10
        compare(slider.value, 10)
        compare(slider.Accessible.name, "真人语音音量 10")
        keyClick(Qt.Key_Right)
        compare(pane.reports, [41, 11])
        verify(hasFocusRing(slider), "the slider shows its focus")
    }

    // waitForRendering ends at the next frame; ask for one first so the wait ends when it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function collectReachable(item, found) {
        if (!item || !item.visible)
            return found
        if (item.visible && item.enabled && item.activeFocusOnTab)
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            collectReachable(item.children[i], found)
        return found
    }

    function spoken(item) {
        return item.Accessible.role === Accessible.NoRole ? "<no role> " + String(item) : String(item.Accessible.name)
    }

    function hasFocusRing(item) {
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === "focusRing")
                return true
        }
        return false
    }

    function insidePopup(item, popup) {
        for (let p = item; p; p = p.parent) {
            if (p === popup.contentItem)
                return true
        }
        return false
    }

    function test_walk_data() {
        return [
            { tag: "menu", category: "menu",
              names: ["设置", "通用设置，开机启动、智能扫码盒、营业时间", "微信优惠券设置，优惠标记、门槛金额、自动或手动使用",
                      "绑定码牌，码牌名称、所属门店、收款终端", "AI语音收款，语音收款、语音团购核销、远距离收音",
                      "门店排序，调整终端选择和订单筛选里的门店顺序", "快捷键设置，收款、团购核销、无人值守验券、跨程序扫码",
                      "语音播报设置，播报方式、多终端播报、播报优化", "打印设置，打印机、小票模板、58/80 毫米纸宽",
                      "定时任务，定时关机、定时重启", "订单推送，本机回调地址、密钥、支付和团购通知",
                      "提醒任务管理，查看、筛选和处理客户提醒任务", "备份与还原，导出或导入主题、营业时间、门店排序等普通设置",
                      "取消", "保存"] },
            { tag: "hotkeys", category: "hotkeys", names: function (page) {
                const rows = [["显示隐藏窗口", "showWindow"], ["团购核销快捷键", "groupBuyVerify"],
                              ["无人值守验券模式快捷键", "unattendedVerify"], ["卡券后台核销开关快捷键", "backgroundCouponVerify"],
                              ["语音助手快捷键", "aiVoice"], ["商品收银快捷键", "retailCheckout"],
                              ["跨程序扫码快捷键", "crossProgramScan"]]
                let names = ["返回", "快捷键设置", "电脑快捷键"]
                for (const row of rows)
                    names = names.concat([row[0] + "，" + page.hotkeyDisplay(page.hotkeyValue(row[1])), "清除" + row[0]])
                return names.concat(["取消", "保存"])
            } },
            { tag: "general", category: "general" },
            { tag: "push", category: "push",
              names: ["返回", "订单推送", "订单推送", "启用订单推送，" + (settingsController.pushEnabled ? "已开启" : "已关闭"),
                      "本机推送地址", "推送密钥", "显示密钥，已关闭", "取消", "保存"] },
            { tag: "scheduled", category: "scheduled" },
            { tag: "voice", category: "voice" },
            { tag: "store order", category: "storeOrder" }
        ]
    }

    function test_walk(data) {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.settingsCategory = data.category
        page.settingsSheet.open()
        const popup = page.settingsSheet.item
        tryCompare(popup, "opened", true, 5000)
        waitForFrame(popup.contentItem)

        const stops = collectReachable(popup.contentItem, [])
        if (typeof data.names === "function")
            compare(stops.map(spoken), data.names(page))
        else if (data.names !== undefined)
            compare(stops.map(spoken), data.names)
        for (let i = 0; i < stops.length; ++i) {
            const name = spoken(stops[i])
            verify(name.length > 0 && name.indexOf("<no role>") !== 0, "stop " + i + " is named: " + name)
        }
        for (let i = 0; i < stops.length; ++i)
            verify(hasFocusRing(stops[i]), spoken(stops[i]) + " shows its focus")

        // Tab from the first stop visits each stop once and comes back, all inside the sheet.
        stops[0].forceActiveFocus(Qt.TabFocusReason)
        const visited = []
        for (let i = 0; i < stops.length; ++i) {
            const focused = testCase.Window.window.activeFocusItem
            verify(insidePopup(focused, popup), "Tab left the sheet at " + String(focused))
            visited.push(spoken(focused))
            keyClick(Qt.Key_Tab)
        }
        compare(visited.slice().sort(), stops.map(spoken).sort())
        compare(testCase.Window.window.activeFocusItem, stops[0], "Tab goes round")
    }
}
