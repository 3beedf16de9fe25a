import QtQuick
import MerloApp
import QtQuick.Controls

// The short-lived strip near the bottom of the page; only its timer closes it.
Popup {
    id: popup

    required property CashierPage page

    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: Math.min(page.width - 48, 420)
    height: noticeText.implicitHeight + 24
    x: Math.round((page.width - width) / 2)
    y: page.mobilePlatform ? Math.max(24, page.height - height - 110) : Math.max(24, page.height - height - 40)

    background: Rectangle {
        radius: 12
        opacity: 0.96
        color: popup.page.darkMode ? "#f9fafb" : "#111827"
    }

    contentItem: Item {
        Text {
            id: noticeText

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 12
            text: popup.page.transientNoticeMessage
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: popup.page.darkMode ? "#111827" : "#ffffff"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
