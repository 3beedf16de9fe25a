import QtQuick
import QtQuick.Layouts
import MerloApp

// One figure of the summary strip: a title over its value. The strip speaks for its figures.
Item {
    id: metric

    property string title: ""
    property string value: ""

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumHeight: 36
    Layout.preferredWidth: 1
    implicitHeight: column.implicitHeight
    Accessible.ignored: true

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
