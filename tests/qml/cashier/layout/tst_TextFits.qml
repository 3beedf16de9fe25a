import QtQuick
import QtTest
import MerloApp
import "../support"

// Texts that must stay whole where the layout puts them at the counter's three window sizes
// (1366×768, 1024×768, 860×700): the widths below are the ones those windows give each part.
PromptTestCase {
    id: testCase

    name: "TextFits"
    when: windowShown
    visible: true
    width: 1366
    height: 768

    Component {
        id: pageComponent

        CashierPage {
            width: 1366
            height: 768
        }
    }

    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase
        resets: ["activeTab", "orderTab"]
    }

    Component {
        id: tableRowComponent

        DesktopOrderTableRow {
            height: 46
        }
    }

    Component {
        id: cardComponent

        OrderListItem {}
    }

    Component {
        id: navButtonComponent

        DesktopNavButton {}
    }

    Component {
        id: paymentPanelComponent

        DesktopPaymentPanel {
            height: 300
        }
    }

    Component {
        id: couponListComponent

        CouponVerifyInfoList {
            compact: true
            labelWidth: 88
        }
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function init() {
        AppPlatform.profile = "windows"
    }

    function page() {
        const made = sharedPage.take()
        verify(made, "the shared page loads")
        return made
    }

    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function findText(item, accepts) {
        if (item instanceof Text && accepts(item.text))
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findText(item.children[i], accepts)
            if (found)
                return found
        }
        return null
    }

    // The widths of each line as it was laid out, after a width change makes it lay out again.
    function lineWidths(text, owner, width) {
        const widths = []
        const record = function (line) { widths[line.number] = line.implicitWidth }
        text.lineLaidOut.connect(record)
        owner.width = width + 1
        owner.width = width
        text.forceLayout()
        text.lineLaidOut.disconnect(record)
        return widths
    }

    // The desktop table at 1366 and 1024 px: a refund's status breaks after "有退款", never before
    // its "元", and stays inside its row.
    function test_refundStatusKeepsItsUnit_data() {
        return [
            { tag: "1366x768", width: 1190 },
            { tag: "1024x768", width: 849 },
        ]
    }

    function test_refundStatusKeepsItsUnit(data) {
        const row = createTemporaryObject(tableRowComponent, testCase, {
            page: page(), width: data.width,
            row: { id: "2026121500006", amount: 128, RefundAmount: 128, status: 2, payType: "WX" } })
        const cell = findText(row, function (text) { return text.indexOf("有退款") === 0 })
        verify(cell, "the status cell")
        verify(cell.text.indexOf("128.00") > 0, cell.text)
        const unit = Qt.createQmlObject("import QtQuick; TextMetrics { text: \"元9\" }", row)
        unit.font = cell.font
        const widths = lineWidths(cell, row, data.width)
        verify(widths.length <= 2, "at most two lines: " + widths.length)
        verify(widths[widths.length - 1] > unit.width, "the last line holds more than its unit: "
               + JSON.stringify(widths))
        verify(!cell.truncated, "nothing cut")
        verify(cell.contentHeight <= cell.height, cell.contentHeight + " in " + cell.height)
    }

    // The wide order card at 860 px (and wider): its time and number line stays inside the card.
    function test_orderCardFooterInsideTheCard_data() {
        return [
            { tag: "860x700", width: 836 },
            { tag: "1024x768 narrow list", width: 720 },
        ]
    }

    function test_orderCardFooterInsideTheCard(data) {
        const card = createTemporaryObject(cardComponent, testCase, {
            page: page(), width: data.width, wide: true, orderKind: 0,
            row: { Id: "2026121500036", Amount: 23.8, Status: 1, PayType: "WX", CreateTime: "2026-12-15 16:00:47",
                   PayTime: "2026-12-15 16:01:05" } })
        const line = findNamed(card, "paymentTimeLine")
        verify(line && line.visible, "the time line")
        tryVerify(function () { return card.height > 0 && line.height > 0 })
        const bottom = line.mapToItem(card, 0, line.height).y
        verify(bottom <= card.height - card.bottomPadding + 0.5, bottom + " in a card of " + card.height)
    }

    // The rail's buttons are 95 px wide at every desktop size: a label stays on one line, whole.
    function test_railLabelsOnOneLine_data() {
        return [
            { tag: "Zelmart后台", text: "Zelmart后台" },
            { tag: "语音助手", text: "语音助手" },
            { tag: "关闭语音", text: "关闭语音" },
        ]
    }

    function test_railLabelsOnOneLine(data) {
        const button = createTemporaryObject(navButtonComponent, testCase, {
            page: page(), text: data.text, iconText: "店", width: 95, height: 44 })
        const label = findText(button, function (text) { return text === data.text })
        verify(label, "the label")
        compare(label.lineCount, 1)
        verify(!label.truncated, label.text + " cut")
    }

    // "归零" keeps its width when a message comes beside it.
    function test_resetKeepsItsWidth_data() {
        return [
            { tag: "1366x768", width: 585 },
            { tag: "1024x768", width: 413 },
        ]
    }

    function test_resetKeepsItsWidth(data) {
        const panel = createTemporaryObject(paymentPanelComponent, testCase, { page: page(), width: data.width })
        verify(panel)
        tryVerify(function () { return panel.resetButton.width > 0 })
        const before = panel.resetButton.width
        panel.inlineMessage.text = "余额不足"
        tryCompare(panel.inlineMessage, "visible", true)
        wait(0)
        compare(panel.resetButton.width, before)
        verify(panel.inlineMessage.width > 0)
    }

    // The desktop coupon panel's detail has about 150 px: a Meituan coupon's rows all show there.
    function test_couponDetailRowsAllShown_data() {
        return [
            { tag: "1366x768", width: 575 },
            { tag: "1024x768", width: 405 },
        ]
    }

    function test_couponDetailRowsAllShown(data) {
        const labels = ["团购平台", "项目名称", "券面值", "券购买价格", "券类型", "券码有效期", "可核销张数"]
        const values = ["美团", "50元代金券", "50.00", "45.00", "代金券", "2026-12-31 23:59:59", "3"]
        const rows = labels.map(function (label, index) { return { label: label, value: values[index] } })
        const list = createTemporaryObject(couponListComponent, testCase, {
            page: page(), width: data.width, rows: rows })
        verify(list)
        tryVerify(function () { return list.height > 0 })
        verify(list.height <= 150, "the rows take " + list.height + " px")
    }
}
