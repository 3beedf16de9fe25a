import QtQuick
import QtQuick.Layouts
import MerloApp

// Voice payment and the voice assistant: the switches, the offline resources, the wake words,
// far-field capture, sensitivity and microphone, and the live status of listening. Edits wait for
// the sheet's save, except three controls that act at once: the voice payment switch and the
// start/stop button start or stop listening, and the wake-word button saves before it writes the
// keyword file.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property var settings: page.settingsObject()
    readonly property var voice: page.voiceFlows ? page.voiceFlows.controller : null
    readonly property var packages: page.voicePackageControllerObject()
    readonly property bool mobile: page.androidPlatform
    readonly property bool packageBusy: packages !== null && (packages.downloading === true || packages.checking === true)
    readonly property bool customWords: settings.aiVoiceCustomWakeWordsEnabled === true
    readonly property string channel: String(settings.aiVoiceRecognitionChannel)
    readonly property var microphones: voice && voice.availableMicrophoneNames ? voice.availableMicrophoneNames : []
    readonly property alias paymentSwitch: paymentSwitch
    readonly property alias assistantSwitch: assistantSwitch
    readonly property alias customWordsSwitch: customWordsSwitch
    readonly property alias paymentWordsField: paymentWordsField
    readonly property alias couponWordsField: couponWordsField
    readonly property alias wakeWordButton: wakeWordButton
    readonly property alias statusLine: statusLine
    readonly property alias microphoneRow: microphoneRow
    readonly property alias listenButton: listenButton
    readonly property alias sensitivityRow: sensitivityRow

    spacing: 10

    component Note: Text {
        id: note

        required property CashierPage page

        Layout.fillWidth: true
        color: note.page.mutedTextColor
        font.pixelSize: 14
        wrapMode: Text.WordWrap
        activeFocusOnTab: activeFocus || visible
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        onActiveFocusChanged: {
            if (activeFocus)
                note.page.keepSettingsControlVisible(note)
        }

        FocusRing {
            backdrop: note.page.surfaceColor
        }
    }

    component Check: SettingCheckButton {
        Layout.fillWidth: true
    }

    // A wrapping row of equal cells, as wide as the sheet's column rule gives.
    component ButtonFlow: Flow {
        id: row

        required property CashierPage page
        property int columns: 1
        property int minimumWidth: 160
        readonly property real cellWidth: row.page.settingFlowColumnWidth(width, spacing, columns, minimumWidth)

        Layout.fillWidth: true
        spacing: 8
    }

    Check {
        id: paymentSwitch

        page: pane.page
        text: qsTr("启用AI语音收款")
        checked: pane.settings.aiVoicePaymentEnabled
        onClicked: {
            pane.settings.aiVoicePaymentEnabled = checked
            if (checked) {
                pane.page.aiVoiceManualPaused = false
                pane.page.startAiVoiceMonitoring(true)
            } else {
                pane.page.aiVoiceManualPaused = true
                if (pane.voice)
                    pane.voice.stop()
            }
            pane.page.settleSettingsScrollPosition()
        }
    }

    Check {
        page: pane.page
        visible: !pane.mobile
        text: qsTr("应用播报时暂停收音")
        checked: pane.settings.aiVoicePauseDuringSpeechEnabled
        onClicked: pane.settings.aiVoicePauseDuringSpeechEnabled = checked
    }

    Note {
        page: pane.page
        visible: !pane.mobile
        text: qsTr("开启后，应用播报期间暂停AI语音监听，播报完成后立即恢复。")
    }

    Check {
        id: assistantSwitch

        page: pane.page
        text: qsTr("AI语音助手")
        checked: pane.settings.aiVoiceAssistantEnabled
        onClicked: {
            pane.settings.aiVoiceAssistantEnabled = checked
            pane.page.settleSettingsScrollPosition()
        }
    }

    Note {
        page: pane.page
        text: qsTr("开启后为您提供Tillmoro常用操作。")
    }

    Note {
        page: pane.page
        text: qsTr("开启后可说“你好小铃收款80元”“掌柜收款80元”“团购核销”等常用指令。")
    }

    Note {
        page: pane.page
        visible: !pane.mobile
        font.pixelSize: 13
        text: qsTr("电脑上的唤醒和识别在本机离线完成，需要先下载安装本地离线语音资源包。")
    }

    ButtonFlow {
        id: packageRow

        page: pane.page
        visible: !pane.mobile
        spacing: 10
        minimumWidth: 260

        ActionButton {
            page: pane.page
            secondary: true
            width: packageRow.cellWidth
            enabled: !pane.packageBusy
            font.pixelSize: 15
            text: pane.page.offlineVoicePackageButtonText()
            Accessible.name: text
            onClicked: {
                if (pane.packages)
                    pane.packages.installOfflineVoicePackage()
            }
        }
    }

    Note {
        page: pane.page
        readonly property string message: pane.packages !== null ? String(pane.packages.message) : ""
        visible: !pane.mobile && message.length > 0
        font.pixelSize: 13
        text: message
    }

    Note {
        page: pane.page
        wrapMode: Text.NoWrap
        text: qsTr("唤醒词")
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        SettingChoiceButton {
            page: pane.page
            Layout.fillWidth: true
            text: qsTr("你好小铃 / 掌柜收款 / 掌柜收银 / 小铃收款")
            checked: pane.settings.aiVoiceWakeupProfile === "profile1"
            onClicked: {
                pane.settings.aiVoiceWakeupProfile = "profile1"
                pane.settings.aiVoicePaymentWakeWord = "你好小铃"
            }
        }
    }

    Check {
        id: customWordsSwitch

        page: pane.page
        visible: !pane.mobile
        text: qsTr("自定义语音唤醒词")
        checked: pane.settings.aiVoiceCustomWakeWordsEnabled
        onClicked: {
            pane.settings.aiVoiceCustomWakeWordsEnabled = checked
            pane.page.settleSettingsScrollPosition()
        }
    }

    Note {
        page: pane.page
        visible: !pane.mobile
        font.pixelSize: 13
        text: qsTr("系统预设收款：你好小铃,掌柜收款,掌柜收银,小铃收款；系统预设核销：团购核销,团购买单,团购券核销。自定义词不能和系统预设重复，多个词可用英文或中文逗号分隔。")
    }

    LabeledField {
        id: paymentWordsField

        page: pane.page
        visible: !pane.mobile && pane.customWords
        Layout.preferredHeight: visible ? implicitHeight : 0
        label: qsTr("收款唤醒词（最多5个）")
        placeholderText: qsTr("例如 老板收款,店长收款")
        text: pane.settings.aiVoiceCustomPaymentWakeWords
        onEdited: function (value) { pane.settings.aiVoiceCustomPaymentWakeWords = value }
    }

    LabeledField {
        id: couponWordsField

        page: pane.page
        visible: !pane.mobile && pane.customWords
        Layout.preferredHeight: visible ? implicitHeight : 0
        label: qsTr("核销唤醒词（最多5个）")
        placeholderText: qsTr("例如 老板核销,团购验券")
        text: pane.settings.aiVoiceCustomCouponWakeWords
        onEdited: function (value) { pane.settings.aiVoiceCustomCouponWakeWords = value }
    }

    ActionButton {
        id: wakeWordButton

        page: pane.page
        secondary: true
        Layout.fillWidth: true
        visible: !pane.mobile
        font.pixelSize: 15
        text: pane.customWords ? qsTr("生成唤醒词") : qsTr("恢复系统预设唤醒词")
        Accessible.name: text
        onClicked: pane.generateWakeWords()
    }

    Check {
        page: pane.page
        text: qsTr("远距离收音模式")
        checked: pane.settings.aiVoiceFarFieldEnabled
        onClicked: pane.settings.aiVoiceFarFieldEnabled = checked
    }

    Note {
        page: pane.page
        text: qsTr("远距离模式会延长收音等待时间，并要求完整唤醒词，适合老板离设备较远时使用。现场噪声较大时建议使用外接麦克风。")
    }

    Note {
        page: pane.page
        wrapMode: Text.NoWrap
        text: qsTr("识别灵敏度")
    }

    ButtonFlow {
        id: sensitivityRow

        page: pane.page
        columns: 2
        minimumWidth: 118

        SettingChoiceButton {
            page: pane.page
            width: sensitivityRow.cellWidth
            text: qsTr("普通")
            checked: pane.settings.aiVoiceSensitivity === "normal"
            onClicked: pane.settings.aiVoiceSensitivity = "normal"
        }

        SettingChoiceButton {
            page: pane.page
            width: sensitivityRow.cellWidth
            text: qsTr("高灵敏")
            checked: pane.settings.aiVoiceSensitivity === "high"
            onClicked: pane.settings.aiVoiceSensitivity = "high"
        }
    }

    Note {
        id: statusLine

        page: pane.page
        readonly property bool healthy: pane.voice !== null && pane.voice.available === true
                                        && pane.voice.recordAudioPermissionGranted === true
        text: qsTr("麦克风与识别状态：") + pane.page.aiVoiceStatusText()
        color: healthy ? pane.page.secondaryTextColor : "#e53935"
    }

    ButtonFlow {
        id: microphoneRow

        page: pane.page
        visible: !pane.mobile
        columns: pane.page.desktopMode ? 2 : 1
        minimumWidth: 240

        Repeater {
            // The rows carry the row: a delegate cannot reach the pane's ids.
            model: pane.microphoneRows(microphoneRow)

            SettingChoiceButton {
                id: microphoneButton

                required property var modelData
                readonly property string microphone: modelData.name

                page: modelData.row.page
                width: modelData.row.cellWidth
                text: microphone.length > 0 ? microphone : qsTr("系统默认麦克风")
                checked: String(modelData.settings.aiVoiceMicrophoneName) === microphone
                onClicked: microphoneButton.modelData.settings.aiVoiceMicrophoneName = microphoneButton.microphone
            }
        }
    }

    ButtonFlow {
        id: settingsButtons

        page: pane.page
        visible: !pane.mobile || pane.channel !== "cloud"
        spacing: 10
        columns: pane.page.desktopMode ? 2 : 1
        minimumWidth: 220

        ActionButton {
            page: pane.page
            secondary: true
            visible: !pane.mobile
            width: settingsButtons.cellWidth
            font.pixelSize: 15
            text: qsTr("打开麦克风设置")
            Accessible.name: text
            onClicked: {
                if (!pane.voice || pane.voice.openMicrophoneSettings() !== true)
                    pane.page.showUpdateNotice(qsTr("无法打开麦克风设置，请手动检查 Windows 麦克风权限。"))
            }
        }

        ActionButton {
            page: pane.page
            secondary: true
            visible: !pane.mobile && pane.channel === "windows"
            width: settingsButtons.cellWidth
            font.pixelSize: 15
            text: qsTr("打开语音识别设置")
            Accessible.name: text
            onClicked: {
                if (!pane.voice || pane.voice.openSpeechRecognitionSettings() !== true)
                    pane.page.showUpdateNotice(qsTr("无法打开语音识别设置，请手动检查系统语音识别和中文语言包。"))
            }
        }

        ActionButton {
            page: pane.page
            secondary: true
            visible: pane.mobile && pane.channel !== "cloud"
            width: settingsButtons.cellWidth
            font.pixelSize: 15
            text: qsTr("打开语音输入设置")
            Accessible.name: text
            onClicked: {
                if (!pane.voice || pane.voice.openSpeechRecognitionSettings() !== true)
                    pane.page.showUpdateNotice(qsTr("无法打开语音输入设置，请手动检查系统语音识别服务。"))
            }
        }
    }

    ButtonFlow {
        id: listenRow

        page: pane.page
        spacing: 10
        columns: pane.page.desktopMode ? 3 : 1
        minimumWidth: 160

        ActionButton {
            page: pane.page
            secondary: true
            width: listenRow.cellWidth
            font.pixelSize: 15
            text: qsTr("重新检测")
            Accessible.name: text
            onClicked: {
                if (pane.voice)
                    pane.voice.refreshAvailability()
                pane.page.settleSettingsScrollPosition()
            }
        }

        ActionButton {
            page: pane.page
            visible: pane.mobile && (!pane.voice || pane.voice.recordAudioPermissionGranted !== true)
            width: listenRow.cellWidth
            font.pixelSize: 15
            text: qsTr("开启麦克风权限")
            Accessible.name: text
            onClicked: pane.page.showPermissionRationale("microphone", qsTr("麦克风权限用途"),
                                                         qsTr("AI语音收款需要使用麦克风识别你说出的收款金额、取消收款和团购核销数量。语音仅用于当前功能，不会用于广告，也不会在关闭AI语音收款后继续监听。"))
        }

        ActionButton {
            id: listenButton

            readonly property bool running: pane.voice !== null && pane.voice.running === true

            page: pane.page
            visible: pane.settings.aiVoicePaymentEnabled === true
            width: listenRow.cellWidth
            font.pixelSize: 15
            text: running ? qsTr("停止监听") : qsTr("开始监听")
            Accessible.name: text
            onClicked: {
                if (running) {
                    pane.page.aiVoiceManualPaused = true
                    pane.voice.stop()
                } else {
                    pane.page.aiVoiceManualPaused = false
                    pane.page.startAiVoiceMonitoring(true)
                }
            }
        }
    }

    Note {
        page: pane.page
        font.pixelSize: 13
        text: qsTr("测试示例：唤醒后说 收款一百块五，或说 团购核销，确认核销两份。")
    }

    Item {
        Layout.preferredHeight: pane.mobile ? 96 : 56
        Layout.fillWidth: true
    }

    // The system default first, then each microphone the controller lists.
    function microphoneRows(row) {
        const rows = [{ name: "", row: row, settings: settings }]
        for (let i = 0; i < microphones.length; ++i)
            rows.push({ name: String(microphones[i]), row: row, settings: settings })
        return rows
    }

    // Saves every pending edit of the sheet first: the keyword file is made from stored words.
    function generateWakeWords() {
        if (settings.save() !== true) {
            const error = String(settings.errorMessage || "")
            const status = String(settings.statusMessage || "")
            page.showVisibleNotice(error.length > 0 ? error : status.length > 0 ? status : qsTr("设置保存失败"))
            return
        }
        const ok = voice !== null && voice.generateSherpaWakeKeywords() === true
        const status = voice !== null ? String(voice.statusMessage || "") : ""
        if (ok)
            page.showVisibleNotice(customWords ? qsTr("自定义唤醒词生成成功") : qsTr("系统预设唤醒词恢复成功"))
        else
            page.showVisibleNotice(status.length > 0 ? status : qsTr("唤醒词生成失败"))
        page.settleSettingsScrollPosition()
    }
}
