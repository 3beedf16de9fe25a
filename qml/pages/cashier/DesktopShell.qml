import QtQuick
import QtQuick.Layouts
import MerloApp

// The desktop layout: the navigation rail on the left, the current main tab's
// header and page on the right. A tab's page is made when it is first shown and then kept.
Item {
    id: shell

    required property CashierPage page
    readonly property alias collectTabButton: desktopPaymentNavButton
    readonly property alias orderTabButton: desktopOrderNavButton
    readonly property alias mineTabButton: desktopMineNavButton
    readonly property alias desktopPaymentNavButton: desktopPaymentNavButton
    readonly property alias desktopOrderNavButton: desktopOrderNavButton
    readonly property alias desktopMineNavButton: desktopMineNavButton
    readonly property alias voiceNavButton: voiceNavButton
    readonly property alias zelNavButton: zelNavButton
    readonly property alias serviceNavButton: serviceNavButton
    readonly property alias refreshButton: refreshButton
    readonly property alias paymentTab: paymentTabLoader.item
    readonly property alias ordersPanel: ordersPanelLoader.item
    readonly property MineTabStandIn mineTab: mineTabLoader.item as MineTabStandIn
    readonly property Item themeActionButton: mineTab ? mineTab.themeActionButton : null
    readonly property Item exitActionButton: mineTab ? mineTab.exitActionButton : null
    readonly property bool retailShown: page.activeTab === 0 && page.desktopPaymentMode === 1
                                        && page.offlineRetailModeActive()

    function focusFirstControl() {
        desktopPaymentNavButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    function focusMainTabButton(index) {
        const button = index === 1 ? desktopOrderNavButton : index === 2 ? desktopMineNavButton : desktopPaymentNavButton
        button.forceActiveFocus(Qt.TabFocusReason)
    }

    function zelButtonVisible() {
        const controller = page.groupBuyControllerObject()
        return !!controller && (controller.zelAuthenticated === true
                                || String(controller.zelRememberedAccount || "").length > 0)
    }

    Accessible.ignored: true

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.preferredWidth: 111
            Layout.fillHeight: true
            color: shell.page.darkMode ? shell.page.headerColor : shell.page.surfaceColor
            border.width: 1
            border.color: shell.page.borderColor
            Accessible.ignored: true

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8

                Image {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    source: shell.page.darkMode ? "qrc:/brand/logo-horizontal-dark-transparent.png"
                                                : "qrc:/brand/logo-horizontal.png"
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    Accessible.ignored: true
                }

                Text {
                    Layout.fillWidth: true
                    text: shell.page.currentStoreName()
                    font.pixelSize: 10
                    color: shell.page.mutedTextColor
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Item {
                    Layout.preferredHeight: 6
                    Accessible.ignored: true
                }

                DesktopNavButton {
                    id: desktopPaymentNavButton

                    Layout.fillWidth: true
                    page: shell.page
                    text: qsTr("收款")
                    iconText: "⌂"
                    checked: shell.page.activeTab === 0
                    onClicked: shell.page.activeTab = 0
                }

                DesktopNavButton {
                    id: desktopOrderNavButton

                    Layout.fillWidth: true
                    page: shell.page
                    text: qsTr("订单管理")
                    iconText: "▤"
                    checked: shell.page.activeTab === 1
                    onClicked: shell.page.openOrderManagementTab()
                }

                DesktopNavButton {
                    id: desktopMineNavButton

                    Layout.fillWidth: true
                    page: shell.page
                    text: qsTr("我的")
                    iconText: "○"
                    checked: shell.page.activeTab === 2
                    onClicked: shell.page.activeTab = 2
                }

                Item {
                    Layout.fillHeight: true
                    Accessible.ignored: true
                }

                DesktopNavButton {
                    id: voiceNavButton

                    Layout.fillWidth: true
                    page: shell.page
                    text: shell.page.manualVoiceCommandListeningOrPending ? qsTr("关闭语音") : qsTr("语音助手")
                    iconText: "麦"
                    checked: shell.page.manualVoiceCommandListeningOrPending
                    onClicked: shell.page.toggleManualVoiceCommand()
                }

                DesktopNavButton {
                    id: zelNavButton

                    Layout.fillWidth: true
                    page: shell.page
                    text: qsTr("Zelmart后台")
                    iconText: "店"
                    visible: shell.zelButtonVisible()
                    onClicked: shell.page.openZelAdminBackend()
                }

                DesktopNavButton {
                    id: serviceNavButton

                    Layout.fillWidth: true
                    page: shell.page
                    text: qsTr("联系客服")
                    iconText: "?"
                    onClicked: {
                        if (shell.page.requireMineLogin("help") && shell.page.fileActions())
                            shell.page.fileActions().openCustomerService()
                    }
                }

                Text {
                    Layout.fillWidth: true
                    text: shell.page.terminalSelectorText()
                    font.pixelSize: 12
                    color: shell.page.disabledTextColor
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: shell.page.pageBackgroundColor
            Accessible.ignored: true

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 18
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Text {
                        Layout.fillWidth: true
                        text: shell.page.pageTitle()
                        font.pixelSize: 24
                        font.bold: true
                        color: shell.page.primaryTextColor
                        elide: Text.ElideRight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    Row {
                        width: 272
                        spacing: 8
                        visible: shell.page.activeTab === 0 && shell.page.offlineRetailModeActive()

                        DesktopSegmentButton {
                            width: 132
                            height: 42
                            page: shell.page
                            text: qsTr("快捷收款")
                            checked: shell.page.desktopPaymentMode === 0
                            Accessible.description: qsTr("按F6可快速切换")
                            onClicked: shell.page.selectDesktopPaymentMode(0)
                        }

                        DesktopSegmentButton {
                            width: 132
                            height: 42
                            page: shell.page
                            text: qsTr("商品收银")
                            checked: shell.page.desktopPaymentMode === 1
                            Accessible.description: qsTr("按F6可快速切换")
                            onClicked: shell.page.selectDesktopPaymentMode(1)
                        }
                    }

                    ActionButton {
                        id: refreshButton

                        page: shell.page
                        text: qsTr("刷新")
                        font.pixelSize: 14
                        leftPadding: 22
                        rightPadding: 22
                        topPadding: 9
                        bottomPadding: 9
                        visible: shell.page.activeTab !== 2 && !shell.retailShown
                        onClicked: shell.page.refreshActiveOrdersWithLoading()
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Accessible.ignored: true

                    FirstShowLoader {
                        id: paymentTabLoader

                        anchors.fill: parent
                        visible: shell.page.activeTab === 0 && !shell.retailShown
                        page: shell.page
                        file: Qt.resolvedUrl("DesktopPaymentTab.qml")
                    }

                    FirstShowLoader {
                        anchors.fill: parent
                        visible: shell.retailShown
                        page: shell.page
                        file: Qt.resolvedUrl("AreaPanelStandIn.qml")
                        properties: ({ title: qsTr("商品收银") })
                    }

                    FirstShowLoader {
                        id: ordersPanelLoader

                        anchors.fill: parent
                        visible: shell.page.activeTab === 1
                        page: shell.page
                        file: Qt.resolvedUrl("orders/DesktopOrdersPanel.qml")
                    }

                    FirstShowLoader {
                        id: mineTabLoader

                        anchors.fill: parent
                        visible: shell.page.activeTab === 2
                        page: shell.page
                        file: Qt.resolvedUrl("MineTabStandIn.qml")
                    }
                }
            }
        }
    }
}
