import QtQuick
import QtTest
import MerloApp

// The business centre, a record's detail and the refund popup waiting for its WeChat scan, drawn
// on a real X server and saved to build/screenshots for a look by eye; the refund's code must read
// back as the platform's QR text. Run by its own CTest under xvfb-run.
BusinessFixture {
    id: testCase

    name: "BusinessScreens"

    readonly property var records: [
        { id: "AS-1", orderNo: "ZO-20260728001", productName: "双人下午茶套餐", type: "refund", typeText: "退款",
          status: "pending", statusText: "待处理", customerName: "张三", customerPhoneMasked: "138****8000",
          message: "临时有事去不了，申请退款", quantity: 1, refundAmount: "88.00", storeName: "人民路旗舰店",
          order: { id: "ZO-20260728001", orderNo: "ZO-20260728001" } },
        { id: "AS-2", orderNo: "ZO-20260728002", productName: "单人洗车", type: "message", typeText: "留言",
          status: "processing", statusText: "处理中" },
        { id: "AS-3", orderNo: "ZO-20260727003", productName: "亲子乐园门票", type: "message", typeText: "留言",
          status: "completed", statusText: "已完成" }
    ]

    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function shoot(page, overlay, name) {
        tryCompare(overlay, "opened", true, 5000)
        waitForFrame(overlay.item.contentItem)
        const path = qrReader.screenshotPath(name)
        grabImage(page.Window.window.contentItem).save(path)
        verify(fileManager.fileExists(path), path)
        return path
    }

    function test_screens() {
        signIn()
        answer("GET", afterSalesPath, { records: records })
        answer("GET", afterSalesPath + "/AS-1", records[0])
        answer("GET", "api/open/v1/orders/ZO-20260728001/refund-preview",
               { targetQuantity: 1, refundableQuantity: 1, recommendedRefundAmount: "88.00",
                 verification: { forceWechatScan: true } })
        answer("POST", "api/open/v1/orders/ZO-20260728001/refund-verification/qr",
               { challengeId: "ch-shot", qrCode: "zelmart-refund:ch-shot" })
        answer("GET", "api/open/v1/orders/ZO-20260728001/refund-verification/ch-shot/status", { status: "waiting" })
        const page = makePage()
        openCenter(page, 0)
        compare(page.zelBusinessMessage, "共3条")
        shoot(page, page.zelBusinessCenterPopup, "zel-business-centre")

        verify(page.openZelBusinessRecord(records[0]))
        shoot(page, page.zelBusinessDetailPopup, "zel-business-detail")

        mouseClick(page.zelBusinessDetailPopup.item.refundButton)
        tryCompare(page.zelRefundPopup, "opened", true, 5000)
        const popup = page.zelRefundPopup.item
        mouseClick(popup.wechatButton)
        tryCompare(popup.qrImage, "status", Image.Ready, 5000)
        const path = shoot(page, page.zelRefundPopup, "zel-refund-wechat")
        compare(qrReader.decodeFile(path), "zelmart-refund:ch-shot")
    }
}
