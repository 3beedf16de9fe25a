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
    readonly property alias voiceListeningText: voiceListeningText
    readonly property alias zelNavButton: zelNavButton
    readonly property alias serviceNavButton: serviceNavButton
    readonly property alias refreshButton: refreshButton
    readonly property alias paymentTab: paymentTabLoader.item
    readonly property alias ordersPanel: ordersPanelLoader.item
    readonly property alias retailWorkspace: retailWorkspaceLoader.item
    readonly property MineTab mineTab: mineTabLoader.item as MineTab
    readonly property Item themeActionButton: mineTab ? mineTab.themeActionButton : null
    readonly property Item exitActionButton: mineTab ? mineTab.exitActionButton : null
    readonly property bool retailShown: page.activeTab === 0 && page.desktopPaymentMode === 1
                                        && page.offlineRetailModeActive()
    // A counter sale in doubt is what the collect tab shows once its checkout can open: at start,
    // after the store platform's sign-in, or when the window is wide enough again.
    readonly property bool keptSaleCanShow: page.offlineRetailModeActive() && page.retailPaymentOutcomeUnknown()

    function showKeptSale() {
        if (!keptSaleCanShow || page.desktopPaymentMode === 1)
            return
        page.desktopPaymentMode = 1
        // The amount field it leaves is hidden now: the checkout takes the keys it held.
        if (page.activeTab === 0 && page.desktopAmountFocusItem && page.desktopAmountFocusItem.activeFocus)
            page.focusRetailProductField()
    }

    onKeptSaleCanShowChanged: showKeptSale()

    // The Mine tab made while it is still hidden, for the settings sheet that opens over it.
    function makeMineTab() {
        mineTabLoader.make()
    }

    function focusFirstControl() {
        desktopPaymentNavButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    function focusMainTabButton(index) {
        const button = index === 1 ? desktopOrderNavButton : index === 2 ? desktopMineNavButton : desktopPaymentNavButton
        button.forceActiveFocus(Qt.TabFocusReason)
    }

    // The start of a main tab's page: the amount on the collect tab, its first control elsewhere.
    // In product checkout the product field; a page not built yet falls back on the tab's rail button.
    function focusTabStart(index) {
        // A workspace on screen takes the keyboard at once: through the page, a reader would hear
        // an unnamed focus on the way.
        const workspace = retailWorkspaceLoader.item as DesktopRetailWorkspace
        if (index === 0 && retailShown && workspace) {
            workspace.focusStart()
            return
        }
        if (index === 0 && retailShown) {
            page.focusRetailProductField()
            return
        }
        if (index === 0 && !retailShown && page.desktopAmountFocusItem) {
            page.desktopAmountFocusItem.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        const orders = ordersPanelLoader.item as DesktopOrdersPanel
        if (index === 1 && orders)
            orders.focusFirstControl()
        else if (index === 2 && mineTab)
            mineTab.focusFirstControl()
        else
            focusMainTabButton(index)
    }

    // The QR payment popup is a stop of the page's Tab ring while it is open. A popup keeps its own
    // ring, so the keys that cross its place are handed over here: Tab from the rail's last button,
    // Shift+Tab from the page's first stop, and Tab past either end of the popup's controls.
    readonly property bool qrPopupInRing: visible && page.desktopQrPaymentPopup.isOpen

    function enterQrPopup() {
        if (!qrPopupInRing)
            return false
        page.desktopQrPaymentPopup.item.titleItem.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    function leaveQrPopup(forward) {
        if (!forward) {
            serviceNavButton.forceActiveFocus(Qt.BacktabFocusReason)
            return
        }
        const next = qrPopupSlot.nextItemInFocusChain(true) as Item
        if (next)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    function zelButtonVisible() {
        const controller = page.groupBuyControllerObject()
        return !!controller && (controller.zelAuthenticated === true
                                || String(controller.zelRememberedAccount || "").length > 0)
    }

    Accessible.ignored: true
    // Shown, when made or after a resize hid the other layout: the keyboard leaves the hidden one.
    onVisibleChanged: {
        if (visible)
            page.layoutShown()
    }
    Component.onCompleted: {
        showKeptSale()
        page.layoutShown()
    }

    // Shift+Tab on the page's first stop after the popup's place.
    Shortcut {
        sequence: "Shift+Tab"
        enabled: shell.qrPopupInRing && shell.Window.activeFocusItem !== null
                 && shell.Window.activeFocusItem === qrPopupSlot.nextItemInFocusChain(true)
        onActivated: shell.enterQrPopup()
    }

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

                // The main tabs, one tab list to screen readers.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Accessible.role: Accessible.PageTabList
                    Accessible.name: qsTr("主导航")

                    DesktopNavTab {
                        id: desktopPaymentNavButton

                        Layout.fillWidth: true
                        page: shell.page
                        text: qsTr("收款")
                        iconText: "¥"
                        checked: shell.page.activeTab === 0
                        onClicked: shell.page.activeTab = 0
                    }

                    DesktopNavTab {
                        id: desktopOrderNavButton

                        Layout.fillWidth: true
                        page: shell.page
                        text: qsTr("订单管理")
                        iconText: "▤"
                        checked: shell.page.activeTab === 1
                        onClicked: shell.page.openOrderManagementTab()
                    }

                    DesktopNavTab {
                        id: desktopMineNavButton

                        Layout.fillWidth: true
                        page: shell.page
                        text: qsTr("我的")
                        iconText: "○"
                        checked: shell.page.activeTab === 2
                        onClicked: shell.page.activeTab = 2
                    }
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

                // The spoken command's listening shows on the screen too, for as long as it listens.
                Text {
                    id: voiceListeningText

                    objectName: "voiceListeningText"
                    Layout.fillWidth: true
                    visible: shell.page.manualVoiceCommandActive
                    text: qsTr("正在听语音指令")
                    font.pixelSize: 12
                    font.bold: true
                    color: shell.page.primaryTextColor
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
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
                    Keys.onTabPressed: function (event) {
                        event.accepted = shell.enterQrPopup()
                    }
                    onClicked: {
                        if (shell.page.requireMineLogin("help") && shell.page.fileActions())
                            shell.page.fileActions().openCustomerService()
                    }
                }

                // "门店 - 收银台" as two lines, shop over terminal, rather than broken mid-name.
                Text {
                    objectName: "railTerminalText"
                    Layout.fillWidth: true
                    text: shell.page.terminalSelectorText().replace(" - ", "\n")
                    font.pixelSize: 12
                    color: shell.page.disabledTextColor
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: shell.page.terminalSelectorText()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: shell.page.pageBackgroundColor
            Accessible.ignored: true

            // Where the QR payment popup stands in the page's Tab ring while it is open: it is not
            // modal and sits over the top of the page, between the rail and the page.
            Item {
                id: qrPopupSlot

                width: 0
                height: 0
                Accessible.ignored: true
            }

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
                        Accessible.role: Accessible.PageTabList
                        Accessible.name: qsTr("收款方式")

                        DesktopSegmentTab {
                            width: 132
                            height: 42
                            page: shell.page
                            text: qsTr("快捷收款")
                            checked: shell.page.desktopPaymentMode === 0
                            Accessible.description: qsTr("按F6可快速切换")
                            onClicked: shell.page.selectDesktopPaymentMode(0)
                        }

                        DesktopSegmentTab {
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
                        id: retailWorkspaceLoader

                        anchors.fill: parent
                        visible: shell.retailShown
                        page: shell.page
                        file: Qt.resolvedUrl("retail/DesktopRetailWorkspace.qml")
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
                        file: Qt.resolvedUrl("MineTab.qml")
                    }
                }
            }
        }
    }
}
