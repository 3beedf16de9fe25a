import QtQuick
import QtQuick.Layouts
import MerloApp

// One figure of the summary strip: a title over its value.
Item {
    id: metric

    property string title: ""
    property string value: ""
    property bool empty: false
    property color ringBackdrop: "#ff8a50"

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumHeight: 36
    Layout.preferredWidth: 1
    implicitHeight: column.implicitHeight
    activeFocusOnTab: visible && !empty
    Accessible.ignored: empty
    Accessible.role: Accessible.StaticText
    Accessible.name: title + " " + value

    // The strip is a saturated gradient, where the usual ring colour can fade: near black,
    // or white on a dark strip.
    FocusRing {
        inside: true
        backdrop: metric.ringBackdrop
        border.color: AppTheme.contrastRatio("#111827", metric.ringBackdrop) >= 3 ? "#111827" : "#ffffff"
    }

    Column {
        id: column

        anchors.centerIn: parent
        width: parent.width
        spacing: 1

        Text {
            width: parent.width
            text: metric.title
            font.pixelSize: 12
            color: "white"
            opacity: 0.9
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        Text {
            width: parent.width
            text: metric.value
            font.pixelSize: 15
            font.bold: true
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
