import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// One of the two consent popups of the start: neither Escape nor a press outside
// closes it, only one of its two answers.
Popup {
    id: popup

    property string title
    property int titlePixelSize: 21
    property string message
    property real messageLineHeight: 1
    property string linkHtml
    property color linkTextColor: AppTheme.textPrimary
    property string linkAccessibleName
    property string refuseAccessibleName
    property string acceptAccessibleName
    property bool darkMode: false
    readonly property color surfaceColor: darkMode ? "#1f2937" : "#ffffff"
    readonly property alias titleItem: titleLabel
    readonly property alias linkItem: linkLabel
    readonly property alias refuseButton: refuseButton
    readonly property alias acceptButton: acceptButton
    readonly property string spokenIntroduction: title + "。" + message
    readonly property alias messageView: messageView
    readonly property PopupAccessibility accessibility: PopupAccessibility {
        target: popup
        name: popup.title
        description: popup.message
    }

    signal refused
    signal accepted
    signal legalLinkActivated(string link)

    modal: true
    Overlay.modal: ShellModalOverlay {}
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 18
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0


    background: Rectangle {
        radius: 12
        color: popup.surfaceColor
        border.width: 1
        border.color: popup.darkMode ? "#374151" : "#eadfd6"
    }

    contentItem: ColumnLayout {
        spacing: 14
        Keys.onPressed: function (event) { messageView.handleKey(event) }

        Label {
            id: titleLabel

            Layout.fillWidth: true
            text: popup.title
            font.pixelSize: popup.titlePixelSize
            font.bold: true
            wrapMode: Text.WordWrap
            color: popup.darkMode ? "#f9fafb" : AppTheme.textPrimary
            activeFocusOnTab: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.focusable: true

            FocusRing {
                backdrop: popup.surfaceColor
            }
        }

        KeyScrollView {
            id: messageView

            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                width: parent ? parent.width : implicitWidth
                text: popup.message
                font.pixelSize: 16
                lineHeight: popup.messageLineHeight
                wrapMode: Text.WordWrap
                color: popup.darkMode ? "#d1d5db" : "#111111"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        LinkText {
            id: linkLabel

            Layout.fillWidth: true
            text: popup.linkHtml
            font.pixelSize: 15
            color: popup.linkTextColor
            linkColor: AppTheme.primary
            focusBackdrop: popup.surfaceColor
            accessibleName: popup.linkAccessibleName
            onTriggered: popup.legalLinkActivated("license")
            onLinkActivated: function (link) { popup.legalLinkActivated(link) }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            PrivacyDialogButton {
                id: refuseButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("不同意")
                accessibleName: popup.refuseAccessibleName
                destructiveAction: true
                darkMode: popup.darkMode
                onClicked: popup.refused()
            }
            PrivacyDialogButton {
                id: acceptButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("同意并使用")
                accessibleName: popup.acceptAccessibleName
                primaryAction: true
                darkMode: popup.darkMode
                onClicked: popup.accepted()
            }
        }
    }
}
