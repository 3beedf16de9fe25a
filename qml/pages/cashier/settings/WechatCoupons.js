.pragma library
.import "../PageValues.js" as Values

// Pure helpers of the WeChat coupon rules: amounts typed in yuan, the editor's day, time and
// activity checks and the texts the pane shows. No page state here.

const tagPattern = /^[A-Za-z0-9_-]{1,32}(\|[A-Za-z0-9_-]{1,32})*$/
const amountPattern = /^(\d+)(?:\.(\d{1,2}))?$/
const timePattern = /^([01]\d|2[0-3]):[0-5]\d$/
const dateTimePattern = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})$/
const maxCents = Values.MAX_INT_CENTS
const weekdayNames = ["周一", "周二", "周三", "周四", "周五", "周六", "周日"]

const tagMessage = "每个优惠标记需为1至32位字母、数字、下划线或短横线，多个标记使用 | 分隔"
const thresholdMessage = "请输入大于0且最多两位小数的门槛金额"
const timeFormatMessage = "请输入正确的四位数时间格式，例如 0800"
const timeOrderMessage = "结束时间不得早于开始时间"
const activityFormatMessage = "请输入正确的活动开始和结束日期时间，例如 202609041030"
const activityOrderMessage = "活动结束日期必须晚于活动开始日期"

// Cents of a positive yuan amount with at most two decimals; -1 for anything else.
// The editor takes the plain form only; the cents are the page's one yuan-to-cents rule.
function yuanTextToCents(value) {
    const text = Values.textOf(value).trim()
    if (!amountPattern.test(text))
        return -1
    const cents = Values.amountCentsFromText(text)
    return cents > 0 && cents <= maxCents ? cents : -1
}

function validTag(value) {
    return tagPattern.test(Values.textOf(value).trim())
}

// Every rule's tags in order of first appearance, each once.
function uniqueWechatCouponTags(coupons) {
    const tags = []
    const list = Array.isArray(coupons) ? coupons : []
    for (let i = 0; i < list.length; ++i) {
        const pieces = Values.textOf(list[i] ? list[i].tag : "").split("|")
        for (let j = 0; j < pieces.length; ++j) {
            const tag = pieces[j].trim()
            if (tag.length > 0 && tags.indexOf(tag) < 0)
                tags.push(tag)
        }
    }
    return tags
}

function wechatCouponModeText(mode) {
    if (mode === "exact")
        return "金额等于门槛时自动使用"
    if (mode === "atLeast")
        return "金额等于或大于门槛时自动使用"
    return "手动选择"
}

function wechatCouponActivityPeriodText(coupon) {
    if (!coupon || coupon.activityPeriodEnabled !== true)
        return ""
    return "活动有效期：" + Values.textOf(coupon.activityStartAt) + " 至 " + Values.textOf(coupon.activityEndAt)
}

function wechatCouponDayLabel(scheduleType, day) {
    if (scheduleType === "month")
        return day + "号"
    const index = Number(day) - 1
    return index >= 0 && index < weekdayNames.length ? weekdayNames[index] : ""
}

// "yyyy-MM-dd HH:mm" naming a local minute that exists: 30 February or day 00 are refused.
function validWechatCouponActivityDateTime(value) {
    const match = dateTimePattern.exec(Values.textOf(value).trim())
    if (match === null)
        return false
    const year = Number(match[1])
    const month = Number(match[2])
    const day = Number(match[3])
    const hour = Number(match[4])
    const minute = Number(match[5])
    if (year < 1 || month < 1 || month > 12 || hour > 23 || minute > 59)
        return false
    // setFullYear, because the Date constructor reads years below 100 as 19xx.
    const date = new Date(2000, 0, 1, 0, 0, 0, 0)
    date.setFullYear(year, month - 1, day)
    date.setHours(hour, minute, 0, 0)
    return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day
            && date.getHours() === hour && date.getMinutes() === minute
}

function activityPeriodError(enabled, startText, endText) {
    if (enabled !== true)
        return ""
    const start = Values.textOf(startText).trim()
    const end = Values.textOf(endText).trim()
    if (!validWechatCouponActivityDateTime(start) || !validWechatCouponActivityDateTime(end))
        return activityFormatMessage
    // The fixed-width form orders by time as plain text.
    return end > start ? "" : activityOrderMessage
}

// A time still being typed (shorter than "HH:mm") is judged only when the rule is saved.
function timeError(startText, endText, requireComplete) {
    const start = Values.textOf(startText).trim()
    const end = Values.textOf(endText).trim()
    function wrong(time) {
        return time.length > 0 && !timePattern.test(time) && (requireComplete === true || time.length === 5)
    }
    if (wrong(start) || wrong(end))
        return timeFormatMessage
    if (timePattern.test(start) && timePattern.test(end) && start > end)
        return timeOrderMessage
    return ""
}

function scheduleTypeOf(value) {
    return value === "month" || value === "week" ? value : "none"
}

function lastDay(scheduleType) {
    return scheduleType === "month" ? 31 : 7
}

function defaultWechatCouponDaysText(scheduleType) {
    const days = []
    for (let day = 1; day <= lastDay(scheduleType); ++day)
        days.push(day)
    return days.join(",")
}

function selectedDays(daysText, scheduleType) {
    const last = lastDay(scheduleType)
    const days = []
    const parts = Values.textOf(daysText).split(",")
    for (let i = 0; i < parts.length; ++i) {
        const part = parts[i].trim()
        const day = part.length > 0 ? Number(part) : NaN
        if (Number.isInteger(day) && day >= 1 && day <= last && days.indexOf(day) < 0)
            days.push(day)
    }
    return days.sort(function (a, b) { return a - b })
}

function daySelected(daysText, day) {
    return ("," + Values.textOf(daysText) + ",").indexOf("," + day + ",") >= 0
}

function toggledDaysText(daysText, scheduleType, day) {
    const days = selectedDays(daysText, scheduleType)
    const at = days.indexOf(Number(day))
    if (at >= 0)
        days.splice(at, 1)
    else
        days.push(Number(day))
    return days.sort(function (a, b) { return a - b }).join(",")
}

// The editor's fields for a stored rule, or for a new one when there is none.
function editorFields(rule, formatCents) {
    const has = rule !== null && rule !== undefined && typeof rule === "object"
    const activity = has && rule.activityPeriodEnabled === true
    const days = has && Array.isArray(rule.days) ? rule.days : []
    const startTime = has ? Values.textOf(rule.startTime) : ""
    const endTime = has ? Values.textOf(rule.endTime) : ""
    let scheduleType = "none"
    if (days.length > 0 || startTime.length > 0 || endTime.length > 0)
        scheduleType = rule.scheduleType === "month" ? "month" : "week"
    return {
        name: has ? Values.textOf(rule.name) : "",
        tag: has ? Values.textOf(rule.tag) : "",
        thresholdText: has && rule.thresholdCents !== undefined ? formatCents(Number(rule.thresholdCents)) : "",
        mode: has && Values.textOf(rule.mode).length > 0 ? Values.textOf(rule.mode) : "manual",
        scheduleType: scheduleType,
        daysText: days.join(","),
        startTime: startTime,
        endTime: endTime,
        activityPeriodEnabled: activity,
        activityStartAt: activity ? Values.textOf(rule.activityStartAt) : "",
        activityEndAt: activity ? Values.textOf(rule.activityEndAt) : ""
    }
}

// The first failed check of the editor's fields as { message, timeError }, or the rule to store.
function ruleFromFields(fields) {
    const name = Values.textOf(fields.name).trim()
    if (name.length === 0)
        return { message: "请输入优惠券名称" }
    const tag = Values.textOf(fields.tag).trim()
    if (!validTag(tag))
        return { message: tagMessage }
    const cents = yuanTextToCents(fields.thresholdText)
    if (cents <= 0)
        return { message: thresholdMessage }
    const timeMessage = timeError(fields.startTime, fields.endTime, true)
    if (timeMessage.length > 0)
        return { message: timeMessage, timeError: true }
    const activityMessage = activityPeriodError(fields.activityPeriodEnabled, fields.activityStartAt,
                                                fields.activityEndAt)
    if (activityMessage.length > 0)
        return { message: activityMessage }
    const scheduleType = scheduleTypeOf(fields.scheduleType)
    const limited = scheduleType !== "none"
    const activity = fields.activityPeriodEnabled === true
    return {
        rule: {
            name: name,
            tag: tag,
            thresholdCents: cents,
            mode: Values.textOf(fields.mode),
            scheduleType: scheduleType === "month" ? "month" : "week",
            days: limited ? selectedDays(fields.daysText, scheduleType) : [],
            startTime: limited ? Values.textOf(fields.startTime).trim() : "",
            endTime: limited ? Values.textOf(fields.endTime).trim() : "",
            activityPeriodEnabled: activity,
            activityStartAt: activity ? Values.textOf(fields.activityStartAt).trim() : "",
            activityEndAt: activity ? Values.textOf(fields.activityEndAt).trim() : ""
        }
    }
}
