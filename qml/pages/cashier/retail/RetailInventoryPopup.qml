import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Books a restock of one product of the current store, with new prices and the batch's expiry.
Popup {
    id: popup

    required property CashierPage page
    readonly property bool hasChoice: page.retailProductId(page.retailInventorySelectedItem).length > 0
    readonly property alias searchField: searchField
    readonly property alias searchButton: searchButton
    readonly property alias itemList: itemList
    readonly property alias quantityField: quantityField
    readonly property alias priceField: priceField
    readonly property alias purchasePriceField: purchasePriceField
    readonly property alias expiryField: expiryField
    readonly property alias messageLine: messageLine
    readonly property alias closeButton: closeButton
    readonly property alias cancelButton: cancelButton
    readonly property alias confirmButton: confirmButton
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: qsTr("库存补货")
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: 0
    y: 0
    width: page.width
    height: page.height
    padding: 0
    onOpened: page.modalNativeTextInputBlocked = true
    onClosed: page.modalNativeTextInputBlocked = false

    background: Rectangle {
        color: "#99000000"
    }

    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(popup.page.width - 180, 780)
            height: Math.min(popup.page.height - 80, 700)
            radius: 8
            color: popup.page.surfaceColor
            border.width: 1
            border.color: popup.page.softBorderColor

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 20
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("库存补货")
                        font.pixelSize: 24
                        font.bold: true
                        color: popup.page.primaryTextColor
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    ActionButton {
                        id: closeButton

                        page: popup.page
                        secondary: true
                        font.pixelSize: 15
                        text: qsTr("关闭")
                        onClicked: popup.close()
                    }
                }

                Text {
                    Layout.fillWidth: true
                    text: qsTr("当前门店：") + popup.page.zelSelectedStoreName()
                    font.pixelSize: 15
                    color: popup.page.secondaryTextColor
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10

                    RetailFormField {
                        id: searchField

                        Layout.preferredHeight: 46
                        page: popup.page
                        text: popup.page.retailInventoryKeyword
                        placeholderText: qsTr("输入商品名称或扫条码")
                        accessibleLabel: qsTr("补货商品搜索")
                        inputMethodHints: Qt.ImhPreferLatin | Qt.ImhNoPredictiveText
                        onEdited: function (value) { popup.page.retailInventoryKeyword = value }
                        onAccepted: popup.page.loadRetailInventoryProducts()
                        onNativeAccepted: popup.page.loadRetailInventoryProducts()
                    }

                    ActionButton {
                        id: searchButton

                        page: popup.page
                        font.pixelSize: 16
                        text: qsTr("查询")
                        onClicked: popup.page.loadRetailInventoryProducts()
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 210
                    radius: 6
                    color: popup.page.surfaceAltColor
                    Accessible.ignored: true

                    ListView {
                        id: itemList

                        anchors.fill: parent
                        anchors.margins: 6
                        clip: true
                        spacing: 4
                        boundsBehavior: Flickable.StopAtBounds
                        // The entries carry the popup: a delegate cannot reach its ids.
                        model: popup.page.retailInventoryItems.map(function (item) {
                            return { item: item, popup: popup }
                        })

                        delegate: ActionButton {
                            required property var modelData
                            readonly property bool chosen: modelData.popup.page.retailInventoryItemSelected(modelData.item)

                            width: ListView.view.width
                            page: modelData.popup.page
                            secondary: !chosen
                            checkable: true
                            checked: chosen
                            font.pixelSize: 16
                            font.bold: false
                            text: modelData.popup.page.inventoryItemLabel(modelData.item)
                            Accessible.name: text + (chosen ? qsTr("，已选择") : "")
                            onClicked: modelData.popup.page.selectRetailInventoryItem(modelData.item)
                        }
                    }
                }

                Text {
                    Layout.fillWidth: true
                    text: popup.hasChoice ? popup.page.inventoryItemLabel(popup.page.retailInventorySelectedItem)
                                          : qsTr("尚未选择补货商品")
                    font.pixelSize: 17
                    font.bold: true
                    elide: Text.ElideRight
                    color: popup.page.primaryTextColor
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    RetailFormField {
                        id: quantityField

                        page: popup.page
                        text: popup.page.retailInventoryQuantity
                        placeholderText: qsTr("补货数量")
                        inputMethodHints: Qt.ImhDigitsOnly
                        validator: RegularExpressionValidator { regularExpression: /\d{0,7}/ }
                        onEdited: function (value) { popup.page.retailInventoryQuantity = value }
                    }

                    RetailFormField {
                        id: priceField

                        page: popup.page
                        text: popup.page.retailInventoryPrice
                        placeholderText: qsTr("调整后零售价")
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /\d*(\.\d{0,2})?/ }
                        onEdited: function (value) { popup.page.retailInventoryPrice = value }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    RetailFormField {
                        id: purchasePriceField

                        page: popup.page
                        text: popup.page.retailInventoryPurchasePrice
                        placeholderText: qsTr("本批采购价")
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /\d*(\.\d{0,2})?/ }
                        onEdited: function (value) { popup.page.retailInventoryPurchasePrice = value }
                    }

                    RetailFormField {
                        id: expiryField

                        page: popup.page
                        text: popup.page.retailInventoryExpiryDate
                        placeholderText: qsTr("有效期 YYYY-MM-DD，可不填")
                        accessibleLabel: qsTr("本批库存有效期")
                        inputMethodHints: Qt.ImhPreferNumbers
                        onEdited: function (value) { popup.page.retailInventoryExpiryDate = value }
                    }
                }

                RetailMessageLine {
                    id: messageLine

                    page: popup.page
                }

                Item {
                    Layout.fillHeight: true
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    ActionButton {
                        id: cancelButton

                        Layout.fillWidth: true
                        page: popup.page
                        secondary: true
                        text: qsTr("取消")
                        onClicked: popup.close()
                    }

                    ActionButton {
                        id: confirmButton

                        Layout.fillWidth: true
                        page: popup.page
                        text: qsTr("确认补货")
                        enabled: popup.hasChoice
                        onClicked: popup.page.submitRetailInventoryPurchase()
                    }
                }
            }
        }
    }
}
