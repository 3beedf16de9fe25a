import QtQuick

// A part of the page made from its file with the page handed in as its required `page`, the first
// time it is shown: the layout the platform does not use costs nothing. The page names its parts by
// file: a type the page names may not name the page's own type back (the engine refuses the
// cycle), and the parts do, to reach the page's members checked.
Loader {
    // Typed Item for the same reason: the page declares its parts.
    property Item page: null
    property url file
    // Further initial properties of the part.
    property var properties: ({})

    function make() {
        if (visible && status === Loader.Null)
            setSource(file, Object.assign({ page: page }, properties))
    }

    onVisibleChanged: make()
    Component.onCompleted: make()
}
