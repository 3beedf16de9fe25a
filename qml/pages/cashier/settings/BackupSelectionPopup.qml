import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The choice among several backups found in the default folders, newest first. Its panel is
// made when the popup opens and dropped when it closes, so each opening lists `backupFiles` anew.
Popup {
    id: popup

    required property CashierPage page
    readonly property string title: qsTr("选择要还原的备份")
    // The panel while the popup is open, else null.
    readonly property Item panel: panelLoader.item
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: popup.title
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    x: 0
    y: 0
    width: page.width
    height: page.height

    Overlay.modal: Item {}
    background: Rectangle {
        color: "#99000000"

        // The dimmed page around the panel counts as outside.
        MouseArea {
            anchors.fill: parent
            onClicked: popup.close()
        }
    }

    onAboutToShow: panelLoader.setSource(Qt.resolvedUrl("BackupSelectionPanel.qml"), { page: popup.page })
    onClosed: panelLoader.source = ""
    onOpened: Qt.callLater(function () {
        if (popup.panel)
            popup.panel.titleText.forceActiveFocus(Qt.PopupFocusReason)
    })

    contentItem: FocusScope {
        focus: true
        Accessible.ignored: true

        Loader {
            id: panelLoader

            anchors.fill: parent
            focus: true
        }
    }
}
