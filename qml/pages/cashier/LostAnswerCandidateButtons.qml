pragma ComponentBehavior: Bound

import QtQuick
import MerloApp

// Beside an unknown outcome: one button per paid order that came for its amount and terminal since
// it began. Nothing ties such an order to the sale; the cashier who has checked closes it with one.
// Given a width, the buttons wrap onto further lines; items declared inside follow the buttons, in
// the Tab order too (the set-aside step after the orders).
Flow {
    id: buttons

    required property CashierPage page
    // The smaller style of the collect tab's status row.
    property bool compact: false
    readonly property var orders: page.lostAnswerCandidates()
    // Each order's time and wallet: two offers of one amount look alike without them.
    readonly property var details: page.lostAnswerCandidateDetails()
    // The last digits that tell the offered orders apart, at least four: a whole order number is
    // read out as one long quantity.
    readonly property int tailLength: {
        let length = 4
        const longest = orders.reduce(function (most, order) { return Math.max(most, String(order).length) }, 0)
        while (length < longest) {
            const tails = orders.map(function (order) { return String(order).slice(-length) })
            if (new Set(tails).size === tails.length)
                break
            ++length
        }
        return length
    }
    readonly property alias repeater: repeater
    // Run after an order closed the sale; its button is gone by then.
    signal accepted()

    spacing: 8
    visible: orders.length > 0

    Repeater {
        id: repeater

        model: buttons.orders

        ActionButton {
            id: candidate

            required property string modelData
            required property int index
            readonly property string detail: buttons.details.length > candidate.index ? buttons.details[candidate.index] : ""
            // What tells two offers of one amount apart comes first, the time and wallet, then the
            // order number's tail: "10:02:03 微信 订单尾号0001".
            readonly property string order: (candidate.detail.length > 0 ? candidate.detail + " " : "")
                                            + qsTr("订单尾号") + candidate.modelData.slice(-buttons.tailLength)

            page: buttons.page
            secondary: buttons.compact
            text: buttons.orders.length > 1 ? qsTr("%1 为本笔收款").arg(candidate.order)
                : candidate.detail.length > 0 ? qsTr("确认为本笔收款（%1）").arg(candidate.detail) : qsTr("确认为本笔收款")
            Accessible.name: qsTr("%1 确认为本笔收款").arg(candidate.order)
            font.pixelSize: buttons.compact ? 13 : 16
            topPadding: buttons.compact ? 2 : 10
            bottomPadding: buttons.compact ? 2 : 10
            leftPadding: buttons.compact ? 8 : 14
            rightPadding: buttons.compact ? 8 : 14
            onClicked: {
                // The sale it closes takes this button away, with its names, before the call returns.
                const row = buttons
                if (row.page.acceptLostAnswerCandidate(candidate.modelData))
                    row.accepted()
            }
        }
    }
}
