import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "PageThemes.js" as PageThemes

// Lets the merchant choose the display mode and one of the six page themes.
// Every preview is drawn in its own theme; the selection marks use the current palette.
Popup {
    id: sheet

    required property CashierPage page
    readonly property string currentMode: page ? page.themeMode : "light"
    readonly property string currentTheme: PageThemes.chosenValue(page.pageThemeValue)
    readonly property alias closeButton: closeButton
    readonly property alias themeButtons: themeRepeater
    readonly property alias lightModeButton: lightModeButton
    readonly property alias darkModeButton: darkModeButton
    readonly property alias systemModeButton: systemModeButton
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: qsTr("页面主题")
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: page.desktopMode ? Math.min(page.width - 220, 720) : page.width
    height: page.desktopMode ? Math.min(page.height - 180, 520) : Math.min(page.height - 40, 640)
    x: page.desktopMode ? Math.round((page.width - width) / 2) : 0
    y: page.desktopMode ? Math.round((page.height - height) / 2) : page.height - height

    Overlay.modal: Rectangle {
        color: "#99000000"
    }

    onOpened: closeButton.forceActiveFocus(Qt.OtherFocusReason)

    background: Rectangle {
        radius: 22
        color: sheet.page.surfaceColor
        border.width: 1
        border.color: sheet.page.softBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 16
        Accessible.ignored: true

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 22
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            spacing: 10

            Text {
                Layout.fillWidth: true
                text: qsTr("页面主题")
                font.pixelSize: sheet.page.desktopMode ? 24 : 22
                font.bold: true
                color: sheet.page.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Button {
                id: closeButton

                text: qsTr("关闭")
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: sheet.page.triggerAccessibleButton(closeButton)
                Keys.onPressed: function (event) { sheet.page.triggerDesktopConfirmKey(closeButton, event) }
                onClicked: sheet.close()

                contentItem: Text {
                    text: closeButton.text
                    font.pixelSize: 16
                    color: sheet.page.secondaryTextColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
                background: Rectangle {
                    radius: 8
                    color: closeButton.down ? sheet.page.pressedColor : "transparent"
                }

                FocusRing {
                    backdrop: sheet.page.surfaceColor
                    ownerRadius: 8
                }
            }
        }

        Text {
            id: modeCaption

            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            text: qsTr("显示模式")
            font.pixelSize: 14
            color: sheet.page.mutedTextColor
            activeFocusOnTab: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.focusable: true

            FocusRing {
                backdrop: sheet.page.surfaceColor
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            spacing: 8

            SettingChoiceButton {
                id: lightModeButton

                page: sheet.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("浅色模式")
                checked: sheet.currentMode === "light"
                onClicked: {
                    sheet.page.selectThemeMode("light")
                    checked = Qt.binding(function () { return sheet.currentMode === "light" })
                }
            }

            SettingChoiceButton {
                id: darkModeButton

                page: sheet.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("深色模式")
                checked: sheet.currentMode === "dark"
                onClicked: {
                    sheet.page.selectThemeMode("dark")
                    checked = Qt.binding(function () { return sheet.currentMode === "dark" })
                }
            }

            SettingChoiceButton {
                id: systemModeButton

                page: sheet.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("跟随系统")
                checked: sheet.currentMode === "system"
                onClicked: {
                    sheet.page.selectThemeMode("system")
                    checked = Qt.binding(function () { return sheet.currentMode === "system" })
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.bottomMargin: 22
            columns: sheet.page.desktopMode ? 3 : 2
            rowSpacing: 12
            columnSpacing: 12

            Repeater {
                id: themeRepeater

                // The rows carry the page: a delegate cannot reach the sheet's ids.
                model: PageThemes.options.map(function (entry) { return { entry: entry, page: sheet.page } })

                ThemeOptionButton {
                    required property var modelData

                    page: modelData.page
                    entry: modelData.entry
                    selected: PageThemes.chosenValue(page.pageThemeValue) === entry.value
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: page.desktopMode ? 116 : 106
                    onClicked: page.selectPageTheme(PageThemes.chosenValue(entry.value))
                }
            }

            Item {
                Layout.fillHeight: true
                Layout.columnSpan: sheet.page.desktopMode ? 3 : 2
                Accessible.ignored: true
            }
        }
    }
}
