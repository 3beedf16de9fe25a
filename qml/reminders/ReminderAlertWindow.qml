pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import MerloApp
import "ReminderTexts.js" as Texts

// The window that comes forward when a payer with an active task pays again, also over other
// programs: one alert at a time, stepping through the queue, postponing, a note, or completing
// the task after the login password. Closing it postpones the alert unless the program quits.
Window {
    id: alertWindow

    // The reminder center; it makes its parts from their files, so this type may name it.
    required property ReminderCenter center
    readonly property var controller: center.controller
    readonly property int alertIndex: controller ? controller.alertIndex : -1
    readonly property int alertCount: controller ? controller.alertCount : 0
    readonly property var alert: currentAlertTask()
    readonly property bool completePanelShown: alertCompletePanel.visible
    readonly property bool notePanelShown: alertNotePanel.visible
    readonly property alias titleItem: alertTitle
    readonly property alias positionItem: positionText
    readonly property alias detailList: alertDetailList
    readonly property alias notePanel: alertNotePanel
    readonly property alias noteField: alertNoteField
    readonly property alias completePanel: alertCompletePanel
    readonly property alias passwordField: alertPasswordField
    readonly property alias deleteCheck: alertDeleteCheck
    readonly property alias errorItem: alertError
    readonly property alias previousButton: previousButton
    readonly property alias nextButton: nextButton
    readonly property alias appendButton: appendButton
    readonly property alias laterButton: laterButton
    readonly property alias completeButton: completeButton
    readonly property alias saveNoteButton: saveNoteButton
    readonly property alias confirmCompleteButton: confirmCompleteButton

    // What a window manager's title bar and borders add around the window, so that the whole frame
    // fits the screen's work area (an 800 x 600 counter screen too).
    readonly property int frameAllowance: 48
    readonly property int areaX: Screen.virtualX
    readonly property int areaY: Screen.virtualY
    readonly property int areaWidth: Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : Screen.width
    readonly property int areaHeight: Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : Screen.height

    function centredOnHost(hostStart, hostSize, size, areaStart, areaSize, before, after) {
        const wanted = center.hostWindow ? hostStart + Math.round((hostSize - size) / 2) : areaStart + 100
        return Math.max(areaStart + before, Math.min(wanted, areaStart + areaSize - size - after))
    }

    objectName: "customerReminderAlertWindow"
    title: "客户提醒任务"
    width: Math.max(minimumWidth, Math.min(760, areaWidth - 16))
    height: Math.max(minimumHeight, Math.min(690, areaHeight - frameAllowance))
    minimumWidth: 480
    minimumHeight: 420
    color: center.pageColor
    visible: false
    // An ordinary top-level window: a dialog-type window was left black under a window manager with
    // the software scene graph, with the page waiting behind it.
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | Qt.WindowStaysOnTopHint
    modality: Qt.ApplicationModal
    transientParent: center.hostWindow
    x: centredOnHost(center.hostWindow ? center.hostWindow.x : 0, center.hostWindow ? center.hostWindow.width : 0,
                     width, areaX, areaWidth, 8, 8)
    y: centredOnHost(center.hostWindow ? center.hostWindow.y : 0, center.hostWindow ? center.hostWindow.height : 0,
                     height, areaY, areaHeight, frameAllowance - 8, 8)

    function currentAlertTask() {
        const tasks = center.alertTasks
        return alertIndex >= 0 && alertIndex < tasks.length ? tasks[alertIndex] : {}
    }

    function bringForward() {
        show()
        raise()
        requestActivate()
        // The desktop may refuse a program that is not in front; the hotkey service insists.
        const hotkeys = center.page.hotkeyService()
        if (hotkeys)
            hotkeys.forceApplicationWindowToForeground(title)
    }

    // An alert was requested: forward, and the title takes the focus.
    function present() {
        bringForward()
        Qt.callLater(function () {
            if (alertWindow.visible)
                alertTitle.forceActiveFocus(Qt.ActiveWindowFocusReason)
        })
    }

    function closePanels() {
        closeNotePanel()
        closeCompletePanel()
    }

    function closeNotePanel() {
        const fromNote = panelHasFocus(alertNotePanel)
        alertNotePanel.visible = false
        alertNoteField.text = ""
        if (fromNote)
            focusAfterPanel(appendButton)
    }

    function closeCompletePanel() {
        const fromComplete = panelHasFocus(alertCompletePanel)
        alertCompletePanel.visible = false
        alertPasswordField.text = ""
        if (fromComplete)
            focusAfterPanel(completeButton)
    }

    function panelHasFocus(panel) {
        for (let item = alertWindow.activeFocusItem; item; item = item.parent) {
            if (item === panel)
                return true
        }
        return false
    }

    // A panel that hides with the focus inside would leave it on a hidden control: it goes back to
    // the button that opened the panel, or to the title when that button is gone with its alert.
    function focusAfterPanel(button) {
        Qt.callLater(function () {
            if (!alertWindow.visible)
                return
            const target = button.visible && button.enabled ? button : alertTitle
            target.forceActiveFocus(Qt.TabFocusReason)
        })
    }

    // The last alert is gone. The keyboard goes back to the page's window: a desktop without a
    // window manager hands it to nobody when the active window hides. Inside the window it goes to
    // the start of the shown tab (the amount on the collect tab), not to whatever held it before the
    // alert, which may be gone by now: a window manager would give the keyboard to the bare window.
    function hideAndReturn() {
        const wasActive = alertWindow.active
        hide()
        if (!wasActive || !center.hostWindow)
            return
        center.hostWindow.requestActivate()
        if (center.page.desktopMode)
            center.page.focusShownTabStart()
        else
            center.page.focusPageStart()
    }

    // "验证并处理完成", by its button or by Return in the password field.
    function confirmComplete() {
        if (center.busy)
            return
        controller.completeTask(Texts.idOf(alert), alertPasswordField.text,
                                alertDeleteCheck.visible && alertDeleteCheck.checked, Texts.versionOf(alert))
    }

    function openNotePanel() {
        alertNoteField.text = ""
        alertNotePanel.visible = true
        Qt.callLater(function () { alertNoteField.forceActiveFocus(Qt.TabFocusReason) })
    }

    function openCompletePanel() {
        alertDeleteCheck.checked = false
        alertPasswordField.text = ""
        alertCompletePanel.visible = true
        Qt.callLater(function () { alertPasswordField.forceActiveFocus(Qt.TabFocusReason) })
    }

    onClosing: function (close) {
        const host = center.hostWindow
        if (host && host.closeAllowed === true) {
            console.info(reminderLog, "Reminder window allowing application exit")
            return
        }
        close.accepted = false
        closePanels()
        if (controller)
            controller.dismissCurrentAlert()
        if (alertCount <= 0)
            hideAndReturn()
    }

    LoggingCategory {
        id: reminderLog

        name: "cashier.reminders"
        defaultLogLevel: LoggingCategory.Info
    }

    Connections {
        target: alertWindow.controller
        ignoreUnknownSignals: true

        function onAlertTasksChanged() {
            alertDetailList.currentIndex = alertDetailList.count > 0 ? 0 : -1
            if (alertWindow.alertCount <= 0)
                alertWindow.hideAndReturn()
            else if (!alertWindow.visible)
                alertWindow.bringForward()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 22
        spacing: 12

        RowLayout {
            Layout.fillWidth: true

            Text {
                id: alertTitle

                Layout.fillWidth: true
                text: Texts.valueText(alertWindow.alert.title, "客户提醒")
                font.pixelSize: 28
                font.bold: true
                wrapMode: Text.Wrap
                color: alertWindow.center.textColor
                activeFocusOnTab: true
                Accessible.role: Accessible.Heading
                Accessible.name: "任务标题，" + text

                FocusRing {
                    backdrop: alertWindow.center.pageColor
                }
            }

            Text {
                id: positionText

                text: alertWindow.alertCount > 0 ? (alertWindow.alertIndex + 1) + "/" + alertWindow.alertCount : "0/0"
                font.pixelSize: 17
                color: alertWindow.center.mutedTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: "第" + (alertWindow.alertIndex + 1) + "个，共" + alertWindow.alertCount + "个"
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: metaColumn.implicitHeight + 20
            color: alertWindow.center.surfaceAltColor
            border.width: 1
            border.color: alertWindow.center.borderColor

            Column {
                id: metaColumn

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 4

                Text {
                    text: "创建时间：" + Texts.dateTimeText(alertWindow.alert.createdAt)
                    font.pixelSize: 15
                    color: alertWindow.center.secondaryTextColor
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Text {
                    text: "创建门店/员工：" + Texts.storeText(alertWindow.alert.createdStore) + " / "
                          + Texts.actorText(alertWindow.alert.creator)
                    font.pixelSize: 15
                    color: alertWindow.center.secondaryTextColor
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        ListView {
            id: alertDetailList

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            focus: false
            activeFocusOnTab: false
            cacheBuffer: Math.max(0, count * 512)
            model: Texts.alertDetailRows(alertWindow.alert)
            Accessible.role: Accessible.List
            Accessible.name: "提醒内容和追加信息"
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            delegate: Rectangle {
                id: alertRow

                required property var modelData
                required property int index

                width: ListView.view.width
                height: rowColumn.implicitHeight + 20
                color: activeFocus ? alertWindow.center.surfaceAltColor : alertWindow.center.surfaceColor
                border.width: 1
                border.color: activeFocus ? alertWindow.center.accentColor : alertWindow.center.borderColor
                activeFocusOnTab: true
                Accessible.role: Accessible.ListItem
                Accessible.name: (modelData.kind === "content" ? "提醒内容，" : "追加信息，") + modelData.content
                                 + (modelData.detail.length > 0 ? "，" + modelData.detail : "")
                onActiveFocusChanged: {
                    if (activeFocus) {
                        alertDetailList.currentIndex = index
                        alertDetailList.positionViewAtIndex(index, ListView.Contain)
                    }
                }

                Column {
                    id: rowColumn

                    x: 10
                    width: parent.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Text {
                        width: parent.width
                        text: alertRow.modelData.content
                        font.pixelSize: alertRow.modelData.kind === "content" ? 20 : 17
                        font.bold: alertRow.modelData.kind !== "content"
                        wrapMode: Text.Wrap
                        color: alertWindow.center.textColor
                    }

                    Text {
                        width: parent.width
                        visible: alertRow.modelData.detail.length > 0
                        text: alertRow.modelData.detail
                        font.pixelSize: 13
                        color: alertWindow.center.mutedTextColor
                    }
                }
            }
        }

        ColumnLayout {
            id: alertNotePanel

            Layout.fillWidth: true
            visible: false
            spacing: 8

            ReminderTextArea {
                id: alertNoteField

                Layout.fillWidth: true
                Layout.preferredHeight: 100
                placeholderText: "填写2至500字补充内容"
                Accessible.name: "补充内容"
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                ReminderButton {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    center: alertWindow.center
                    secondary: true
                    text: "返回"
                    onClicked: alertWindow.closeNotePanel()
                }

                ReminderButton {
                    id: saveNoteButton

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    center: alertWindow.center
                    text: "保存补充"
                    waiting: alertWindow.center.busy
                    onClicked: alertWindow.controller.appendNote(Texts.idOf(alertWindow.alert), alertNoteField.text,
                                                                 Texts.versionOf(alertWindow.alert))
                }
            }
        }

        ColumnLayout {
            id: alertCompletePanel

            Layout.fillWidth: true
            visible: false
            spacing: 8

            StandardTextField {
                id: alertPasswordField

                Layout.fillWidth: true
                echoMode: TextInput.Password
                placeholderText: "输入当前登录账号密码"
                accessibleLabel: "当前登录账号密码"
                focusBackdrop: alertWindow.center.pageColor
                onAccepted: alertWindow.confirmComplete()
            }

            CheckBox {
                id: alertDeleteCheck

                visible: Texts.flag(alertWindow.alert, "canDelete")
                text: "同时删除提醒任务"
                activeFocusOnTab: true
                Accessible.role: Accessible.CheckBox
                Accessible.name: text + (checked ? "，已勾选" : "，未勾选")

                FocusRing {
                    backdrop: alertWindow.center.pageColor
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                ReminderButton {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    center: alertWindow.center
                    secondary: true
                    text: "返回"
                    onClicked: alertWindow.closeCompletePanel()
                }

                ReminderButton {
                    id: confirmCompleteButton

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    center: alertWindow.center
                    text: "验证并处理完成"
                    waiting: alertWindow.center.busy
                    onClicked: alertWindow.confirmComplete()
                }
            }
        }

        Text {
            id: alertError

            Layout.fillWidth: true
            visible: text.length > 0
            text: alertWindow.center.errorMessage
            color: "#dc2626"
            font.pixelSize: 14
            wrapMode: Text.Wrap
            activeFocusOnTab: activeFocus || visible
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text

            FocusRing {
                backdrop: alertWindow.center.pageColor
            }
        }

        // A Row with computed widths: a RowLayout made with the window before it first shows did not
        // lay its buttons out again when some of them appeared, leaving them on top of each other.
        Row {
            id: actionRow

            readonly property int fillCount: 2 + (completeButton.visible ? 1 : 0)
            readonly property real fixedWidth: (previousButton.visible ? previousButton.implicitWidth + spacing : 0)
                                               + (nextButton.visible ? nextButton.implicitWidth + spacing : 0)
            readonly property real fillWidth: Math.max(0, (width - fixedWidth - spacing * (fillCount - 1)) / fillCount)

            Layout.fillWidth: true
            Layout.preferredHeight: laterButton.implicitHeight
            visible: !alertNotePanel.visible && !alertCompletePanel.visible
            spacing: 8

            ReminderButton {
                id: previousButton

                center: alertWindow.center
                secondary: true
                text: "上一个"
                visible: alertWindow.alertCount > 1
                enabled: alertWindow.alertIndex > 0
                onClicked: alertWindow.controller.selectAlert(alertWindow.alertIndex - 1)
            }

            ReminderButton {
                id: nextButton

                center: alertWindow.center
                secondary: true
                text: "下一个"
                visible: alertWindow.alertCount > 1
                enabled: alertWindow.alertIndex < alertWindow.alertCount - 1
                onClicked: alertWindow.controller.selectAlert(alertWindow.alertIndex + 1)
            }

            ReminderButton {
                id: appendButton

                width: actionRow.fillWidth
                center: alertWindow.center
                secondary: true
                text: "追加内容"
                enabled: Texts.flag(alertWindow.alert, "canAppend") && alertWindow.center.mutationAllowed
                onClicked: alertWindow.openNotePanel()
            }

            ReminderButton {
                id: laterButton

                width: actionRow.fillWidth
                center: alertWindow.center
                secondary: true
                text: "下次再说"
                onClicked: alertWindow.controller.dismissCurrentAlert()
            }

            ReminderButton {
                id: completeButton

                width: actionRow.fillWidth
                center: alertWindow.center
                text: "处理完成"
                visible: Texts.flag(alertWindow.alert, "canComplete")
                enabled: alertWindow.center.mutationAllowed
                onClicked: alertWindow.openCompletePanel()
            }
        }
    }
}
