import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// What the start found wrong with the station's own files (a damaged one set aside, and where it
// was kept). A station may start long before anyone is at the counter, so it stays until the
// cashier says "知道了" or steps back with Escape.
Popup {
    id: dialog

    required property CashierPage page
    property string message: ""
    readonly property string title: qsTr("启动时发现的问题")
    readonly property alias messageText: messageText
    readonly property alias acknowledgeButton: acknowledgeButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: dialog.title
        description: dialog.message
    }
    // Escape closes on its release, in the page's back order.
    property PopupBackKeys backKeys: PopupBackKeys {
        target: dialog
        onReleased: dialog.page.closeTopOverlayForBack()
    }

    // A notice that comes while one is shown is added to it: none goes unseen.
    function show(text) {
        const notice = String(text || "").trim()
        if (notice.length === 0)
            return
        message = opened && message.length > 0 ? message + "\n" + notice : notice
        open()
        page.announce(notice)
    }

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 18
    width: Math.min(page.width - 48, 520)
    height: column.implicitHeight + 36
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    background: Rectangle {
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    onOpened: acknowledgeButton.forceActiveFocus(Qt.PopupFocusReason)
    onClosed: message = ""

    contentItem: FocusScope {
        implicitHeight: column.implicitHeight
        focus: true
        Keys.onPressed: event => dialog.backKeys.press(event)
        Keys.onReleased: event => dialog.backKeys.release(event)

        ColumnLayout {
            id: column

            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 14

            Text {
                Layout.fillWidth: true
                text: dialog.title
                font.pixelSize: 20
                font.bold: true
                color: dialog.page.primaryTextColor
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                id: messageText

                Layout.fillWidth: true
                text: dialog.message
                font.pixelSize: 16
                lineHeight: 1.2
                color: dialog.page.secondaryTextColor
                // A kept copy's path is one long word: it breaks anywhere rather than run off the dialog.
                wrapMode: Text.WrapAnywhere
                activeFocusOnTab: true
                KeyNavigation.tab: acknowledgeButton
                KeyNavigation.backtab: acknowledgeButton
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.focusable: true
            }

            ActionButton {
                id: acknowledgeButton

                page: dialog.page
                Layout.fillWidth: true
                text: qsTr("知道了")
                Accessible.name: qsTr("知道了，关闭启动时发现的问题")
                KeyNavigation.tab: messageText
                KeyNavigation.backtab: messageText
                onClicked: dialog.close()
            }
        }
    }
}
