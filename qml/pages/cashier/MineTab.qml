import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The mine tab: the store and account card, then one row per account service.
Flickable {
    id: mineFlickable

    required property CashierPage page
    readonly property string accessibilityListName: "mine"
    readonly property var login: page.loginControllerObject()
    readonly property var updates: page.updateControllerObject()
    readonly property var logs: page.logControllerObject()
    readonly property var zel: page.groupBuyControllerObject()
    readonly property string accountText: page.loggedIn() && login && String(login.account).length > 0
                                          ? String(login.account) : qsTr("未登录")
    readonly property alias accountInfoCard: accountInfoCard
    readonly property alias changePasswordAction: changePasswordAction
    readonly property alias accountManagementAction: accountManagementAction
    readonly property alias zelAction: zelAction
    readonly property alias settingsAction: settingsAction
    readonly property alias themeActionButton: themeActionButton
    readonly property alias updateAction: updateAction
    readonly property alias helpAction: helpAction
    readonly property alias logUploadAction: logUploadAction
    readonly property alias logShareText: logShareText
    readonly property alias logoutAction: logoutAction
    readonly property alias exitActionButton: exitActionButton
    // Whatever the keyboard reaches here is scrolled into sight: the store card too, which Tab reaches
    // last when it wraps round from the bottom tabs.
    readonly property Item focusedItem: Window.activeFocusItem

    function focusFirstControl() {
        accountInfoCard.forceActiveFocus(Qt.TabFocusReason)
    }

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    pressDelay: 0
    interactive: contentHeight > height
    contentWidth: width
    contentHeight: Math.max(height, mineColumn.implicitHeight + 16)
    Accessible.ignored: true
    onFocusedItemChanged: page.keepFocusedItemInFlickable(mineFlickable, focusedItem, 12)

    ScrollBar.vertical: ScrollBar {
        policy: mineFlickable.page.mobilePlatform ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
        enabled: !mineFlickable.page.mobilePlatform
        visible: !mineFlickable.page.mobilePlatform
        interactive: false
        Accessible.ignored: true
    }

    ColumnLayout {
        id: mineColumn

        x: 8
        y: 8
        width: mineFlickable.width - 16
        spacing: 8

        Button {
            id: accountInfoCard

            Layout.fillWidth: true
            implicitHeight: 62
            padding: 0
            activeFocusOnTab: true
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("门店信息，") + mineFlickable.page.currentStoreName() + qsTr("，登录账号，")
                             + mineFlickable.accountText

            background: Rectangle {
                radius: 12
                color: accountInfoCard.down ? mineFlickable.page.pressedColor
                                            : mineFlickable.page.darkMode ? mineFlickable.page.headerColor
                                                                          : mineFlickable.page.surfaceColor
                border.width: 1
                border.color: mineFlickable.page.darkMode ? mineFlickable.page.softBorderColor : "transparent"
            }

            contentItem: RowLayout {
                spacing: 10
                Accessible.ignored: true

                Image {
                    Layout.leftMargin: 8
                    Layout.preferredWidth: 128
                    Layout.preferredHeight: 46
                    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                    fillMode: Image.PreserveAspectFit
                    horizontalAlignment: Image.AlignLeft
                    mipmap: true
                    source: mineFlickable.page.darkMode ? "qrc:/brand/logo-horizontal-dark-transparent.png"
                                                          : "qrc:/brand/logo-horizontal.png"
                    Accessible.ignored: true
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.rightMargin: 10
                    spacing: 2

                    Text {
                        Layout.fillWidth: true
                        text: mineFlickable.page.currentStoreName()
                        font.pixelSize: 16
                        font.bold: true
                        color: mineFlickable.page.primaryTextColor
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }

                    Text {
                        Layout.fillWidth: true
                        text: mineFlickable.accountText
                        font.pixelSize: 12
                        color: mineFlickable.page.mutedTextColor
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
            }

            FocusRing {
                backdrop: mineFlickable.page.pageBackgroundColor
                ownerRadius: 12
            }
        }

        MineAction {
            id: changePasswordAction

            page: mineFlickable.page
            scrollOwner: mineFlickable
            text: qsTr("修改密码")
            detail: qsTr("更新登录密码")
            onClicked: mineFlickable.page.openChangePasswordDialog()
        }

        MineAction {
            id: accountManagementAction

            page: mineFlickable.page
            scrollOwner: mineFlickable
            text: qsTr("账号管理")
            detail: mineFlickable.page.savedAccountSummary()
            onClicked: mineFlickable.page.openAccountManagement()
        }

        MineAction {
            id: zelAction

            readonly property bool signedIn: mineFlickable.zel !== null && mineFlickable.zel.zelAuthenticated === true

            page: mineFlickable.page
            scrollOwner: mineFlickable
            text: signedIn ? qsTr("Zelmart已登录") : qsTr("Zelmart登录")
            detail: signedIn ? String(mineFlickable.zel.zelAccount) : qsTr("登录Zelmart账号")
            onClicked: mineFlickable.page.openZelAccountSheet()
        }

        MineAction {
            id: settingsAction

            page: mineFlickable.page
            scrollOwner: mineFlickable
            text: qsTr("设置")
            detail: qsTr("网络、扫码、语音、打印")
            onClicked: mineFlickable.page.openSettingsWithSecurity()
        }

        MineAction {
            id: themeActionButton

            page: mineFlickable.page
            scrollOwner: mineFlickable
            text: qsTr("页面主题")
            detail: mineFlickable.page.currentPageThemeLabel()
            onClicked: {
                if (mineFlickable.page.requireMineLogin("theme"))
                    mineFlickable.page.themeSheet.open()
            }
        }

        MineAction {
            id: updateAction

            page: mineFlickable.page
            scrollOwner: mineFlickable
            text: qsTr("检查更新")
            detail: mineFlickable.updates && mineFlickable.updates.checking ? qsTr("正在检查")
                                                                            : qsTr("当前版本 ") + (mineFlickable.updates ? mineFlickable.updates.currentVersion : "")
            onClicked: mineFlickable.page.requestUpdateCheck(true)
        }

        MineAction {
            id: helpAction

            page: mineFlickable.page
            scrollOwner: mineFlickable
            text: qsTr("我要帮助")
            detail: qsTr("联系NorvalyTillmoro客服")
            onClicked: {
                if (mineFlickable.page.requireMineLogin("help") && mineFlickable.page.fileActions())
                    mineFlickable.page.fileActions().openCustomerService()
            }
        }

        MineAction {
            id: logUploadAction

            page: mineFlickable.page
            scrollOwner: mineFlickable
            text: qsTr("上传日志")
            detail: mineFlickable.logs && mineFlickable.logs.uploadBusy ? qsTr("正在上传") : qsTr("上传到服务器")
            onClicked: mineFlickable.page.shareAllLogs()
        }

        Text {
            id: logShareText

            Layout.fillWidth: true
            visible: text.length > 0
            text: mineFlickable.page.logShareMessage
            font.pixelSize: 14
            color: mineFlickable.page.mutedTextColor
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        MineAction {
            id: logoutAction

            page: mineFlickable.page
            scrollOwner: mineFlickable
            danger: true
            text: qsTr("退出登录")
            onClicked: mineFlickable.page.logoutCurrentAccount("mine")
        }

        MineAction {
            id: exitActionButton

            page: mineFlickable.page
            scrollOwner: mineFlickable
            danger: true
            text: qsTr("退出程序")
            detail: qsTr("关闭程序后无法收到语音提醒")
            onClicked: {
                if (!mineFlickable.page.requireMineLogin("exit"))
                    return
                mineFlickable.page.exitConfirmDialog.open().cancelButton.forceActiveFocus(Qt.OtherFocusReason)
            }
        }
    }
}
