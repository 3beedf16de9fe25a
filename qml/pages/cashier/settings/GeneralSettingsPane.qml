import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "SettingsFlow.js" as Settings

// The general pane: touch feedback, the floating button, start-up, reminder tasks, the smart
// scanner box, background verification, product checkout, unattended verification and the
// business day. Every control writes straight into the settings controller's working copy.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property var settings: page.settingsObject()
    readonly property var scanner: page.serialScanner()
    readonly property bool mobile: page.mobilePlatform
    readonly property bool windows: page.windowsPlatform
    readonly property bool scannerRows: windows && settings !== null && settings.smartScanEnabled === true
    readonly property bool portRows: scannerRows && settings.smartScannerMode === "serial"
    readonly property string configuredPort: settings !== null ? String(settings.serialScannerPortName).trim() : ""
    readonly property alias unattendedVerifyCountModeButton: countModeButton
    readonly property alias smartScannerPortCombo: portCombo
    readonly property alias portStatusText: portStatus
    readonly property alias backgroundModeCombo: backgroundCombo
    readonly property alias scannerModeButtons: scannerModes
    readonly property alias smartScanButton: smartScanButton

    spacing: 8

    component Caption: Text {
        id: caption

        required property CashierPage page

        Layout.fillWidth: true
        font.pixelSize: 14
        color: page.mutedTextColor
        wrapMode: Text.Wrap
        activeFocusOnTab: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        onActiveFocusChanged: {
            if (activeFocus)
                caption.page.keepSettingsControlVisible(caption)
        }

        FocusRing {
            backdrop: caption.page.surfaceColor
        }
    }

    component Check: SettingCheckButton {
        Layout.fillWidth: true
    }

    Check {
        page: pane.page
        visible: pane.mobile
        text: qsTr("全屏显示")
        checked: pane.settings.androidFullscreenEnabled
        onClicked: pane.settings.androidFullscreenEnabled = checked
    }

    Check {
        page: pane.page
        visible: pane.mobile
        text: qsTr("震动反馈")
        checked: pane.settings.touchVibrationFeedbackEnabled
        onClicked: {
            // Felt whether the toggle turns feedback on or off: the page lets one of the two through.
            pane.page.playAndroidTapFeedback("touch-vibration-toggle")
            pane.settings.touchVibrationFeedbackEnabled = checked
            pane.page.playAndroidTapFeedback("touch-vibration-toggle")
        }
    }

    Check {
        page: pane.page
        visible: pane.mobile
        text: qsTr("音效反馈")
        checked: pane.settings.touchSoundFeedbackEnabled
        onClicked: {
            pane.page.playAndroidTapFeedback("touch-sound-toggle")
            pane.settings.touchSoundFeedbackEnabled = checked
            pane.page.playAndroidTapFeedback("touch-sound-toggle")
        }
    }

    Check {
        page: pane.page
        visible: !pane.mobile
        text: qsTr("桌面快捷悬浮按钮")
        checked: pane.settings.desktopFloatingWindowEnabled
        onClicked: pane.settings.desktopFloatingWindowEnabled = checked
    }

    Text {
        Layout.fillWidth: true
        visible: !pane.mobile
        text: qsTr("开启后桌面会显示一个置顶快捷按钮，可快速打开收款页或进入团购券核销。")
        font.pixelSize: 13
        color: pane.page.mutedTextColor
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Caption {
        page: pane.page
        visible: !pane.mobile && pane.settings.desktopFloatingWindowEnabled === true
        text: qsTr("招财猫动画")
    }

    RowLayout {
        Layout.fillWidth: true
        visible: !pane.mobile && pane.settings.desktopFloatingWindowEnabled === true
        spacing: 8

        Repeater {
            // The rows carry the page: a delegate cannot reach the pane's ids.
            model: Settings.rowsOf([
                { label: qsTr("标准动画"), value: "standard" },
                { label: qsTr("低调动画"), value: "subtle" },
                { label: qsTr("关闭动画"), value: "off" }
            ], { page: pane.page, settings: pane.settings })

            SettingChoiceButton {
                id: animationChoice

                required property var modelData

                page: animationChoice.modelData.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: animationChoice.modelData.label
                checked: animationChoice.modelData.settings.desktopFloatAnimationMode === animationChoice.modelData.value
                onClicked: {
                    const row = animationChoice.modelData
                    row.settings.desktopFloatAnimationMode = row.value
                    checked = Qt.binding(() => row.settings.desktopFloatAnimationMode === row.value)
                }
            }
        }
    }

    Check {
        page: pane.page
        visible: pane.windows
        text: qsTr("开机自动启动")
        checked: pane.settings.desktopAutoStartEnabled
        onClicked: pane.settings.desktopAutoStartEnabled = checked
    }

    Check {
        page: pane.page
        visible: pane.windows
        text: qsTr("启动后自动最小化到系统托盘")
        checked: pane.settings.desktopAutoMinimizeEnabled
        onClicked: pane.settings.desktopAutoMinimizeEnabled = checked
    }

    Check {
        page: pane.page
        visible: !pane.mobile
        text: qsTr("启用提醒任务功能")
        checked: pane.settings.reminderTasksEnabled
        onClicked: pane.settings.reminderTasksEnabled = checked
    }

    Check {
        page: pane.page
        visible: !pane.mobile
        enabled: pane.settings.reminderTasksEnabled === true
        text: qsTr("获取连锁店共享任务")
        checked: pane.settings.reminderSharedTasksEnabled
        onClicked: pane.settings.reminderSharedTasksEnabled = checked
    }

    Check {
        id: smartScanButton

        page: pane.page
        text: qsTr("启用智能扫码盒")
        checked: pane.settings.smartScanEnabled
        onClicked: pane.settings.smartScanEnabled = checked
    }

    Caption {
        page: pane.page
        visible: pane.scannerRows
        activeFocusOnTab: false
        text: qsTr("智能扫码盒模式")
    }

    RowLayout {
        Layout.fillWidth: true
        visible: pane.scannerRows
        spacing: 8

        Repeater {
            id: scannerModes

            model: Settings.rowsOf(pane.page.smartScannerModes, { page: pane.page, settings: pane.settings })

            SettingChoiceButton {
                id: scannerChoice

                required property var modelData

                page: scannerChoice.modelData.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: scannerChoice.modelData.label
                checked: scannerChoice.modelData.settings.smartScannerMode === scannerChoice.modelData.value
                Accessible.name: qsTr("智能扫码盒模式，") + scannerChoice.modelData.label
                onClicked: {
                    const row = scannerChoice.modelData
                    Settings.chooseSmartScannerMode(row.page, row.value)
                    checked = Qt.binding(() => row.settings.smartScannerMode === row.value)
                }
            }
        }
    }

    Caption {
        page: pane.page
        visible: pane.portRows
        activeFocusOnTab: false
        text: qsTr("智能扫码盒串口")
    }

    RowLayout {
        Layout.fillWidth: true
        visible: pane.portRows
        spacing: 8

        ChoiceBox {
            id: portCombo

            readonly property string shownText: pane.configuredPort.length > 0 ? pane.configuredPort
                                                                                 : qsTr("请选择COM口")

            Layout.fillWidth: true
            model: pane.page.serialScannerPortNames()
            currentIndex: Math.max(0, model.indexOf(String(pane.settings.serialScannerPortName)))
            displayText: shownText
            activeFocusOnTab: true
            Accessible.role: Accessible.ComboBox
            Accessible.name: qsTr("智能扫码盒串口，当前") + shownText
            onActivated: function (index) {
                if (index >= 0 && index < model.length)
                    pane.settings.serialScannerPortName = model[index]
                currentIndex = Qt.binding(() => Math.max(0, model.indexOf(String(pane.settings.serialScannerPortName))))
            }
            onActiveFocusChanged: {
                if (activeFocus)
                    pane.page.keepSettingsControlVisible(portCombo)
            }

            FocusRing {
                backdrop: pane.page.surfaceColor
            }
        }

        ActionButton {
            page: pane.page
            secondary: true
            text: qsTr("刷新")
            font.pixelSize: 15
            Accessible.name: qsTr("刷新串口列表")
            onClicked: {
                if (pane.scanner)
                    pane.scanner.refreshAvailablePortNames()
            }
        }
    }

    Text {
        id: portStatus

        readonly property bool listening: pane.scanner !== null && pane.scanner.smartScannerReady === true
                                          && String(pane.scanner.runningPortName) === pane.configuredPort

        Layout.fillWidth: true
        visible: pane.portRows
        text: pane.configuredPort.length === 0 ? qsTr("未选择COM口")
                                               : pane.configuredPort + (listening ? qsTr("，正在监听") : qsTr("，未连接"))
        color: pane.configuredPort.length > 0 && listening ? "#16a34a" : pane.page.mutedTextColor
        font.pixelSize: 13
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Caption {
        page: pane.page
        visible: !pane.mobile
        activeFocusOnTab: false
        text: qsTr("卡券后台核销")
    }

    ChoiceBox {
        id: backgroundCombo

        Layout.fillWidth: true
        visible: !pane.mobile
        model: pane.page.backgroundCouponVerifyModes
        textRole: "label"
        valueRole: "value"
        currentIndex: pane.page.modeIndex(pane.page.backgroundCouponVerifyModes, pane.settings.backgroundCouponVerifyMode)
        activeFocusOnTab: true
        Accessible.role: Accessible.ComboBox
        Accessible.name: qsTr("卡券后台核销，当前") + displayText
        onActivated: function (index) {
            Settings.chooseBackgroundCouponVerifyMode(pane.page,
                                                      pane.page.modeValue(pane.page.backgroundCouponVerifyModes, index))
            // A refused choice shows the stored mode again.
            currentIndex = Qt.binding(() => pane.page.modeIndex(pane.page.backgroundCouponVerifyModes,
                                                                pane.settings.backgroundCouponVerifyMode))
        }
        onActiveFocusChanged: {
            if (activeFocus)
                pane.page.keepSettingsControlVisible(backgroundCombo)
        }

        FocusRing {
            backdrop: pane.page.surfaceColor
        }
    }

    Check {
        page: pane.page
        visible: !pane.mobile
        text: qsTr("启用商品收银")
        checked: pane.settings.offlineRetailModeEnabled
        onClicked: {
            pane.page.setOfflineRetailModeEnabled(checked)
            checked = Qt.binding(() => pane.settings.offlineRetailModeEnabled)
        }
    }

    Text {
        Layout.fillWidth: true
        visible: !pane.mobile
        text: pane.page.zelRetailAccountStatusText()
        font.pixelSize: 13
        color: pane.page.mutedTextColor
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Check {
        page: pane.page
        text: qsTr("启动后自动开启无人值守核销")
        checked: pane.settings.unattendedVerifyEnabled
        onClicked: pane.settings.unattendedVerifyEnabled = checked
    }

    Check {
        page: pane.page
        text: qsTr("团购券自动核销")
        checked: pane.settings.unattendedCouponAutoVerifyEnabled
        onClicked: pane.settings.unattendedCouponAutoVerifyEnabled = checked
    }

    Check {
        page: pane.page
        text: qsTr("手动团购核销必须输入手机号")
        checked: pane.settings.groupBuyMobileRequired
        onClicked: pane.settings.groupBuyMobileRequired = checked
    }

    Caption {
        page: pane.page
        text: qsTr("团购券核销数量")
    }

    ActionButton {
        id: countModeButton

        page: pane.page
        secondary: true
        Layout.fillWidth: true
        font.pixelSize: 15
        text: qsTr("当前：") + pane.page.modeLabel(pane.page.unattendedVerifyCountModes,
                                                pane.settings.unattendedVerifyCountMode)
        Accessible.name: qsTr("团购券核销数量，") + text + qsTr("，双击选择")
        onClicked: {
            pane.page.modalNativeTextInputBlocked = true
            pane.page.unattendedVerifyCountModePopup.open()
            pane.page.unattendedVerifyCountModePopup.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    LabeledField {
        page: pane.page
        Layout.fillWidth: true
        label: qsTr("默认收费金额")
        placeholderText: qsTr("例如 20.00")
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        text: pane.page.unattendedDefaultAmountText
        onEdited: value => pane.page.updateUnattendedDefaultAmount(value)
    }

    LabeledField {
        page: pane.page
        Layout.fillWidth: true
        label: qsTr("每日营业开始时间")
        placeholderText: qsTr("例如 06:00")
        text: String(pane.settings.businessDayStartTime).length > 0 ? pane.settings.businessDayStartTime : "06:00"
        onEdited: value => pane.settings.businessDayStartTime = value
    }

    LabeledField {
        page: pane.page
        Layout.fillWidth: true
        label: qsTr("客单价排除清单")
        placeholderText: qsTr("例如 1000,2000,3000,680")
        text: pane.settings.averageTicketExcludeAmounts
        onEdited: value => pane.settings.averageTicketExcludeAmounts = value
    }
}
