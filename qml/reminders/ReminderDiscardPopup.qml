import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Asks before the editor's unsaved input is dropped.
ReminderModalPopup {
    id: popup

    readonly property alias discardMessage: discardMessage
    readonly property alias backButton: backButton
    readonly property alias confirmButton: confirmButton

    surfaceWidthCap: 520
    fixedSurfaceHeight: 230
    surfaceMargins: 22
    columnSpacing: 14
    initialFocusItem: discardMessage
    initialFocusReason: Qt.ActiveWindowFocusReason
    accessibleName: "放弃未保存的提醒"

    Text {
        id: discardMessage

        Layout.fillWidth: true
        text: "当前信息未保存，确认放弃吗？"
        font.pixelSize: 20
        font.bold: true
        wrapMode: Text.Wrap
        color: popup.center.textColor
        activeFocusOnTab: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text

        FocusRing {
            backdrop: popup.center.surfaceColor
        }
    }

    Item {
        Layout.fillHeight: true
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        ReminderButton {
            id: backButton

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            secondary: true
            text: "返回"
            onClicked: popup.close()
        }

        ReminderButton {
            id: confirmButton

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            text: "确认"
            onClicked: {
                popup.close()
                popup.center.editorPopup.close()
            }
        }
    }
}
