pragma ComponentBehavior: Bound

import QtQuick
import MerloApp

// Beside an unknown outcome: one button per paid order that came for its amount and terminal since
// it began. Nothing ties such an order to the sale; the cashier who has checked closes it with one.
Row {
    id: buttons

    required property CashierPage page
    // The smaller style of the collect tab's status row.
    property bool compact: false
    readonly property var orders: page.lostAnswerCandidates()
    // Each order's time and wallet: two offers of one amount look alike without them.
    readonly property var details: page.lostAnswerCandidateDetails()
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
            // "900001" → "900001（10:02:03 微信）"
            readonly property string order: candidate.detail.length > 0
                ? candidate.modelData + "（" + candidate.detail + "）" : candidate.modelData

            page: buttons.page
            secondary: buttons.compact
            text: buttons.orders.length > 1 ? qsTr("订单 %1 为本笔收款").arg(candidate.order)
                : candidate.detail.length > 0 ? qsTr("确认为本笔收款（%1）").arg(candidate.detail) : qsTr("确认为本笔收款")
            Accessible.name: qsTr("确认订单 %1 为本笔收款").arg(candidate.order)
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
