import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The merchant's saved cashier accounts: the current one with its system verification, the
// others to switch to or delete, and the form that adds one and switches to it.
Popup {
    id: accountSheet

    required property CashierPage page
    readonly property var login: page.loginControllerObject()
    readonly property var security: page.securityControllerObject()
    readonly property bool loginBusy: login !== null && login.busy === true
    readonly property bool biometricOn: page.currentAccountBiometricEnabled()
    readonly property var records: page.savedAccountRecords()
    readonly property alias closeButton: closeButton
    readonly property alias currentAccountText: currentAccountText
    readonly property alias biometricButton: biometricButton
    readonly property alias messageText: messageText
    readonly property alias savedRows: savedRows
    readonly property alias emptyText: emptyText
    readonly property alias usernameField: usernameField
    readonly property alias passwordField: passwordField
    readonly property alias remarkField: remarkField
    readonly property alias saveButton: saveButton
    readonly property alias manageFlickable: manageFlickable
    property QtObject accessibility: PopupAccessibility {
        target: accountSheet
        name: qsTr("账号管理")
    }

    // What had the keyboard when it opened; it gets it back on closing while it shows.
    property Item opener: null

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: page.width
    height: page.height

    Overlay.modal: Rectangle {
        color: "#99000000"
    }

    onOpened: {
        page.resetAccountManagePasswordInput()
        if (security)
            security.refreshAvailability()
        closeButton.forceActiveFocus(Qt.OtherFocusReason)
        Qt.callLater(function () { accountSheet.page.announce(qsTr("账号管理")) })
    }
    onAboutToShow: opener = page.keyboardFocusItem()
    onClosed: {
        page.resetAccountManagePasswordInput()
        page.focusAfterOverlay(opener)
    }

    background: Item {}

    contentItem: Item {
        id: sheetContent

        readonly property Item focusedItem: Window.activeFocusItem

        Accessible.ignored: true
        onFocusedItemChanged: accountSheet.page.keepFocusedItemInFlickable(manageFlickable, focusedItem, 24)

        Rectangle {
            id: card

            width: accountSheet.page.desktopMode ? Math.min(accountSheet.width - 220, 720) : accountSheet.width
            height: accountSheet.page.desktopMode ? Math.min(accountSheet.height - 160, 640)
                                                  : Math.min(accountSheet.height - 34, 720)
            x: Math.round((accountSheet.width - width) / 2)
            y: accountSheet.page.desktopMode ? Math.round((accountSheet.height - height) / 2)
                                             : accountSheet.height - height
            radius: 22
            color: accountSheet.page.surfaceColor
            border.width: 1
            border.color: accountSheet.page.softBorderColor

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 22
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("账号管理")
                        font.pixelSize: 24
                        font.bold: true
                        color: accountSheet.page.primaryTextColor
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    ActionButton {
                        id: closeButton

                        page: accountSheet.page
                        secondary: true
                        text: qsTr("关闭")
                        Accessible.name: qsTr("关闭账号管理")
                        onClicked: accountSheet.close()
                    }
                }

                Flickable {
                    id: manageFlickable

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: width
                    contentHeight: accountManageColumn.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    activeFocusOnTab: false
                    Accessible.ignored: true
                    // A saved account pushes the form down: the control with the keyboard stays in view.
                    onContentHeightChanged: {
                        // The sheet may be gone by the next turn.
                        const page = accountSheet.page
                        const flickable = manageFlickable
                        const content = sheetContent
                        Qt.callLater(function () {
                            if (flickable && content && typeof page.keepFocusedItemInFlickable === "function")
                                page.keepFocusedItemInFlickable(flickable, content.focusedItem, 24)
                        })
                    }

                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AsNeeded
                        interactive: false
                        Accessible.ignored: true
                    }

                    ColumnLayout {
                        id: accountManageColumn

                        width: manageFlickable.width
                        spacing: 14

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: accountCurrentColumn.implicitHeight + 28
                            radius: 14
                            color: accountSheet.page.surfaceAltColor
                            border.width: 1
                            border.color: accountSheet.page.softBorderColor

                            ColumnLayout {
                                id: accountCurrentColumn

                                anchors.fill: parent
                                anchors.margins: 14
                                spacing: 8

                                Text {
                                    text: qsTr("当前账号")
                                    font.pixelSize: 14
                                    color: accountSheet.page.disabledTextColor
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }

                                Text {
                                    id: currentAccountText

                                    Layout.fillWidth: true
                                    text: accountSheet.login && String(accountSheet.login.account).length > 0
                                          ? String(accountSheet.login.account) : qsTr("未识别")
                                    font.pixelSize: 20
                                    font.bold: true
                                    color: accountSheet.page.primaryTextColor
                                    elide: Text.ElideRight
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }

                                Text {
                                    Layout.fillWidth: true
                                    text: accountSheet.biometricOn
                                          ? qsTr("已开启系统生物验证。后续如果系统新增或删除指纹、人脸，本客户端会要求先输入登录密码。")
                                          : qsTr("未开启系统生物验证。退款、撤销团购券和进入敏感设置时会使用登录密码验证。")
                                    font.pixelSize: 14
                                    color: accountSheet.page.mutedTextColor
                                    wrapMode: Text.Wrap
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }

                                ActionButton {
                                    id: biometricButton

                                    readonly property bool verifying: accountSheet.security !== null
                                                                      && accountSheet.security.biometricBusy === true

                                    page: accountSheet.page
                                    Layout.preferredWidth: accountSheet.page.desktopMode ? 240 : -1
                                    Layout.fillWidth: !accountSheet.page.desktopMode
                                    secondary: accountSheet.biometricOn
                                    enabled: !verifying
                                    text: verifying ? qsTr("验证中")
                                                    : accountSheet.biometricOn ? qsTr("关闭系统生物验证")
                                                                               : qsTr("开启系统生物验证")
                                    onClicked: accountSheet.page.toggleAccountBiometric()
                                }
                            }
                        }

                        Text {
                            id: messageText

                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: accountSheet.page.accountManageMessage
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                            color: accountSheet.page.accountManageError ? "#e53935" : "#16a34a"
                            Accessible.role: accountSheet.page.accountManageError ? Accessible.AlertMessage
                                                                                  : Accessible.StaticText
                            Accessible.name: text
                        }

                        Text {
                            text: qsTr("已保存账号")
                            font.pixelSize: 18
                            font.bold: true
                            color: accountSheet.page.primaryTextColor
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Repeater {
                            id: savedRows

                            // The page rides along in the model: a delegate reaches no id outside it.
                            model: accountSheet.records.map(function (record) {
                                return { page: accountSheet.page, record: record }
                            })

                            delegate: SavedAccountRow {
                                required property var modelData

                                Layout.fillWidth: true
                                page: modelData.page
                                record: modelData.record
                            }
                        }

                        Text {
                            id: emptyText

                            Layout.fillWidth: true
                            visible: accountSheet.records.length === 0
                            text: qsTr("还没有保存账号")
                            font.pixelSize: 15
                            color: accountSheet.page.disabledTextColor
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: accountSheet.page.softBorderColor
                            Accessible.ignored: true
                        }

                        Text {
                            text: qsTr("添加账号")
                            font.pixelSize: 18
                            font.bold: true
                            color: accountSheet.page.primaryTextColor
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        StandardTextField {
                            id: usernameField

                            Layout.fillWidth: true
                            Layout.preferredHeight: 42
                            text: accountSheet.page.accountManageUsername
                            placeholderText: qsTr("输入用户名")
                            accessibleLabel: qsTr("用户名")
                            inputMethodHints: Qt.ImhPreferLatin | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            textColor: accountSheet.page.primaryTextColor
                            fieldPlaceholderColor: accountSheet.page.mutedTextColor
                            fieldBackgroundColor: accountSheet.page.surfaceAltColor
                            fieldBorderColor: accountSheet.page.softBorderColor
                            focusBorderColor: accountSheet.page.accentColor
                            focusBackdrop: accountSheet.page.surfaceColor
                            onTextEdited: accountSheet.page.accountManageUsername = text
                            onNativeTextEdited: value => accountSheet.page.accountManageUsername = value
                        }

                        StandardTextField {
                            id: passwordField

                            Layout.fillWidth: true
                            Layout.preferredHeight: 42
                            text: accountSheet.page.accountManagePassword
                            placeholderText: qsTr("输入密码")
                            accessibleLabel: qsTr("密码")
                            echoMode: TextInput.Password
                            nativeInputKind: 3
                            inputMethodHints: Qt.ImhLatinOnly | Qt.ImhPreferLatin | Qt.ImhNoPredictiveText
                                              | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                            validator: RegularExpressionValidator {
                                regularExpression: /[\x00-\x7f]*/
                            }
                            textColor: accountSheet.page.primaryTextColor
                            fieldPlaceholderColor: accountSheet.page.mutedTextColor
                            fieldBackgroundColor: accountSheet.page.surfaceAltColor
                            fieldBorderColor: accountSheet.page.softBorderColor
                            focusBorderColor: accountSheet.page.accentColor
                            focusBackdrop: accountSheet.page.surfaceColor
                            onTextEdited: accountSheet.page.accountManagePassword = text
                            onNativeTextEdited: value => accountSheet.page.accountManagePassword = value
                            onAccepted: accountSheet.page.saveManagedAccount()
                            onNativeAccepted: accountSheet.page.saveManagedAccount()
                            Component.onCompleted: accountSheet.page.accountManagePasswordField = passwordField
                        }

                        StandardTextField {
                            id: remarkField

                            Layout.fillWidth: true
                            Layout.preferredHeight: 42
                            text: accountSheet.page.accountManageRemark
                            placeholderText: qsTr("备注，可不填")
                            accessibleLabel: qsTr("账号备注")
                            textColor: accountSheet.page.primaryTextColor
                            fieldPlaceholderColor: accountSheet.page.mutedTextColor
                            fieldBackgroundColor: accountSheet.page.surfaceAltColor
                            fieldBorderColor: accountSheet.page.softBorderColor
                            focusBorderColor: accountSheet.page.accentColor
                            focusBackdrop: accountSheet.page.surfaceColor
                            onTextEdited: accountSheet.page.accountManageRemark = text
                            onNativeTextEdited: value => accountSheet.page.accountManageRemark = value
                        }

                        ActionButton {
                            id: saveButton

                            page: accountSheet.page
                            Layout.fillWidth: true
                            enabled: !accountSheet.loginBusy
                            text: accountSheet.loginBusy ? qsTr("保存中") : qsTr("保存并切换")
                            onClicked: accountSheet.page.saveManagedAccount()
                        }
                    }
                }
            }
        }
    }
}
