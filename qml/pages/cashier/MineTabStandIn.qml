import QtQuick
import QtQuick.Layouts
import MerloApp

// The mine tab until it is built: its theme and exit actions.
Item {
    id: tab

    required property CashierPage page
    readonly property alias themeActionButton: themeActionButton
    readonly property alias exitActionButton: exitActionButton

    function focusFirstControl() {
        themeActionButton.forceActiveFocus(Qt.TabFocusReason)
    }

    Accessible.ignored: true

    RowLayout {
        anchors.left: parent.left
        anchors.top: parent.top
        spacing: 10

        ActionButton {
            id: themeActionButton

            page: tab.page
            secondary: true
            text: qsTr("页面主题")
            Accessible.name: qsTr("页面主题，") + tab.page.currentPageThemeLabel()
            onClicked: {
                if (tab.page.requireMineLogin("theme"))
                    tab.page.themeSheet.open()
            }
        }
        ActionButton {
            id: exitActionButton

            page: tab.page
            secondary: true
            text: qsTr("退出程序")
            onClicked: {
                if (!tab.page.requireMineLogin("exit"))
                    return
                tab.page.exitConfirmDialog.open().cancelButton.forceActiveFocus(Qt.OtherFocusReason)
            }
        }
    }
}
