import QtQuick
import QtQuick.Templates as T

// A popup's Escape and Back, taken on the release. A popup that closed on the press would hand the
// release to whatever takes the keyboard below it (the settings sheet cancels its edits on one).
// A release without its press here is not this popup's: the press closed a notice above it.
// The popup's content forwards its keys: Keys.onPressed: event => backKeys.press(event), and the
// same for released; `released` then runs the popup's back step. With `target` set, the keys that
// reach the popup itself are taken too: it holds the keyboard until it has put it on a control.
QtObject {
    id: keys

    property T.Popup target: null
    property bool pressSeen: false

    signal released()

    function isBackKey(event) {
        return event.key === Qt.Key_Escape || event.key === Qt.Key_Back
    }

    function press(event) {
        if (!isBackKey(event))
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            pressSeen = true
    }

    function release(event) {
        if (!isBackKey(event) || event.isAutoRepeat)
            return
        event.accepted = true
        const seen = pressSeen
        pressSeen = false
        if (seen)
            keys.released()
    }

    Component.onCompleted: {
        const item = target && target.contentItem ? target.contentItem.parent : null
        if (!item)
            return
        item.Keys.pressed.connect(keys.press)
        item.Keys.released.connect(keys.release)
    }
}
