import QtQuick
import MerloApp

// A payment or platform name drawn in its brand's colours; decoration only, so
// screen readers skip it (the row's own text names the brand).
Item {
    id: pill

    required property CashierPage page
    property string label: ""
    property bool compact: false
    property int fontSize: 14
    readonly property var pillStyle: page ? page.brandPillStyle(label)
                                          : { background: "#f3f4f6", foreground: "#374151", border: "#e5e7eb",
                                              kind: "normal" }
    readonly property int horizontalPadding: compact ? 18 : 22
    readonly property bool shiftedCopiesShown: cyanCopy.visible && redCopy.visible
    readonly property bool outlined: labelText.style === Text.Outline
    // The width the label wants with its padding. The squeeze test reads this rather than
    // implicitWidth: reading implicitWidth while the layout around the pill resizes it re-entered
    // labelWidth (a binding loop on every row).
    readonly property real naturalWidth: Math.max(compact ? 54 : 62, metrics.advanceWidth + horizontalPadding)
    // Squeezed narrower than its label wants (a narrow table), the pill gives up its padding first,
    // then shrinks the label, rather than showing only an ellipsis.
    readonly property int squeezedPadding: 6
    readonly property real labelWidth: Math.max(0, width - (width < naturalWidth ? squeezedPadding : horizontalPadding))
    // The narrowest the pill can be with its label still at full size: its padding given up.
    readonly property real fullSizeWidth: Math.min(naturalWidth, Math.ceil(metrics.advanceWidth) + squeezedPadding)

    visible: label.length > 0
    implicitWidth: naturalWidth
    implicitHeight: compact ? 24 : 26
    Accessible.ignored: true

    TextMetrics {
        id: metrics

        font.pixelSize: pill.fontSize
        font.bold: true
        text: pill.label
    }

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: pill.pillStyle.background
        border.width: 1
        border.color: pill.pillStyle.border
    }

    // The short-video platform's mark: a cyan and a red copy offset under the label.
    Text {
        id: cyanCopy

        anchors.centerIn: parent
        anchors.horizontalCenterOffset: -1
        anchors.verticalCenterOffset: 1
        visible: pill.pillStyle.kind === "douyin"
        width: labelText.width
        text: pill.label
        font: labelText.font
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        color: pill.pillStyle.accentCyan || "#25F4EE"
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }

    Text {
        id: redCopy

        anchors.centerIn: parent
        anchors.horizontalCenterOffset: 1
        anchors.verticalCenterOffset: -1
        visible: pill.pillStyle.kind === "douyin"
        width: labelText.width
        text: pill.label
        font: labelText.font
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        color: pill.pillStyle.accentRed || "#FE2C55"
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }

    Text {
        id: labelText

        anchors.centerIn: parent
        width: pill.labelWidth
        text: pill.label
        font.pixelSize: pill.fontSize
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        font.bold: true
        color: pill.pillStyle.foreground
        style: pill.pillStyle.kind === "union" ? Text.Outline : Text.Normal
        styleColor: "#FFFFFF"
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
