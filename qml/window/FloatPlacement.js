.pragma library

// Where the floating window and its notice bubble sit on a screen, apart from the windows: a screen is
// the geometry record of the floating window (x, width, availableY, availableHeight), a rectangle
// { x, y, width, height }.

function clamp(value, minimum, maximum) {
    return Math.max(minimum, Math.min(maximum, value))
}

// The first dock, before the cashier moves the window: the right edge, where the counter page leaves
// it free. The wide page ends in the order table, whose last columns hold only text, so the window
// sits low; the narrow page begins with a centred title, so it sits at the top. The middle of the
// edge is where the wide page keeps its coupon and order-search buttons. hostTop, when given, is where
// the station window's own area begins on the desktop, under its title bar.
function defaultDock(screen, width, height, margin, widePage, hostTop) {
    const top = screen.availableY + margin
    const bottom = Math.max(top, screen.availableY + screen.availableHeight - height - margin)
    // Within the narrow page's header, not over the window's title bar and its buttons: the tab's
    // first row under it (the orders tab's kind bar) stays free.
    const headerTop = hostTop === undefined || hostTop === null ? screen.availableY
                                                                : clamp(hostTop, screen.availableY,
                                                                        screen.availableY + screen.availableHeight - height)
    const inHeader = headerTop + Math.max(0, Math.min(margin, Math.floor((narrowHeaderHeight - height) / 2)))
    return {
        x: Math.max(screen.x + margin, screen.x + screen.width - width - margin),
        y: widePage ? bottom : inHeader
    }
}

// The narrow page's header, across the top of the station's window.
const narrowHeaderHeight = 62

// The bubble's size: beside the narrow page's header it is no taller than the header, so that the
// tab's first row (the orders tab's kind bar) stays free.
function bubbleSize(widePage) {
    return { width: 250, height: widePage ? 86 : narrowHeaderHeight - 10 }
}

// The bubble beside the window on the side towards the screen's middle, at the window's height and
// kept inside the work area: centred on it, or level with its top beside the narrow page's header.
function beside(screen, floatRect, width, height, gap, margin, alignTop) {
    const left = screen.x
    const top = screen.availableY
    const onRightHalf = floatRect.x + floatRect.width / 2 > left + screen.width / 2
    const targetX = onRightHalf ? floatRect.x - width - gap : floatRect.x + floatRect.width + gap
    const targetY = alignTop === true ? floatRect.y : floatRect.y + Math.round((floatRect.height - height) / 2)
    // Level with a window docked in the header, closer to the screen's top than the margin.
    const upper = alignTop === true ? Math.min(top + margin, floatRect.y) : top + margin
    return {
        x: Math.round(clamp(targetX, left + margin, Math.max(left + margin, left + screen.width - width - margin))),
        y: Math.round(clamp(targetY, upper, Math.max(upper, top + screen.availableHeight - height - margin)))
    }
}
