import QtQuick
import QtTest
import MerloApp
import "../../../../qml/pages/cashier/PageValues.js" as Values
import "../support"

// The page's value helpers: amounts, codes, records, option lists, and the
// two that write settings through the page.
PromptTestCase {
    id: testCase

    name: "PageValues"
    when: windowShown
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function init() {
        AppPlatform.profile = "windows"
    }

    function test_helper_data() {
        const payment18 = "134567890123456789"
        const other18 = "994567890123456789"
        const options = [{ value: "a", label: "甲" }, { value: "b", label: "乙" }, { value: "c", label: "丙" }]
        return [
            { tag: "sentences joined by a full stop", fn: "sentences", args: [["甲", "乙", "丙"]], result: "甲。乙。丙" },
            { tag: "sentences: none doubled after an ending stop", fn: "sentences", args: [["甲。", "乙。", "丙"]],
              result: "甲。乙。丙" },
            { tag: "sentences: other ending marks kept", fn: "sentences", args: [["好！", "是吗？", "行"]],
              result: "好！是吗？行" },
            { tag: "sentences: empty parts left out", fn: "sentences", args: [["", "甲", null, "", "乙"]], result: "甲。乙" },
            { tag: "cents '12.'", fn: "amountCentsFromText", args: ["12."], result: 1200 },
            { tag: "cents '0.5'", fn: "amountCentsFromText", args: ["0.5"], result: 50 },
            { tag: "cents '1,250'", fn: "amountCentsFromText", args: ["1,250"], result: 125000 },
            { tag: "cents '12,50'", fn: "amountCentsFromText", args: ["12,50"], result: 1250 },
            { tag: "cents '12.345'", fn: "amountCentsFromText", args: ["12.345"], result: 0 },
            { tag: "cents 'abc'", fn: "amountCentsFromText", args: ["abc"], result: 0 },
            { tag: "cents ''", fn: "amountCentsFromText", args: [""], result: 0 },
            { tag: "cents '3.07'", fn: "amountCentsFromText", args: ["3.07"], result: 307 },
            { tag: "normalised '¥ 12.50元'", fn: "normalizedAmountText", args: ["¥ 12.50元"], result: "12.50" },
            { tag: "normalised '12，5'", fn: "normalizedAmountText", args: ["12，5"], result: "12.5" },
            { tag: "normalised '12,34'", fn: "normalizedAmountText", args: ["12,34"], result: "12.34" },
            { tag: "normalised '1,234'", fn: "normalizedAmountText", args: ["1,234"], result: "1234" },
            { tag: "normalised '12,'", fn: "normalizedAmountText", args: ["12,"], result: "12." },
            { tag: "normalised ',5'", fn: "normalizedAmountText", args: [",5"], result: "0.5" },
            { tag: "normalised '1,234.5'", fn: "normalizedAmountText", args: ["1,234.5"], result: "1234.5" },
            { tag: "kind empty", fn: "unattendedInputKind", args: [""], result: "empty" },
            { tag: "kind 18 digits from 13", fn: "unattendedInputKind", args: [payment18], result: "payment" },
            { tag: "kind 13 digits", fn: "unattendedInputKind", args: ["1234567890123"], result: "coupon" },
            { tag: "kind 20", fn: "unattendedInputKind", args: ["20"], result: "amount" },
            { tag: "kind 18 digits from 99", fn: "unattendedInputKind", args: [other18], result: "coupon" },
            { tag: "kind abc", fn: "unattendedInputKind", args: ["abc"], result: "coupon" },
            { tag: "kind douyin link", fn: "unattendedInputKind", args: ["HTTPS://v.douyin.com/x1"], result: "coupon" },
            { tag: "unattended 99999.99", fn: "isUnattendedAmountText", args: ["99999.99"], result: true },
            { tag: "unattended '12元'", fn: "isUnattendedAmountText", args: ["12元"], result: true },
            { tag: "unattended 100000", fn: "isUnattendedAmountText", args: ["100000"], result: false },
            { tag: "compact 1200", fn: "formatCompactCents", args: [1200], result: "12" },
            { tag: "compact 1250", fn: "formatCompactCents", args: [1250], result: "12.5" },
            { tag: "compact 1205", fn: "formatCompactCents", args: [1205], result: "12.05" },
            { tag: "compact 0", fn: "formatCompactCents", args: [0], result: "0" },
            { tag: "cents -150", fn: "formatCents", args: [-150], result: "-1.50" },
            { tag: "cents 5", fn: "formatCents", args: [5], result: "0.05" },
            { tag: "records empty", fn: "parseRecords", args: [""], result: [] },
            { tag: "records null", fn: "parseRecords", args: ["null"], result: [] },
            { tag: "records malformed", fn: "parseRecords", args: ["{"], result: [] },
            { tag: "records list", fn: "parseRecords", args: ['{"list":[1]}'], result: [1] },
            { tag: "records rows over records 5", fn: "parseRecords", args: ['{"records":5,"rows":[2]}'], result: [2] },
            { tag: "records bare array", fn: "parseRecords", args: ["[3,4]"], result: [3, 4] },
            { tag: "first value 0", fn: "firstValue", args: [{ a: 0, b: 1 }, ["a", "b"], 9], result: 0 },
            { tag: "first value skips empty and null", fn: "firstValue", args: [{ a: "", b: null, c: "x" }, ["a", "b", "c"], 9],
              result: "x" },
            { tag: "first value no record", fn: "firstValue", args: [undefined, ["a"], 9], result: 9 },
            { tag: "identifier 0", fn: "identifierTextValue", args: [0], result: "" },
            { tag: "identifier ' 00 '", fn: "identifierTextValue", args: [" 00 "], result: "" },
            { tag: "identifier -0.00", fn: "identifierTextValue", args: ["-0.00"], result: "" },
            { tag: "identifier .0", fn: "identifierTextValue", args: [".0"], result: "" },
            { tag: "identifier 0012", fn: "identifierTextValue", args: ["0012"], result: "0012" },
            { tag: "identifier '0.'", fn: "identifierTextValue", args: ["0."], result: "0." },
            { tag: "mode index absent", fn: "modeIndex", args: [options, "z"], result: 0 },
            { tag: "mode index empty list", fn: "modeIndex", args: [[], "a"], result: -1 },
            { tag: "mode label", fn: "modeLabel", args: [options, "c"], result: "丙" },
            { tag: "mode value out of range", fn: "modeValue", args: [options, 3], result: "" },
            { tag: "key name ×", fn: "keypadAccessibleName", args: ["×"], result: "乘号" },
            { tag: "key name .", fn: "keypadAccessibleName", args: ["."], result: "小数点" },
            { tag: "key name 7", fn: "keypadAccessibleName", args: ["7"], result: "7" },
            { tag: "store from terminal", fn: "currentStoreName", args: ["", "Shop A - Till 1"], result: "Shop A" },
            { tag: "store, separator first", fn: "currentStoreName", args: ["", " - Till 1"], result: "收款" },
            { tag: "store name wins", fn: "currentStoreName", args: [" 老街店 ", "Shop A - Till 1"], result: "老街店" },
            { tag: "voice list cleaned", fn: "voiceTerminalIdList", args: ["3, 0,3,,7"], result: ["3", "7"] },
            { tag: "voice add 7", fn: "voiceTerminalIdsWith", args: ["3, 0,3", 7, true], result: "3,7" },
            { tag: "voice remove 3", fn: "voiceTerminalIdsWith", args: ["3,7", "3", false], result: "7" },
            { tag: "voice zero id", fn: "voiceTerminalIdsWith", args: ["3", "0", true], result: null },
            { tag: "default amount beyond int", fn: "defaultAmountCentsFromText", args: ["21474836.48"], result: -1 },
            { tag: "default amount at int", fn: "defaultAmountCentsFromText", args: ["21474836.47"], result: 2147483647 },
            { tag: "text of nothing", fn: "textOf", args: [undefined], result: "" },
            { tag: "text of null", fn: "textOf", args: [null], result: "" },
            { tag: "text of zero", fn: "textOf", args: [0], result: "0" },
            { tag: "text keeps spaces", fn: "textOf", args: [" a "], result: " a " },
            { tag: "open: opened", fn: "isOpen", args: [{ opened: true, visible: true }], result: true },
            { tag: "open: closing, still visible", fn: "isOpen", args: [{ opened: false, visible: true }], result: true },
            { tag: "open: closed", fn: "isOpen", args: [{ opened: false, visible: false }], result: false },
            { tag: "open: a visible item without opened", fn: "isOpen", args: [{ visible: true }], result: true },
            { tag: "open: nothing", fn: "isOpen", args: [null], result: false }
        ]
    }

    function test_helper(data) {
        compare(Values[data.fn].apply(null, data.args), data.result)
    }

    function test_pageFunctionsWriteSettings() {
        const page = createTemporaryObject(pageComponent, testCase)
        settingsController.voiceTerminalIds = "3, 0,3"
        page.setVoiceTerminalSelected(7, true)
        compare(settingsController.voiceTerminalIds, "3,7")
        verify(page.voiceTerminalSelected("7"))
        verify(!page.voiceTerminalSelected(0))
        page.setVoiceTerminalSelected("0", false)
        compare(settingsController.voiceTerminalIds, "3,7")

        settingsController.unattendedDefaultAmountCents = 0
        page.updateUnattendedDefaultAmount("12.5")
        compare(settingsController.unattendedDefaultAmountCents, 1250)
        compare(page.unattendedDefaultAmountText, "12.5")
        compare(page.unattendedDefaultAmountLabel(), "12.50 元")
        // Beyond what the int setting holds: the text stays as typed, the setting does not wrap.
        page.updateUnattendedDefaultAmount("21474836.48")
        compare(page.unattendedDefaultAmountText, "21474836.48")
        compare(settingsController.unattendedDefaultAmountCents, 1250)
        page.syncUnattendedDefaultAmountText()
        compare(page.unattendedDefaultAmountText, "12.50")
        page.updateUnattendedDefaultAmount("")
        compare(page.unattendedDefaultAmountLabel(), "未设置")
    }
}
