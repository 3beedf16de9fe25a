import QtQuick
import QtQuick.Controls
import MerloApp
import "PageThemes.js" as PageThemes

// One theme of the theme sheet: a preview in the theme's own colours, its name
// and whether it is the current one.
Button {
    id: control

    required property CashierPage page
    property var entry: PageThemes.options[0]
    property bool selected: false
    readonly property bool dark: page ? page.darkMode : false

    function entryColor(key) {
        return PageThemes.color(entry, key, dark)
    }

    text: entry.label
    padding: 12
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: entry.label + qsTr("页面主题") + (selected ? qsTr("，已选择") : "")
    Accessible.onPressAction: page.triggerAccessibleButton(control)
    Keys.onPressed: function (event) { page.triggerDesktopConfirmKey(control, event) }

    background: Rectangle {
        radius: 12
        border.width: control.selected ? 2 : 1
        border.color: control.selected ? control.page.accentBorderColor : control.page.softBorderColor
        gradient: Gradient {
            GradientStop { position: 0.0; color: control.entryColor("panel") }
            GradientStop { position: 1.0; color: control.entryColor("soft") }
        }
    }

    contentItem: Column {
        spacing: 8
        Accessible.ignored: true

        Rectangle {
            width: parent.width
            height: 40
            radius: 10
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: control.entryColor("summary") }
                GradientStop { position: 1.0; color: control.entryColor("summaryEnd") }
            }

            Rectangle {
                x: 12
                width: 36
                height: 12
                radius: 6
                anchors.verticalCenter: parent.verticalCenter
                color: "#ffffff"
                opacity: control.dark ? 0.78 : 0.86
            }
            Rectangle {
                x: 56
                width: 54
                height: 12
                radius: 6
                anchors.verticalCenter: parent.verticalCenter
                color: "#ffffff"
                opacity: control.dark ? 0.5 : 0.62
            }
        }

        Text {
            width: parent.width
            text: control.entry.label
            font.pixelSize: 17
            font.bold: control.selected
            color: control.selected ? control.page.accentColor : control.page.primaryTextColor
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        Text {
            width: parent.width
            text: control.selected ? qsTr("当前主题") : qsTr("点击切换")
            font.pixelSize: 13
            color: control.page.mutedTextColor
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }

    FocusRing {
        backdrop: control.page ? control.page.surfaceColor : "#ffffff"
        ownerRadius: 12
    }
}
