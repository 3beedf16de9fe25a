import QtQuick
import Qt.labs.platform as Platform
import MerloApp

// The macOS menu bar of the main window.
Platform.MenuBar {
    id: menuBar

    required property App shell

    window: shell

    Platform.Menu {
        title: "NorvalyTillmoroPro"

        Platform.MenuItem {
            text: qsTr("系统设置…")
            role: Platform.MenuItem.PreferencesRole
            enabled: menuBar.shell.authenticated && menuBar.shell.cashierPageVisible()
            onTriggered: {
                menuBar.shell.showMainWindow()
                menuBar.shell.cashierPage.openSettingsWithSecurity("menu")
            }
        }
        Platform.MenuItem {
            text: qsTr("退出NorvalyTillmoroPro")
            role: Platform.MenuItem.QuitRole
            onTriggered: menuBar.shell.requestQuit("menu")
        }
    }
    Platform.Menu {
        title: qsTr("窗口")

        Platform.MenuItem {
            text: qsTr("显示主窗口")
            onTriggered: menuBar.shell.showMainWindow()
        }
    }
}
