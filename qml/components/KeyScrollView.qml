import QtQuick
import QtQuick.Controls

// A vertical scroll view that the keyboard scrolls too: Up and Down by a line,
// Page Up and Page Down by a page. The view itself takes no focus, so the popup
// around it hands it the keys its focused control leaves unused.
ScrollView {
    id: view

    property real lineStep: 40

    // A ScrollView's content item is the Flickable it scrolls.
    readonly property Flickable flickable: contentItem as Flickable

    function scrollTo(y) {
        const flick = flickable
        const bottom = Math.max(0, flick.contentHeight - flick.height)
        flick.contentY = Math.max(0, Math.min(bottom, y))
    }

    // Scrolls for a key press; true when the key was used.
    function handleKey(event) {
        const flick = flickable
        const page = Math.max(lineStep, flick.height - lineStep)
        let delta = 0
        if (event.key === Qt.Key_Up)
            delta = -lineStep
        else if (event.key === Qt.Key_Down)
            delta = lineStep
        else if (event.key === Qt.Key_PageUp)
            delta = -page
        else if (event.key === Qt.Key_PageDown)
            delta = page
        else
            return false
        event.accepted = true
        scrollTo(flick.contentY + delta)
        return true
    }

    clip: true
    contentWidth: availableWidth
}
