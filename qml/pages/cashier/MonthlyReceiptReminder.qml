import QtQuick
import QtQuick.Controls

// Place of the month's receipt notice. The check against the order controller is
// not built yet: it never asks and never opens by itself.
Popup {
    property var controller: null
    property bool featureEnabled: false
    property bool authenticated: false
    property string account: ""
    property string shopId: ""
    property bool queryAllowed: false
    property bool displayAllowed: false
    property color surfaceColor
    property color textColor
    property color borderColor

    function requestClose() {
        close()
    }

    modal: true
    closePolicy: Popup.NoAutoClose
}
