import QtQuick
import Qt.labs.platform as Platform
import MerloApp

// The tray icon: a hidden station lives on here, and its menu shows the window or quits.
Platform.SystemTrayIcon {
    id: trayIcon

    required property App shell

    // Shown only once it has its picture: a tray icon shown first takes the picture afterwards, and
    // the widget tray logs "No Icon set" at every start. The picture is given after completion, when
    // it is loaded at once; given in the declaration it would wait for the first showing.
    property bool iconSet: false
    visible: iconSet && !shell.mobilePlatform && !shell.closeAllowed
    Component.onCompleted: {
        icon.source = "qrc:/brand/app-icon.png"
        iconSet = true
    }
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
