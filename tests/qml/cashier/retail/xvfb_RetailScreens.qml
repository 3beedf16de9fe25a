import QtQuick
import QtTest
import MerloApp

// Product checkout drawn on a real X server and saved to build/screenshots for a look by eye: the
// workspace with a cart, a member and a quote, and the payment-success popup. Run by its own CTest
// under xvfb-run.
RetailFixture {
    id: testCase

    name: "RetailScreens"

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function shoot(page, name) {
        waitForFrame(page)
        const path = qrReader.screenshotPath(name)
        grabImage(page.Window.window.contentItem).save(path)
        verify(fileManager.fileExists(path), path)
    }

    function filledPage() {
        const page = retailPage()
        storePlatform.setOpenAnswer("POST", quotePath, { amountCents: 1250, payableCents: 450,
                                                         balancePlan: { balanceAmountCents: 800 },
                                                         needPaymentCode: true })
        add(page, { productId: "A", productName: "农夫山泉550ml", priceCents: 200, stock: -1 })
        add(page, { productId: "A", productName: "农夫山泉550ml", priceCents: 200, stock: -1 })
        add(page, { productId: "B", specId: "s1", productName: "可口可乐", specName: "330ml罐装", priceCents: 350 })
        add(page, { productId: "C", productName: "奥利奥饼干", priceCents: 650 })
        storePlatform.setOpenAnswer("POST", memberPath, { customer: { nickname: "王女士", phoneMasked: "138****0000",
                                                                      balance: { balanceCents: 800 } } })
        verify(page.retailResolveMember("ZELMC_DEMO01"))
        return page
    }

    function test_workspace_with_cart_member_and_quote() {
        const page = filledPage()
        compare(workspaceOf(page).amounts.payableLabel.text, "待支付 ¥4.50")
        shoot(page, "retail-workspace")
    }

    function test_success_popup() {
        const page = filledPage()
        page.retailPaymentSuccessTickMs = 60000
        storePlatform.setOpenAnswer("POST", payPath, { paid: true, order: { id: "ZR-7", status: "paid" },
                                                        result: { mode: "member", consumptionAmountCents: 1250,
                                                                  balanceCents: 0, savingsCents: 200,
                                                                  points: 12 } })
        verify(page.retailSubmitPay("134567890123456789"))
        tryCompare(page.retailPaymentSuccessPopup, "opened", true, 5000)
        compare(page.retailPaymentSuccessDetailText, "消费 ¥12.50\n本次优惠 ¥2.00\n获得积分 12")
        shoot(page, "retail-payment-success")
    }
}
