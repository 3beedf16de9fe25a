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
    readonly property OrdersTab ordersTab: ordersTabLoader.item as OrdersTab
    readonly property MineTab mineTab: mineTabLoader.item as MineTab
    readonly property Item themeActionButton: mineTab ? mineTab.themeActionButton : null
    readonly property Item exitActionButton: mineTab ? mineTab.exitActionButton : null
    readonly property var payment: page.paymentControllerObject()
    readonly property bool terminalChoiceRequired: payment !== null && payment.terminalSelectionRequired === true

    // The Mine tab made while it is still hidden, for the settings sheet that opens over it.
    function makeMineTab() {
        mineTabLoader.make()
    }

    // The start of a main tab's page, as in the wide layout: the amount on the collect tab (the QR
    // panel while a QR payment shows), so that an amount and Return open the scan sheet; the first
    // control of the others. A page not built yet falls back on the tab's bottom button, whose
    // Return would only press the tab again.
    function focusTabStart(index) {
        const collect = index === 0 ? paymentTab : null
        const orders = index === 1 ? ordersTab : null
        if (collect && collect.amountDisplay.visible)
            collect.amountDisplay.forceActiveFocus(Qt.TabFocusReason)
        else if (collect && collect.qrPanel.visible)
            collect.qrPanel.forceActiveFocus(Qt.TabFocusReason)
        else if (orders && orders.visible)
            orders.focusFirstControl()
        else if (index === 2 && mineTab && mineTab.visible)
            mineTab.focusFirstControl()
        else
            focusTabButton(index)
    }

    // Where the keyboard lands after a login, a start or a change of layout.
    function focusPageStart() {
        focusTabStart(page.activeTab)
    }

    // A bottom tab pressed by any means (pointer, Return, Space, a reader's action) says the tab it
    // shows, as Ctrl+Tab's switch does: a reader says nothing of its own when a button is pressed.
    function showTab(index) {
        const before = page.activeTab
        if (index === 1)
            page.openOrderManagementTab()
        else
            page.activeTab = index
        if (before !== index && page.activeTab === index)
            page.announce(page.mainTabTitle(index))
    }

    function focusTabButton(index) {
        const button = index === 1 ? orderTabButton : index === 2 ? mineTabButton : collectTabButton
        button.forceActiveFocus(Qt.TabFocusReason)
    }

    Accessible.ignored: true
    // Shown, when made or after a resize hid the other layout: the keyboard leaves the hidden one.
    onVisibleChanged: {
        if (visible)
            page.layoutShown()
    }
    Component.onCompleted: page.layoutShown()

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
                    onClicked: shell.showTab(0)
                }

                BottomTabButton {
                    id: orderTabButton

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    page: shell.page
                    text: qsTr("订单管理")
                    iconText: "▤"
                    checked: shell.page.activeTab === 1
                    onClicked: shell.showTab(1)
                }

                BottomTabButton {
                    id: mineTabButton

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    page: shell.page
                    text: qsTr("我的")
                    iconText: "○"
                    checked: shell.page.activeTab === 2
                    onClicked: shell.showTab(2)
                }
            }
        }
    }
}
