import QtQuick
import QtQuick.Layouts
import MerloApp

// The WeChat coupon rules: the switch, one card per rule with its edit and remove buttons, and
// the button that adds a rule. Every change writes the whole list into the settings controller's
// working copy; the sheet's "保存" stores it.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property var settings: page.settingsObject()
    readonly property alias enabledButton: enabledButton
    readonly property alias cards: cards
    readonly property alias emptyText: emptyText
    readonly property alias addButton: addButton

    spacing: 10

    SettingCheckButton {
        id: enabledButton

        page: pane.page
        Layout.fillWidth: true
        text: qsTr("启用微信优惠券")
        checked: pane.settings ? pane.settings.wechatCouponsEnabled : false
        onClicked: pane.settings.wechatCouponsEnabled = checked
    }

    Text {
        id: explanation

        Layout.fillWidth: true
        text: qsTr("金额和门槛均按元设置。符合条件的自动优惠会组合传递；存在可用的手动优惠时，发起收款前会让你选择。")
        color: pane.page.mutedTextColor
        font.pixelSize: 14
        wrapMode: Text.Wrap
        activeFocusOnTab: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        onActiveFocusChanged: {
            if (activeFocus)
                pane.page.keepSettingsControlVisible(explanation)
        }

        FocusRing {
            backdrop: pane.page.surfaceColor
        }
    }

    Repeater {
        id: cards

        // The rows carry the page: a delegate cannot reach the pane's ids.
        model: pane.page.wechatCouponConfigs.map((rule, at) => ({ rule: rule, at: at, page: pane.page }))

        Rectangle {
            id: card

            required property var modelData
            readonly property CashierPage page: modelData.page
            readonly property var rule: modelData.rule
            readonly property string ruleName: String(rule.name === undefined ? "" : rule.name)
            readonly property string heading: ruleName + qsTr("，门槛 ") + card.page.formatCents(
                                                  Number(rule.thresholdCents)) + qsTr(" 元")
            readonly property string activityText: card.page.wechatCouponActivityPeriodText(rule)
            readonly property alias editButton: editButton
            readonly property alias removeButton: removeButton

            Layout.fillWidth: true
            implicitHeight: cardColumn.implicitHeight + 20
            radius: 8
            color: card.page.surfaceAltColor
            border.width: 1
            border.color: card.page.softBorderColor
            activeFocusOnTab: true
            Accessible.role: Accessible.ListItem
            Accessible.name: heading + "，" + card.page.wechatCouponModeText(rule.mode)
                             + (activityText.length > 0 ? "，" + activityText : "")
            Accessible.focusable: true
            onActiveFocusChanged: {
                if (activeFocus)
                    card.page.keepSettingsControlVisible(card)
            }

            FocusRing {
                backdrop: card.page.surfaceColor
                ownerRadius: 8
            }

            ColumnLayout {
                id: cardColumn

                anchors.fill: parent
                anchors.margins: 10
                spacing: 6

                Text {
                    Layout.fillWidth: true
                    text: card.heading
                    color: card.page.primaryTextColor
                    font.pixelSize: 17
                    font.bold: true
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }

                Text {
                    Layout.fillWidth: true
                    text: qsTr("优惠标记：") + String(card.rule.tag === undefined ? "" : card.rule.tag)
                          + qsTr("；使用方式：") + card.page.wechatCouponModeText(card.rule.mode)
                    color: card.page.secondaryTextColor
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }

                Text {
                    Layout.fillWidth: true
                    visible: card.activityText.length > 0
                    text: card.activityText
                    color: card.page.primaryTextColor
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    ActionButton {
                        id: editButton

                        page: card.page
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        secondary: true
                        text: qsTr("编辑")
                        Accessible.name: qsTr("编辑优惠券 ") + card.ruleName
                        onClicked: card.page.openWechatCouponEditor(card.modelData.at)
                    }

                    ActionButton {
                        id: removeButton

                        page: card.page
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        secondary: true
                        text: qsTr("删除")
                        Accessible.name: qsTr("删除优惠券 ") + card.ruleName
                        onClicked: card.page.removeWechatCoupon(card.modelData.at)
                    }
                }
            }
        }
    }

    Text {
        id: emptyText

        Layout.fillWidth: true
        visible: pane.page.wechatCouponConfigs.length === 0
        text: qsTr("暂未配置微信优惠券")
        color: pane.page.mutedTextColor
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
        activeFocusOnTab: activeFocus || visible
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true

        FocusRing {
            backdrop: pane.page.surfaceColor
        }
    }

    ActionButton {
        id: addButton

        page: pane.page
        Layout.fillWidth: true
        text: qsTr("新增优惠券")
        onClicked: pane.page.openWechatCouponEditor(-1)
    }
}
