import QtQuick
import QtQuick.Controls

// Place of the code-plate binding popup: the members the page uses, no form yet.
Popup {
    property var controller: null
    property color surfaceColor
    property color textColor
    property color borderColor
    readonly property bool latinInputFocused: false
    readonly property bool submitting: false

    signal scannerRequested
    signal scannerReleased
    signal bindingSucceeded

    // The last code the scanner handed over while the dialog was open.
    property string acceptedCode: ""

    function acceptScan(code) {
        acceptedCode = String(code)
    }

    modal: true
}
