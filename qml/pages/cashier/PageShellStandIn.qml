import QtQuick
import QtQuick.Layouts
import MerloApp

// The page's frame until the desktop shell, the mobile layout and the mine tab
// exist: the current tab's title, the three main tabs, and on the mine tab its
// theme and exit actions, so the page can be reached and used from the keyboard.
Item {
    id: shell

    required property CashierPage page
    readonly property alias collectTabButton: collectTabButton
    readonly property alias orderTabButton: orderTabButton
    readonly property alias mineTabButton: mineTabButton
    readonly property alias themeActionButton: themeActionButton
    readonly property alias exitActionButton: exitActionButton
    readonly property alias ordersTab: ordersTabLoader.item

    function focusFirstControl() {
        collectTabButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    Accessible.ignored: true

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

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

        RowLayout {
            spacing: 10

            ActionButton {
                id: collectTabButton

                page: shell.page
                text: qsTr("收款")
                secondary: shell.page.activeTab !== 0
                onClicked: shell.page.activeTab = 0
            }
            ActionButton {
                id: orderTabButton

                page: shell.page
                text: qsTr("订单管理")
                secondary: shell.page.activeTab !== 1
                onClicked: shell.page.openOrderManagementTab()
            }
            ActionButton {
                id: mineTabButton

                page: shell.page
                text: qsTr("我的")
                secondary: shell.page.activeTab !== 2
                onClicked: shell.page.activeTab = 2
            }
        }

        RowLayout {
            visible: shell.page.activeTab === 2
            spacing: 10

            ActionButton {
                id: themeActionButton

                page: shell.page
                secondary: true
                text: qsTr("页面主题")
                Accessible.name: qsTr("页面主题，") + shell.page.currentPageThemeLabel()
                onClicked: {
                    if (shell.page.requireMineLogin("theme"))
                        shell.page.themeSheet.open()
                }
            }
            ActionButton {
                id: exitActionButton

                page: shell.page
                secondary: true
                text: qsTr("退出程序")
                onClicked: {
                    if (!shell.page.requireMineLogin("exit"))
                        return
                    shell.page.exitConfirmDialog.open().cancelButton.forceActiveFocus(Qt.OtherFocusReason)
                }
            }
        }

        // The orders tab of the narrow layout, edge to edge below the tab buttons; made when first shown.
        FirstShowLoader {
            id: ordersTabLoader

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: -18
            Layout.rightMargin: -18
            Layout.bottomMargin: -18
            visible: shell.page.activeTab === 1
            page: shell.page
            file: Qt.resolvedUrl("orders/OrdersTab.qml")
        }

        Item {
            Layout.fillHeight: true
            visible: !ordersTabLoader.visible
            Accessible.ignored: true
        }
    }
}
