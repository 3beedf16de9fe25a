import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "PaymentFlow.js" as PaymentFlow
import "retail"

// The narrow layout's collect tab: the amount card with its keypad and payment buttons, or the
// QR panel while a merchant QR payment is open.
Flickable {
    id: tab

    required property CashierPage page
    readonly property var payment: page.paymentControllerObject()
    readonly property var cashier: page.cashierObject()
    readonly property bool qrShown: page.paymentQrCode().length > 0
    readonly property bool busy: page.paymentActionBusy()
    // Not while a payment runs, nor while the last one's outcome is unknown and not yet set aside.
    readonly property bool startsPayments: !busy && !page.paymentOutcomeUnknown()
    readonly property var keys: ["1", "2", "3", "+", "4", "5", "6", "-", "7", "8", "9", "×", "=", "0", ".", "÷"]
    readonly property alias amountCard: amountCard
    readonly property alias amountDisplay: amountDisplay
    readonly property alias inlineMessage: mobileCashierInlineMessage
    readonly property alias candidateButtons: candidateButtons
    readonly property alias keypadKeys: keypadRepeater
    readonly property alias scanButton: scanButton
    readonly property alias qrButton: qrButton
    readonly property alias unknownDismissButton: unknownDismissButton
    readonly property alias posRow: posRow
    readonly property alias couponButton: couponButton
    readonly property alias qrPanel: qrPanel
    readonly property alias keptSaleNotice: keptSaleNotice
    // The keypad is one Tab stop, the key last moved to with the arrows; Tab leaves the keypad.
    property int keypadStop: 0
    // In a short window the payment buttons lie below the fold: the keyboard reaching one scrolls it
    // into sight, as the mine tab's rows do.
    readonly property Item focusedItem: Window.activeFocusItem
    readonly property bool outcomeUnknown: page.paymentOutcomeUnknown()
    // What shows of the tab, set as the QR payment opens and ends (see onQrShownChanged).
    property bool cardShown: true
    property bool panelShown: false

    // Moves the keyboard to the key next to `from` in the arrow's direction, staying at the edges.
    function moveKeypadFocus(from, arrow) {
        const columns = 4
        const row = Math.floor(from / columns)
        const column = from % columns
        let next = from
        if (arrow === Qt.Key_Left && column > 0)
            next = from - 1
        else if (arrow === Qt.Key_Right && column < columns - 1)
            next = from + 1
        else if (arrow === Qt.Key_Up && row > 0)
            next = from - columns
        else if (arrow === Qt.Key_Down && from + columns < keys.length)
            next = from + columns
        // The key taking the focus becomes the stop: a key cannot stop being one while it has the focus.
        const target = keypadRepeater.itemAt(next)
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason)
    }

    clip: true
    Component.onCompleted: {
        cardShown = !qrShown
        panelShown = qrShown
    }
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    contentWidth: width
    contentHeight: column.implicitHeight + 28
    Accessible.ignored: true
    onFocusedItemChanged: page.keepFocusedItemInFlickable(tab, focusedItem, 12)
    // A payment's state shows at the tab's top, and comes into sight as it changes: the QR panel's title
    // and amount as it opens, the state row as an outcome turns unknown. A short window had the tab
    // scrolled down to the button that started the payment.
    onQrShownChanged: {
        // The card and the QR panel change places in two steps with the keyboard moved between them:
        // a focused button that hides hands the keyboard to the tab's loader, an unnamed item a reader
        // says nothing of, and a panel that hides keeps it unseen. A popup above the tab keeps it.
        const keys = keyboardOnTab()
        const focused = Window.activeFocusItem
        if (qrShown) {
            panelShown = true
            if (keys)
                qrPanel.forceActiveFocus(Qt.OtherFocusReason)
            cardShown = false
            contentY = originY
        } else {
            cardShown = true
            if (keys && (inside(focused, qrPanel) || !shownItem(focused)))
                amountDisplay.forceActiveFocus(Qt.OtherFocusReason)
            panelShown = false
        }
    }
    onOutcomeUnknownChanged: {
        if (outcomeUnknown)
            contentY = originY
    }

    function shownItem(item) {
        for (let node = item; node; node = node.parent) {
            if (!node.visible)
                return false
        }
        return true
    }

    function inside(item, owner) {
        for (let node = item; node; node = node.parent) {
            if (node === owner)
                return true
        }
        return false
    }

    // The keyboard is the tab's: on one of its items, or nowhere a reader can name (a hidden item, a
    // container around the tab such as its loader, which takes it when the focused button hides).
    // Not while a popup holds it.
    function keyboardOnTab() {
        const focused = Window.activeFocusItem
        if (!tab.visible || inside(focused, Overlay.overlay))
            return false
        return !focused || inside(focused, tab) || inside(tab, focused) || !shownItem(focused)
    }

    ColumnLayout {
        id: column

        x: 12
        y: 12
        width: tab.width - 24
        spacing: 12

        KeptCounterSaleNotice {
            id: keptSaleNotice

            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            page: tab.page
        }

        Rectangle {
            id: amountCard

            Layout.fillWidth: true
            implicitHeight: cardColumn.implicitHeight + 28
            visible: tab.cardShown
            radius: 14
            color: tab.page.surfaceColor
            border.width: 1
            border.color: tab.page.softBorderColor

            ColumnLayout {
                id: cardColumn

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 14
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        Layout.fillWidth: true
                        text: qsTr("收款金额")
                        font.pixelSize: 19
                        font.bold: true
                        color: tab.page.primaryTextColor
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Text {
                        text: tab.page.paymentDisplayStatusText()
                        color: tab.page.paymentDisplayStatusColor()
                        font.pixelSize: 18
                        font.bold: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 70
                    spacing: 8

                    Rectangle {
                        id: amountDisplay

                        // The amount is selected as the display takes the keyboard, as the wide layout's
                        // field is: the next digit starts a new amount. Read by the page's amount keys
                        // through the same names as a text field's.
                        property bool wholeSelected: false
                        readonly property string text: tab.cashier ? String(tab.cashier.amountText) : ""
                        readonly property string selectedText: wholeSelected ? text : ""

                        function selectAll() {
                            wholeSelected = tab.cashier !== null && tab.cashier.hasEntry()
                        }
                        function deselect() {
                            wholeSelected = false
                        }

                        Layout.fillWidth: true
                        Layout.preferredHeight: 70
                        radius: 10
                        color: tab.page.amountDisplayColor
                        border.width: 1
                        border.color: tab.page.softBorderColor
                        activeFocusOnTab: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: tab.page.cashierAmountAccessibleText()
                        Accessible.focusable: true
                        Keys.onPressed: function (event) {
                            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                                tab.page.announceDesktopAmount()
                                event.accepted = true
                            }
                        }
                        onActiveFocusChanged: {
                            if (activeFocus)
                                selectAll()
                            else
                                deselect()
                        }
                        onTextChanged: deselect()

                        Rectangle {
                            anchors.right: amountText.right
                            anchors.rightMargin: -4
                            anchors.verticalCenter: parent.verticalCenter
                            width: amountText.contentWidth + 8
                            height: amountText.contentHeight
                            radius: 4
                            visible: amountDisplay.wholeSelected
                            color: tab.page.accentColor
                        }

                        Text {
                            id: amountText

                            anchors.fill: parent
                            anchors.leftMargin: 18
                            anchors.rightMargin: 18
                            text: tab.cashier ? tab.cashier.amountText : ""
                            horizontalAlignment: Text.AlignRight
                            verticalAlignment: Text.AlignVCenter
                            color: amountDisplay.wholeSelected ? tab.page.accentTextColor : "#111111"
                            font.pixelSize: 44
                            font.bold: true
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 20
                            Accessible.ignored: true
                        }

                        FocusRing {
                            backdrop: tab.page.surfaceColor
                            ownerRadius: 10
                        }
                    }

                    AmountDeleteButton {
                        Layout.preferredWidth: 62
                        Layout.preferredHeight: 70
                        page: tab.page
                        iconSize: 28
                        visible: tab.cardShown
                        enabled: tab.cardShown
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    visible: tab.cardShown
                    enabled: tab.cardShown
                    spacing: 10

                    // Half the row whether or not a message stands in the other half, so it does not jump.
                    AmountResetButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        page: tab.page
                        textSize: 18
                    }

                    Item {
                        id: inlineMessageBox

                        // The message's height follows the width the row gives it, and a layout drops a size
                        // change made while it lays out (a shell loaded or narrowed with a message showing
                        // kept the row hundreds of pixels tall, the keypad below the window): handed over after.
                        function fitMessage() {
                            inlineMessageBox.Layout.preferredHeight = mobileCashierInlineMessage.visible
                                    ? mobileCashierInlineMessage.implicitHeight : 0
                        }

                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.preferredHeight: 0
                        Accessible.ignored: true

                        Text {
                            id: mobileCashierInlineMessage

                            function announceIfNeeded() {
                                const message = text
                                if (!tab.page.shouldAnnounceCashierInlineMessage(message, false))
                                    return
                                Qt.callLater(function () {
                                    if (!mobileCashierInlineMessage.visible)
                                        return
                                    // A sheet over the tab keeps the keys: Tab would walk the covered page.
                                    if (!tab.page.pageModalPopupOpen())
                                        mobileCashierInlineMessage.forceActiveFocus(Qt.OtherFocusReason)
                                    tab.page.announce(message)
                                })
                            }

                            width: parent.width
                            visible: text.length > 0
                            text: tab.page.cashierInlineMessageText()
                            color: "#e53935"
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignRight
                            // Clear of the focus ring drawn on its edge.
                            leftPadding: 6
                            rightPadding: 6
                            topPadding: 2
                            bottomPadding: 2
                            activeFocusOnTab: activeFocus || visible
                            Accessible.role: Accessible.AlertMessage
                            Accessible.name: qsTr("提示信息，") + text
                            Accessible.focusable: visible
                            onTextChanged: announceIfNeeded()
                            onImplicitHeightChanged: Qt.callLater(inlineMessageBox.fitMessage)
                            // A message that goes away hands its focus to the amount it was about.
                            onVisibleChanged: {
                                Qt.callLater(inlineMessageBox.fitMessage)
                                if (visible)
                                    announceIfNeeded()
                                else if (activeFocus)
                                    amountDisplay.forceActiveFocus(Qt.OtherFocusReason)
                            }

                            FocusRing {
                                backdrop: tab.page.surfaceColor
                                ownerRadius: 4
                            }
                        }
                    }
                }

                // An unknown outcome's steps follow its words in the Tab order: the offered orders, then
                // setting it aside. Each wraps within the card rather than widening it.
                LostAnswerCandidateButtons {
                    id: candidateButtons

                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    Layout.preferredHeight: implicitHeight
                    page: tab.page
                    compact: true
                    visible: tab.page.paymentOutcomeUnknown() && orders.length > 0
                    onAccepted: amountDisplay.forceActiveFocus(Qt.OtherFocusReason)
                }

                // An unknown outcome stays until the cashier, having checked that the customer was not
                // charged, sets it aside here; the page asks first.
                ActionButton {
                    id: unknownDismissButton

                    Layout.alignment: Qt.AlignRight
                    Layout.maximumWidth: cardColumn.width
                    page: tab.page
                    secondary: true
                    visible: tab.page.paymentOutcomeUnknown()
                    text: qsTr("已核实未扣款")
                    Accessible.name: qsTr("已核实顾客未扣款，放下这笔状态未知的收款")
                    font.pixelSize: 15
                    topPadding: 4
                    bottomPadding: 4
                    onClicked: tab.page.askSetAsideUnknownPayment(unknownDismissButton, amountDisplay)
                    // Gone, set aside or settled, it hands the keyboard to the amount.
                    onVisibleChanged: {
                        if (!visible && activeFocus)
                            amountDisplay.forceActiveFocus(Qt.OtherFocusReason)
                    }
                }

                GridLayout {
                    Layout.fillWidth: true
                    visible: tab.cardShown
                    enabled: tab.cardShown
                    columns: 4
                    rowSpacing: 0
                    columnSpacing: 0
                    Accessible.ignored: true

                    Repeater {
                        id: keypadRepeater

                        // Each key carries the page and the tab: a delegate cannot reach the tab's ids.
                        model: tab.keys.map(function (key) { return { key: key, page: tab.page, tab: tab } })

                        delegate: KeypadButton {
                            required property var modelData
                            required property int index

                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.preferredHeight: 64
                            page: modelData.page
                            text: modelData.key
                            accent: modelData.key === "="
                            tabFocusable: index === modelData.tab.keypadStop
                            arrowsMove: true
                            onActivated: source => PaymentFlow.pressKeypadKey(page, modelData.key, source)
                            onArrowPressed: arrow => modelData.tab.moveKeypadFocus(index, arrow)
                            onActiveFocusChanged: {
                                if (activeFocus)
                                    modelData.tab.keypadStop = index
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    visible: tab.cardShown
                    enabled: tab.cardShown
                    spacing: 8

                    ActionButton {
                        id: scanButton

                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        page: tab.page
                        text: tab.page.paymentActionButtonText(qsTr("扫码收款"))
                        iconKind: "scanner"
                        tapFeedback: true
                        enabled: tab.startsPayments
                        onClicked: tab.page.startScan("payment")
                    }

                    ActionButton {
                        id: qrButton

                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        page: tab.page
                        text: tab.page.paymentActionButtonText(qsTr("二维码收款"))
                        iconKind: "qr"
                        tapFeedback: true
                        enabled: tab.startsPayments
                        onClicked: tab.page.createQrPayment()
                    }
                }

                RowLayout {
                    id: posRow

                    Layout.fillWidth: true
                    visible: tab.cardShown && tab.payment !== null && tab.payment.lakalaMisAvailable === true
                    enabled: visible
                    spacing: 8

                    ActionButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        page: tab.page
                        secondary: true
                        text: tab.page.paymentActionButtonText(qsTr("POS刷卡"))
                        iconKind: "pos"
                        tapFeedback: true
                        enabled: tab.startsPayments
                        onClicked: tab.page.createLakalaMisPayment(1)
                    }

                    ActionButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        page: tab.page
                        secondary: true
                        text: tab.page.paymentActionButtonText(qsTr("POS扫码"))
                        iconKind: "pos"
                        tapFeedback: true
                        enabled: tab.startsPayments
                        onClicked: tab.page.createLakalaMisPayment(2)
                    }
                }

                ActionButton {
                    id: couponButton

                    Layout.fillWidth: true
                    page: tab.page
                    secondary: true
                    visible: tab.cardShown
                    enabled: visible && tab.payment !== null && Number(tab.payment.shopId) > 0 && !tab.busy
                    text: qsTr("卡券核销")
                    iconKind: "coupon"
                    tapFeedback: true
                    onClicked: tab.page.startScan("coupon")
                }
            }
        }

        MobilePaymentQrPanel {
            id: qrPanel

            Layout.fillWidth: true
            page: tab.page
            visible: tab.panelShown
        }
    }
}
