.pragma library
.import "../PageValues.js" as Values

// The machine's voices and sound cards as the voice pane offers them. The lists live on the page
// and are filled only while that pane is shown; a refresh anywhere else empties them.

var defaultOutputLabel = "系统默认声卡"

function defaultOutputs() {
    return [{ name: "", label: defaultOutputLabel }]
}

function onVoicePane(page) {
    return page.settingsCategory === "voice"
}

function parsed(text) {
    try {
        return { ok: true, value: JSON.parse(Values.textOf(text)) }
    } catch (error) {
        return { ok: false, value: null }
    }
}

// An engine that answers with one voice object instead of a list still has that one voice.
function voiceList(text) {
    const result = parsed(text)
    if (!result.ok)
        return []
    if (Array.isArray(result.value))
        return result.value
    if (result.value !== null && typeof result.value === "object" && result.value.name !== undefined)
        return [result.value]
    return []
}

function listProperty(mode) {
    return mode === "skyvoice" ? "skyVoiceVoices" : "sapiVoices"
}

function voiceSetting(mode) {
    return mode === "skyvoice" ? "skyVoiceName" : "sapiVoiceName"
}

function refreshEngineVoices(page, mode) {
    const settings = page.settingsObject()
    const feedback = page.feedback()
    const property = listProperty(mode)
    if (page.mobilePlatform || !onVoicePane(page) || !settings || !feedback
            || (settings.speechMode !== mode && settings.groupBuySpeechMode !== mode)) {
        page[property] = []
        return
    }
    page[property] = voiceList(mode === "skyvoice" ? feedback.availableSkyVoiceVoicesJson()
                                                   : feedback.availableSapiVoicesJson())
    // Both channels share the one stored voice of an engine: ensuring it once is enough.
    ensureVoice(page, mode)
}

function refreshAudioOutputs(page) {
    const feedback = page.feedback()
    if (page.mobilePlatform || !onVoicePane(page) || !feedback) {
        page.audioOutputDevices = defaultOutputs()
        return
    }
    // Bad JSON, like an empty list, leaves the system default alone.
    const result = parsed(feedback.availableAudioOutputsJson())
    const entries = result.ok && Array.isArray(result.value) ? result.value : []
    let hasDefault = false
    const devices = entries.map(function (entry) {
        const name = Values.textOf(entry ? entry.name : undefined)
        if (name.length === 0)
            hasDefault = true
        const label = Values.textOf(entry ? entry.label : undefined)
        return { name: name, label: label.length > 0 ? label : (name.length > 0 ? name : defaultOutputLabel) }
    })
    page.audioOutputDevices = hasDefault ? devices : defaultOutputs().concat(devices)
}

function refreshSystemVoices(page) {
    const settings = page.settingsObject()
    const permissions = page.permissions()
    if (!page.mobilePlatform || !onVoicePane(page) || !settings
            || (settings.speechMode !== "system" && settings.groupBuySpeechMode !== "system")) {
        page.systemTtsVoices = []
        return
    }
    const active = settings.speechMode === "system" ? settings.systemTtsVoiceName : settings.groupBuySystemTtsVoiceName
    if (permissions)
        permissions.setSystemTtsVoiceName(Values.textOf(active))
    const result = parsed(permissions ? permissions.availableSystemTtsVoicesJson() : "[]")
    page.systemTtsVoices = result.ok && Array.isArray(result.value) ? result.value : []
    // Names of the "voice:" kind do not survive the engine's restart: fall back to its default.
    for (const setting of ["systemTtsVoiceName", "groupBuySystemTtsVoiceName"]) {
        if (Values.textOf(settings[setting]).indexOf("voice:") === 0) {
            settings[setting] = ""
            if (permissions)
                permissions.setSystemTtsVoiceName("")
        }
    }
}

function resetSystemRefresh(page) {
    page.systemTtsRefreshCount = 0
    refreshSystemVoices(page)
}

// The engine lists its voices late on Android: ask again, at most eight times per reset.
function systemRetryWanted(page) {
    const settings = page.settingsObject()
    return page.androidNativePlatform && onVoicePane(page) && settings !== null
            && (settings.speechMode === "system" || settings.groupBuySpeechMode === "system")
            && page.systemTtsVoices.length <= 1 && page.systemTtsRefreshCount < 8
}

function systemRetryTick(page) {
    page.systemTtsRefreshCount += 1
    refreshSystemVoices(page)
}

// The index of the entry with that name (voices and sound cards alike), or -1.
function indexOfName(entries, name) {
    for (let i = 0; i < entries.length; ++i) {
        if (Values.textOf(entries[i].name) === name)
            return i
    }
    return -1
}

function outputIndex(page) {
    const settings = page.settingsObject()
    const wanted = settings ? Values.textOf(settings.speechAudioOutputName) : ""
    return Math.max(0, indexOfName(page.audioOutputDevices, wanted))
}

function currentVoices(page, mode) {
    return page[listProperty(mode)]
}

function selectedVoiceName(page, mode) {
    const settings = page.settingsObject()
    return settings ? Values.textOf(settings[voiceSetting(mode)]) : ""
}

function setVoiceName(page, mode, voiceName) {
    const settings = page.settingsObject()
    if (settings)
        settings[voiceSetting(mode)] = Values.textOf(voiceName)
}

function voiceIndex(page, mode) {
    const voices = currentVoices(page, mode)
    if (voices.length === 0)
        return -1
    return Math.max(0, indexOfName(voices, selectedVoiceName(page, mode)))
}

// Like any edit of the pane: the replacement is stored by the sheet's save, and dropped by its cancel.
// The replacement is the voice the engine speaks with when none is chosen (the station's Mandarin
// voice), else the first one.
function ensureVoice(page, mode) {
    const voices = currentVoices(page, mode)
    if (voices.length === 0 || indexOfName(voices, selectedVoiceName(page, mode)) >= 0)
        return
    const preferred = voices.find(function (voice) { return voice && voice["default"] === true })
    setVoiceName(page, mode, (preferred || voices[0]).name)
}

function selectSystemVoice(page, setting, voiceName) {
    const settings = page.settingsObject()
    if (!settings)
        return
    settings[setting] = Values.textOf(voiceName)
    const permissions = page.permissions()
    if (permissions)
        permissions.setSystemTtsVoiceName(Values.textOf(settings[setting]))
    resetSystemRefresh(page)
}

// Mode tests and button texts of the pane.
function adjustableMode(page, mode) {
    return !page.androidPlatform && (mode === "skyvoice" || mode === "sapi5")
}

function readerMode(page, mode) {
    return !page.androidPlatform && (mode === "baoyi" || mode === "zdsr" || mode === "nvda")
}

function showSapiPackageAction(page, mode) {
    return !page.androidPlatform && mode === "sapi5" && page.sapiVoices.length === 0
}

function sapiPackageButtonText(page) {
    const packages = page.voicePackageControllerObject()
    if (packages && packages.downloading)
        return "正在下载语音资源包 " + Values.textOf(packages.downloadProgressText)
    if (packages && packages.checking)
        return "正在获取语音资源包信息"
    return "下载并安装SAPI5语音资源包"
}

function offlinePackageButtonText(page) {
    const packages = page.voicePackageControllerObject()
    if (packages && packages.downloading)
        return "正在下载本地离线语音资源包 " + Values.textOf(packages.downloadProgressText)
    if (packages && packages.checking)
        return "正在获取本地离线语音资源包信息"
    const voice = page.aiVoiceCommandControllerObject()
    if (voice && voice.offlineVoiceResourcesAvailable() === true)
        return "重新下载本地离线语音资源包"
    return "下载安装本地离线语音资源包"
}

// A refused test: the screen readers speak only when they run and have a voice set up.
function testSpeech(page, groupBuy) {
    const settings = page.settingsObject()
    const feedback = page.feedback()
    if (!settings || !feedback)
        return
    const ok = groupBuy ? feedback.testGroupBuySpeech() : feedback.testSpeech()
    const reader = readerMode(page, groupBuy ? settings.groupBuySpeechMode : settings.speechMode)
    // Taken, but with no sound device nothing is heard: the station says so on the screen.
    const unheard = ok === true && !reader && feedback.hasAudioOutput() !== true
    if (ok === true && !unheard)
        return
    let message
    if (unheard)
        message = groupBuy ? "未检测到声音输出设备，团购语音测试无法播放" : "未检测到声音输出设备，语音测试无法播放"
    else if (groupBuy)
        message = reader ? "团购语音测试失败，请确认对应读屏软件已运行，并在读屏软件内配置好语音。"
                         : "团购语音测试失败，请检查系统音量和语音引擎设置。"
    else
        message = reader ? "语音测试失败，请确认对应读屏软件已运行，并在读屏软件内配置好语音。"
                         : "语音测试失败，请检查播报模式、系统音量和语音引擎设置。"
    // The notice reads its message out as it opens.
    page.showPermissionNotice(message)
}
