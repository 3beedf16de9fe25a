import QtQuick
import QtQuick.Controls
import MerloApp

// The push button of the cashier page: filled accent or lighter secondary style
// in the page's theme, a one-line label that shrinks before it elides, an
// optional drawn icon, and the page's activation path for screen readers and Enter.
Button {
    id: control

    required property CashierPage page
    property bool secondary: false
    property string iconKind: ""
    property int iconSize: 18
    property int minimumTextPixelSize: 10
    property bool tapFeedback: false

    readonly property color labelColor: !enabled ? page.disabledTextColor
                                                 : secondary ? page.accentColor : page.accentTextColor

    font.pixelSize: 18
    font.bold: true
    leftPadding: 14
    rightPadding: 14
    topPadding: 12
    bottomPadding: 12
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: page.triggerAccessibleButton(control)
    Accessible.onScrollDownAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onScrollRightAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onNextPageAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onScrollUpAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onScrollLeftAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onPreviousPageAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onFocusedChanged: {
        if (Accessible.focused)
            page.keepSettingsControlVisible(control)
    }

    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(control, event)
    }
    onActiveFocusChanged: {
        if (activeFocus)
            page.keepSettingsControlVisible(control)
    }
    onPressedChanged: page.logAccessiblePointerPress(control, "ActionButton", pressed)
    onClicked: {
        if (tapFeedback)
            page.playAndroidTapFeedback("action-button")
        page.logAccessibleButtonClicked(control, "ActionButton")
    }

    background: Rectangle {
        radius: 8
        border.width: 1
        border.color: control.secondary ? control.page.accentBorderColor : "transparent"
        color: !control.enabled ? (control.page.darkMode ? "#374151" : "#dddddd")
                                : control.secondary ? (control.down ? control.page.orangePanelColor
                                                                    : control.page.orangeSoftColor)
                                                    : (control.down ? control.page.accentPressedColor
                                                                    : control.page.accentColor)
    }

    contentItem: Item {
        implicitWidth: (icon.visible ? control.iconSize + 7 : 0) + label.implicitWidth
        implicitHeight: Math.max(label.implicitHeight, icon.visible ? control.iconSize : 0)
        Accessible.ignored: true

        Row {
            id: row

            anchors.fill: parent
            spacing: icon.visible ? 7 : 0
            Accessible.ignored: true

            // Most buttons draw no pictogram: its items are made only for one that does.
            Loader {
                id: icon

                active: control.iconKind.length > 0
                visible: active
                width: visible ? control.iconSize : 0
                height: visible ? control.iconSize : 0
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true

                // The button's ids, read from an unbound component.
                // qmllint disable unqualified
                sourceComponent: PaymentActionIcon {
                    kind: control.iconKind
                    iconColor: control.labelColor
                }
                // qmllint enable unqualified
            }

            Text {
                id: label

                width: row.width - (icon.visible ? icon.width + row.spacing : 0)
                height: row.height
                text: control.text
                // The control's whole font: its family alone would drop the fallback families, and a
                // system without the first would draw the label in another face.
                font: control.font
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.min(control.font.pixelSize, control.minimumTextPixelSize)
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                horizontalAlignment: icon.visible ? Text.AlignLeft : Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: control.labelColor
                Accessible.ignored: true
            }
        }
    }

    FocusRing {
        backdrop: control.page ? control.page.surfaceColor : "#ffffff"
        ownerRadius: 8
    }

    A11yTouchGuard {
        page: control.page
        controlName: "ActionButton"
        controlText: control.text
    }
}
