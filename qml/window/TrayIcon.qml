import QtQuick
import Qt.labs.platform as Platform
import MerloApp

// The tray icon: a hidden station lives on here, and its menu shows the window or quits.
Platform.SystemTrayIcon {
    id: trayIcon

    required property App shell

    visible: !shell.mobilePlatform && !shell.closeAllowed
    icon.source: "qrc:/brand/app-icon.png"
    tooltip: "NorvalyTillmoro"
    onActivated: function (reason) {
        if (reason === Platform.SystemTrayIcon.Trigger || reason === Platform.SystemTrayIcon.DoubleClick)
            shell.showMainWindow()
    }
    onVisibleChanged: {
        if (!visible && shell.closeAllowed)
            console.info("System tray icon hidden for application exit")
    }

    menu: Platform.Menu {
        Platform.MenuItem {
            text: qsTr("显示主窗口")
            onTriggered: trayIcon.shell.showMainWindow()
        }
        Platform.MenuItem {
            text: qsTr("退出系统")
            onTriggered: trayIcon.shell.requestQuit("tray")
        }
    }
}
