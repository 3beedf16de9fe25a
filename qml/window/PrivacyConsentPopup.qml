pragma ComponentBehavior: Bound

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
    // The link line: a lead text, then each link as its own Tab stop ({ text, link, accessibleName }),
    // joined by `linkJoiner`. One stop for two links would leave the keyboard one of them.
    property string linkLead
    property var links: []
    property string linkJoiner
    property color linkTextColor: AppTheme.textPrimary
    property string refuseAccessibleName
    property string acceptAccessibleName
    property bool darkMode: false
    readonly property color surfaceColor: darkMode ? "#1f2937" : "#ffffff"
    readonly property alias titleItem: titleLabel
    readonly property alias linkLine: linkLine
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

        Flow {
            id: linkLine

            // The link items, in the line's order.
            function linkItems() {
                const items = []
                for (let i = 0; i < linkRepeater.count; ++i)
                    items.push(linkRepeater.itemAt(i).linkItem)
                return items
            }

            Layout.fillWidth: true

            Label {
                visible: popup.linkLead.length > 0
                text: popup.linkLead
                font.pixelSize: 15
                color: popup.linkTextColor
                Accessible.ignored: true
            }

            Repeater {
                id: linkRepeater

                model: popup.links

                Row {
                    id: linkEntry

                    required property var modelData
                    required property int index
                    readonly property alias linkItem: linkText

                    Label {
                        visible: linkEntry.index > 0 && popup.linkJoiner.length > 0
                        text: popup.linkJoiner
                        font.pixelSize: 15
                        color: popup.linkTextColor
                        Accessible.ignored: true
                    }

                    LinkText {
                        id: linkText

                        text: "<a href=\"" + linkEntry.modelData.link + "\">" + linkEntry.modelData.text + "</a>"
                        font.pixelSize: 15
                        color: popup.linkTextColor
                        linkColor: AppTheme.primary
                        focusBackdrop: popup.surfaceColor
                        accessibleName: linkEntry.modelData.accessibleName
                        onTriggered: popup.legalLinkActivated(linkEntry.modelData.link)
                        onLinkActivated: function (link) { popup.legalLinkActivated(link) }
                    }
                }
            }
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
