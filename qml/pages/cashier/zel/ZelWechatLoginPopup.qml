import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "ZelAccount.js" as ZelAccount

// The WeChat QR sign-in: the challenge's code, its status line and a fresh code on request.
Popup {
    id: popup

    required property CashierPage page
    readonly property alias backButton: backButton
    readonly property alias qrImage: qrImage
    readonly property alias refreshButton: refreshButton
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: qsTr("微信扫码登录Zelmart")
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    width: page.desktopMode ? 420 : Math.min(page.width - 28, 420)
    height: 520
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: backButton.forceActiveFocus(Qt.OtherFocusReason)

    background: Rectangle {
        radius: 8
        color: popup.page.surfaceColor
        border.width: 1
        border.color: popup.page.softBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 14
        Accessible.ignored: true

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8

            ActionButton {
                id: backButton

                page: popup.page
                secondary: true
                text: "‹"
                font.pixelSize: 30
                Accessible.name: qsTr("返回账号登录")
                onClicked: popup.close()
            }

            Text {
                Layout.fillWidth: true
                text: qsTr("微信扫码登录Zelmart")
                font.pixelSize: 21
                font.bold: true
                color: popup.page.primaryTextColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        Image {
            id: qrImage

            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 280
            Layout.preferredHeight: 280
            fillMode: Image.PreserveAspectFit
            source: ZelAccount.wechatQrSource(popup.page.zelWechatQrText, popup.page.zelWechatQrIsPicture,
                                            popup.page.zelStorePlatformHost())
            Accessible.role: Accessible.Graphic
            Accessible.name: qsTr("Zelmart微信登录二维码")
        }

        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: popup.page.zelWechatLoginMessage
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: popup.page.primaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Item {
            Layout.fillHeight: true
        }

        ActionButton {
            id: refreshButton

            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            page: popup.page
            secondary: true
            text: qsTr("刷新二维码")
            onClicked: popup.page.startZelWechatLogin()
        }
    }
}
