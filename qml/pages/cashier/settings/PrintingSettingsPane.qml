import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "SettingsFlow.js" as Settings

// What prints and how: paper width, the receipts and their parts, the store-platform retail
// receipts, the printer, and the merchant texts and pictures. Every control writes straight
// into the settings controller's working copy.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property var settings: page.settingsObject()
    readonly property alias printingSectionTitle: printingSectionTitle
    readonly property alias widthButtons: widthButtons
    readonly property alias retailButtons: retailButtons
    readonly property alias suppressRetailPaymentButton: suppressRetailPaymentButton
    readonly property alias printerCombo: printerCombo
    readonly property alias printerRefreshButton: printerRefreshButton
    readonly property alias printerEmptyMessage: printerEmptyMessage
    readonly property alias logoPicker: logoPicker
    readonly property alias bottomPicker: bottomPicker

    spacing: 8

    Text {
        id: printingSectionTitle

        Layout.fillWidth: true
        text: qsTr("打印设置")
        color: "#777777"
        font.pixelSize: 14
        activeFocusOnTab: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        Accessible.onFocusedChanged: {
            if (Accessible.focused)
                pane.page.keepSettingsControlVisible(printingSectionTitle)
        }
        onActiveFocusChanged: {
            if (activeFocus)
                pane.page.keepSettingsControlVisible(printingSectionTitle)
        }

        FocusRing {
            backdrop: pane.page.surfaceColor
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Repeater {
            id: widthButtons

            // The rows carry the page: a delegate cannot reach the pane's ids.
            model: Settings.rowsOf([
                { text: qsTr("58毫米热敏"), name: qsTr("58毫米热敏打印机"), value: 58 },
                { text: qsTr("80毫米热敏"), name: qsTr("80毫米热敏打印机"), value: 80 }
            ], { page: pane.page, settings: pane.settings })

            SettingChoiceButton {
                id: widthChoice

                required property var modelData

                page: widthChoice.modelData.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: widthChoice.modelData.text
                checked: widthChoice.modelData.settings.printPaperWidthMm === widthChoice.modelData.value
                Accessible.name: widthChoice.modelData.name + (checked ? qsTr("，已选择") : "")
                onClicked: {
                    const row = widthChoice.modelData
                    row.settings.printPaperWidthMm = row.value
                    checked = Qt.binding(() => row.settings.printPaperWidthMm === row.value)
                }
            }
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 2
        rowSpacing: 8
        columnSpacing: 8

        Repeater {
            model: Settings.rowsOf([
                { text: qsTr("打印商户联"), setting: "printMerchantCopy" },
                { text: qsTr("打印客户联"), setting: "printCustomerCopy" },
                { text: qsTr("退款打印"), setting: "printRefundEnabled" },
                { text: qsTr("收款成功打印"), setting: "printNotifyEnabled" },
                { text: qsTr("打印订单二维码"), setting: "printBarcodeEnabled" },
                { text: qsTr("打印客户签名栏"), setting: "printSignatureLineEnabled" },
                { text: qsTr("团购/Zelmart核销打印"), setting: "printGroupBuyEnabled" },
                { text: qsTr("无人值守核销自动打印团购/Zelmart小票"), setting: "printUnattendedGroupBuyEnabled" },
                { text: qsTr("团购/Zelmart订单二维码"), setting: "printGroupBuyBarcodeEnabled" }
            ], { page: pane.page, settings: pane.settings })

            SettingCheckButton {
                id: partCheck

                required property var modelData

                page: partCheck.modelData.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: partCheck.modelData.text
                checked: partCheck.modelData.settings[partCheck.modelData.setting] === true
                onClicked: partCheck.modelData.settings[partCheck.modelData.setting] = checked
            }
        }
    }

    Text {
        Layout.fillWidth: true
        text: qsTr("Zelmart线下零售打印")
        color: pane.page.mutedTextColor
        font.pixelSize: 14
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Repeater {
            id: retailButtons

            model: Settings.rowsOf([
                { text: qsTr("不打印"), name: qsTr("不打印"), value: 0 },
                { text: qsTr("打印客户联"), name: qsTr("打印客户联"), value: 1 },
                { text: qsTr("客户联和商户联"), name: qsTr("打印客户联和商户联"), value: 2 }
            ], { page: pane.page, settings: pane.settings })

            SettingChoiceButton {
                id: retailChoice

                required property var modelData

                page: retailChoice.modelData.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: retailChoice.modelData.text
                checked: retailChoice.modelData.settings.printZelRetailMode === retailChoice.modelData.value
                Accessible.name: retailChoice.modelData.name + (checked ? qsTr("，已选择") : "")
                onClicked: {
                    const row = retailChoice.modelData
                    row.settings.printZelRetailMode = row.value
                    if (row.value === 0)
                        row.settings.suppressPaymentReceiptForZelRetail = false
                    checked = Qt.binding(() => row.settings.printZelRetailMode === row.value)
                }
            }
        }
    }

    SettingCheckButton {
        id: suppressRetailPaymentButton

        page: pane.page
        Layout.fillWidth: true
        enabled: pane.settings.printZelRetailMode > 0
        text: qsTr("Zelmart零售不打印支付小票")
        checked: pane.settings.suppressPaymentReceiptForZelRetail
        onClicked: pane.settings.suppressPaymentReceiptForZelRetail = checked
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6

        Text {
            Layout.fillWidth: true
            text: qsTr("打印机")
            color: pane.page.mutedTextColor
            font.pixelSize: 14
            Accessible.ignored: true
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ChoiceBox {
                id: printerCombo

                Layout.fillWidth: true
                model: pane.page.printerSelectionModel()
                currentIndex: pane.page.printerSelectionIndex()
                activeFocusOnTab: true
                Accessible.role: Accessible.ComboBox
                Accessible.name: qsTr("打印机，当前") + displayText
                onActivated: function (index) {
                    pane.page.selectPrinterByIndex(index)
                    currentIndex = Qt.binding(() => pane.page.printerSelectionIndex())
                }
                onActiveFocusChanged: {
                    if (activeFocus)
                        pane.page.keepSettingsControlVisible(printerCombo)
                }

                FocusRing {
                    backdrop: pane.page.surfaceColor
                }
            }

            ActionButton {
                id: printerRefreshButton

                page: pane.page
                secondary: true
                Layout.preferredWidth: 82
                font.pixelSize: 15
                text: qsTr("刷新")
                Accessible.name: qsTr("刷新系统打印机列表")
                onClicked: pane.settings.refreshAvailablePrinterNames()
            }
        }

        Text {
            id: printerEmptyMessage

            Layout.fillWidth: true
            visible: pane.settings.availablePrinterNames.length === 0
            text: qsTr("未读取到系统打印机，将使用系统默认打印配置。")
            color: pane.page.mutedTextColor
            font.pixelSize: 13
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.onFocusedChanged: {
                if (Accessible.focused)
                    pane.page.keepSettingsControlVisible(printerEmptyMessage)
            }
        }
    }

    LabeledField {
        page: pane.page
        label: qsTr("商家名称")
        text: pane.settings.printMerchantName
        onEdited: value => pane.settings.printMerchantName = value
    }

    LabeledField {
        page: pane.page
        label: qsTr("小票头部")
        text: pane.settings.printHeader
        onEdited: value => pane.settings.printHeader = value
    }

    LabeledField {
        page: pane.page
        label: qsTr("小票尾部")
        text: pane.settings.printFooter
        onEdited: value => pane.settings.printFooter = value
    }

    LabeledField {
        page: pane.page
        label: qsTr("客户联广告")
        text: pane.settings.printCustomAdvert
        onEdited: value => pane.settings.printCustomAdvert = value
    }

    PrintImagePicker {
        id: logoPicker

        page: pane.page
        label: qsTr("打印Logo")
        path: pane.settings.printLogoPath
        onChoose: pane.page.choosePrintImage("logo")
        onClear: pane.page.clearPrintImage("logo")
    }

    PrintImagePicker {
        id: bottomPicker

        page: pane.page
        label: qsTr("小票底部图片")
        path: pane.settings.printBottomPhotoPath
        onChoose: pane.page.choosePrintImage("bottom")
        onClear: pane.page.clearPrintImage("bottom")
    }

    LabeledField {
        page: pane.page
        label: qsTr("图片后文字")
        text: pane.settings.printAfterPhotoText
        onEdited: value => pane.settings.printAfterPhotoText = value
    }
}
