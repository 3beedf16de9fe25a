import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// How the station speaks: the receipt and group-buy channels with their engines, voices and
// volumes, the sound card, the voice packages and which terminals' payments are announced. Every
// control writes straight into the settings controller's working copy; the lists come from the
// page, which fills them while this pane is shown.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property var settings: page.settingsObject()
    readonly property bool mobile: page.androidPlatform
    readonly property var packages: page.voicePackageControllerObject()
    readonly property bool packageBusy: packages !== null && (packages.downloading === true || packages.checking === true)
    readonly property var receiptModes: mobile ? page.androidReceiptSpeechModes : page.desktopReceiptSpeechModes
    readonly property var groupBuyModes: mobile ? page.androidGroupBuySpeechModes : page.desktopGroupBuySpeechModes
    readonly property alias receiptSpeechModeCombo: receiptSpeechModeCombo
    readonly property alias groupBuySpeechModeCombo: groupBuySpeechModeCombo
    readonly property alias realVoiceVolumeSlider: realVoiceVolumeSlider
    readonly property alias audioOutputCombo: audioOutputCombo
    readonly property alias audioOutputHint: audioOutputHint
    readonly property alias receiptEngineBlock: receiptEngineBlock
    readonly property alias groupBuyEngineBlock: groupBuyEngineBlock
    readonly property alias receiptTestButton: receiptTestButton
    readonly property alias groupBuyTestButton: groupBuyTestButton
    readonly property alias offlinePackageHint: offlinePackageHint
    readonly property alias terminalModeButtons: terminalModes
    readonly property alias terminalButtons: terminalButtons

    spacing: 10

    component SectionCaption: Text {
        id: caption

        required property CashierPage page

        Layout.fillWidth: true
        color: "#777777"
        font.pixelSize: 14
        wrapMode: Text.Wrap
        activeFocusOnTab: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
        Accessible.focusable: true
        Accessible.onFocusedChanged: {
            if (Accessible.focused)
                caption.page.keepSettingsControlVisible(caption)
        }
        onActiveFocusChanged: {
            if (activeFocus)
                caption.page.keepSettingsControlVisible(caption)
        }

        FocusRing {
            backdrop: caption.page.surfaceColor
        }
    }

    component Hint: Text {
        id: hint

        required property CashierPage page

        Layout.fillWidth: true
        color: hint.page.mutedTextColor
        font.pixelSize: 13
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component ModeCombo: ChoiceBox {
        id: combo

        required property CashierPage page
        property var modes: []
        property string setting: ""
        property string namePrefix: ""

        Layout.fillWidth: true
        model: modes
        textRole: "label"
        valueRole: "value"
        // A stored mode this platform does not offer shows the first entry and stays stored.
        currentIndex: combo.page.modeIndex(modes, combo.page.settingsObject()[setting])
        activeFocusOnTab: true
        Accessible.role: Accessible.ComboBox
        Accessible.name: namePrefix + displayText
        onActivated: function (index) {
            combo.page.settingsObject()[setting] = combo.page.modeValue(modes, index)
            currentIndex = Qt.binding(() => combo.page.modeIndex(modes, combo.page.settingsObject()[setting]))
        }
        onActiveFocusChanged: {
            if (activeFocus)
                combo.page.keepSettingsControlVisible(combo)
        }

        FocusRing {
            backdrop: combo.page.surfaceColor
        }
    }

    // A flowing row of the mobile system voices; `setting` names the stored voice.
    component SystemVoiceRow: Flow {
        id: row

        required property CashierPage page
        property string setting: ""
        signal chosen(string name)

        Layout.fillWidth: true
        spacing: 8

        Repeater {
            // The rows carry the row: a delegate cannot reach the component's ids.
            model: row.page.systemTtsVoices.map(voice => ({ voice: voice, row: row }))

            SettingChoiceButton {
                id: voiceButton

                required property var modelData
                readonly property var voice: modelData.voice
                readonly property var owner: modelData.row

                page: owner.page
                text: String(voice.label || "").length > 0 ? String(voice.label) : qsTr("系统默认")
                width: Math.min(owner.width, Math.max(132, implicitWidth + 18))
                checked: String(owner.page.settingsObject()[owner.setting]) === String(voice.name)
                onClicked: voiceButton.owner.chosen(String(voiceButton.voice.name))
            }
        }
    }

    SectionCaption {
        page: pane.page
        text: qsTr("收款语音播报")
    }

    ModeCombo {
        id: receiptSpeechModeCombo

        page: pane.page
        modes: pane.receiptModes
        setting: "speechMode"
        namePrefix: qsTr("收款语音播报，当前")
    }

    SettingSlider {
        id: realVoiceVolumeSlider

        page: pane.page
        visible: pane.settings.speechMode === "real"
        label: qsTr("真人语音音量")
        from: 0
        to: 100
        value: pane.settings.realVoiceVolume
        onEdited: function (value) { pane.settings.realVoiceVolume = value }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: !pane.mobile
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: qsTr("终端语音声卡")
            color: pane.page.mutedTextColor
            font.pixelSize: 14
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ChoiceBox {
            id: audioOutputCombo

            Layout.fillWidth: true
            model: pane.page.audioOutputDevices
            textRole: "label"
            // A card that has gone shows the first entry; the stored name stays until one is chosen.
            currentIndex: pane.page.audioOutputDeviceIndex()
            activeFocusOnTab: true
            Accessible.role: Accessible.ComboBox
            Accessible.name: qsTr("终端语音声卡，当前") + displayText
            onActivated: function (index) {
                const devices = pane.page.audioOutputDevices
                if (index >= 0 && index < devices.length)
                    pane.settings.speechAudioOutputName = String(devices[index].name)
                currentIndex = Qt.binding(() => pane.page.audioOutputDeviceIndex())
            }
            onActiveFocusChanged: {
                if (activeFocus)
                    pane.page.keepSettingsControlVisible(audioOutputCombo)
            }

            FocusRing {
                backdrop: pane.page.surfaceColor
            }
        }

        Hint {
            id: audioOutputHint

            page: pane.page
            visible: pane.page.audioOutputDevices.length <= 1
            text: qsTr("未检测到可选择的声卡，将使用系统默认声卡。")
        }
    }

    SpeechEngineBlock {
        id: receiptEngineBlock

        page: pane.page
        visible: pane.page.windowsAdjustableSpeechMode(pane.settings.speechMode)
        mode: pane.settings.speechMode === "skyvoice" ? "skyvoice" : "sapi5"
    }

    ActionButton {
        id: receiptTestButton

        page: pane.page
        secondary: true
        Layout.fillWidth: true
        enabled: pane.settings.speechMode !== "off"
        font.pixelSize: 15
        text: qsTr("收款语音测试")
        Accessible.name: qsTr("收款语音测试，播报收款就用Tillmoro")
        onClicked: pane.page.testReceiptSpeech()
    }

    SettingCheckButton {
        page: pane.page
        Layout.fillWidth: true
        visible: pane.mobile
        text: qsTr("语音播报优化")
        checked: pane.settings.speechKeepAliveEnabled
        onClicked: pane.settings.speechKeepAliveEnabled = checked
    }

    SettingCheckButton {
        id: floatingButton

        page: pane.page
        Layout.fillWidth: true
        visible: pane.mobile
        text: qsTr("悬浮窗唤醒应用")
        checked: pane.settings.speechFloatingWindowEnabled
        onClicked: {
            const permissions = pane.page.permissions()
            if (checked && permissions && permissions.overlayPermissionGranted !== true) {
                checked = Qt.binding(() => pane.settings.speechFloatingWindowEnabled)
                pane.page.showPermissionRationale("overlay", qsTr("悬浮窗权限用途"),
                                                  qsTr("开启后会显示一个小悬浮按钮。点击按钮可快速回到NorvalyTillmoro，用于增强后台语音播报和订单提醒的可见性。悬浮窗不会显示广告，也不会读取其他应用内容。"))
                return
            }
            pane.settings.speechFloatingWindowEnabled = checked
        }
    }

    Hint {
        page: pane.page
        visible: pane.mobile
        text: qsTr("语音播报优化会通过常驻通知增强后台播报稳定性。悬浮窗唤醒应用为可选增强，点击悬浮按钮只会回到本应用。")
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: pane.mobile && pane.settings.speechMode === "system"
        spacing: 8

        SectionCaption {
            page: pane.page
            text: qsTr("收款系统语音库")
        }

        SystemVoiceRow {
            page: pane.page
            setting: "systemTtsVoiceName"
            onChosen: function (name) { pane.page.selectSystemTtsVoice(name) }
        }

        Hint {
            page: pane.page
            visible: pane.page.systemTtsVoices.length === 0
            text: qsTr("系统语音库列表加载中，如长时间为空请进入系统语音设置检查 TTS 引擎。")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ActionButton {
                page: pane.page
                secondary: true
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                font.pixelSize: 15
                text: qsTr("刷新语音列表")
                Accessible.name: text
                onClicked: pane.page.resetSystemTtsRefresh()
            }

            ActionButton {
                page: pane.page
                secondary: true
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                font.pixelSize: 15
                text: qsTr("语音设置")
                Accessible.name: qsTr("打开系统文字转语音设置")
                onClicked: {
                    const permissions = pane.page.permissions()
                    if (permissions)
                        permissions.openTextToSpeechSettings()
                }
            }
        }
    }

    SectionCaption {
        page: pane.page
        text: qsTr("团购语音播报")
    }

    ModeCombo {
        id: groupBuySpeechModeCombo

        page: pane.page
        modes: pane.groupBuyModes
        setting: "groupBuySpeechMode"
        namePrefix: qsTr("团购语音播报，当前")
    }

    SettingCheckButton {
        page: pane.page
        Layout.fillWidth: true
        text: qsTr("团购简洁播报")
        checked: pane.settings.groupBuySimpleSpeechEnabled
        onClicked: pane.settings.groupBuySimpleSpeechEnabled = checked
    }

    SettingCheckButton {
        page: pane.page
        Layout.fillWidth: true
        text: qsTr("Zelmart线下结账语音播报")
        checked: pane.settings.zelRetailSpeechEnabled
        onClicked: pane.settings.zelRetailSpeechEnabled = checked
    }

    SpeechEngineBlock {
        id: groupBuyEngineBlock

        page: pane.page
        groupBuy: true
        visible: pane.page.windowsAdjustableSpeechMode(pane.settings.groupBuySpeechMode)
        mode: pane.settings.groupBuySpeechMode === "skyvoice" ? "skyvoice" : "sapi5"
    }

    ActionButton {
        id: groupBuyTestButton

        page: pane.page
        secondary: true
        Layout.fillWidth: true
        enabled: pane.settings.groupBuySpeechMode !== "off"
        font.pixelSize: 15
        text: qsTr("团购语音测试")
        Accessible.name: text
        onClicked: pane.page.testGroupBuySpeech()
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: pane.mobile && pane.settings.groupBuySpeechMode === "system"
        spacing: 8

        SectionCaption {
            page: pane.page
            text: qsTr("团购系统语音库")
        }

        SystemVoiceRow {
            page: pane.page
            setting: "groupBuySystemTtsVoiceName"
            onChosen: function (name) { pane.page.selectGroupBuySystemTtsVoice(name) }
        }

        Hint {
            page: pane.page
            visible: pane.page.systemTtsVoices.length === 0
            text: qsTr("系统语音库列表加载中，如长时间为空请进入系统语音设置检查 TTS 引擎。")
        }
    }

    SectionCaption {
        page: pane.page
        visible: !pane.mobile
        text: qsTr("本地离线语音资源")
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: !pane.mobile
        spacing: 8

        ActionButton {
            page: pane.page
            secondary: true
            Layout.fillWidth: true
            enabled: !pane.packageBusy
            font.pixelSize: 15
            text: pane.page.offlineVoicePackageButtonText()
            Accessible.name: text
            onClicked: {
                if (pane.packages)
                    pane.packages.installOfflineVoicePackage()
            }
        }

        Hint {
            id: offlinePackageHint

            page: pane.page
            readonly property string message: pane.packages !== null ? String(pane.packages.message) : ""
            visible: message.indexOf(qsTr("本地离线语音资源包")) >= 0
            text: message
        }
    }

    SectionCaption {
        page: pane.page
        Layout.topMargin: 6
        text: qsTr("多终端语音播报")
    }

    RowLayout {
        id: terminalModes

        readonly property var modes: [
            { label: qsTr("全部终端"), value: "all" }, { label: qsTr("当前终端"), value: "current" },
            { label: qsTr("指定终端"), value: "selected" }
        ]

        Layout.fillWidth: true
        spacing: 8

        Repeater {
            model: terminalModes.modes.map(mode => ({ mode: mode, page: pane.page }))

            SettingChoiceButton {
                id: modeButton

                required property var modelData
                readonly property var mode: modelData.mode

                page: modelData.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: mode.label
                checked: page.settingsObject().voiceTerminalMode === mode.value
                Accessible.name: text + (checked ? qsTr("，已选择") : "")
                onClicked: modeButton.page.settingsObject().voiceTerminalMode = modeButton.mode.value
            }
        }
    }

    Flow {
        id: terminalButtons

        Layout.fillWidth: true
        visible: pane.settings.voiceTerminalMode === "selected"
        spacing: 8

        Repeater {
            model: terminalButtons.visible ? pane.page.terminals.map(terminal => ({ terminal: terminal,
                                                                                       flow: terminalButtons,
                                                                                       page: pane.page })) : []

            SettingCheckButton {
                id: terminalButton

                required property var modelData
                readonly property var terminal: modelData.terminal

                page: modelData.page
                width: Math.min(modelData.flow.width, Math.max(160, implicitWidth + 24))
                text: String(terminal.name || "").length > 0 ? String(terminal.name)
                      : String(terminal.displayName || "").length > 0 ? String(terminal.displayName)
                      : qsTr("收款终端")
                checked: page.voiceTerminalSelected(terminal.id)
                onClicked: terminalButton.page.setVoiceTerminalSelected(terminalButton.terminal.id, checked)
            }
        }
    }
}
