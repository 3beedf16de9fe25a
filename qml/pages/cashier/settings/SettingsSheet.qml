import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "SettingsFlow.js" as Settings
import "../KeyPaging.js" as Paging

// The station's settings editor: the category menu or one pane, chosen by the page's
// `settingsCategory`. Every control writes into the settings controller's working copy;
// only "保存" stores it, and "取消", Escape and the window's close button throw it away.
Popup {
    id: sheet

    required property CashierPage page
    readonly property alias settingsSheetContent: settingsSheetContent
    readonly property alias settingsSheetTitle: settingsSheetTitle
    readonly property alias settingsScroll: settingsScroll
    readonly property alias settingsContent: settingsContent
    readonly property alias settingsCategoryGrid: settingsCategoryGrid
    readonly property alias categoryTiles: categoryTiles
    readonly property alias backButton: backButton
    readonly property alias statusText: statusText
    readonly property alias cancelButton: cancelButton
    readonly property alias saveButton: saveButton
    readonly property GeneralSettingsPane generalPane: generalPaneLoader.item as GeneralSettingsPane
    readonly property HotkeysPane hotkeysPane: hotkeysPaneLoader.item as HotkeysPane
    readonly property ScheduledTaskPane scheduledPane: scheduledPaneLoader.item as ScheduledTaskPane
    readonly property StoreOrderPane storeOrderPane: storeOrderPaneLoader.item as StoreOrderPane
    readonly property PrintingSettingsPane printingPane: printingPaneLoader.item as PrintingSettingsPane
    readonly property PermissionsPane permissionsPane: permissionsPaneLoader.item as PermissionsPane
    readonly property alias systemPrintButton: systemPrintButton
    readonly property OrderPushPane pushPane: pushPaneLoader.item as OrderPushPane
    readonly property WechatCouponsPane wechatCouponsPane: wechatCouponsPaneLoader.item as WechatCouponsPane
    readonly property BackupPane backupPane: backupPaneLoader.item as BackupPane
    readonly property VoiceSpeechPane voicePane: voicePaneLoader.item as VoiceSpeechPane
    readonly property AiVoicePane aiVoicePane: aiVoicePaneLoader.item as AiVoicePane
    readonly property Item unattendedVerifyCountModeButton: generalPane ? generalPane.unattendedVerifyCountModeButton : null
    readonly property bool onMenu: page.settingsCategory === "menu"
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: sheet.page.settingsTitleText()
    }

    // What had the keyboard when it opened; it gets it back on closing while it shows.
    property Item opener: null
    // The category the keyboard was last placed in; the flow moves it when the category changes.
    property string shownCategory: ""

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    x: 0
    y: 0
    width: page.width
    height: page.height

    Overlay.modal: Item {}
    background: Rectangle {
        color: "#99000000"
    }

    onAboutToShow: opener = page.keyboardFocusItem()
    // The tab goes back while the sheet still holds the keyboard: no control of the mine tab takes
    // it on the way.
    onAboutToHide: page.settingsSheetClosing()
    onClosed: page.focusAfterOverlay(opener)
    onOpened: {
        page.settingsSheetOpened()
        Qt.callLater(function () {
            const target = sheet.page.macOSPlatform ? settingsSheetTitle : settingsSheetContent
            target.forceActiveFocus(Qt.PopupFocusReason)
        })
    }

    // On a phone the screen reader's scroll gestures reach the sheet through the accessibility input.
    Timer {
        interval: 40
        repeat: true
        running: sheet.opened && sheet.page.androidPlatform
        onTriggered: Settings.takeAccessibilityScroll(sheet.page)
    }

    contentItem: FocusScope {
        id: settingsSheetContent

        focus: true
        // The sheet's content takes the focus when it opens: a screen reader names it by its title.
        Accessible.role: Accessible.Pane
        Accessible.name: settingsSheetTitle.text

        // A control that takes Escape or Back keeps it; otherwise it cancels like "取消".
        Keys.onReleased: function (event) {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                event.accepted = true
                sheet.page.cancelSettingsAndReturn()
            }
        }

        Rectangle {
            id: panel

            readonly property bool desktop: sheet.page.desktopMode

            width: desktop ? Math.min(sheet.width - 260, 860) : sheet.width
            height: desktop ? Math.min(sheet.height - 200, 600) : Math.min(sheet.height - 40, 760)
            x: desktop ? Math.round((sheet.width - width) / 2) : 0
            y: desktop ? Math.round((sheet.height - height) / 2) : sheet.height - height
            radius: 22
            color: sheet.page.surfaceColor
            Accessible.ignored: true

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 22
                spacing: 12
                Accessible.ignored: true

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Accessible.ignored: true

                    ActionButton {
                        id: backButton

                        page: sheet.page
                        secondary: true
                        visible: !sheet.onMenu
                        text: qsTr("返回")
                        font.pixelSize: 16
                        topPadding: 8
                        bottomPadding: 8
                        onClicked: sheet.page.returnSettingsOneLevel()
                    }

                    Text {
                        id: settingsSheetTitle

                        Layout.fillWidth: true
                        text: sheet.page.settingsTitleText()
                        color: sheet.page.primaryTextColor
                        font.pixelSize: 24
                        font.bold: true
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        Accessible.focusable: true

                        FocusRing {
                            backdrop: sheet.page.surfaceColor
                        }
                    }
                }

                Flickable {
                    id: settingsScroll

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: width
                    contentHeight: settingsContent.implicitHeight + 24
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    interactive: contentHeight > height
                    activeFocusOnTab: false
                    Accessible.ignored: true

                    // A page of the pane from the keyboard, which then goes to the first control in view.
                    Keys.onPressed: function (event) {
                        if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp)
                            event.accepted = Paging.pageFocusChain(settingsScroll, event.key === Qt.Key_PageDown ? 1 : -1,
                                                                   settingsScroll.Window.activeFocusItem, 40)
                    }

                    ScrollBar.vertical: ScrollBar {
                        policy: sheet.page.mobilePlatform ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
                        interactive: false
                        Accessible.ignored: true
                    }

                    Column {
                        id: settingsContent

                        width: settingsScroll.width
                        spacing: 12

                        GridLayout {
                            id: settingsCategoryGrid

                            readonly property int tileWidth: Math.max(0, (width - columnSpacing * (columns - 1))
                                                                         / columns)

                            width: parent.width
                            visible: sheet.onMenu
                            columns: sheet.page.desktopMode ? 2 : 1
                            rowSpacing: 10
                            columnSpacing: 10

                            Repeater {
                                id: categoryTiles

                                // The rows carry the page: a delegate cannot reach the sheet's ids.
                                model: sheet.page.settingsMenuTiles().map(entry => ({ entry: entry, page: sheet.page,
                                                                                      grid: settingsCategoryGrid }))

                                SettingCategoryButton {
                                    id: tile

                                    required property var modelData

                                    page: tile.modelData.page
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: tile.modelData.grid.tileWidth
                                    text: tile.modelData.entry.title
                                    detail: tile.modelData.entry.detail
                                    onClicked: tile.modelData.page.openSettingsTile(tile.modelData.entry)
                                    Component.onCompleted: {
                                        if (tile.modelData.entry.key === "fixedQr")
                                            tile.modelData.page.fixedQrSettingsButton = tile
                                    }
                                    Component.onDestruction: {
                                        if (tile.modelData.page.fixedQrSettingsButton === tile)
                                            tile.modelData.page.fixedQrSettingsButton = null
                                    }
                                }
                            }
                        }

                        SettingCheckButton {
                            id: systemPrintButton

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "printing"
                            text: qsTr("系统打印")
                            checked: sheet.page.settingsObject().systemPrintEnabled
                            onClicked: sheet.page.settingsObject().systemPrintEnabled = checked
                        }

                        // A pane is made the first time its category opens and then kept: all of them made
                        // hidden with the sheet would tell a screen reader of every control at its opening.
                        FirstShowLoader {
                            id: printingPaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "printing"
                            file: Qt.resolvedUrl("PrintingSettingsPane.qml")
                        }

                        FirstShowLoader {
                            id: generalPaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "general"
                            file: Qt.resolvedUrl("GeneralSettingsPane.qml")
                        }

                        FirstShowLoader {
                            id: hotkeysPaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "hotkeys"
                            file: Qt.resolvedUrl("HotkeysPane.qml")
                        }

                        FirstShowLoader {
                            id: storeOrderPaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "storeOrder"
                            file: Qt.resolvedUrl("StoreOrderPane.qml")
                        }

                        FirstShowLoader {
                            id: permissionsPaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "permissions" && sheet.page.androidPlatform
                            file: Qt.resolvedUrl("PermissionsPane.qml")
                        }

                        FirstShowLoader {
                            id: scheduledPaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "scheduled"
                            file: Qt.resolvedUrl("ScheduledTaskPane.qml")
                        }

                        FirstShowLoader {
                            id: pushPaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "push"
                            file: Qt.resolvedUrl("OrderPushPane.qml")
                        }

                        FirstShowLoader {
                            id: wechatCouponsPaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "wechatCoupons"
                            file: Qt.resolvedUrl("WechatCouponsPane.qml")
                        }

                        FirstShowLoader {
                            id: backupPaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "backup"
                            file: Qt.resolvedUrl("BackupPane.qml")
                        }

                        FirstShowLoader {
                            id: voicePaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "voice"
                            file: Qt.resolvedUrl("VoiceSpeechPane.qml")
                        }

                        FirstShowLoader {
                            id: aiVoicePaneLoader

                            page: sheet.page
                            width: parent.width
                            visible: sheet.page.settingsCategory === "aiVoice"
                            file: Qt.resolvedUrl("AiVoicePane.qml")
                        }
                    }
                }

                Text {
                    id: statusText

                    readonly property var settings: sheet.page.settingsObject()
                    readonly property bool showsError: settings !== null && String(settings.errorMessage).length > 0

                    Layout.fillWidth: true
                    // The backup pane reports its exports and restores beside its own buttons.
                    visible: text.length > 0 && sheet.page.settingsCategory !== "backup"
                    text: settings === null ? "" : showsError ? String(settings.errorMessage)
                                                              : String(settings.statusMessage)
                    color: showsError ? "#e53935" : sheet.page.mutedTextColor
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    Accessible.role: showsError ? Accessible.AlertMessage : Accessible.StaticText
                    Accessible.name: text
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Accessible.ignored: true

                    ActionButton {
                        id: cancelButton

                        page: sheet.page
                        secondary: true
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: qsTr("取消")
                        onClicked: sheet.page.cancelSettingsAndReturn()
                    }

                    ActionButton {
                        id: saveButton

                        page: sheet.page
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: qsTr("保存")
                        onClicked: {
                            sheet.page.playAndroidTapFeedback("settings-save")
                            sheet.page.saveSettingsAndReturn()
                        }
                    }
                }
            }
        }
    }
}
