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
    // Escape closes on its release, in the page's back order: a notice above this popup closes first.
    property PopupBackKeys backKeys: PopupBackKeys {
        target: popup
        onReleased: popup.page.closeTopOverlayForBack()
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
        focus: true
        Accessible.ignored: true
        Keys.onPressed: event => popup.backKeys.press(event)
        Keys.onReleased: event => popup.backKeys.release(event)

        Loader {
            id: panelLoader

            anchors.fill: parent
            focus: true
        }
    }
}
