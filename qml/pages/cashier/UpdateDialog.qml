import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "UpdateFlow.js" as UpdateFlow

// A newer version: its notes, the download's progress and the choices to update, put off or
// ignore it.
Popup {
    id: dialog

    required property CashierPage page
    readonly property var updates: page.updateControllerObject()
    readonly property string titleText: updates && String(updates.updateTitle || "").length > 0
                                        ? String(updates.updateTitle) : qsTr("发现新版本")
    readonly property string versionText: updates ? UpdateFlow.versionLine(updates) : ""
    readonly property bool downloading: updates !== null && updates.downloading === true
    readonly property bool forced: updates !== null && updates.forceUpdate === true
    readonly property bool storeShown: page.androidPlatform && updates !== null && String(updates.storeUrl).length > 0
                                       && String(updates.downloadUrl).length === 0
    readonly property bool downloadShown: updates !== null && UpdateFlow.downloadButtonShown(updates)
    readonly property bool laterShown: updates !== null && UpdateFlow.postponeShown(updates)
    readonly property bool ignoreShown: updates !== null && UpdateFlow.ignoreShown(updates)
    readonly property alias titleItem: titleItem
    readonly property alias versionItem: versionItem
    readonly property alias notesItem: notesItem
    readonly property alias forcedItem: forcedItem
    readonly property alias statusItem: statusItem
    readonly property alias progressBar: progressBar
    readonly property alias storeButton: storeButton
    readonly property alias downloadButton: downloadButton
    readonly property alias cancelDownloadButton: cancelDownloadButton
    readonly property alias laterButton: laterButton
    readonly property alias ignoreButton: ignoreButton
    property QtObject accessibility: PopupAccessibility {
        target: dialog
        name: dialog.titleText
        description: dialog.versionText
    }

    // What had the keyboard when it opened; it gets it back on closing while it shows.
    property Item opener: null

    // Escape closes on its release, unless the dialog is locked (a forced update or its download).
    property PopupBackKeys backKeys: PopupBackKeys {
        target: dialog
        onReleased: {
            if (!UpdateFlow.dialogLocked(dialog.updates))
                dialog.close()
        }
    }

    modal: true
    focus: true
    closePolicy: updates && UpdateFlow.dialogLocked(updates) ? Popup.NoAutoClose : Popup.CloseOnPressOutside

    padding: 18
    width: Math.min(page.width - 48, page.desktopMode ? 560 : 440)
    height: Math.min(page.height - 48, column.implicitHeight + 36)
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onAboutToShow: opener = page.keyboardFocusItem()
    // Closed, the dialog would leave the keyboard on the bare window.
    onClosed: page.focusAfterOverlay(opener)
    onOpened: Qt.callLater(function () {
        if (!dialog.opened)
            return
        titleItem.forceActiveFocus(Qt.OtherFocusReason)
        dialog.page.announce(dialog.titleText + "。" + dialog.versionText)
    })

    background: Rectangle {
        radius: 16
        color: dialog.page.surfaceColor
        border.width: 1
        border.color: dialog.page.softBorderColor
    }

    contentItem: Flickable {
        // Keys reach it from the moment the dialog opens, before its title takes the focus.
        focus: true
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Accessible.ignored: true
        Keys.onPressed: event => dialog.backKeys.press(event)
        Keys.onReleased: event => dialog.backKeys.release(event)

        ColumnLayout {
            id: column

            width: parent.width
            spacing: 14

            DialogText {
                id: titleItem

                page: dialog.page
                text: dialog.titleText
                font.pixelSize: 22
                font.bold: true
                color: dialog.page.primaryTextColor
            }

            DialogText {
                id: versionItem

                page: dialog.page
                text: dialog.versionText
                font.pixelSize: 15
                color: dialog.page.secondaryTextColor
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(92, Math.min(190, notesItem.implicitHeight + 24))
                radius: 12
                color: dialog.page.surfaceAltColor
                border.width: 1
                border.color: dialog.page.softBorderColor

                Flickable {
                    anchors.fill: parent
                    anchors.margins: 12
                    contentWidth: width
                    contentHeight: notesItem.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Accessible.ignored: true

                    DialogText {
                        id: notesItem

                        width: parent.width
                        page: dialog.page
                        text: UpdateFlow.releaseNotesText(dialog.page)
                        font.pixelSize: 15
                        lineHeight: 1.25
                        color: dialog.page.primaryTextColor
                        Accessible.name: qsTr("升级日志，") + text
                    }
                }
            }

            DialogText {
                id: forcedItem

                page: dialog.page
                visible: dialog.forced
                text: qsTr("此版本需要立即升级。")
                font.pixelSize: 14
                color: "#e53935"
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: dialog.downloading || (dialog.updates !== null && String(dialog.updates.message).length > 0)
                spacing: 8

                DialogText {
                    id: statusItem

                    page: dialog.page
                    text: dialog.downloading ? qsTr("正在下载升级包 ") + dialog.updates.downloadProgressText
                                             : (dialog.updates ? String(dialog.updates.message) : "")
                    font.pixelSize: 14
                    color: dialog.page.secondaryTextColor
                }

                ProgressBar {
                    id: progressBar

                    Layout.fillWidth: true
                    visible: dialog.downloading
                    from: 0
                    to: 100
                    value: dialog.updates ? dialog.updates.downloadProgress : 0
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: qsTr("下载进度 ") + (dialog.updates ? dialog.updates.downloadProgressText : "")
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                visible: dialog.storeShown || dialog.downloadShown || (dialog.downloading && !dialog.forced)

                ActionButton {
                    id: storeButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    visible: dialog.storeShown
                    text: qsTr("应用商店更新")
                    onClicked: {
                        dialog.updates.openStore()
                        if (!dialog.forced)
                            dialog.close()
                    }
                }

                ActionButton {
                    id: downloadButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    visible: dialog.downloadShown
                    enabled: !dialog.downloading
                    text: dialog.updates ? UpdateFlow.downloadButtonText(dialog.page, dialog.updates) : ""
                    onClicked: dialog.updates.openDownload()
                }

                ActionButton {
                    id: cancelDownloadButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    visible: dialog.downloading && !dialog.forced
                    secondary: true
                    text: qsTr("取消下载")
                    onClicked: dialog.updates.cancelDownload()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                visible: dialog.laterShown || dialog.ignoreShown

                ActionButton {
                    id: laterButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    visible: dialog.laterShown
                    secondary: true
                    text: qsTr("下次再说")
                    onClicked: dialog.close()
                }

                ActionButton {
                    id: ignoreButton

                    page: dialog.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    visible: dialog.ignoreShown
                    secondary: true
                    text: qsTr("忽略该版本")
                    onClicked: {
                        dialog.updates.ignoreCurrentVersion()
                        dialog.close()
                    }
                }
            }
        }
    }
}
