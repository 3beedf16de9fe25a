import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The brand pill: hidden without a label, the short-video platform's shifted copies, the
// union brand's white outline, and a width that grows with the label but never below its floor.
PromptTestCase {
    id: testCase

    name: "BrandPill"
    when: windowShown

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            width: 1280
            height: 800
        }
    }

    Component {
        id: pillComponent

        BrandPill {}
    }

    function test_look_data() {
        return [
            { tag: "empty", label: "", shown: false, copies: false, outline: false },
            { tag: "wechat", label: "微信", shown: true, copies: false, outline: false },
            { tag: "short video", label: "抖音团购", shown: true, copies: true, outline: false },
            { tag: "union", label: "银联", shown: true, copies: false, outline: true },
            { tag: "union quick pay", label: "云闪付", shown: true, copies: false, outline: true }
        ]
    }

    function test_look(data) {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        const pill = createTemporaryObject(pillComponent, testCase.Window.window.contentItem,
                                           { page: page, label: data.label })
        compare(pill.visible, data.shown)
        compare(pill.shiftedCopiesShown, data.copies)
        compare(pill.outlined, data.outline)
        verify(pill.Accessible.ignored, "decoration only")
    }

    function test_size_data() {
        return [
            { tag: "compact short", compact: true, label: "微信", width: 54, height: 24 },
            { tag: "full short", compact: false, label: "微信", width: 62, height: 26 },
            { tag: "compact long", compact: true, label: "数字人民币数字人民币", width: -1, height: 24 }
        ]
    }

    function test_size(data) {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        const pill = createTemporaryObject(pillComponent, testCase.Window.window.contentItem,
                                           { page: page, label: data.label, compact: data.compact })
        compare(pill.implicitHeight, data.height)
        if (data.width > 0)
            compare(pill.implicitWidth, data.width)
        else
            verify(pill.implicitWidth > 54 + 40, "a long label widens the pill: " + pill.implicitWidth)
    }
}
