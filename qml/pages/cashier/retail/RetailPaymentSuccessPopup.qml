import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "RetailCheckout.js" as RetailCheckout

// Confirms a settled retail payment and closes itself after two ticks; the focus goes back to
// the product field however it closes.
Popup {
    id: popup

    required property CashierPage page
    readonly property string titleText: RetailCheckout.successText(page)
    readonly property alias titleLabel: titleLabel
    readonly property alias detailLabel: detailLabel
    readonly property alias confirmButton: confirmButton
    readonly property alias countdownTimer: countdownTimer
    // The result is announced as the popup opens; a dialog named by it would say it a second time
    // as the keyboard enters it.
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: qsTr("付款结果")
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 24
    width: Math.min(page.width - 48, 400)
    height: contentItem.implicitHeight + 48
    x: Math.round((page.width - width) / 2)
    y: Math.round((page.height - height) / 2)

    onOpened: {
        page.retailPaymentSuccessCountdown = 2
        countdownTimer.restart()
        page.announce(titleText)
        Qt.callLater(function () {
            if (popup.opened)
                confirmButton.forceActiveFocus(Qt.OtherFocusReason)
        })
    }
    onClosed: {
        countdownTimer.stop()
        page.focusRetailProductField()
    }

    Timer {
        id: countdownTimer

        interval: popup.page.retailPaymentSuccessTickMs
        repeat: true
        onTriggered: {
            popup.page.retailPaymentSuccessCountdown -= 1
            if (popup.page.retailPaymentSuccessCountdown <= 0) {
                stop()
                popup.close()
            }
        }
    }

    background: Rectangle {
        radius: 8
        color: popup.page.surfaceColor
        border.width: 1
        border.color: popup.page.softBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 72
            Layout.preferredHeight: 72
            radius: 36
            color: "#16a34a"
            Accessible.ignored: true

            Text {
                anchors.centerIn: parent
                text: "✓"
                font.pixelSize: 46
                font.bold: true
                color: "#ffffff"
                Accessible.ignored: true
            }
        }

        Text {
            id: titleLabel

            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: popup.titleText
            font.pixelSize: 24
            font.bold: true
            wrapMode: Text.Wrap
            color: popup.page.primaryTextColor
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }

        Text {
            id: detailLabel

            Layout.fillWidth: true
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            text: popup.page.retailPaymentSuccessDetailText
            font.pixelSize: 16
            wrapMode: Text.Wrap
            color: popup.page.secondaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ActionButton {
            id: confirmButton

            Layout.fillWidth: true
            page: popup.page
            font.pixelSize: 17
            text: qsTr("确定（") + popup.page.retailPaymentSuccessCountdown + qsTr("秒）")
            onClicked: popup.close()
        }
    }
}
