import QtQuick
import QtQuick.Layouts

// One title and figure of a summary panel, white on the panel's gradient. Below a 720 px
// page the title may wrap to two small lines; the figure always stays on one.
ColumnLayout {
    id: metric

    property string title: ""
    property string value: ""
    property bool wide: false

    Layout.fillWidth: true
    spacing: 2
    Accessible.ignored: true

    Text {
        Layout.fillWidth: true
        text: metric.title
        color: "#ffffff"
        opacity: 0.9
        font.pixelSize: metric.wide ? 14 : 10
        wrapMode: Text.Wrap
        maximumLineCount: metric.wide ? 1 : 2
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    Text {
        Layout.fillWidth: true
        text: metric.value
        color: "#ffffff"
        font.pixelSize: metric.wide ? 26 : 16
        font.bold: true
        maximumLineCount: 1
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
