pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MerloApp

// The figures of the shown order kind in a five-column grid. To the keyboard and a screen reader
// the strip is one static text that reads every figure: one Tab stop rather than one per figure.
Rectangle {
    id: strip

    required property CashierPage page
    property int orderKind: 0
    readonly property var payment: page.paymentSummary()
    readonly property var group: page.groupSummary()
    readonly property var zel: page.zelSummary()

    function money(value) { return "¥ " + page.formatYuan(Number(value) || 0) }
    function whole(value) { return String(Math.round(Number(value) || 0)) }

    // Each kind's metrics in grid order; a null is an empty cell.
    readonly property var metrics: orderKind === 1
                                   ? [[qsTr("订单总金额"), money(group.total)], [qsTr("总笔数"), whole(group.count)],
                                      [qsTr("团购客单价"), money(group.averageTicket)], [qsTr("美团金额"), money(group.mtTotal)],
                                      [qsTr("美团笔数"), whole(group.mtCount)],
                                      [qsTr("美团客单价"), money(group.mtAverageTicket)], [qsTr("抖音金额"), money(group.dyTotal)],
                                      [qsTr("抖音笔数"), whole(group.dyCount)], [qsTr("抖音客单价"), money(group.dyAverageTicket)],
                                      [qsTr("实收金额"), money(group.receivableTotal)]]
                                   : orderKind === 3
                                     ? [[qsTr("订单总金额"), money(zel.total)], [qsTr("总笔数"), whole(zel.count)],
                                        [qsTr("优惠金额"), money(zel.discountTotal)], [qsTr("购买数量"), whole(zel.quantity)],
                                        [qsTr("已核销"), whole(zel.verifiedQuantity)],
                                        [qsTr("可核销"), whole(zel.availableQuantity)], null, null, null, null]
                                     : [[qsTr("订单金额"), money(payment.total)], [qsTr("有效订单"), whole(payment.count)],
                                        [qsTr("收款客单价"), money(payment.averageTicket)],
                                        [qsTr("退款金额"), money(payment.refundTotal)], null,
                                        [qsTr("优惠金额"), money(payment.discountTotal)],
                                        [qsTr("优惠笔数"), whole(payment.discountCount)],
                                        [qsTr("手续费"), money(payment.feeTotal)],
                                        [qsTr("实收金额"), money(payment.receivableTotal)], null]

    readonly property string spokenText: metrics.filter(function (entry) { return !!entry })
                                                .map(function (entry) { return entry[0] + " " + entry[1] })
                                                .join("，")

    implicitHeight: 112
    radius: 10
    border.color: page.accentBorderColor
    activeFocusOnTab: activeFocus || visible
    gradient: Gradient {
        GradientStop { position: 0; color: strip.page.summaryPanelColor }
        GradientStop { position: 1; color: strip.page.summaryPanelEndColor }
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: spokenText
    Accessible.focusable: true

    // The strip is a saturated gradient, where the usual ring colour can fade: near black, or white
    // on a dark strip.
    FocusRing {
        inside: true
        ownerRadius: strip.radius
        backdrop: strip.page.summaryPanelColor
        border.color: AppTheme.contrastRatio("#111827", strip.page.summaryPanelColor) >= 3 ? "#111827" : "#ffffff"
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 12
        columns: 5
        rowSpacing: 10
        columnSpacing: 14

        Repeater {
            model: 10

            DesktopSummaryMetric {
                required property int index
                readonly property var entry: strip.metrics[index]

                // An empty cell keeps its place in the grid.
                title: entry ? entry[0] : ""
                value: entry ? entry[1] : ""
            }
        }
    }
}
