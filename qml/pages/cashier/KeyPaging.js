.pragma library

// Page keys and Tab stops over the scrolling body of a sheet. Page Up and Page Down move the view by
// a page and the reading goes on from the first row (or Tab stop) standing whole in the new view, so
// the keyboard never stays behind out of sight; at either end they go to the first or the last one.

// The range of contentY, a list's margins included.
function contentYRange(flickable) {
    const origin = flickable.originY || 0
    const top = origin - (flickable.topMargin || 0)
    const bottom = origin + Math.max(0, flickable.contentHeight || 0) + (flickable.bottomMargin || 0) - flickable.height
    return { top: top, bottom: Math.max(top, bottom) }
}

// Moves the view a page up (-1) or down (1), keeping `overlap` of the last page in view; false when
// the view already stood at that end.
function scrollPage(flickable, direction, overlap) {
    const range = contentYRange(flickable)
    const step = Math.max(overlap, flickable.height - overlap)
    const target = Math.max(range.top, Math.min(range.bottom, flickable.contentY + direction * step))
    if (Math.abs(target - flickable.contentY) < 0.5)
        return false
    flickable.contentY = target
    return true
}

// The first of the spans ({ top, bottom } in content coordinates, top to bottom) that stands whole
// in the view, else the first one partly in it; -1 when none is.
function firstShownSpan(spans, flickable) {
    const viewTop = flickable.contentY - 0.5
    const viewBottom = flickable.contentY + flickable.height + 0.5
    let partly = -1
    for (let i = 0; i < spans.length; ++i) {
        const span = spans[i]
        if (span.top >= viewTop && span.bottom <= viewBottom)
            return i
        if (partly < 0 && span.bottom > viewTop && span.top < viewBottom)
            partly = i
    }
    return partly
}

// The row index a page key reads on from in a list of detail items, after moving its view.
function pageListTarget(list, direction, overlap) {
    if (list.count === 0)
        return -1
    if (!scrollPage(list, direction, overlap))
        return direction > 0 ? list.count - 1 : 0
    list.forceLayout()
    const spans = []
    const indexes = []
    for (let i = 0; i < list.count; ++i) {
        const item = list.itemAtIndex(i)
        if (!item)
            continue
        spans.push({ top: item.y, bottom: item.y + item.height })
        indexes.push(i)
    }
    const found = firstShownSpan(spans, list)
    return found < 0 ? list.currentIndex : indexes[found]
}

// The one Tab stop of each block of a detail list (a block runs from one section heading to the
// next): the current row in its own block, the heading in every other one.
function blockTabStops(items, current) {
    const stops = []
    const count = items ? items.length : 0
    let start = 0
    for (let i = 1; i <= count; ++i) {
        if (i === count || (items[i] && items[i].type === "section")) {
            stops.push(current >= start && current < i ? current : start)
            start = i
        }
    }
    return stops
}

function inside(item, ancestor) {
    for (let node = item ? item.parent : null; node; node = node.parent) {
        if (node === ancestor)
            return true
    }
    return false
}

// A page of a scrolling body whose Tab stops are all made (a column, not a list): the keyboard goes
// to the first stop shown whole in the new view, or to the first or last stop at either end.
function pageFocusChain(flickable, direction, from, overlap) {
    const moved = scrollPage(flickable, direction, overlap)
    const stops = []
    for (let item = from, i = 0; item && i < 1000; ++i) {
        if (item.visible && inside(item, flickable.contentItem) && stops.indexOf(item) < 0)
            stops.push(item)
        item = item.nextItemInFocusChain(true)
        if (item === from)
            break
    }
    if (stops.length === 0)
        return false
    const spans = stops.map(function (item) {
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        return { item: item, top: top, bottom: top + item.height }
    })
    spans.sort(function (a, b) { return a.top - b.top })
    let target = null
    if (!moved) {
        target = spans[direction > 0 ? spans.length - 1 : 0].item
    } else {
        const found = firstShownSpan(spans, flickable)
        target = found >= 0 ? spans[found].item : null
    }
    if (target)
        target.forceActiveFocus(direction > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    return true
}
