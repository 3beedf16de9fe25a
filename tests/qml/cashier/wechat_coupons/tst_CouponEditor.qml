import QtQuick
import QtTest
import MerloApp
import "../support"

// The WeChat coupon pane and its editor on the real settings controller: each check of "确定" with
// its message, typed times, the schedule kinds, removing, cancelling and the sheet's save.
PromptTestCase {
    id: testCase

    name: "CouponEditor"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string tagMessage: "每个优惠标记需为1至32位字母、数字、下划线或短横线，多个标记使用 | 分隔"
    readonly property string thresholdMessage: "请输入大于0且最多两位小数的门槛金额"
    readonly property string timeMessage: "请输入正确的四位数时间格式，例如 0800"

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    // The pure helpers' rows share one page; only they write nothing to it.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.wechatCouponsJson = "[]"
        verify(settingsController.save(), settingsController.errorMessage)
    }

    function cleanup() {
        settingsController.discardChanges()
    }

    function rule(name, extra) {
        return Object.assign({ name: name, tag: "T1", thresholdCents: 10000, mode: "manual", scheduleType: "week",
                               days: [], startTime: "", endTime: "", activityPeriodEnabled: false,
                               activityStartAt: "", activityEndAt: "" }, extra || {})
    }

    function openPane(stored) {
        // No shared page answers the settings beside this one.
        sharedPage.release()
        wait(0)
        if (stored !== undefined) {
            settingsController.wechatCouponsJson = JSON.stringify(stored)
            verify(settingsController.save(), settingsController.errorMessage)
        }
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.settingsCategory = "wechatCoupons"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        const pane = page.settingsSheet.item.wechatCouponsPane
        verify(pane.visible)
        return page
    }

    function paneOf(page) {
        return page.settingsSheet.item.wechatCouponsPane
    }

    // A control of the sheet scrolled into view and clicked, once the sheet's column has placed the pane.
    function clickInSheet(page, item) {
        waitForItemPolished(paneOf(page))
        waitForItemPolished(page.settingsSheet.item.settingsContent)
        page.keepItemVisibleInFlickable(page.settingsScrollFlickable(), item, 56)
        mouseClick(item)
    }

    // The editor once its title has taken the focus.
    function openedForm(page) {
        tryCompare(page.wechatCouponEditPopup, "opened", true)
        const form = page.wechatCouponEditPopup.item.form
        verify(form !== null)
        tryCompare(form.titleText, "activeFocus", true)
        return form
    }

    function openNewEditor(page) {
        clickInSheet(page, paneOf(page).addButton)
        return openedForm(page)
    }

    // Day buttons are placed by their flow on the next polish.
    function clickDay(form, index) {
        waitForItemPolished(form.dayButtons.parent)
        mouseClick(form.dayButtons.itemAt(index))
    }

    function typeInto(field, text) {
        field.input.forceActiveFocus(Qt.TabFocusReason)
        tryCompare(field.input, "activeFocus", true)
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function storedList() {
        return JSON.parse(settingsController.wechatCouponsJson)
    }

    function test_saveChecks_data() {
        const good = { name: "满100优惠", tag: "A1|b_2|c-3", threshold: "100" }
        function row(tag, changes, expected) {
            return Object.assign({ tag: tag, fields: Object.assign({}, good, changes) }, expected)
        }
        return [
            { tag: "every field empty", fields: {}, message: "请输入优惠券名称" },
            row("tag A1|b_2|c-3 is accepted", {}, { cents: 10000 }),
            row("tag A||B", { tag: "A||B" }, { message: tagMessage }),
            row("trailing bar", { tag: "A|" }, { message: tagMessage }),
            row("33 characters", { tag: "A".repeat(33) }, { message: tagMessage }),
            row("32 characters", { tag: "A".repeat(32) }, { cents: 10000 }),
            row("Chinese tag", { tag: "优惠" }, { message: tagMessage }),
            row("threshold 0", { threshold: "0" }, { message: thresholdMessage }),
            row("threshold 0.00", { threshold: "0.00" }, { message: thresholdMessage }),
            row("threshold 1.234", { threshold: "1.234" }, { message: thresholdMessage }),
            row("threshold abc", { threshold: "abc" }, { message: thresholdMessage }),
            row("threshold 0.01", { threshold: "0.01" }, { cents: 1 }),
            row("threshold 0.5", { threshold: "0.5" }, { cents: 50 }),
            row("threshold 21474836.47", { threshold: "21474836.47" }, { cents: 2147483647 }),
            row("threshold 21474836.48", { threshold: "21474836.48" }, { message: thresholdMessage }),
            row("18:00 to 09:00", { schedule: "week", start: "18:00", end: "09:00" },
                { message: "结束时间不得早于开始时间", timeError: true }),
            row("equal times", { schedule: "week", start: "09:00", end: "09:00" }, { cents: 10000 }),
            row("a time half typed", { schedule: "week", start: "9:0" }, { message: timeMessage, timeError: true }),
            row("activity end equal to its start",
                { activity: true, activityStart: "2026-09-04 10:30", activityEnd: "2026-09-04 10:30" },
                { message: "活动结束日期必须晚于活动开始日期" }),
            row("activity on 30 February",
                { activity: true, activityStart: "2026-02-30 10:30", activityEnd: "2026-09-30 23:59" },
                { message: "请输入正确的活动开始和结束日期时间，例如 202609041030" }),
            row("an activity period", { activity: true, activityStart: "2026-09-04 10:30",
                                        activityEnd: "2026-09-30 23:59" }, { cents: 10000 })
        ]
    }

    function test_saveChecks(data) {
        const page = openPane()
        const form = openNewEditor(page)
        const f = data.fields
        page.wechatCouponEditName = f.name || ""
        page.wechatCouponEditTag = f.tag || ""
        page.wechatCouponEditThresholdText = f.threshold || ""
        if (f.schedule)
            mouseClick(form.scheduleButtons.itemAt(f.schedule === "month" ? 2 : 1))
        page.wechatCouponEditStartTime = f.start || ""
        page.wechatCouponEditEndTime = f.end || ""
        if (f.activity) {
            mouseClick(form.activityButton)
            page.wechatCouponEditActivityStartAt = f.activityStart
            page.wechatCouponEditActivityEndAt = f.activityEnd
        }
        if (page.permissionNotice.isOpen)
            page.permissionNotice.close()
        mouseClick(form.confirmButton)
        if (data.message !== undefined) {
            compare(page.permissionMessage, data.message)
            compare(page.wechatCouponEditMessage, data.message)
            compare(page.wechatCouponEditTimeError, data.timeError === true)
            verify(page.permissionNotice.isOpen, "the page notice shows it")
            verify(page.wechatCouponEditPopup.isOpen, "the editor stays open")
            compare(page.wechatCouponEditName, f.name || "", "everything typed stays")
            compare(storedList(), [], "nothing is written")
            page.permissionNotice.close()
            return
        }
        tryCompare(page.wechatCouponEditPopup, "visible", false)
        const list = storedList()
        compare(list.length, 1)
        compare(list[0].thresholdCents, data.cents)
        compare(list[0].tag, f.tag)
        compare(list[0].activityPeriodEnabled, f.activity === true)
        compare(list[0].activityStartAt, f.activity ? f.activityStart : "")
        compare(paneOf(page).cards.count, 1)
    }

    function test_activityDateTime_data() {
        return [
            { tag: "a plain minute", text: "2026-09-04 10:30", valid: true },
            { tag: "trimmed", text: " 2026-09-04 10:30 ", valid: true },
            { tag: "29 February of a leap year", text: "2024-02-29 00:00", valid: true },
            { tag: "29 February otherwise", text: "2026-02-29 00:00", valid: false },
            { tag: "30 February", text: "2026-02-30 10:30", valid: false },
            { tag: "day 00", text: "2026-09-00 10:30", valid: false },
            { tag: "month 13", text: "2026-13-01 10:30", valid: false },
            { tag: "hour 24", text: "2026-09-04 24:00", valid: false },
            { tag: "year 0", text: "0000-01-01 00:00", valid: false },
            { tag: "year 1", text: "0001-01-01 00:00", valid: true },
            { tag: "digits only", text: "202609041030", valid: false }
        ]
    }

    // The page's pure helpers: no sheet needed.
    function test_activityDateTime(data) {
        const page = sharedPage.take()
        compare(page.validWechatCouponActivityDateTime(data.text), data.valid)
    }

    function test_yuanTextToCents_data() {
        return [
            { tag: "whole", text: "12", cents: 1200 },
            { tag: "one decimal", text: "12.3", cents: 1230 },
            { tag: "two decimals", text: " 0.05 ", cents: 5 },
            { tag: "no digits before the point", text: ".5", cents: -1 },
            { tag: "a sign", text: "-1", cents: -1 },
            { tag: "empty", text: "", cents: -1 },
            { tag: "far too large", text: "99999999999999999999", cents: -1 }
        ]
    }

    function test_yuanTextToCents(data) {
        const page = sharedPage.take()
        compare(page.yuanTextToCents(data.text), data.cents)
    }

    // The message appears once the field reads 25:00, not while it reads 25 or 25:0, and not again
    // on a later edit that leaves the same message.
    function test_typedTimeShowsItsMessageOnce() {
        const page = openPane()
        const form = openNewEditor(page)
        mouseClick(form.scheduleButtons.itemAt(1))
        const shown = []
        typeInto(form.startTimeField, "")
        const steps = [["2", "2"], ["5", "25"], ["0", "25:0"], ["0", "25:00"]]
        for (let i = 0; i < steps.length; ++i) {
            form.startTimeField.input.forceActiveFocus(Qt.TabFocusReason)
            keyClick(steps[i][0])
            compare(form.startTimeField.input.text, steps[i][1])
            shown.push(page.permissionNotice.isOpen ? page.permissionMessage : "")
        }
        compare(shown, ["", "", "", timeMessage])
        verify(page.wechatCouponEditTimeError)
        page.permissionNotice.close()
        typeInto(form.endTimeField, "1")
        verify(!page.permissionNotice.isOpen, "the same message is not shown again")
        // Mended: the flag and the message go.
        form.startTimeField.input.forceActiveFocus(Qt.TabFocusReason)
        form.startTimeField.input.selectAll()
        keyClick(Qt.Key_Delete)
        for (const key of "2300")
            keyClick(key)
        form.endTimeField.input.forceActiveFocus(Qt.TabFocusReason)
        keyClick("0")
        keyClick("0")
        keyClick("0")
        compare(form.endTimeField.input.text, "10:00")
        compare(page.wechatCouponEditStartTime, "23:00")
        verify(page.permissionNotice.isOpen, "start after end is shown")
        compare(page.permissionMessage, "结束时间不得早于开始时间")
    }

    function test_weekWithoutLimitsReopensAsUnlimited() {
        const page = openPane()
        const form = openNewEditor(page)
        typeInto(form.nameField, "Week")
        typeInto(form.tagField, "W1")
        typeInto(form.thresholdField, "8.8")
        mouseClick(form.scheduleButtons.itemAt(1))
        compare(form.dayButtons.count, 7)
        mouseClick(form.confirmButton)
        tryCompare(page.wechatCouponEditPopup, "visible", false)
        const stored = storedList()[0]
        compare(stored.scheduleType, "week")
        compare(stored.days, [])
        compare(stored.startTime, "")
        compare(stored.endTime, "")
        compare(stored.thresholdCents, 880)
        const card = paneOf(page).cards.itemAt(0)
        compare(card.Accessible.name, "Week，门槛 8.80 元，手动选择")
        clickInSheet(page, card.editButton)
        const again = openedForm(page)
        compare(page.wechatCouponEditScheduleType, "none")
        compare(again.titleText.text, "编辑微信优惠券")
        verify(again.scheduleButtons.itemAt(0).checked)
        compare(again.thresholdField.input.text, "8.80")
    }

    function test_scheduleSwitchesEmptyDaysAndTimes() {
        const page = openPane()
        const form = openNewEditor(page)
        mouseClick(form.scheduleButtons.itemAt(1))
        mouseClick(form.selectAllButton)
        compare(page.wechatCouponEditDaysText, "1,2,3,4,5,6,7")
        clickDay(form, 2)
        compare(page.selectedWechatCouponDays(), [1, 2, 4, 5, 6, 7])
        compare(form.dayButtons.itemAt(2).Accessible.name, "周三，未选中")
        compare(form.dayButtons.itemAt(3).Accessible.name, "周四，已选中")
        mouseClick(form.scheduleButtons.itemAt(2))
        compare(page.wechatCouponEditDaysText, "", "switching week to month empties the days")
        compare(form.dayButtons.count, 31)
        clickDay(form, 30)
        clickDay(form, 4)
        compare(page.wechatCouponEditDaysText, "5,31")
        compare(form.dayButtons.itemAt(4).text, "5号")
        page.wechatCouponEditStartTime = "08:00"
        page.wechatCouponEditEndTime = "12:00"
        mouseClick(form.scheduleButtons.itemAt(0))
        compare(page.wechatCouponEditDaysText, "")
        compare(page.wechatCouponEditStartTime, "")
        compare(page.wechatCouponEditEndTime, "")
        verify(!form.dayButtons.count)
    }

    function test_cancelLeavesTheRule() {
        const page = openPane([rule("原名", { mode: "exact", days: [1, 3], startTime: "08:00", endTime: "20:00" })])
        compare(paneOf(page).cards.count, 1)
        clickInSheet(page, paneOf(page).cards.itemAt(0).editButton)
        const form = openedForm(page)
        compare(page.wechatCouponEditScheduleType, "week")
        compare(page.wechatCouponEditDaysText, "1,3")
        verify(form.modeButtons.itemAt(1).checked)
        typeInto(form.nameField, "X")
        mouseClick(form.modeButtons.itemAt(2))
        mouseClick(form.cancelButton)
        tryCompare(page.wechatCouponEditPopup, "visible", false)
        compare(storedList()[0].name, "原名")
        compare(storedList()[0].mode, "exact")
        verify(page.settingsSheet.opened, "the sheet stays")
    }

    // One Escape closes one thing: the notice of a failed check, then the editor, never the sheet below.
    function test_escapeClosesOnlyTheEditor() {
        const page = openPane()
        const form = openNewEditor(page)
        mouseClick(form.confirmButton)
        verify(page.permissionNotice.isOpen)
        keyClick(Qt.Key_Escape)
        tryCompare(page.permissionNotice, "visible", false)
        verify(page.wechatCouponEditPopup.isOpen, "the editor stays")
        keyClick(Qt.Key_Escape)
        tryCompare(page.wechatCouponEditPopup, "visible", false)
        compare(page.settingsCategory, "wechatCoupons")
        verify(page.settingsSheet.opened)
    }

    function test_removeTheLastRule() {
        const page = openPane([rule("唯一")])
        const pane = paneOf(page)
        verify(!pane.emptyText.visible)
        compare(pane.cards.itemAt(0).removeButton.Accessible.name, "删除优惠券 唯一")
        clickInSheet(page, pane.cards.itemAt(0).removeButton)
        compare(pane.cards.count, 0)
        verify(pane.emptyText.visible)
        compare(pane.emptyText.text, "暂未配置微信优惠券")
        compare(storedList(), [])
    }

    // "保存" stores the list as the settings controller normalises it.
    function test_sheetSaveStoresTheList() {
        const page = openPane()
        const form = openNewEditor(page)
        typeInto(form.nameField, "  Days  ")
        typeInto(form.tagField, "X|Y")
        typeInto(form.thresholdField, "12")
        mouseClick(form.scheduleButtons.itemAt(1))
        clickDay(form, 4)
        clickDay(form, 0)
        typeInto(form.startTimeField, "0830")
        mouseClick(form.modeButtons.itemAt(2))
        mouseClick(form.confirmButton)
        tryCompare(page.wechatCouponEditPopup, "visible", false)
        clickInSheet(page, paneOf(page).enabledButton)
        mouseClick(page.settingsSheet.item.saveButton)
        compare(page.settingsCategory, "menu", settingsController.errorMessage)
        const saved = settingsFixture.savedSettings()
        const items = saved["wechatCoupons/items"]
        const list = typeof items === "string" ? JSON.parse(items) : items
        compare(list.length, 1)
        compare(list[0].name, "Days")
        compare(list[0].tag, "X|Y")
        compare(list[0].thresholdCents, 1200)
        compare(list[0].mode, "atLeast")
        compare(list[0].scheduleType, "week")
        compare(list[0].days, [1, 5])
        compare(list[0].startTime, "08:30")
        compare(list[0].endTime, "")
        compare(saved["wechatCoupons/enabled"], true)
    }
}
