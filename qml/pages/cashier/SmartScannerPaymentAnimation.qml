import QtQuick
import MerloApp

// A phone showing a QR code sinks onto the scanner box and rises again while a
// glow above the box pulses: the picture of "hold your code to the box". Drawn
// from plain rectangles in the page palette; decorative, so hidden from
// accessibility, and animated only while it is on screen.
Item {
    id: root

    required property CashierPage page

    readonly property var qrPattern: [
        1, 1, 1, 0, 1, 0, 1, 1, 1,
        1, 0, 1, 0, 0, 1, 0, 1, 0,
        1, 1, 1, 0, 1, 0, 1, 1, 1,
        0, 0, 0, 1, 1, 0, 1, 0, 0,
        1, 0, 1, 0, 1, 1, 1, 0, 1,
        0, 0, 1, 0, 1, 1, 1, 1, 0,
        1, 1, 0, 1, 0, 0, 1, 0, 1,
        0, 1, 0, 1, 1, 1, 0, 1, 1,
        1, 0, 1, 0, 1, 0, 1, 1, 1
    ]
    // The phone's lowest point: its middle on the box's top edge, but at least 28 px of travel.
    readonly property real phoneTravel: Math.max(28, scannerBox.y - phone.height / 2)
    readonly property bool running: root.visible
    // One loop of the picture; its steps keep their shares of it.
    readonly property int periodMs: root.page ? root.page.smartScannerAnimationPeriodMs : 2000

    readonly property alias scanGlow: scanGlow
    readonly property alias scannerBox: scannerBox
    readonly property alias phone: phone
    readonly property alias phoneScreen: phoneScreen

    Accessible.ignored: true

    Rectangle {
        id: scanGlow

        width: scannerBox.width * 0.78
        height: Math.max(24, root.height * 0.26)
        x: scannerBox.x + (scannerBox.width - width) / 2
        y: scannerBox.y + 8 - height
        radius: 12
        color: root.page ? root.page.themeAnimationColor(root.page.accentColor) : "#f97316"
        opacity: 0.16
        Accessible.ignored: true
    }

    Rectangle {
        id: scannerBox

        width: Math.min(root.width * 0.52, 190)
        height: Math.max(54, root.height * 0.36)
        x: Math.round((root.width - width) / 2)
        y: root.height - 2 - height
        radius: 16
        color: root.page ? root.page.accentColor : "#f97316"
        border.width: 2
        border.color: root.page ? root.page.accentBorderColor : "#ea580c"
        Accessible.ignored: true

        Rectangle {
            width: scannerBox.width - 42
            height: 18
            radius: 9
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            color: root.page ? root.page.orangeSoftColor : "#fff7ed"
            opacity: 0.94
        }

        Rectangle {
            width: scannerBox.width - 64
            height: 5
            radius: 3
            anchors.horizontalCenter: parent.horizontalCenter
            y: scannerBox.height - 12 - height
            color: root.page ? root.page.themeFeedbackColor(root.page.accentColor, true) : "#c2410c"
            opacity: 0.34
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            spacing: 5

            Rectangle {
                width: 6
                height: 6
                radius: 3
                color: "#ffffff"
                opacity: 0.95
            }

            Rectangle {
                width: 6
                height: 6
                radius: 3
                color: "#ffffff"
                opacity: 0.55
            }
        }
    }

    Item {
        id: phone

        property real phoneScale: 1

        z: 2
        width: Math.min(root.width * 0.27, 94)
        height: width * 1.52
        x: Math.round((root.width - width) / 2)
        y: 0
        scale: phoneScale
        transformOrigin: Item.Center
        Accessible.ignored: true

        Rectangle {
            anchors.fill: parent
            radius: phone.width * 0.18
            color: "#111827"
            border.width: 2
            border.color: "#374151"
        }

        Rectangle {
            id: phoneScreen

            x: phone.width * 0.11
            y: phone.height * 0.1
            width: phone.width - 2 * phone.width * 0.11
            height: phone.height - phone.height * 0.1 - phone.height * 0.12
            radius: 8
            color: "#ffffff"

            Item {
                id: qrPicture

                readonly property real cell: side / 9
                readonly property real side: Math.min(phoneScreen.width - 16, phoneScreen.height - 18)

                width: side
                height: side
                anchors.centerIn: parent

                Repeater {
                    // Each cell carries its place and size: a delegate cannot reach the picture's ids.
                    model: root.qrPattern.map(function (on, i) {
                        return { on: on === 1, column: i % 9, row: Math.floor(i / 9), cell: qrPicture.cell }
                    })

                    Rectangle {
                        required property var modelData

                        visible: modelData.on
                        x: modelData.column * modelData.cell
                        y: modelData.row * modelData.cell
                        width: modelData.cell - 1
                        height: modelData.cell - 1
                        color: "#111827"
                    }
                }
            }
        }

        Rectangle {
            width: phone.width * 0.28
            height: 3
            radius: 2
            anchors.horizontalCenter: parent.horizontalCenter
            y: phone.height - phone.height * 0.05 - height
            color: "#9ca3af"
        }
    }

    // The three loops share one period and restart together from their
    // first step whenever the picture shows again.
    SequentialAnimation {
        running: root.running
        loops: Animation.Infinite

        NumberAnimation {
            target: scanGlow
            property: "opacity"
            from: 0.08
            to: 0.26
            duration: root.periodMs * 950 / 2000
            easing.type: Easing.InOutSine
        }
        NumberAnimation {
            target: scanGlow
            property: "opacity"
            from: 0.26
            to: 0.08
            duration: root.periodMs * 1050 / 2000
            easing.type: Easing.InOutSine
        }
    }

    SequentialAnimation {
        running: root.running
        loops: Animation.Infinite

        NumberAnimation {
            target: phone
            property: "y"
            from: 0
            to: root.phoneTravel
            duration: root.periodMs * 1250 / 2000
            easing.type: Easing.InOutCubic
        }
        PauseAnimation {
            duration: root.periodMs * 280 / 2000
        }
        NumberAnimation {
            target: phone
            property: "y"
            from: root.phoneTravel
            to: 0
            duration: root.periodMs * 470 / 2000
            easing.type: Easing.OutCubic
        }
    }

    SequentialAnimation {
        running: root.running
        loops: Animation.Infinite

        NumberAnimation {
            target: phone
            property: "phoneScale"
            from: 1
            to: 0.92
            duration: root.periodMs * 1250 / 2000
            easing.type: Easing.InOutCubic
        }
        PauseAnimation {
            duration: root.periodMs * 280 / 2000
        }
        NumberAnimation {
            target: phone
            property: "phoneScale"
            from: 0.92
            to: 1
            duration: root.periodMs * 470 / 2000
            easing.type: Easing.OutCubic
        }
    }
}
