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
    property real paymentMethodColumnMinimumWidth: 0

    color: page.surfaceAltColor
    Accessible.ignored: true

    // New titles get a new layout: the table stands hidden behind the complaint list while its titles
    // change, and a hidden layout whose items go keeps laying them out (a crash at its next resize).
    Repeater {
        model: [titleRow.titles]

        RowLayout {
            id: titleLayout

            required property var modelData

            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 6

            Repeater {
                model: titleLayout.modelData

                DesktopTableCell {
                    required property int index
                    required property string modelData

                    page: titleRow.page
                    header: true
                    weight: titleRow.page.desktopOrderColumnWeight(titleRow.orderKind, index,
                                                                   titleRow.showCustomerNameColumn,
                                                                   titleRow.paymentMethodColumnWeight)
                    Layout.minimumWidth: titleRow.orderKind === 0 && index === 5
                                         ? titleRow.paymentMethodColumnMinimumWidth : 0
                    text: modelData
                }
            }
        }
    }
}
