import QtQuick
import QtQuick.Layouts
import MerloApp
import "SettingsFlow.js" as Settings

// The order of the stores in the terminal choice and the order lists' store filters. Every move
// is written into the working copy at once, so the lists re-sort; "保存" stores it.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property var settings: page.settingsObject()
    readonly property var groups: page.orderShopGroups()
    readonly property alias cards: cards
    readonly property alias restoreStoreOrderButton: restoreStoreOrderButton
    readonly property alias emptyHint: emptyHint

    spacing: 10

    component TabText: Text {
        id: tabText

        required property CashierPage page

        Layout.fillWidth: true
        color: page.mutedTextColor
        font.pixelSize: 14
        wrapMode: Text.Wrap
        activeFocusOnTab: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        onActiveFocusChanged: {
            if (activeFocus)
                tabText.page.keepSettingsControlVisible(tabText)
        }

        FocusRing {
            backdrop: tabText.page.surfaceColor
        }
    }

    TabText {
        page: pane.page
        text: qsTr("排序会影响收款终端选择、收款订单筛选和团购订单筛选里的门店顺序。")
    }

    Repeater {
        id: cards

        // The rows carry the page: a delegate cannot reach the pane's ids.
        model: pane.groups.map(group => ({ group: group, page: pane.page, groups: pane.groups }))

        Rectangle {
            id: storeOrderCard

            required property var modelData
            required property int index
            readonly property CashierPage page: storeOrderCard.modelData.page
            readonly property string key: String(storeOrderCard.modelData.group.key)
            readonly property string name: String(storeOrderCard.modelData.group.name)
            readonly property string positionText: storeOrderCard.page.storeOrderPositionText(storeOrderCard.modelData.groups,
                                                                               storeOrderCard.index)
            readonly property bool selected: storeOrderCard.key === storeOrderCard.page.selectedStoreOrderKey
            readonly property bool first: storeOrderCard.index === 0
            readonly property bool last: storeOrderCard.index === storeOrderCard.modelData.groups.length - 1
            readonly property alias titleText: title
            readonly property alias buttons: buttons

            Layout.fillWidth: true
            implicitHeight: content.implicitHeight + 18
            radius: 10
            color: storeOrderCard.selected ? storeOrderCard.page.orangeSoftColor : storeOrderCard.page.surfaceAltColor
            border.width: 1
            border.color: storeOrderCard.selected ? storeOrderCard.page.accentBorderColor : storeOrderCard.page.softBorderColor
            activeFocusOnTab: true
            Accessible.role: Accessible.ListItem
            Accessible.name: storeOrderCard.name + "，" + storeOrderCard.positionText
            Accessible.focusable: true
            Accessible.onFocusedChanged: {
                if (Accessible.focused)
                    storeOrderCard.page.keepSettingsControlVisible(storeOrderCard)
            }
            onActiveFocusChanged: {
                if (activeFocus)
                    storeOrderCard.page.keepSettingsControlVisible(storeOrderCard)
            }

            FocusRing {
                backdrop: storeOrderCard.page.surfaceColor
                ownerRadius: 10
            }

            ColumnLayout {
                id: content

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 9
                spacing: 8

                Text {
                    id: title

                    Layout.fillWidth: true
                    text: (storeOrderCard.index + 1) + ". " + storeOrderCard.name
                    color: storeOrderCard.page.primaryTextColor
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }

                Text {
                    Layout.fillWidth: true
                    text: storeOrderCard.positionText
                    color: storeOrderCard.page.mutedTextColor
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    Repeater {
                        id: buttons

                        model: Settings.rowsOf([
                            { text: qsTr("置顶"), action: "top", up: true },
                            { text: qsTr("上移"), action: "up", up: true },
                            { text: qsTr("下移"), action: "down", up: false },
                            { text: qsTr("置底"), action: "bottom", up: false }
                        ], { card: storeOrderCard })

                        ActionButton {
                            id: moveButton

                            required property var modelData

                            page: moveButton.modelData.card.page
                            secondary: true
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            font.pixelSize: 14
                            topPadding: 8
                            bottomPadding: 8
                            leftPadding: 4
                            rightPadding: 4
                            text: moveButton.modelData.text
                            enabled: moveButton.modelData.up ? !moveButton.modelData.card.first
                                                             : !moveButton.modelData.card.last
                            Accessible.name: moveButton.modelData.card.name + moveButton.modelData.text
                            // The card, not the button, is what stays in view.
                            onActiveFocusChanged: {
                                if (activeFocus)
                                    moveButton.page.keepSettingsControlVisible(moveButton.modelData.card)
                            }
                            onClicked: moveButton.page.moveStoreOrder(moveButton.modelData.card.key, moveButton.modelData.action)
                        }
                    }
                }
            }
        }
    }

    Text {
        id: emptyHint

        Layout.fillWidth: true
        visible: pane.groups.length === 0
        text: qsTr("暂无可排序门店，请先登录并加载收款终端。")
        color: pane.page.mutedTextColor
        font.pixelSize: 14
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ActionButton {
        id: restoreStoreOrderButton

        page: pane.page
        secondary: true
        Layout.fillWidth: true
        font.pixelSize: 15
        text: qsTr("恢复默认顺序")
        enabled: pane.settings !== null && String(pane.settings.storeOrderKeys).length > 0
        Accessible.name: qsTr("恢复默认门店顺序")
        onClicked: pane.page.resetStoreOrder()
    }
}
