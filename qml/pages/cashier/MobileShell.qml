import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The narrow layout: a header with the title and two small buttons, the current main tab's page,
// and the bottom bar with the three main tabs. A tab's page is made when first shown and kept.
Item {
    id: shell

    required property CashierPage page
    readonly property alias collectTabButton: collectTabButton
    readonly property alias orderTabButton: orderTabButton
    readonly property alias mineTabButton: mineTabButton
    readonly property alias mobileTerminalButton: mobileTerminalButton
    readonly property alias mobileVoiceCommandButton: mobileVoiceCommandButton
    readonly property alias titleText: titleText
    readonly property PaymentTab paymentTab: paymentTabLoader.item as PaymentTab
    readonly property alias ordersTab: ordersTabLoader.item
    readonly property MineTab mineTab: mineTabLoader.item as MineTab
    readonly property Item themeActionButton: mineTab ? mineTab.themeActionButton : null
    readonly property Item exitActionButton: mineTab ? mineTab.exitActionButton : null
    readonly property var payment: page.paymentControllerObject()
    readonly property bool terminalChoiceRequired: payment !== null && payment.terminalSelectionRequired === true

    // The Mine tab made while it is still hidden, for the settings sheet that opens over it.
    function makeMineTab() {
        mineTabLoader.make()
    }

    function focusFirstControl() {
        collectTabButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    // Where the keyboard lands after a login or a start: the amount on the collect tab, as in the wide
    // layout, so that an amount and Return open the scan sheet; the first control otherwise.
    function focusPageStart() {
        const amount = paymentTab ? paymentTab.amountDisplay : null
        if (page.activeTab === 0 && amount && amount.visible)
            amount.forceActiveFocus(Qt.OtherFocusReason)
        else
            focusFirstControl()
    }

    function focusTabButton(index) {
        const button = index === 1 ? orderTabButton : index === 2 ? mineTabButton : collectTabButton
        button.forceActiveFocus(Qt.TabFocusReason)
    }

    Accessible.ignored: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 62
            color: shell.page.headerColor

            Button {
                id: mobileTerminalButton

                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 38
                visible: shell.page.loggedIn() && shell.page.paymentQrCode().length === 0
                         && shell.page.terminals.length > 1
                activeFocusOnTab: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("切换收款终端，当前") + shell.page.terminalSelectorText()
                Accessible.onPressAction: shell.page.triggerAccessibleButton(mobileTerminalButton)
                Keys.onPressed: function (event) { shell.page.triggerDesktopConfirmKey(mobileTerminalButton, event) }
                onClicked: {
                    if (shell.page.terminals.length > 1 || shell.terminalChoiceRequired)
                        shell.page.terminalSheet.open()
                    else if (shell.payment)
                        shell.payment.loadTerminals()
                }

                background: Rectangle {
                    radius: 8
                    color: mobileTerminalButton.down ? shell.page.pressedColor : shell.page.surfaceColor
                    border.width: 1
                    border.color: shell.terminalChoiceRequired ? shell.page.accentBorderColor : shell.page.borderColor
                }

                contentItem: Item {
                    readonly property color ink: shell.terminalChoiceRequired ? shell.page.accentColor
                                                                              : shell.page.primaryTextColor

                    Accessible.ignored: true

                    Rectangle {
                        x: (parent.width - width) / 2
                        y: 9
                        width: 16
                        height: 12
                        radius: 2
                        color: "transparent"
                        border.width: 2
                        border.color: parent.ink
                    }
                    Rectangle {
                        x: (parent.width - width) / 2
                        y: 21
                        width: 4
                        height: 4
                        color: parent.ink
                    }
                    Rectangle {
                        x: (parent.width - width) / 2
                        y: 25
                        width: 12
                        height: 2
                        radius: 1
                        color: parent.ink
                    }
                }

                FocusRing {
                    backdrop: shell.page.headerColor
                    ownerRadius: 8
                }
            }

            Text {
                id: titleText

                anchors.centerIn: parent
                text: shell.page.pageTitle()
                font.pixelSize: 22
                font.bold: true
                color: shell.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Button {
                id: mobileVoiceCommandButton

                readonly property bool listeningOrPending: shell.page.manualVoiceCommandListeningOrPending
                readonly property bool lit: down || listeningOrPending

                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 38
                visible: shell.page.androidPlatform
                activeFocusOnTab: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: listeningOrPending ? qsTr("关闭语音助手") : qsTr("语音收款")
                Accessible.description: listeningOrPending ? qsTr("点一下关闭语音助手") : qsTr("点一下后说收款指令")
                Accessible.onPressAction: shell.page.triggerAccessibleButton(mobileVoiceCommandButton)
                Keys.onPressed: function (event) {
                    shell.page.triggerDesktopConfirmKey(mobileVoiceCommandButton, event)
                }
                onClicked: shell.page.toggleManualVoiceCommand()

                background: Rectangle {
                    radius: 8
                    color: mobileVoiceCommandButton.lit ? shell.page.accentColor : shell.page.surfaceColor
                    border.width: 1
                    border.color: mobileVoiceCommandButton.listeningOrPending ? shell.page.accentColor
                                                                              : shell.page.borderColor
                }

                contentItem: Item {
                    readonly property color ink: mobileVoiceCommandButton.lit ? shell.page.accentTextColor
                                                                              : shell.page.primaryTextColor

                    Accessible.ignored: true

                    Rectangle {
                        x: (parent.width - width) / 2
                        y: 8
                        width: 13
                        height: 20
                        radius: 7
                        color: "transparent"
                        border.width: 2
                        border.color: parent.ink
                    }
                    Rectangle {
                        x: (parent.width - width) / 2
                        y: 27
                        width: 2
                        height: 7
                        radius: 1
                        color: parent.ink
                    }
                    Rectangle {
                        x: (parent.width - width) / 2
                        y: 34
                        width: 16
                        height: 2
                        radius: 1
                        color: parent.ink
                    }
                    Rectangle {
                        x: 12
                        y: 20
                        width: 20
                        height: 11
                        radius: 6
                        opacity: 0.95
                        color: "transparent"
                        border.width: 2
                        border.color: parent.ink
                    }
                }

                FocusRing {
                    backdrop: shell.page.headerColor
                    ownerRadius: 8
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            FirstShowLoader {
                id: paymentTabLoader

                anchors.fill: parent
                visible: shell.page.activeTab === 0
                page: shell.page
                file: Qt.resolvedUrl("PaymentTab.qml")
            }

            FirstShowLoader {
                id: ordersTabLoader

                anchors.fill: parent
                visible: shell.page.activeTab === 1
                page: shell.page
                file: Qt.resolvedUrl("orders/OrdersTab.qml")
            }

            FirstShowLoader {
                id: mineTabLoader

                anchors.fill: parent
                visible: shell.page.activeTab === 2
                page: shell.page
                file: Qt.resolvedUrl("MineTab.qml")
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            color: shell.page.surfaceColor
            border.width: 1
            border.color: shell.page.borderColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 0

                BottomTabButton {
                    id: collectTabButton

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    page: shell.page
                    text: qsTr("收款")
                    iconText: "¥"
                    checked: shell.page.activeTab === 0
                    onClicked: shell.page.activeTab = 0
                }

                BottomTabButton {
                    id: orderTabButton

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    page: shell.page
                    text: qsTr("订单管理")
                    iconText: "▤"
                    checked: shell.page.activeTab === 1
                    onClicked: shell.page.openOrderManagementTab()
                }

                BottomTabButton {
                    id: mineTabButton

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    page: shell.page
                    text: qsTr("我的")
                    iconText: "○"
                    checked: shell.page.activeTab === 2
                    onClicked: shell.page.activeTab = 2
                }
            }
        }
    }
}
