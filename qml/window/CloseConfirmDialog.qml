import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Asks what closing the window should do: a closed program announces no payments.
Dialog {
    id: dialog

    // The cashier page, whose palette the dialog is drawn in.
    property var pagePalette: null
    // "有一笔 X 元的收款结果未知" while a payment's outcome is unknown, the counter sale's named
    // after it likewise; else empty.
    property string unknownPaymentText: ""
    readonly property alias quitButton: quitButton
    readonly property alias minimizeButton: minimizeButton
    readonly property alias cancelButton: cancelButton
    readonly property string message: unknownPaymentText.length > 0
                                      ? qsTr("%1，请先核实顾客是否已扣款；关闭Tillmoro后收不到它的到账播报，建议最小化到后台。").arg(unknownPaymentText)
                                      : qsTr("关闭Tillmoro会导致订单播报无效，建议最小化到后台。")
    readonly property string spokenIntroduction: title + "。" + message
    readonly property PopupAccessibility accessibility: PopupAccessibility {
        target: dialog
        name: dialog.title
        description: dialog.message
    }

    signal quitRequested
    signal minimizeRequested
    // The dialog is open and its default button has the focus: time to announce it.
    signal shown

    function paletteColor(name, fallback) {
        return pagePalette && pagePalette[name] !== undefined ? pagePalette[name] : fallback
    }

    // Each opening starts on the default button, so the same keys always do the same thing.
    onOpened: {
        minimizeButton.forceActiveFocus(Qt.OtherFocusReason)
        shown()
    }

    title: qsTr("关闭Tillmoro")
    modal: true
    Overlay.modal: ShellModalOverlay {}
    focus: true
    closePolicy: Popup.CloseOnEscape
    leftPadding: 20
    rightPadding: 20
    width: Math.min((parent ? parent.width : 600) - 80, 520)
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0


    background: Rectangle {
        radius: 12
        color: dialog.paletteColor("surfaceColor", "#ffffff")
        border.width: 1
        border.color: dialog.paletteColor("softBorderColor", "#f4e8dc")
    }

    header: Label {
        text: dialog.title
        font.pixelSize: 20
        font.bold: true
        color: dialog.paletteColor("primaryTextColor", "#111111")
        leftPadding: 20
        rightPadding: 20
        topPadding: 18
        bottomPadding: 8
        background: null
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    contentItem: Label {
        text: dialog.message
        font.pixelSize: 16
        color: dialog.paletteColor("secondaryTextColor", "#555555")
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // The three choices in the order Windows gives a button box: accept, destructive, reject.
    // The dialog's own background is the surface; header and footer lie on it.
    footer: Pane {
        padding: 16
        background: null

        RowLayout {
            anchors.fill: parent
            spacing: 10

            CloseDialogButton {
                id: minimizeButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("最小化到托盘")
                primaryAction: true
                pagePalette: dialog.pagePalette
                onClicked: {
                    dialog.close()
                    dialog.minimizeRequested()
                }
            }
            CloseDialogButton {
                id: quitButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("退出系统")
                destructiveAction: true
                pagePalette: dialog.pagePalette
                onClicked: {
                    dialog.close()
                    dialog.quitRequested()
                }
            }
            CloseDialogButton {
                id: cancelButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("取消")
                pagePalette: dialog.pagePalette
                onClicked: dialog.close()
            }
        }
    }
}
