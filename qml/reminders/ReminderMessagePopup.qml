import QtQuick
import QtQuick.Layouts
import MerloApp

// A titled message of the reminder center, red for an error; Return, Enter and 确定 close it.
ReminderModalPopup {
    id: messagePopup

    property string titleText: "提示"
    property string messageText: ""
    property bool error: false
    readonly property alias messageTextItem: messageTextItem

    surfaceWidthCap: 580
    fixedSurfaceHeight: 260
    surfaceMargins: 22
    columnSpacing: 12
    initialFocusItem: messageTextItem
    accessibleName: titleText

    Text {
        Layout.fillWidth: true
        text: messagePopup.titleText
        font.pixelSize: 22
        font.bold: true
        color: messagePopup.center.textColor
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Text {
        id: messageTextItem

        Layout.fillWidth: true
        Layout.fillHeight: true
        text: messagePopup.messageText
        font.pixelSize: 17
        wrapMode: Text.Wrap
        color: messagePopup.error ? "#dc2626" : messagePopup.center.textColor
        activeFocusOnTab: true
        Accessible.role: Accessible.AlertMessage
        // Its focus is what a reader says of the message: the title with it, once ("保存成功" above
        // "保存成功，下次…" is not said twice).
        Accessible.name: text.startsWith(messagePopup.titleText) ? text : messagePopup.titleText + "，" + text
        Keys.onReturnPressed: messagePopup.close()
        Keys.onEnterPressed: messagePopup.close()

        FocusRing {
            backdrop: messagePopup.center.surfaceColor
        }
    }

    ReminderButton {
        Layout.fillWidth: true
        center: messagePopup.center
        text: "确定"
        onClicked: messagePopup.close()
    }
}
