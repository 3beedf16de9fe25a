import QtQuick

// Where the keyboard is, as a screen reader meets it. `problem` answers "" when the item and every
// item above it are shown, it has a name, it lies inside `within` (the page or a sheet, not the
// window's root), and when it lies in `flickable`'s content it is within the part in view; otherwise
// what is wrong, for the failure message.
QtObject {
    function describe(item) {
        if (!item)
            return "null"
        const name = String(item.Accessible.name || "")
        return String(item) + (name.length > 0 ? " \"" + name + "\"" : "")
    }

    function problem(item, within, flickable) {
        if (!item)
            return "nothing has the keyboard"
        for (let node = item; node; node = node.parent) {
            if (node.visible !== true)
                return describe(item) + " is hidden: " + describe(node) + " is not shown"
        }
        if (String(item.Accessible.name || "").trim().length === 0)
            return describe(item) + " has no name"
        let inside = false
        for (let node = item.parent; node && !inside; node = node.parent)
            inside = node === within
        if (within && !inside)
            return describe(item) + " is outside " + describe(within)
        let scrolled = false
        for (let node = item.parent; flickable && node && !scrolled; node = node.parent)
            scrolled = node === flickable.contentItem
        if (scrolled) {
            const top = item.mapToItem(flickable, 0, 0).y
            if (top < -0.5 || top + item.height > flickable.height + 0.5)
                return describe(item) + " lies outside the part in view: top " + top.toFixed(1) + ", height "
                        + item.height.toFixed(1) + ", view " + flickable.height.toFixed(1)
        }
        return ""
    }
}
