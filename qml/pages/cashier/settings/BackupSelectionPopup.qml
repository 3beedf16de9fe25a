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
    // Escape is taken below, on its release; a press on the dimmed page closes it there.
    closePolicy: Popup.NoAutoClose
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
        // The press that reached this popup. Closing on the release keeps the release from reaching
        // the settings sheet below, whose Escape cancels; a press that closed a notice above is not ours.
        property bool escapePressed: false

        focus: true
        Accessible.ignored: true
        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                escapePressed = true
                event.accepted = true
            }
        }
        Keys.onReleased: function (event) {
            if (event.key !== Qt.Key_Escape && event.key !== Qt.Key_Back)
                return
            event.accepted = true
            // The page's back order: a notice above this popup closes first.
            if (escapePressed)
                popup.page.closeTopOverlayForBack()
            escapePressed = false
        }

        Loader {
            id: panelLoader

            anchors.fill: parent
            focus: true
        }
    }
}
