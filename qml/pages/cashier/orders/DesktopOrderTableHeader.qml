pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MerloApp

// The column titles of the desktop order table, weighted as its rows so that they line up.
Rectangle {
    id: titleRow

    required property CashierPage page
    property int orderKind: 0
    property var titles: []
    property bool showCustomerNameColumn: false
    property real paymentMethodColumnWeight: 1.0

    color: page.surfaceAltColor
    Accessible.ignored: true

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 6

        Repeater {
            model: titleRow.titles

            DesktopTableCell {
                required property int index
                required property string modelData

                page: titleRow.page
                header: true
                weight: titleRow.page.desktopOrderColumnWeight(titleRow.orderKind, index, titleRow.showCustomerNameColumn,
                                                               titleRow.paymentMethodColumnWeight)
                text: modelData
            }
        }
    }
}
