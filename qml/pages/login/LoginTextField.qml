import QtQuick
import QtQuick.Layouts
import MerloApp

// A text field of the login form. Android lays the page's own native input over it, so the
// field makes none itself; in screen-reader touch mode a first tap only focuses it, and it
// takes typing once activated.
StandardTextField {
    property bool editingActivated: false

    Layout.fillWidth: true
    Layout.preferredHeight: 40
    nativeInputEnabled: false
    inputMethodHints: Qt.ImhPreferLatin | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    font.pixelSize: 16
}
