import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "ZelStores.js" as ZelStores
import "../PageValues.js" as Values

// Lets the merchant choose the store-platform store that serves a purpose
// (order query or product checkout); the page decides what the choice starts.
Popup {
    id: sheet

    required property CashierPage page
    readonly property string purpose: page.zelStorePickerPurpose
    readonly property var stores: page.zelStoresForPurpose(purpose)
    readonly property alias closeButton: closeButton
    readonly property alias storeList: storeList
    readonly property alias cartWarning: cartWarning
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: ZelStores.purposeName(sheet.purpose)
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: page.desktopMode ? Math.min(page.width - 220, 620) : page.width
    // Over the narrow page's header lie the floating window and, for a while, its bubble: the
    // sheet, rising from the bottom, stops below them so that its close button stays free.
    readonly property real clearTop: page.desktopMode ? 0
        : Values.topClearOf([page.floatWindowArea, page.floatNoticeArea], 0, page.width, page.height / 3)
    height: page.desktopMode ? Math.min(page.height - 160, 560) : Math.min(page.height - Math.max(34, clearTop), 620)
    x: page.desktopMode ? Math.round((page.width - width) / 2) : 0
    y: page.desktopMode ? Math.round((page.height - height) / 2) : page.height - height

    Overlay.modal: Rectangle {
        color: "#99000000"
    }

    // The first store takes the focus once the list exists.
    onOpened: Qt.callLater(function () {
        const first = storeList.count > 0 ? storeList.itemAtIndex(0) : null
        if (first)
            first.forceActiveFocus(Qt.OtherFocusReason)
        else
            closeButton.forceActiveFocus(Qt.OtherFocusReason)
    })
    onClosed: page.zelStorePickerClosed()

    background: Rectangle {
        radius: 12
        color: sheet.page.surfaceColor
        border.width: 1
        border.color: sheet.page.softBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 14
        Accessible.ignored: true

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            spacing: 10

            Text {
                Layout.fillWidth: true
                text: qsTr("选择") + ZelStores.purposeName(sheet.purpose)
                font.pixelSize: 24
                font.bold: true
                color: sheet.page.primaryTextColor
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ActionButton {
                id: closeButton

                page: sheet.page
                secondary: true
                text: qsTr("关闭")
                Accessible.name: qsTr("关闭门店选择")
                onClicked: sheet.close()
            }
        }

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            visible: ZelStores.retailStoreId(sheet.page).length > 0
            text: qsTr("当前门店：") + sheet.page.zelSelectedStoreName()
            font.pixelSize: 16
            color: sheet.page.secondaryTextColor
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: cartWarning

            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            visible: sheet.purpose === "retail" && sheet.page.zelRetailCartCount() > 0
            text: qsTr("切换门店后将清空当前商品、会员和报价")
            font.pixelSize: 15
            color: "#e53935"
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        PageListView {
            id: storeList

            page: sheet.page
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.bottomMargin: 22
            clip: true
            spacing: 8
            model: sheet.stores
            Accessible.ignored: true

            delegate: ZelStoreButton {
                required property var modelData

                width: ListView.view.width
                page: (ListView.view as PageListView).page
                store: modelData
                onChosen: function (storeId) { page.chooseZelStore(storeId) }
            }
        }
    }
}
