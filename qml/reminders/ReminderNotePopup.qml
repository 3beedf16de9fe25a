import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Appends a note to the task chosen when the popup opened.
ReminderModalPopup {
    id: popup

    readonly property alias field: noteField
    readonly property alias errorItem: noteError
    readonly property alias saveButton: saveButton

    surfaceWidthCap: 600
    fixedSurfaceHeight: 390
    columnSpacing: 10
    closePolicy: Popup.CloseOnEscape
    initialFocusItem: noteField
    accessibleName: "追加提醒内容"

    Text {
        Layout.fillWidth: true
        text: "追加提醒内容"
        font.pixelSize: 22
        font.bold: true
        color: popup.center.textColor
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ScrollView {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ReminderTextArea {
            id: noteField

            placeholderText: "填写2至500字"
            Accessible.name: "补充内容"
        }
    }

    ReminderErrorText {
        id: noteError

        center: popup.center
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        ReminderButton {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            secondary: true
            text: "取消"
            onClicked: popup.close()
        }

        ReminderButton {
            id: saveButton

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            text: "保存补充"
            waiting: popup.center.busy
            onClicked: popup.center.controller.appendNote(popup.center.noteTaskId, noteField.text,
                                                          popup.center.noteTaskVersion)
        }
    }
}
