import QtQuick
import MerloApp

// One labelled line of a coupon's detail; Up and Down walk the list, Tab leaves it.
FocusScope {
    id: row

    required property CashierPage page
    property string label: ""
    // Not "value": a changing "value" of an item is posted to screen readers as a value change,
    // which this static text cannot answer.
    property string detail: ""
    property bool compact: false
    property int labelWidth: compact ? 88 : 108
    property bool rowTabFocusable: true
    property bool highlighted: activeFocus
    property var listOwner: null
    property int itemIndex: -1
    property var nextTabTarget: null
    readonly property string shownValue: detail.length > 0 ? detail : qsTr("暂无")
    readonly property color textColor: highlighted ? page.accentColor : page.primaryTextColor

    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight) + 4
    activeFocusOnTab: rowTabFocusable
    Accessible.role: Accessible.StaticText
    Accessible.name: label + "，" + shownValue
    Accessible.focusable: true

    Keys.onUpPressed: function (event) {
        event.accepted = !!row.listOwner && row.listOwner.focusRow(row.itemIndex - 1)
    }
    Keys.onDownPressed: function (event) {
        event.accepted = !!row.listOwner && row.listOwner.focusRow(row.itemIndex + 1)
    }
    Keys.onTabPressed: function (event) {
        const target = row.nextTabTarget
        if (target && target.visible && target.enabled) {
            target.forceActiveFocus(Qt.TabFocusReason)
            event.accepted = true
        }
    }

    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: row.compact ? 6 : 12

        Text {
            id: labelText

            width: row.labelWidth
            text: row.label + "："
            font.bold: true
            font.pixelSize: row.compact ? 14 : 17
            color: row.textColor
            Accessible.ignored: true
        }

        Text {
            id: valueText

            width: parent.width - row.labelWidth - parent.spacing
            text: row.shownValue
            wrapMode: Text.WrapAnywhere
            font.pixelSize: row.compact ? 14 : 17
            color: row.textColor
            Accessible.ignored: true
        }
    }

    FocusRing {
        backdrop: row.page.surfaceColor
        ownerRadius: 4
    }
}
