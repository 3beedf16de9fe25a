import QtQuick
import QtQuick.Controls

// Root window of the station. Pages and root functions arrive with their own features.
ApplicationWindow {
    id: root

    width: 1280
    height: 800
    minimumWidth: 960
    minimumHeight: 640
    visible: true
    title: qsTr("NorvalyTillmoro 收银台")

    // Set by the program when it quits, so closing skips the close-to-tray handling.
    property bool closeAllowed: false

    // Another start of the program asked this instance to come forward.
    function showMainWindow() {
        if (closeAllowed)
            return
        if (visibility === Window.Minimized || visibility === Window.Hidden)
            showNormal()
        else
            show()
        raise()
        requestActivate()
    }

    Label {
        id: welcome

        anchors.centerIn: parent
        text: qsTr("欢迎使用收银台")
        font.pixelSize: 28
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
