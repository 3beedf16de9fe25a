import QtQuick

// A part of the page made from its file with the page handed in as its required `page`. The page
// names its parts by file: a type the page names may not name the page's own type back (the
// engine refuses the cycle), and the parts do, to reach the page's members checked.
Loader {
    // Typed Item for the same reason: the page declares its parts.
    property Item page: null
    property url file
    // Further initial properties of the part.
    property var properties: ({})

    Component.onCompleted: setSource(file, Object.assign({ page: page }, properties))
}
