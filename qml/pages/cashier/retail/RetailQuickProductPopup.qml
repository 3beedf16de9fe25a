import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Creates a product of the current store from the counter and puts it into the cart.
Popup {
    id: popup

    required property CashierPage page
    readonly property alias barcodeField: barcodeField
    readonly property alias nameField: nameField
    readonly property alias priceField: priceField
    readonly property alias purchasePriceField: purchasePriceField
    readonly property alias stockField: stockField
    readonly property alias expiryField: expiryField
    readonly property alias messageLine: messageLine
    readonly property alias closeButton: closeButton
    readonly property alias cancelButton: cancelButton
    readonly property alias saveButton: saveButton
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: qsTr("新增商品")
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
            width: Math.min(popup.page.width - 220, 680)
            height: Math.min(popup.page.height - 120, 590)
            radius: 8
            color: popup.page.surfaceColor
            border.width: 1
            border.color: popup.page.softBorderColor

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 22
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("新增商品")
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

                RetailFormField {
                    id: barcodeField

                    page: popup.page
                    text: popup.page.retailQuickBarcode
                    placeholderText: qsTr("商品条码")
                    inputMethodHints: Qt.ImhLatinOnly | Qt.ImhPreferLatin | Qt.ImhNoPredictiveText
                    onEdited: function (value) { popup.page.retailQuickBarcode = value }
                }

                RetailFormField {
                    id: nameField

                    page: popup.page
                    text: popup.page.retailQuickName
                    placeholderText: qsTr("商品名称")
                    onEdited: function (value) { popup.page.retailQuickName = value }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    RetailFormField {
                        id: priceField

                        page: popup.page
                        text: popup.page.retailQuickPrice
                        placeholderText: qsTr("零售价，例如3.50")
                        accessibleLabel: qsTr("商品零售价")
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /\d*(\.\d{0,2})?/ }
                        onEdited: function (value) { popup.page.retailQuickPrice = value }
                    }

                    RetailFormField {
                        id: purchasePriceField

                        page: popup.page
                        text: popup.page.retailQuickPurchasePrice
                        placeholderText: qsTr("采购价，例如2.10")
                        accessibleLabel: qsTr("商品采购价")
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        validator: RegularExpressionValidator { regularExpression: /\d*(\.\d{0,2})?/ }
                        onEdited: function (value) { popup.page.retailQuickPurchasePrice = value }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    RetailFormField {
                        id: stockField

                        page: popup.page
                        text: popup.page.retailQuickStock
                        placeholderText: qsTr("期初库存，-1为无限")
                        accessibleLabel: qsTr("期初库存，负一表示无限库存")
                        validator: RegularExpressionValidator { regularExpression: /-1|\d{0,7}/ }
                        onEdited: function (value) { popup.page.retailQuickStock = value }
                    }

                    RetailFormField {
                        id: expiryField

                        page: popup.page
                        text: popup.page.retailQuickExpiryDate
                        placeholderText: qsTr("有效期 YYYY-MM-DD，可不填")
                        accessibleLabel: qsTr("期初库存有效期")
                        inputMethodHints: Qt.ImhPreferNumbers
                        onEdited: function (value) { popup.page.retailQuickExpiryDate = value }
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
                        id: saveButton

                        Layout.fillWidth: true
                        page: popup.page
                        text: qsTr("保存并加入本单")
                        onClicked: popup.page.submitRetailQuickProduct()
                    }
                }
            }
        }
    }
}
