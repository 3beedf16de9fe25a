import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// A short message about a permission or a camera scan, read out when it opens.
Popup {
    id: notice

    required property CashierPage page
    readonly property alias messageText: messageText
    readonly property alias okButton: okButton
    property QtObject accessibility: PopupAccessibility {
        target: notice
        name: notice.page.permissionMessage
    }
    // Escape closes on its release, in the page's back order; the settings sheet below keeps its edits.
    property PopupBackKeys backKeys: PopupBackKeys {
        target: notice
        onReleased: notice.page.closeTopOverlayForBack()
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside
    padding: 16
    width: Math.min(page.width - 48, 360)
    height: column.implicitHeight + 32
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: Qt.callLater(function () {
        if (!notice.opened)
            return
        messageText.forceActiveFocus(Qt.OtherFocusReason)
        notice.page.announce(notice.page.permissionMessage)
    })

    background: Rectangle {
        radius: 14
        color: notice.page.surfaceColor
        border.width: 1
        border.color: notice.page.softBorderColor
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 16
        Keys.onPressed: event => notice.backKeys.press(event)
        Keys.onReleased: event => notice.backKeys.release(event)

        DialogText {
            id: messageText

            page: notice.page
            text: notice.page.permissionMessage
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            color: notice.page.primaryTextColor
            Accessible.role: Accessible.AlertMessage
        }

        ActionButton {
            id: okButton

            page: notice.page
            Layout.fillWidth: true
            text: qsTr("知道了")
            onClicked: notice.close()
        }
    }
}
