import QtQuick
import QtQuick.Controls

// Place of the code-plate binding popup until its form is built: the members the
// page uses, a link field that asks for the scanner, and the lookup of a scanned
// link on the real controller.
Popup {
    id: dialog

    property var controller: null
    property color surfaceColor
    property color textColor
    property color borderColor
    readonly property bool latinInputFocused: opened && linkField.activeFocus
    readonly property bool submitting: !!controller && controller.submitting === true
    readonly property bool busy: !!controller && (controller.busy === true || controller.submitting === true)
    // The link being looked up; a plate is looked up once per opening.
    property string linkText: ""
    property bool lookedUp: false
    readonly property alias linkField: linkField

    signal scannerRequested
    signal scannerReleased
    signal bindingSucceeded

    function acceptScan(code) {
        if (!opened || busy || lookedUp)
            return
        linkText = String(code === undefined || code === null ? "" : code).trim()
        lookedUp = true
        scannerReleased()
        if (controller)
            controller.lookup(linkText)
    }

    modal: true
    focus: true
    closePolicy: submitting ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)

    onAboutToShow: {
        linkText = ""
        lookedUp = false
        if (controller)
            controller.reset()
    }
    onClosed: scannerReleased()

    background: Rectangle {
        color: dialog.surfaceColor
        border.width: 1
        border.color: dialog.borderColor
        radius: 12
    }

    contentItem: TextField {
        id: linkField

        text: dialog.linkText
        placeholderText: qsTr("扫描或输入码牌链接")
        color: dialog.textColor
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("码牌链接")
        onActiveFocusChanged: {
            if (activeFocus && !dialog.busy)
                dialog.scannerRequested()
        }
    }

    Connections {
        target: dialog.controller
        ignoreUnknownSignals: true

        function onBound() {
            dialog.close()
            dialog.bindingSucceeded()
        }
    }
}
