import QtQuick
import QtQuick.Controls
import MerloApp

// A button of the code-plate dialog: Return and Enter click it as Space does.
Button {
    id: control

    property bool primary: false
    property color backdrop: "#ffffff"

    implicitHeight: 42
    activeFocusOnTab: true
    highlighted: primary
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: {
        if (enabled)
            clicked()
    }
    Keys.onReturnPressed: {
        if (enabled)
            clicked()
    }
    Keys.onEnterPressed: {
        if (enabled)
            clicked()
    }

    FocusRing {
        backdrop: control.backdrop
    }
}
