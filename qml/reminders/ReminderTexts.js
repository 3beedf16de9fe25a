.pragma library

// Text helpers of the reminder center. Every one takes raw JSON values as the
// reminder controller publishes them and never throws on a bad one.

function parseArray(text) {
    try {
        const value = JSON.parse(text === undefined || text === null || String(text).length === 0 ? "[]" : String(text))
        return Array.isArray(value) ? value : []
    } catch (error) {
        return []
    }
}

function parseObject(text) {
    try {
        const value = JSON.parse(text === undefined || text === null || String(text).length === 0 ? "{}" : String(text))
        return value !== null && typeof value === "object" && !Array.isArray(value) ? value : {}
    } catch (error) {
        return {}
    }
}

function valueText(value, fallback) {
    const fallbackText = fallback === undefined || fallback === null ? "" : String(fallback)
    if (value === undefined || value === null)
        return fallbackText
    const text = String(value)
    return text.trim().length === 0 ? fallbackText : text
}

// Flags count only when they are exactly true.
function flag(task, name) {
    return task !== null && typeof task === "object" && task[name] === true
}

function member(object, name) {
    return object !== null && typeof object === "object" ? object[name] : undefined
}

function actorText(actor) {
    const name = valueText(member(actor, "name"))
    if (name.length > 0)
        return name
    return valueText(member(actor, "account"), "未知员工")
}

function storeText(store) {
    const name = valueText(member(store, "name"))
    if (name.length > 0)
        return name
    return valueText(member(store, "id"), "未知门店")
}

function pad2(number) {
    return number < 10 ? "0" + number : String(number)
}

function dateText(date, withSeconds) {
    const text = date.getFullYear() + "-" + pad2(date.getMonth() + 1) + "-" + pad2(date.getDate()) + " "
               + pad2(date.getHours()) + ":" + pad2(date.getMinutes())
    return withSeconds ? text + ":" + pad2(date.getSeconds()) : text
}

function dateTimeText(value) {
    const text = valueText(value)
    if (text.length === 0)
        return "暂无"
    const date = new Date(text)
    if (!isNaN(date.getTime()))
        return dateText(date, true)
    return text.replace("T", " ").replace("Z", "")
}

function nowEditorText() {
    return dateText(new Date(), false)
}

function statusText(status) {
    if (status === "active")
        return "待处理"
    if (status === "completed")
        return "已完成"
    return "已删除"
}

function scopeText(scope) {
    return scope === "merchant" ? "全部门店" : "本店"
}

function activeTask(tasks) {
    for (let i = 0; i < tasks.length; ++i) {
        const task = tasks[i]
        if (task !== null && typeof task === "object" && task.status === "active")
            return task
    }
    return {}
}

// A task version as the controller's 64-bit parameter takes it; a missing one counts as 0.
function versionOf(task) {
    const version = Number(member(task, "version"))
    return isFinite(version) ? version : 0
}

function idOf(task) {
    return valueText(member(task, "id"))
}

function taskDetailRows(task) {
    const creator = storeText(member(task, "createdStore")) + " / " + actorText(member(task, "creator"))
    const scope = member(task, "scope")
    return [
        { label: "任务标题", value: valueText(member(task, "title"), "暂无") },
        { label: "状态", value: statusText(member(task, "status")) },
        { label: "发生时间", value: dateTimeText(member(task, "eventAt")) },
        { label: "提醒范围", value: scopeText(scope === undefined || scope === null ? "store" : scope) },
        { label: "创建时间", value: dateTimeText(member(task, "createdAt")) },
        { label: "创建门店/员工", value: creator },
        { label: "终端", value: valueText(member(member(task, "createdTerminal"), "name"), "暂无") },
        { label: "来源订单号", value: valueText(member(task, "sourceOrderId"), "暂无") },
        { label: "提醒内容", value: valueText(member(task, "content"), "暂无") }
    ]
}

function notesOf(task) {
    const notes = member(task, "notes")
    return Array.isArray(notes) ? notes : []
}

function noteDetailText(note) {
    return storeText(member(note, "store")) + " / " + actorText(member(note, "operator")) + "  "
            + dateTimeText(member(note, "createdAt"))
}

function alertDetailRows(task) {
    const rows = [{ kind: "content", content: valueText(member(task, "content"), "暂无提醒内容"), detail: "" }]
    const notes = notesOf(task)
    for (let i = 0; i < notes.length; ++i)
        rows.push({ kind: "note", content: valueText(member(notes[i], "content")), detail: noteDetailText(notes[i]) })
    return rows
}

function orderTaskRowText(task) {
    return valueText(member(task, "title"), "未命名任务") + "，" + statusText(member(task, "status")) + "，创建时间 "
            + dateTimeText(member(task, "createdAt"))
}

// The manager's store filter: the two fixed choices, then the stores the service named.
function managerStoreRows(stores) {
    const rows = [{ id: "", name: "全部可查看门店" }, { id: "shared", name: "全部门店共享" }]
    for (let i = 0; i < stores.length; ++i)
        rows.push({ id: valueText(stores[i].id), name: valueText(stores[i].name) })
    return rows
}
