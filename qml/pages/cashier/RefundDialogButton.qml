import QtQuick
import QtQuick.Controls
import MerloApp

// A button of the refund dialog: Return and Enter click it, a held key only once.
Button {
    id: control

    property color backdrop: "#ffffff"

    implicitHeight: 44
    font.pixelSize: 16
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: {
        if (enabled)
            clicked()
    }
    Keys.onPressed: function (event) {
        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (!event.isAutoRepeat && enabled)
            clicked()
    }

    FocusRing {
        backdrop: control.backdrop
    }
}
