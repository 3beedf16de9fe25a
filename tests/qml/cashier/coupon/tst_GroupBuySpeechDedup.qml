import QtQuick
import QtTest
import "qrc:/qt/qml/MerloApp/pages/cashier/coupon/GroupBuySpeechDedup.js" as Dedup

// The speech gate on its own: one announcement per verification whichever source reports it
// first, and nothing remembered when the speech channel refuses.
TestCase {
    id: testCase

    name: "GroupBuySpeechDedup"

    property int spokenCount: 0

    function speakOk() {
        ++spokenCount
        return true
    }

    function init() {
        spokenCount = 0
    }

    function event(source, records, product, count, platform, code, shop) {
        return Dedup.makeEvent(source, records, product, count, platform, code, shop)
    }

    function test_makeEvent_reads_nested_records() {
        const made = event("subscription", { data: { records: [{ useRecordId: 0, id: 7, code: " 123 ", shopId: "0" },
                                                               { verifyNo: "V9", ticketCode: "818ABCDEFGH1234",
                                                                 shop_id: 12 }, "junk", null] },
                                             id: 99 }, " 双人 套餐 ", 2.6, "美团", "", "")
        compare(made.ids, ["7", "V9"], "the container's own id is not read")
        compare(made.codes, ["123", "818ABCDEFGH1234"])
        compare(made.shop, "12", "a shop of 0 is no shop")
        compare(made.product, "双人套餐")
        compare(made.count, 3)
        compare(event("local", [], "x", "abc", "", "", "").count, 1)
        compare(event("local", [], "x", 0, "", "", "").count, 1)
    }

    // Each row: the first event and when it came, the second and when; the results of both.
    function test_gate_data() {
        const hour = 3600000
        return [
            { tag: "an id spoken once, its push an hour later is a duplicate",
              first: ["local", [{ useRecordId: 5001, code: "12345678901" }], "套餐", 1, "美团", "12345678901", "8"],
              second: ["subscription", [{ id: "5001" }], "套餐", 1, "美团", "", ""], gap: hour,
              results: ["spoken", "duplicate-id"], spoken: 1 },
            { tag: "a short link pairs with its numeric push within 10 s",
              first: ["local", [], "双人 套餐", 1, "抖音", "https://v.douyin.com/AbC", "8"],
              second: ["subscription", [{ code: "7001234567890" }], "双人套餐", 1, "抖音", "", ""], gap: 10000,
              results: ["spoken", "paired-local-subscription"], spoken: 1 },
            { tag: "one millisecond later it is a verification of its own",
              first: ["local", [], "双人 套餐", 1, "抖音", "https://v.douyin.com/AbC", "8"],
              second: ["subscription", [{ code: "7001234567890" }], "双人套餐", 1, "抖音", "", ""], gap: 10001,
              results: ["spoken", "spoken"], spoken: 2 },
            { tag: "two pushes with their own ids for one ticket",
              first: ["subscription", [{ id: 1, code: "818ABCDEFGH1234" }], "套餐", 1, "zel", "", ""],
              second: ["subscription", [{ id: 2, code: "818ABCDEFGH1234" }], "套餐", 1, "zel", "", ""], gap: 100,
              results: ["spoken", "spoken"], spoken: 2 },
            { tag: "two local verifications of one code without ids",
              first: ["local", [], "套餐", 1, "美团", "12345678901", "8"],
              second: ["local", [], "套餐", 1, "美团", "12345678901", "8"], gap: 2000,
              results: ["spoken", "spoken"], spoken: 2 },
            { tag: "the store platform by either of its names is one scope",
              first: ["local", [{ id: 77, code: "818ABCDEFGH1234" }], "套餐", 1, "zel", "818ABCDEFGH1234", "s1"],
              second: ["subscription", [{ id: 77 }], "套餐", 1, "NorvalyZelmart", "", ""], gap: 3000,
              results: ["spoken", "duplicate-id"], spoken: 1 },
            { tag: "shops 12 and 34 never pair",
              first: ["local", [], "套餐", 1, "美团", "12345678901", "34"],
              second: ["subscription", [{ code: "12345678901", shopId: 12 }], "套餐", 1, "美团", "", ""], gap: 100,
              results: ["spoken", "spoken"], spoken: 2 },
            { tag: "a push without a shop pairs with either",
              first: ["local", [], "套餐", 1, "美团", "12345678901", "34"],
              second: ["subscription", [{ code: "12345678901" }], "套餐", 1, "美团", "", ""], gap: 100,
              results: ["spoken", "paired-local-subscription"], spoken: 1 },
            { tag: "a push with another count is spoken again",
              first: ["local", [], "套餐", 2, "美团", "12345678901", "34"],
              second: ["subscription", [{ code: "12345678901" }], "套餐", 1, "美团", "", ""], gap: 100,
              results: ["spoken", "spoken"], spoken: 2 },
            { tag: "two links never pair by product",
              first: ["local", [], "套餐", 1, "抖音", "https://v.douyin.com/A", "8"],
              second: ["subscription", [{ code: "https://v.douyin.com/B" }], "套餐", 1, "抖音", "", ""], gap: 100,
              results: ["spoken", "spoken"], spoken: 2 }
        ]
    }

    function test_gate(data) {
        const history = []
        const first = event.apply(null, data.first)
        const second = event.apply(null, data.second)
        compare(Dedup.announce(history, first, 1000, speakOk), data.results[0])
        compare(Dedup.announce(history, second, 1000 + data.gap, speakOk), data.results[1])
        compare(spokenCount, data.spoken)
    }

    // An entry absorbs one event of the other source; a third report is no longer paired with it.
    function test_entry_pairs_once_per_source() {
        const history = []
        const local = event("local", [], "套餐", 1, "美团", "12345678901", "")
        compare(Dedup.announce(history, local, 0, speakOk), "spoken")
        compare(Dedup.announce(history, event("subscription", [{ code: "12345678901" }], "套餐", 1, "美团", "", ""),
                               100, speakOk), "paired-local-subscription")
        compare(Dedup.announce(history, event("subscription", [{ code: "12345678901" }], "套餐", 1, "美团", "", ""),
                               200, speakOk), "spoken")
    }

    function test_refused_speech_leaves_no_trace() {
        const history = []
        const refuse = function () { return false }
        compare(Dedup.announce(history, event("local", [{ id: 5 }], "套餐", 1, "美团", "1", ""), 0, refuse),
                "speech-rejected")
        compare(history.length, 0)
        compare(Dedup.announce(history, event("subscription", [{ id: 5 }], "套餐", 1, "美团", "", ""), 10, speakOk),
                "spoken", "the repeat is offered to the channel again")
    }

    function test_history_is_bounded() {
        const history = []
        for (let i = 0; i < 1030; ++i)
            Dedup.announce(history, event("local", [{ id: i + 1 }], "套餐", 1, "美团", "", ""), i, speakOk)
        compare(history.length, 1024)
        compare(history[0].ids, ["7"])
        // A day later the old entries are gone, so their ids are news again.
        compare(Dedup.announce(history, event("subscription", [{ id: 1030 }], "套餐", 1, "美团", "", ""),
                               1029 + 86400001, speakOk), "spoken")
        compare(history.length, 1)
    }
}
