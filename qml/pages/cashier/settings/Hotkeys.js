.pragma library

// Bodies of the hotkeys pane's page functions: key names, capturing a shortcut from a key press,
// and checking, registering and storing one action's shortcut. `page` is the cashier page root.

// The seven actions in the order of the registration, the duplicate search and the rows.
const actions = [
    { id: "showWindow", label: "显示隐藏窗口", detail: "聚焦到收款金额", shortLabel: "显示隐藏窗口",
      setting: "desktopShowWindowShortcut" },
    { id: "groupBuyVerify", label: "团购核销快捷键", detail: "聚焦到团购券码输入框", shortLabel: "团购核销",
      setting: "desktopGroupBuyShortcut" },
    { id: "unattendedVerify", label: "无人值守验券模式快捷键", detail: "切换验券模式", shortLabel: "无人值守验券模式",
      setting: "desktopUnattendedVerifyShortcut" },
    { id: "backgroundCouponVerify", label: "卡券后台核销开关快捷键", detail: "开启或关闭串口后台验券",
      shortLabel: "卡券后台核销", setting: "desktopBackgroundCouponVerifyShortcut" },
    { id: "aiVoice", label: "语音助手快捷键", detail: "启动或关闭一次语音识别", shortLabel: "语音助手",
      setting: "desktopAiVoiceShortcut" },
    { id: "retailCheckout", label: "商品收银快捷键", detail: "全局打开商品买单；软件内按 F6 切换",
      shortLabel: "商品收银", setting: "desktopRetailShortcut" },
    { id: "crossProgramScan", label: "跨程序扫码快捷键", detail: "启动跨程序扫码", shortLabel: "跨程序扫码",
      setting: "crossProgramScanShortcut" }
]

function actionOf(id) {
    for (let i = 0; i < actions.length; ++i) {
        if (actions[i].id === id)
            return actions[i]
    }
    return null
}

function value(page, id) {
    const action = actionOf(id)
    const settings = page.settingsObject()
    if (!action || !settings)
        return ""
    const current = settings[action.setting]
    return current === undefined || current === null ? "" : String(current)
}

function setValue(page, id, shortcut) {
    const action = actionOf(id)
    const settings = page.settingsObject()
    if (action && settings)
        settings[action.setting] = shortcut
}

function display(shortcut) {
    const text = shortcut === undefined || shortcut === null ? "" : String(shortcut).trim()
    return text.length > 0 ? text : qsTr("无")
}

function actionLabel(id) {
    const action = actionOf(id)
    return action ? action.shortLabel : String(id)
}

const namedKeys = [
    [Qt.Key_Space, "Space"], [Qt.Key_Escape, "Esc"], [Qt.Key_Return, "Enter"], [Qt.Key_Enter, "Enter"],
    [Qt.Key_Backspace, "Backspace"], [Qt.Key_Insert, "Insert"], [Qt.Key_Delete, "Delete"], [Qt.Key_Home, "Home"],
    [Qt.Key_End, "End"], [Qt.Key_PageUp, "PageUp"], [Qt.Key_PageDown, "PageDown"], [Qt.Key_Left, "Left"],
    [Qt.Key_Right, "Right"], [Qt.Key_Up, "Up"], [Qt.Key_Down, "Down"]
]

function keyText(key) {
    if (key >= Qt.Key_F1 && key <= Qt.Key_F24)
        return "F" + (key - Qt.Key_F1 + 1)
    if (key >= Qt.Key_A && key <= Qt.Key_Z)
        return String.fromCharCode(key)
    if (key >= Qt.Key_0 && key <= Qt.Key_9)
        return String.fromCharCode(key)
    for (let i = 0; i < namedKeys.length; ++i) {
        if (namedKeys[i][0] === key)
            return namedKeys[i][1]
    }
    return ""
}

function isModifierKey(key) {
    return key === Qt.Key_Control || key === Qt.Key_Shift || key === Qt.Key_Alt || key === Qt.Key_Meta
            || key === Qt.Key_Super_L || key === Qt.Key_Super_R || key === Qt.Key_AltGr
}

function shortcutFromKeyEvent(page, event) {
    if (!event || event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab || isModifierKey(event.key))
        return ""
    const name = keyText(event.key)
    if (name.length === 0)
        return ""
    const parts = []
    if (event.modifiers & Qt.ControlModifier)
        parts.push("Ctrl")
    if (event.modifiers & Qt.AltModifier)
        parts.push("Alt")
    if (event.modifiers & Qt.ShiftModifier)
        parts.push("Shift")
    if (event.modifiers & Qt.MetaModifier)
        parts.push("Win")
    if (parts.length === 0) {
        setMessage(page, qsTr("全局快捷键至少需要包含 Ctrl、Alt、Shift 或 Win"), true)
        return ""
    }
    parts.push(name)
    return parts.join("+")
}

function candidateValues(page, id, shortcut) {
    const values = {}
    for (let i = 0; i < actions.length; ++i)
        values[actions[i].id] = actions[i].id === id ? shortcut : value(page, actions[i].id)
    return values
}

function duplicateAction(page, id, shortcut) {
    const wanted = shortcut === undefined || shortcut === null ? "" : String(shortcut).trim().toLowerCase()
    if (wanted.length === 0)
        return ""
    for (let i = 0; i < actions.length; ++i) {
        if (actions[i].id !== id && value(page, actions[i].id).trim().toLowerCase() === wanted)
            return actions[i].id
    }
    return ""
}

function setMessage(page, text, error) {
    page.hotkeyCaptureMessage = text
    page.hotkeyCaptureError = error
    page.announce(text)
}

function apply(page, id, shortcut) {
    const wanted = shortcut === undefined || shortcut === null ? "" : String(shortcut).trim()
    const holder = duplicateAction(page, id, wanted)
    if (holder.length > 0) {
        setMessage(page, qsTr("快捷键 ") + display(wanted) + qsTr(" 已被“") + actionLabel(holder) + qsTr("”使用"), true)
        return false
    }
    const service = page.hotkeyService()
    if (service) {
        const values = candidateValues(page, id, wanted)
        const accepted = service.registerShortcuts(values.showWindow, values.groupBuyVerify, values.unattendedVerify,
                                                   values.backgroundCouponVerify, values.aiVoice,
                                                   values.retailCheckout, values.crossProgramScan)
        if (accepted !== true) {
            const reason = String(service.errorMessage || "")
            setMessage(page, reason.length > 0 ? reason : qsTr("快捷键注册失败"), true)
            return false
        }
        // Registered ahead of "保存": a cancel registers the stored set again.
        page.hotkeysCaptureRegistered = true
    }
    setValue(page, id, wanted)
    setMessage(page, wanted.length > 0 ? qsTr("快捷键已注册：") + display(wanted) : qsTr("快捷键已清除"), false)
    return true
}
