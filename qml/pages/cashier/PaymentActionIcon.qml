import QtQuick

// Small one-colour pictograms of the payment buttons, drawn into whatever square
// box the parent gives: "qr", "scanner", "pos" and "coupon"; anything else draws nothing.
Item {
    id: icon

    property string kind: ""
    property color iconColor: "#ffffff"
    readonly property real stroke: Math.max(1, Math.round(width * 0.08))
    // The QR pictogram's finder squares (top-left corners, in parts of the box) and its dots.
    readonly property var finderCorners: [[0.08, 0.08], [0.58, 0.08], [0.08, 0.58]]
    readonly property var dotPlaces: [0, 1, 2]

    Accessible.ignored: true
    activeFocusOnTab: false

    Item {
        anchors.fill: parent
        visible: icon.kind === "qr"
        Accessible.ignored: true

        Repeater {
            // The three finder squares; each carries its geometry and colour, as a delegate cannot
            // reach the icon's ids.
            model: icon.finderCorners.map(function (corner) {
                return { x: corner[0] * icon.width, y: corner[1] * icon.height, size: 0.32 * icon.width,
                         stroke: icon.stroke, color: icon.iconColor }
            })

            Rectangle {
                required property var modelData

                x: modelData.x
                y: modelData.y
                width: modelData.size
                height: width
                radius: 2
                color: "transparent"
                border.width: modelData.stroke
                border.color: modelData.color
            }
        }
        Rectangle {
            x: 0.58 * icon.width; y: 0.58 * icon.height
            width: 0.12 * icon.width; height: width; radius: 1
            color: icon.iconColor
        }
        Rectangle {
            x: 0.76 * icon.width; y: 0.58 * icon.height
            width: 0.14 * icon.width; height: width; radius: 1
            color: icon.iconColor
        }
        Rectangle {
            x: 0.58 * icon.width; y: 0.78 * icon.height
            width: 0.32 * icon.width; height: 0.12 * icon.height; radius: 1
            color: icon.iconColor
        }
    }

    Item {
        anchors.fill: parent
        visible: icon.kind === "scanner"
        Accessible.ignored: true

        Rectangle {
            width: 0.76 * icon.width; height: 0.46 * icon.height
            x: (icon.width - width) / 2; y: 0.2 * icon.height
            radius: 4
            color: "transparent"
            border.width: icon.stroke
            border.color: icon.iconColor
        }
        Rectangle {
            width: 0.58 * icon.width; height: 0.1 * icon.height
            x: (icon.width - width) / 2; y: 0.7 * icon.height
            radius: height / 2
            color: icon.iconColor
        }
        Rectangle {
            x: 0.24 * icon.width; y: 0.38 * icon.height
            width: 0.52 * icon.width; height: Math.max(1, 0.07 * icon.height)
            radius: height / 2
            color: icon.iconColor
        }
    }

    Item {
        anchors.fill: parent
        visible: icon.kind === "pos"
        Accessible.ignored: true

        Rectangle {
            width: 0.68 * icon.width; height: 0.84 * icon.height
            anchors.centerIn: parent
            radius: 4
            color: "transparent"
            border.width: icon.stroke
            border.color: icon.iconColor
        }
        Rectangle {
            width: 0.42 * icon.width; height: 0.2 * icon.height
            x: (icon.width - width) / 2; y: 0.22 * icon.height
            radius: 2
            opacity: 0.55
            color: icon.iconColor
        }
        Repeater {
            // The three dots, each carrying its place and colour.
            model: icon.dotPlaces.map(function (dot) {
                return { x: (0.31 + 0.18 * dot) * icon.width, y: 0.58 * icon.height, size: 0.12 * icon.width,
                         color: icon.iconColor }
            })

            Rectangle {
                required property var modelData

                x: modelData.x
                y: modelData.y
                width: modelData.size
                height: width
                radius: width / 2
                color: modelData.color
            }
        }
    }

    Item {
        anchors.fill: parent
        visible: icon.kind === "coupon"
        Accessible.ignored: true

        Rectangle {
            width: 0.82 * icon.width; height: 0.56 * icon.height
            anchors.centerIn: parent
            radius: 4
            color: "transparent"
            border.width: icon.stroke
            border.color: icon.iconColor
        }
        Text {
            anchors.centerIn: parent
            text: "✓"
            font.bold: true
            font.pixelSize: Math.max(1, 0.58 * icon.height)
            color: icon.iconColor
            Accessible.ignored: true
        }
    }
}
