import QtQuick
import MerloApp

// Content made from its file the first time it is shown and then kept: a tab that is not on
// screen at start costs nothing until it is opened, and keeps its state once it was. The
// content takes the page as its required `page`.
Loader {
    id: loader

    required property CashierPage page
    property url file
    // Further initial properties of the content.
    property var properties: ({})

    function show() {
        if (visible)
            make()
    }

    // Made now, still hidden: for content a step the user has begun is about to show.
    function make() {
        if (status === Loader.Null)
            setSource(file, Object.assign({ page: page }, properties))
    }

    onVisibleChanged: show()
    Component.onCompleted: show()
}
