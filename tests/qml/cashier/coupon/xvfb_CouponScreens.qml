import QtQuick
import QtTest
import MerloApp

// The coupon screens drawn on a real X server and saved to build/screenshots for a look by eye
// (the desktop panel with a coupon, the sheet, the count dialog), and a walk over each: every
// control the keyboard reaches has a role, a spoken name and a focus ring. Run by its own CTest
// under xvfb-run.
CouponFixture {
    id: testCase

    name: "CouponScreens"

    function init() {
        resetStation()
    }

    function reachable(item) {
        return item.visible && item.enabled && item.activeFocusOnTab
    }

    function collectReachable(item, found) {
        if (!item || !item.visible)
            return found
        if (reachable(item))
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            collectReachable(item.children[i], found)
        return found
    }

    function hasFocusRing(item) {
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === "focusRing")
                return true
        }
        return false
    }

    // Every reachable control is named and ringed; the names are what a screen reader speaks.
    function walk(root) {
        const names = []
        collectReachable(root, []).forEach(function (item) {
            verify(item.Accessible.role !== Accessible.NoRole, "a role for " + String(item))
            const name = String(item.Accessible.name)
            verify(name.length > 0, "a name for " + String(item))
            verify(hasFocusRing(item), "a focus ring for " + name)
            names.push(name)
        })
        return names
    }

    function shoot(page, name) {
        waitForRendering(page)
        const path = qrReader.screenshotPath(name)
        grabImage(page.Window.window.contentItem).save(path)
        verify(fileManager.fileExists(path), path)
    }

    function test_panel_with_a_coupon() {
        serveCoupon(3)
        const page = readyPage()
        page.desktopCouponCodeText = meituanCode
        verify(page.queryDesktopCouponVerify(1))
        const panel = panelOf(page)
        tryVerify(function () { return panel.infoList.rows.length > 0 }, 5000)
        const names = walk(panel)
        verify(names.indexOf("卡券核销") >= 0, JSON.stringify(names))
        verify(names.indexOf("确认核销 1 张") >= 0, JSON.stringify(names))
        verify(names.indexOf("清空卡券码") >= 0, JSON.stringify(names))
        shoot(page, "coupon-desktop-panel")
    }

    function test_sheet() {
        serveCoupon(3)
        const page = readyPage()
        verify(page.queryCouponVerify(meituanCode, 1, "sheet"))
        const sheet = page.groupBuyVerifySheet.ensure()
        tryCompare(sheet, "opened", true, 5000)
        tryVerify(function () { return sheet.infoList.rows.length > 0 }, 5000)
        compare(sheet.contentItem.parent.Accessible.name, "卡券核销", "the sheet is a named dialog")
        const names = walk(sheet.contentItem)
        verify(names.indexOf("手机号") >= 0, JSON.stringify(names))
        verify(names.indexOf("取消核销") >= 0, JSON.stringify(names))
        shoot(page, "coupon-verify-sheet")
    }

    function test_count_dialog() {
        settingsController.unattendedVerifyCountMode = "manual"
        settingsController.unattendedCouponAutoVerifyEnabled = true
        serveCoupon(3)
        const page = readyPage()
        verify(page.setUnattendedVerifyActive(true, "button"))
        verify(page.handleUnattendedVerifyInput(meituanCode, "serial"))
        tryVerify(function () { return page.unattendedCouponCountDialog.opened }, 5000)
        const dialog = page.unattendedCouponCountDialog.item
        compare(dialog.contentItem.parent.Accessible.name, "确认核销数量")
        const names = walk(dialog.contentItem)
        compare(names, ["全部核销，按数字0", "核销1份，按数字1", "核销2份，按数字2", "核销3份，按数字3", "取消本次人工确认"])
        shoot(page, "coupon-unattended-count-dialog")
    }
}
