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
// edge is where the wide page keeps its coupon and order-search buttons.
function defaultDock(screen, width, height, margin, widePage) {
    const top = screen.availableY + margin
    const bottom = Math.max(top, screen.availableY + screen.availableHeight - height - margin)
    return {
        x: Math.max(screen.x + margin, screen.x + screen.width - width - margin),
        y: widePage ? bottom : top
    }
}

// The bubble beside the window on the side towards the screen's middle, at the window's height and
// kept inside the work area.
function beside(screen, floatRect, width, height, gap, margin) {
    const left = screen.x
    const top = screen.availableY
    const onRightHalf = floatRect.x + floatRect.width / 2 > left + screen.width / 2
    const targetX = onRightHalf ? floatRect.x - width - gap : floatRect.x + floatRect.width + gap
    const targetY = floatRect.y + Math.round((floatRect.height - height) / 2)
    return {
        x: Math.round(clamp(targetX, left + margin, Math.max(left + margin, left + screen.width - width - margin))),
        y: Math.round(clamp(targetY, top + margin, Math.max(top + margin, top + screen.availableHeight - height
                                                                          - margin)))
    }
}
