import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Asks the cashier to plug in the smart scanner box. It stays until the box is
// found, a re-detection succeeds or the cashier says "知道了"; Escape and a press
// outside leave it open.
Popup {
    id: popup

    required property CashierPage page
    readonly property alias message: message
    readonly property alias retryButton: retryButton
    readonly property alias dismissButton: dismissButton
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: qsTr("智能扫码盒未连接")
    }

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 18
    width: Math.min(page.width - 48, 460)
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: {
        page.pushDesktopNativeTextInputBlock()
        Qt.callLater(function () {
            if (popup.opened) {
                message.forceActiveFocus(Qt.OtherFocusReason)
                message.announceText()
            }
        })
    }
    onClosed: page.popDesktopNativeTextInputBlock()

    background: Rectangle {
        radius: 16
        color: popup.page.surfaceColor
        border.width: 1
        border.color: popup.page.softBorderColor
        implicitHeight: column.implicitHeight + 36
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 16

        Text {
            Layout.fillWidth: true
            text: qsTr("智能扫码盒未连接")
            color: popup.page.primaryTextColor
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: message

            function announceText() {
                popup.page.announce(Accessible.name)
            }

            Layout.fillWidth: true
            text: qsTr("未找到智能扫码盒，请确认设备已插好。")
            color: popup.page.secondaryTextColor
            font.pixelSize: 16
            lineHeight: 1.2
            wrapMode: Text.Wrap
            activeFocusOnTab: true
            KeyNavigation.tab: retryButton
            KeyNavigation.backtab: dismissButton
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("智能扫码盒未连接") + "。" + text
            Accessible.focusable: true
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ActionButton {
                id: retryButton

                page: popup.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: popup.page.desktopSmartScannerRetrying ? qsTr("检测中") : qsTr("重新检测")
                enabled: !popup.page.desktopSmartScannerRetrying
                KeyNavigation.tab: dismissButton
                KeyNavigation.backtab: message
                onClicked: popup.page.retryDesktopSmartScannerDetection()
            }

            ActionButton {
                id: dismissButton

                page: popup.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                secondary: true
                text: qsTr("知道了")
                KeyNavigation.tab: message
                KeyNavigation.backtab: retryButton
                onClicked: {
                    popup.page.desktopSmartScannerMissingIgnored = true
                    popup.close()
                }
            }
        }
    }
}
