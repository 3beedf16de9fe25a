import QtQuick

// Content made the first time it is shown and then kept: a tab that is not on screen at
// start costs nothing until it is opened, and keeps its state once it was.
Loader {
    active: false
    onVisibleChanged: {
        if (visible)
            active = true
    }
    Component.onCompleted: {
        if (visible)
            active = true
    }
}
