import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "PaymentFlow.js" as PaymentFlow

// The cashier's working area on the desktop collect tab: terminal, amount,
// status, keypad and the buttons that start a payment. The logic is the page's.
Rectangle {
    id: panel

    required property CashierPage page
    readonly property alias terminalButton: terminalButton
    readonly property alias amountField: desktopAmountField
    readonly property alias deleteButton: deleteButton
    readonly property alias resetButton: resetButton
    readonly property alias inlineMessage: desktopCashierInlineMessage
    readonly property alias keypadKeys: keypadRepeater
    readonly property alias scanButton: scanButton
    readonly property alias qrButton: qrButton
    readonly property alias posCardButton: posCardButton
    readonly property alias posScanButton: posScanButton
    readonly property alias statusText: statusText
    readonly property alias unknownDismissButton: unknownDismissButton
    readonly property alias candidateButtons: candidateButtons
    readonly property var keys: ["1", "2", "3", "+", "4", "5", "6", "-", "7", "8", "9", "×", "=", "0", ".", "÷"]
    // Not while a payment runs, nor while the last one's outcome is unknown and not yet set aside.
    readonly property bool startsPayments: !page.paymentActionBusy() && !page.paymentOutcomeUnknown()

    // What its rows ask for: an unknown outcome's words and steps may need more than the usual
    // panel, and the tab gives them room rather than cutting them.
    // Counted from its rows' fixed sizes: the layout's own implicit height follows the keypad's
    // filled height, which follows this.
    readonly property real neededHeight: 2 * panelColumn.anchors.margins + 34 + statusText.implicitHeight + 36 + 30
                                         + 4 * 28 + 4 * panelColumn.spacing
                                         + (messageRow.visible ? messageRow.Layout.preferredHeight + panelColumn.spacing : 0)
                                         + (candidateButtons.visible ? candidateButtons.implicitHeight + panelColumn.spacing : 0)
                                         + (unknownDismissButton.visible ? unknownDismissButton.implicitHeight
                                                                           + panelColumn.spacing : 0)

    radius: 12
    color: page.surfaceColor
    border.width: 1
    border.color: page.softBorderColor
    Accessible.ignored: true

    ColumnLayout {
        id: panelColumn

        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Text {
                text: qsTr("收款终端")
                color: panel.page.primaryTextColor
                font.pixelSize: 16
                font.bold: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            TerminalSelectorButton {
                id: terminalButton

                Layout.fillWidth: true
                Layout.preferredHeight: 34
                page: panel.page
                text: panel.page.terminalSelectorText()
                // Says what it selects, not only the terminal it shows.
                Accessible.name: qsTr("收款终端，") + text
                onClicked: {
                    if (panel.page.terminals.length > 1)
                        panel.page.terminalSheet.open()
                    else if (panel.page.hasPayment)
                        panel.page.paymentControllerObject().loadTerminals()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true

            Text {
                Layout.fillWidth: true
                text: qsTr("收款金额")
                color: panel.page.primaryTextColor
                font.pixelSize: 16
                font.bold: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                id: statusText

                text: panel.page.paymentDisplayStatusText()
                color: panel.page.paymentDisplayStatusColor()
                font.pixelSize: 16
                font.bold: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            StandardTextField {
                id: desktopAmountField

                Layout.fillWidth: true
                Layout.preferredHeight: 36
                text: panel.page.cashierAmountText()
                placeholderText: qsTr("请输入收款金额")
                accessibleLabel: qsTr("收款金额")
                textColor: "#111111"
                fieldPlaceholderColor: "#777777"
                fieldBackgroundColor: panel.page.amountDisplayColor
                fieldBorderColor: panel.page.softBorderColor
                focusBorderColor: panel.page.accentBorderColor
                fieldRadius: 8
                font.pixelSize: 24
                font.bold: true
                horizontalAlignment: TextInput.AlignRight
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                validator: RegularExpressionValidator {
                    regularExpression: /[0-9]*\.?[0-9]{0,2}/
                }
                // The amount being charged stays on screen while a payment runs.
                readOnly: panel.page.paymentActionBusy()
                Keys.onPressed: function (event) {
                    if (panel.page.handleCashierAmountInputKey(event))
                        event.accepted = true
                }
                onTextEdited: panel.page.cashierObject().replaceAmountText(text)
                // An amount is selected as the field takes the focus, so that typing replaces it. The
                // "0.00" of no entry is not: the next key replaces it anyway, and its selection would
                // reach a screen reader as "0.00 selected" over the field's name on landing.
                onActiveFocusChanged: {
                    if (activeFocus && panel.page.hasCashier && panel.page.cashierObject().hasEntry())
                        selectAll()
                }
                Component.onCompleted: panel.page.desktopAmountFocusItem = desktopAmountField
            }

            AmountDeleteButton {
                id: deleteButton

                Layout.preferredWidth: 42
                Layout.preferredHeight: 36
                page: panel.page
                iconSize: 18
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            // Half the row whether or not a message stands in the other half, so it does not jump.
            AmountResetButton {
                id: resetButton

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 30
                page: panel.page
                textSize: 15
            }

            Item {
                id: messageBeside

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                Accessible.ignored: true

                // Two lines of half the row hold a short message; a longer one (an unknown outcome with
                // the orders that arrived) takes a row of the panel's width below, in as many lines
                // as it needs: those words decide what the cashier does next, so none is cut.
                Text {
                    id: desktopCashierInlineMessage

                    readonly property bool ownRow: messageMetrics.advanceWidth(text) > 2 * messageBeside.width - 24

                    function announceIfNeeded() {
                        const message = text
                        if (!panel.page.shouldAnnounceCashierInlineMessage(message, true))
                            return
                        Qt.callLater(function () {
                            if (!desktopCashierInlineMessage.visible)
                                return
                            if (!panel.page.pageModalPopupOpen())
                                desktopCashierInlineMessage.forceActiveFocus(Qt.OtherFocusReason)
                            panel.page.announce(message)
                        })
                    }

                    parent: ownRow ? messageRow : messageBeside
                    anchors.fill: parent
                    visible: text.length > 0
                    text: panel.page.cashierInlineMessageText()
                    color: "#e53935"
                    font.pixelSize: 12
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignRight
                    activeFocusOnTab: activeFocus || visible
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: qsTr("提示信息，") + text
                    Accessible.focusable: visible
                    onTextChanged: announceIfNeeded()

                    FocusRing {
                        backdrop: panel.page.surfaceColor
                        ownerRadius: 4
                    }
                    onVisibleChanged: {
                        if (visible)
                            announceIfNeeded()
                    }
                }
            }
        }

        Item {
            id: messageRow

            Layout.fillWidth: true
            Layout.preferredHeight: Math.ceil(desktopCashierInlineMessage.implicitHeight)
            // Read from the words, not from their visibility, which follows this row's own.
            visible: desktopCashierInlineMessage.ownRow && desktopCashierInlineMessage.text.length > 0
            Accessible.ignored: true
        }

        FontMetrics {
            id: messageMetrics

            font: desktopCashierInlineMessage.font
        }

        // An unknown outcome's steps follow its words in the Tab order: the offered orders, then
        // setting it aside. Each wraps within the panel rather than widening it.
        LostAnswerCandidateButtons {
            id: candidateButtons

            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.preferredHeight: implicitHeight
            page: panel.page
            compact: true
            visible: panel.page.paymentOutcomeUnknown() && orders.length > 0
            onAccepted: {
                if (panel.page.desktopAmountFocusItem)
                    panel.page.desktopAmountFocusItem.forceActiveFocus(Qt.OtherFocusReason)
            }
        }

        // An unknown outcome stays until the cashier, having checked that the customer was not
        // charged, sets it aside here; the page asks first.
        ActionButton {
            id: unknownDismissButton

            Layout.alignment: Qt.AlignRight
            Layout.maximumWidth: panel.width - 20
            page: panel.page
            secondary: true
            visible: panel.page.paymentOutcomeUnknown()
            text: qsTr("已核实未扣款")
            Accessible.name: qsTr("已核实顾客未扣款，放下这笔状态未知的收款")
            font.pixelSize: 13
            topPadding: 3
            bottomPadding: 3
            leftPadding: 10
            rightPadding: 10
            onClicked: panel.page.askSetAsideUnknownPayment(unknownDismissButton, panel.page.desktopAmountFocusItem)
            // Settled by its push while it had the keyboard: the amount takes it.
            onVisibleChanged: {
                if (!visible && activeFocus && panel.page.desktopAmountFocusItem)
                    panel.page.desktopAmountFocusItem.forceActiveFocus(Qt.OtherFocusReason)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8

            GridLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                columns: 4
                rowSpacing: 0
                columnSpacing: 0
                Accessible.ignored: true

                Repeater {
                    id: keypadRepeater

                    // Each key carries the page: a delegate cannot reach the panel's ids.
                    model: panel.keys.map(function (key) { return { key: key, page: panel.page } })

                    delegate: KeypadButton {
                        required property var modelData

                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredHeight: 28
                        page: modelData.page
                        text: modelData.key
                        font.pixelSize: 15
                        tabFocusable: false
                        accent: modelData.key === "="
                        onActivated: source => PaymentFlow.pressKeypadKey(page, modelData.key, source)
                    }
                }
            }

            ColumnLayout {
                Layout.preferredWidth: 150
                Layout.fillHeight: true
                spacing: 6

                ActionButton {
                    id: scanButton

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    page: panel.page
                    text: panel.page.paymentActionButtonText(qsTr("扫码收款"))
                    iconKind: "scanner"
                    font.pixelSize: 15
                    topPadding: 6
                    bottomPadding: 6
                    tapFeedback: true
                    enabled: panel.startsPayments
                    onClicked: panel.page.startScan("payment")
                }

                ActionButton {
                    id: qrButton

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    page: panel.page
                    text: panel.page.paymentActionButtonText(qsTr("二维码收款"))
                    iconKind: "qr"
                    font.pixelSize: 15
                    topPadding: 6
                    bottomPadding: 6
                    tapFeedback: true
                    enabled: panel.startsPayments
                    onClicked: panel.page.createQrPayment()
                }

                ActionButton {
                    id: posCardButton

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    page: panel.page
                    secondary: true
                    text: panel.page.paymentActionButtonText(qsTr("POS刷卡"))
                    iconKind: "pos"
                    font.pixelSize: 14
                    topPadding: 5
                    bottomPadding: 5
                    tapFeedback: true
                    visible: panel.page.hasPayment && panel.page.paymentControllerObject().lakalaMisAvailable === true
                    enabled: visible && panel.startsPayments
                    onClicked: panel.page.createLakalaMisPayment(1)
                }

                ActionButton {
                    id: posScanButton

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    page: panel.page
                    secondary: true
                    text: panel.page.paymentActionButtonText(qsTr("POS扫码"))
                    iconKind: "pos"
                    font.pixelSize: 14
                    topPadding: 5
                    bottomPadding: 5
                    tapFeedback: true
                    visible: panel.page.hasPayment && panel.page.paymentControllerObject().lakalaMisAvailable === true
                    enabled: visible && panel.startsPayments
                    onClicked: panel.page.createLakalaMisPayment(2)
                }
            }
        }
    }
}
