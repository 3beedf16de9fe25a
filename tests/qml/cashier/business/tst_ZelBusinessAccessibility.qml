import QtQuick
import QtTest
import MerloApp

// Walks the business centre, its detail popup and the refund popup: each is a named dialog, and
// every control the keyboard reaches has the name a screen reader speaks and a focus ring.
BusinessFixture {
    id: testCase

    name: "ZelBusinessAccessibility"

    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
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
        return item.background !== undefined && item.background !== null && hasFocusRing(item.background)
    }

    function spoken(item) {
        return item.Accessible.role === Accessible.NoRole ? "<no role> " + String(item) : String(item.Accessible.name)
    }

    function centre(page) {
        answer("GET", afterSalesPath, { records: [{ id: "AS-1", productName: "双人套餐", type: "refund", typeText: "退款",
                                                    status: "pending", statusText: "待处理", orderNo: "ZO-1",
                                                    order: { id: "ZO-1", orderNo: "ZO-1", entryType: "offline" } }] })
        answer("GET", afterSalesPath + "/AS-1", { id: "AS-1", productName: "双人套餐", type: "refund", status: "pending",
                                                  orderNo: "ZO-1", order: { id: "ZO-1", orderNo: "ZO-1", entryType: "offline" } })
        answer("GET", appointmentsPath, { records: [] })
        answer("GET", appointmentsPath + "/AP-1", { id: "AP-1", status: "confirmed", startAt: "2026-07-28T10:00+08:00" })
        return openCenter(page, 0)
    }

    function test_walk_data() {
        return [
            { tag: "centre", dialog: "Zelmart业务管理",
              open: function (page) { centre(page); return page.zelBusinessCenterPopup },
              names: ["返回订单列表", "刷新", "售后申请", "预约管理", "退款记录", "搜索订单、商品、客户或留言", "状态筛选，当前全部状态",
                      "搜索", "售后申请", "双人套餐，退款 · 待处理 · ZO-1"] },
            { tag: "after-sale detail", dialog: "售后申请详情",
              open: function (page) {
                  centre(page)
                  page.openZelBusinessRecord(page.zelBusinessRecords[0])
                  return page.zelBusinessDetailPopup
              },
              names: ["返回业务列表", "商家回复", "开始处理", "取消申请", "进入退款"] },
            { tag: "appointment detail", dialog: "预约管理详情",
              open: function (page) {
                  centre(page)
                  page.zelBusinessTab = 1
                  page.openZelBusinessRecord({ id: "AP-1" })
                  return page.zelBusinessDetailPopup
              },
              names: ["返回业务列表", "预约开始时间，2026-07-28T10:00+08:00", "预约结束时间", "预约处理原因", "开始服务",
                      "确认改期", "取消预约"] },
            { tag: "online refund", dialog: "Zelmart订单退款",
              open: function (page) {
                  answer("GET", "api/open/v1/orders/ZO-5/refund-preview", { targetQuantity: 1, recommendedRefundAmount: "9.90" })
                  page.openZelRefund({ id: "ZO-5", orderNo: "ZO-5" })
                  return page.zelRefundPopup
              },
              names: ["返回订单详情", "退款数量", "退款金额，9.90", "退款原因", "账号密码验证", "微信扫码验证", "退款验证密码",
                      "取消", "确认退款"] },
            { tag: "counter return", dialog: "Zelmart线下退货",
              open: function (page) {
                  page.openZelRefund({ id: "ZC-1", orderNo: "ZC-1", entryType: "offline", items: [{ productId: "P1", productName: "可乐" }] })
                  return page.zelRefundPopup
              },
              names: ["返回订单详情", "退货范围，当前整单退货", "退货数量", "退货金额，可留空由服务端计算", "退货原因", "取消", "确认退货"] }
        ]
    }

    function test_walk(data) {
        signIn()
        const page = makePage()
        const overlay = data.open(page)
        tryCompare(overlay, "opened", true, 5000)
        const popup = overlay.item
        waitForFrame(popup.contentItem)
        compare(popup.contentItem.parent.Accessible.role, Accessible.Dialog)
        compare(popup.contentItem.parent.Accessible.name, data.dialog)
        const stops = collectReachable(popup.contentItem, [])
        compare(stops.map(spoken), data.names)
        stops.forEach(function (stop) { verify(hasFocusRing(stop), "no focus ring on " + spoken(stop)) })
    }
}
