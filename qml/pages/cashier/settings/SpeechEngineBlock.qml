import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The voice and sliders of one speech engine ("skyvoice" or "sapi5"), shown under the receipt and
// under the group-buy channel. Both blocks show the one stored voice and the shared sliders of the
// engine, so a change in one shows in the other at once.
ColumnLayout {
    id: block

    required property CashierPage page
    property string mode: "sapi5"
    // The group-buy block's names say so; the values are the same.
    property bool groupBuy: false
    readonly property var settings: page.settingsObject()
    readonly property bool skyVoice: mode === "skyvoice"
    readonly property var voices: page.currentWindowsSpeechVoices(mode)
    readonly property var packages: page.voicePackageControllerObject()
    readonly property bool packageBusy: packages !== null && (packages.downloading === true || packages.checking === true)
    readonly property alias voiceCombo: voiceCombo
    readonly property alias volumeSlider: volumeSlider
    readonly property alias speedSlider: speedSlider
    readonly property alias pitchSlider: pitchSlider
    readonly property alias emptyHint: emptyHint
    readonly property alias packageButton: packageButton
    readonly property alias refreshButton: refreshButton

    Layout.fillWidth: true
    spacing: 8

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

    Text {
        Layout.fillWidth: true
        text: block.skyVoice ? qsTr("朗声语音角色") : qsTr("SAPI5语音通道")
        color: block.page.mutedTextColor
        font.pixelSize: 14
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ChoiceBox {
        id: voiceCombo

        readonly property string namePrefix: (block.groupBuy ? qsTr("团购") : "")
                                             + (block.skyVoice ? qsTr("朗声语音角色，当前") : qsTr("SAPI5语音通道，当前"))

        Layout.fillWidth: true
        model: block.voices
        textRole: "label"
        currentIndex: block.page.windowsSpeechVoiceIndex(block.mode)
        activeFocusOnTab: true
        Accessible.role: Accessible.ComboBox
        Accessible.name: namePrefix + displayText
        onActivated: function (index) {
            if (index >= 0 && index < block.voices.length)
                block.page.setWindowsSpeechVoiceName(block.mode, block.voices[index].name)
            currentIndex = Qt.binding(() => block.page.windowsSpeechVoiceIndex(block.mode))
        }
        onActiveFocusChanged: {
            if (activeFocus)
                block.page.keepSettingsControlVisible(voiceCombo)
        }

        FocusRing {
            backdrop: block.page.surfaceColor
        }
    }

    Hint {
        id: emptyHint

        page: block.page
        visible: block.voices.length === 0
        text: block.skyVoice ? qsTr("未加载到朗声音库，请确认 SkyVoice.dll、SkyVoice.ini 和 tts 目录已随程序发布。")
                             : qsTr("未加载到可用的 SAPI5 中文语音，请确认 Windows 已安装中文语音包。")
    }

    ActionButton {
        id: packageButton

        page: block.page
        secondary: true
        Layout.fillWidth: true
        visible: block.page.shouldShowSapi5VoicePackageAction(block.mode)
        enabled: !block.packageBusy
        font.pixelSize: 15
        text: block.page.sapi5VoicePackageButtonText()
        Accessible.name: text
        onClicked: {
            if (block.packages)
                block.packages.installSapi5Package()
        }
    }

    ActionButton {
        id: refreshButton

        page: block.page
        secondary: true
        Layout.fillWidth: true
        visible: packageButton.visible
        font.pixelSize: 15
        text: qsTr("刷新SAPI5语音列表")
        Accessible.name: text
        onClicked: block.page.refreshSapiVoices()
    }

    Hint {
        page: block.page
        visible: packageButton.visible && block.packages !== null && String(block.packages.message).length > 0
        text: block.packages !== null ? String(block.packages.message) : ""
    }

    SettingSlider {
        id: volumeSlider

        page: block.page
        label: block.skyVoice ? qsTr("朗声音量") : qsTr("SAPI5音量")
        from: 0
        to: 100
        value: block.settings.sapiVolume
        onEdited: function (value) { block.settings.sapiVolume = value }
    }

    SettingSlider {
        id: speedSlider

        page: block.page
        label: block.skyVoice ? qsTr("朗声语速") : qsTr("SAPI5语速")
        from: 1
        to: 100
        value: block.settings.sapiSpeed
        onEdited: function (value) { block.settings.sapiSpeed = value }
    }

    SettingSlider {
        id: pitchSlider

        page: block.page
        label: block.skyVoice ? qsTr("朗声语调") : qsTr("SAPI5语调")
        from: 1
        to: 100
        value: block.settings.sapiPitch
        onEdited: function (value) { block.settings.sapiPitch = value }
    }
}
