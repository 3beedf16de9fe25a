import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "PageValues.js" as Values

// The modal sheet that takes one code: a customer's payment code for the amount on
// the keypad, or a group-buy coupon code. On the desktop it waits for the smart
// scanner box or a wedge scanner beside a manual field; elsewhere it shows the
// camera. After a payment code it follows the payment to "支付成功". Codes go to
// the page's completeScan; closing runs the page's closeScanSheetSteps.
Popup {
    id: sheet

    required property CashierPage page
    readonly property bool coupon: page.scanPurpose === "coupon"
    readonly property bool scannerLayout: page.scanSheetUsesSmartScanner()
    readonly property alias cameraLoader: cameraLoader
    readonly property bool paymentBusy: !coupon && (page.scanPaymentProcessing || page.scanPaymentSuccessVisible)
    readonly property bool succeeded: page.scanPaymentSuccessVisible
    // The keyboard was in the row a starting payment hides; the progress line takes it once shown.
    property bool progressTakesKeyboard: false
    // The sheet's payment went out and its answer never came as the backend's: the customer may have
    // been charged, so no code is taken until the cashier has checked and said so.
    readonly property bool outcomeUnknown: !coupon && !paymentBusy && page.paymentOutcomeUnknown()
    readonly property string title: coupon ? qsTr("卡券核销扫码") : qsTr("扫码收款")
    // The amount a payment sheet collects: what the keypad holds until a code is taken, then the
    // payment's own amount.
    readonly property string amountText: qsTr("收款金额：") + page.formatCents(page.scanSheetAmountCents()) + qsTr(" 元")
    property QtObject accessibility: PopupAccessibility {
        target: sheet
        name: sheet.title
        description: sheet.coupon ? "" : sheet.amountText
    }

    readonly property alias card: card
    readonly property alias content: scanSheetContent
    readonly property alias manualField: scanManualField
    readonly property alias confirmButton: confirmButton
    readonly property alias closeButton: closeButton
    readonly property alias pictureButton: pictureButton
    readonly property alias scannerPanel: scannerPanel
    readonly property alias scannerAnimation: scannerAnimation
    readonly property alias scannerStatus: scannerStatus
    readonly property alias scannerAmount: scannerAmount
    readonly property alias progressView: progressView
    readonly property alias progressStatus: progressStatus
    readonly property alias progressAmount: progressAmount
    readonly property alias queryButton: queryButton
    readonly property alias cancelButton: cancelButton
    readonly property alias autoSubmitTimer: scanManualAutoSubmitTimer
    readonly property alias failureLine: failureLine
    readonly property alias recollectButton: recollectButton
    readonly property alias candidateButtons: candidateButtons
    // Why the last payment of this sheet did not go through; empty while none failed.
    property string failureMessage: ""
    property bool failureReportQueued: false
    // The amount typed on the keypad, written as every amount is ("12.50", not "12.5").
    readonly property string entryAmountText: page.formatCents(page.cashierAmountCents()) + qsTr(" 元")
    // Without a smart scan box or a serial scanner set up there is nothing to wait for.
    readonly property bool scannerConfigured: page.settingsValue("smartScanEnabled") === true
                                              || String(page.settingsValue("serialScannerPortName") || "").length > 0
    // A plain serial scanner has no box to detect: an open port is all it needs.
    readonly property bool scannerConnected: {
        if (page.smartScannerReady())
            return true
        const service = page.serialScanner()
        return !!service && page.settingsValue("smartScanEnabled") !== true
                && String(service.runningPortName || "").length > 0
    }

    x: 0
    y: 0
    width: page.width
    height: page.height
    padding: 0
    modal: true
    focus: true
    closePolicy: page.scanImagePickerActive ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)

    onAboutToShow: failureMessage = ""
    onOpened: page.announce(coupon ? title : title + "。" + amountText)
    onClosed: page.closeScanSheetSteps()

    // The "支付中" notice of the running payment, until the payment is over.
    property string progressAnnouncement: ""

    onPaymentBusyChanged: {
        if (!paymentBusy) {
            // Ended without success before the notice went out (a lost or refused answer comes at
            // once): "支付中" read after the outcome's own words would be stale.
            if (progressAnnouncement.length > 0)
                page.withdrawAnnouncement(progressAnnouncement)
            progressAnnouncement = ""
            return
        }
        failureMessage = ""
        // The manual row hides: the keyboard moves to the progress line, which is on screen, rather
        // than staying on a hidden field where a Return would reach nothing.
        progressTakesKeyboard = scanManualField.activeFocus || confirmButton.activeFocus || scanSheetContent.activeFocus
        focusProgressWhenShown()
        if (!succeeded) {
            progressAnnouncement = qsTr("支付中，") + amountText
            page.announce(progressAnnouncement)
        }
    }

    // Not before the line shows (its view follows the same change, maybe later in the turn): a
    // focus on an object not shown reaches a screen reader as one it does not speak.
    function focusProgressWhenShown() {
        if (!progressTakesKeyboard || !paymentBusy || !progressStatus.visible)
            return
        progressTakesKeyboard = false
        progressStatus.forceActiveFocus(Qt.OtherFocusReason)
        // An offered order confirmed here: the line that takes the keyboard says the success, whose
        // notice, still waiting for a pause, would say it again a moment later.
        const success = page.paymentSuccessText()
        if (succeeded && progressStatus.Accessible.name.indexOf(success) >= 0)
            page.withdrawAnnouncement(success)
    }

    // Called when the sheet's payment could not be created or ended without success; the reason
    // is read once the controller has settled, so several reports in one turn show once.
    function showPaymentFailure() {
        if (failureReportQueued)
            return
        failureReportQueued = true
        Qt.callLater(function () {
            sheet.failureReportQueued = false
            sheet.reportPaymentFailure()
        })
    }

    function reportPaymentFailure() {
        if (!opened || coupon || paymentBusy)
            return
        const error = String(page.cashierInlineMessageText()).trim()
        const state = page.paymentStateText()
        failureMessage = error.length > 0 ? error : page.paymentStateIsFinal(state) ? state : qsTr("支付创建失败")
        if (outcomeUnknown) {
            // On the words, not on a button a Return or a scanner's Enter would press. Their focus
            // says them; a notice as well would say the long words twice.
            failureLine.forceActiveFocus(Qt.OtherFocusReason)
            // The collect panel behind says the same words as they change, a turn after them (its own
            // deferred call, queued before this one ran): its notice, still waiting for a pause, goes
            // once made. Else the words are noted as said, so that the panel does not say them either.
            const words = failureMessage
            page.shouldAnnounceCashierInlineMessage(words, page.desktopMode)
            page.withdrawAnnouncement(words)
            Qt.callLater(function () {
                // The page may be gone by then (a window closed at once).
                if (sheet)
                    sheet.page.withdrawAnnouncement(words)
            })
            return
        }
        if (!page.mobilePlatform) {
            // The next code, typed or from a wedge scanner, replaces the one that failed. The field
            // comes back empty: a screen reader would otherwise read the refused code out again,
            // digit by digit and "selected", before the reason.
            scanManualField.text = ""
            page.lastManualScanSubmittedText = ""
            scanManualField.forceActiveFocus(Qt.OtherFocusReason)
        }
        // The same words already spoken by the payment panel are not spoken twice.
        if (page.shouldAnnounceCashierInlineMessage(failureMessage, page.desktopMode))
            page.announce(failureMessage)
    }

    // The cashier says the customer was not charged; the page asks first, as everywhere an unknown
    // outcome is set aside.
    function recollectAfterCheck() {
        if (outcomeUnknown)
            page.askSetAsideUnknownPayment(recollectButton, null, recollectAfterSetAside)
    }

    // Set aside: the sheet takes a fresh code (the old one is not sent again by a stray Return).
    function recollectAfterSetAside() {
        if (!opened)
            return
        // The emptied field's caret and text events, and the rows that show again, would reach a
        // screen reader before the field's focus and move it there in silence: as at the login's
        // landing, they wait for the focus.
        const announcer = page.mobilePlatform ? null : page.announcer()
        if (announcer)
            announcer.holdUntilFocus()
        failureMessage = ""
        scanManualField.text = ""
        page.lastManualScanSubmittedText = ""
        if (!page.mobilePlatform)
            scanManualField.forceActiveFocus(Qt.OtherFocusReason)
    }

    // Every edit forgets the last submitted text; text that looks scanned is sent a
    // second after the last keystroke, without Enter.
    function manualTextEdited(value) {
        page.lastManualScanSubmittedText = ""
        if (page.looksLikeScannerText(value, page.scanPurpose))
            scanManualAutoSubmitTimer.restart()
        else
            scanManualAutoSubmitTimer.stop()
    }

    function manualFocusChanged(focused) {
        const hotkeys = page.hotkeyService()
        if (page.windowsPlatform && hotkeys) {
            const latin = focused && coupon
            page.latinInputFieldFocused = latin
            if (latin)
                Qt.callLater(function () {
                    if (scanManualField.activeFocus && sheet.coupon)
                        hotkeys.setLatinInputMode(true)
                })
            else
                hotkeys.setLatinInputMode(false)
        }
        if (!scannerLayout)
            return
        if (focused)
            page.activateDesktopSmartScan("scan-" + page.scanPurpose, false)
        else
            page.deactivateDesktopSmartScan("scan-" + page.scanPurpose)
    }

    background: Rectangle {
        color: "#99000000"
    }

    contentItem: Item {
        id: scanSheetContent

        focus: true
        Keys.onPressed: function (event) {
            sheet.page.handleAndroidScanKey(event)
        }

        Rectangle {
            id: card

            readonly property real scannerWidth: Math.min(sheet.page.width - (sheet.page.desktopMode ? 96 : 32),
                                                          sheet.coupon ? 560 : 640)
            // Its usual height; an unknown outcome's words, orders and set-aside step may ask for more,
            // within the window.
            readonly property real scannerHeight: Math.min(sheet.page.height - (sheet.page.desktopMode ? 72 + 14 : 28),
                                                           Math.max(sheet.coupon ? 280
                                                                                 : sheet.paymentBusy ? 390
                                                                                                     : (sheet.page.desktopMode ? 500 : 540),
                                                                    sheet.outcomeUnknown ? cardColumn.implicitHeight + 36 : 0))

            // Over the narrow page's header lie the floating window and, for a while, its bubble: the
            // card's title and close button stay below where they cover its span.
            readonly property real clearTop: sheet.page.desktopMode || !sheet.scannerLayout ? 0
                : Values.topClearOf([sheet.page.floatWindowArea, sheet.page.floatNoticeArea], x, x + width,
                                    parent.height / 3)
            readonly property real narrowTop: Math.max(Math.round((parent.height - scannerHeight) / 2), clearTop)

            width: sheet.scannerLayout ? scannerWidth : parent.width
            height: !sheet.scannerLayout ? Math.min(520, sheet.page.height - 28)
                                         : sheet.page.desktopMode ? scannerHeight
                                                                  : Math.min(scannerHeight, parent.height - narrowTop - 14)
            x: Math.round((parent.width - width) / 2)
            y: !sheet.scannerLayout ? parent.height - height : sheet.page.desktopMode ? 72 : narrowTop
            radius: 22
            color: sheet.page.surfaceColor
            Accessible.role: Accessible.Pane
            Accessible.name: sheet.title

            ColumnLayout {
                id: cardColumn

                anchors.fill: parent
                anchors.margins: 18
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        Layout.fillWidth: true
                        text: sheet.title
                        color: sheet.page.primaryTextColor
                        font.pixelSize: 22
                        font.bold: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Button {
                        id: closeButton

                        flat: true
                        text: qsTr("关闭")
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: sheet.close()
                        Keys.onReturnPressed: sheet.close()
                        Keys.onEnterPressed: sheet.close()
                        onClicked: sheet.close()
                    }
                }

                // The live camera, only outside the scanner layout and with the camera allowed;
                // the frame and the hints are drawn over it.
                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: !sheet.scannerLayout
                    radius: 14
                    color: "#101010"
                    clip: true

                    Loader {
                        id: cameraLoader

                        anchors.fill: parent
                        active: !sheet.scannerLayout && sheet.visible && sheet.page.permissions() !== null
                                && sheet.page.permissions().cameraPermissionGranted === true
                        Component.onCompleted: setSource(Qt.resolvedUrl("../../components/CameraScanView.qml"),
                                                         { page: sheet.page })
                    }

                    Rectangle {
                        readonly property real side: Math.min(parent.width - 56, 260)

                        width: side
                        height: side
                        anchors.centerIn: parent
                        color: "transparent"
                        radius: 12
                        border.width: 3
                        border.color: sheet.page.accentColor
                        Accessible.ignored: true
                    }

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 18
                        text: sheet.coupon ? qsTr("请将卡券码放入框内") : qsTr("请扫付款码收款")
                        color: "#ffffff"
                        font.pixelSize: 15
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: parent.top
                        anchors.topMargin: 18
                        visible: sheet.page.cameraScanner() !== null && sheet.page.cameraScanner().active === true
                        text: qsTr("正在自动识别")
                        color: "#ffffff"
                        font.pixelSize: 14
                        Accessible.ignored: true
                    }
                }

                Rectangle {
                    id: scannerPanel

                    Layout.fillWidth: true
                    // No code is taken while an outcome is unknown: the scanning picture gives its room
                    // to the words and steps below.
                    Layout.preferredHeight: sheet.outcomeUnknown ? scannerPanelColumn.implicitHeight + 32
                                                                 : sheet.page.desktopMode ? 278 : 300
                    visible: sheet.scannerLayout && !sheet.coupon && !sheet.paymentBusy
                    radius: 18
                    color: sheet.page.orangePanelColor
                    border.width: 1
                    border.color: sheet.page.accentBorderColor

                    ColumnLayout {
                        id: scannerPanelColumn

                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 6

                        Text {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: qsTr("收款金额")
                            color: sheet.page.mutedTextColor
                            font.pixelSize: 16
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Text {
                            id: scannerAmount

                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: sheet.entryAmountText
                            color: sheet.page.accentColor
                            font.pixelSize: sheet.page.desktopMode ? 40 : 38
                            font.bold: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: qsTr("收款金额：") + text
                        }

                        SmartScannerPaymentAnimation {
                            id: scannerAnimation

                            page: sheet.page
                            visible: !sheet.outcomeUnknown
                            Layout.fillWidth: true
                            Layout.preferredHeight: sheet.page.desktopMode ? 128 : 148
                            // The phone reaches below the picture; it must not cover the status line.
                            clip: true
                        }

                        Text {
                            id: scannerStatus

                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            visible: text.length > 0
                            text: sheet.scannerConnected ? qsTr("扫码盒已连接，请让顾客出示付款码")
                                                         : sheet.scannerConfigured ? qsTr("正在连接扫码盒，请确认设备已接入")
                                                                                   : ""
                            color: sheet.page.primaryTextColor
                            font.pixelSize: 16
                            font.bold: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Text {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            visible: !sheet.page.mobilePlatform
                            text: qsTr("也可以在下方手动输入付款码")
                            color: sheet.page.mutedTextColor
                            font.pixelSize: 13
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }

                ActionButton {
                    id: pictureButton

                    page: sheet.page
                    Layout.fillWidth: true
                    visible: sheet.coupon
                    text: qsTr("从相册选择图片识别")
                    Accessible.name: qsTr("从手机相册选择卡券图片并识别")
                    onClicked: sheet.page.chooseCouponImageForScan()
                }

                Text {
                    Layout.fillWidth: true
                    visible: sheet.coupon && sheet.page.scanImageDecodeMessage.length > 0
                    text: sheet.page.scanImageDecodeMessage
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: text === qsTr("正在识别图片") ? sheet.page.mutedTextColor : "#e53935"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                ColumnLayout {
                    id: progressView

                    readonly property real circleSize: sheet.scannerLayout ? 88 : 72

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: sheet.paymentBusy
                    spacing: 10
                    onVisibleChanged: sheet.focusProgressWhenShown()

                    Item {
                        Layout.fillHeight: true
                    }

                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: progressView.circleSize
                        Layout.preferredHeight: progressView.circleSize
                        radius: progressView.circleSize / 2
                        color: sheet.succeeded ? "#16a34a" : sheet.page.themeAnimationColor(sheet.page.orangeSoftColor)
                        border.width: 2
                        border.color: sheet.succeeded ? "#16a34a" : sheet.page.accentBorderColor
                        Accessible.ignored: true

                        Text {
                            anchors.centerIn: parent
                            text: sheet.succeeded ? "✓" : "..."
                            color: sheet.succeeded ? "#ffffff" : sheet.page.accentColor
                            font.bold: true
                            font.pixelSize: sheet.scannerLayout ? (sheet.succeeded ? 48 : 34) : (sheet.succeeded ? 40 : 30)
                            Accessible.ignored: true
                        }
                    }

                    Text {
                        id: progressStatus

                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: sheet.succeeded ? qsTr("支付成功") : qsTr("支付中")
                        color: sheet.succeeded ? "#16a34a" : sheet.page.primaryTextColor
                        font.bold: true
                        font.pixelSize: sheet.scannerLayout ? 25 : 22
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 18
                        activeFocusOnTab: activeFocus || visible
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text + "，" + sheet.amountText
                        Accessible.focusable: true

                        FocusRing {
                            backdrop: sheet.page.surfaceColor
                        }
                    }

                    Text {
                        id: progressAmount

                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("收款金额：") + sheet.page.formatCents(sheet.page.scanSheetAmountCents()) + qsTr(" 元")
                        color: sheet.page.accentColor
                        font.bold: true
                        font.pixelSize: sheet.scannerLayout ? 30 : 22
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: sheet.scannerLayout ? 20 : 16
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: sheet.succeeded ? qsTr("页面即将关闭") : qsTr("正在确认支付结果，请稍候")
                        color: sheet.page.mutedTextColor
                        font.pixelSize: 14
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    RowLayout {
                        Layout.alignment: Qt.AlignHCenter
                        visible: !sheet.succeeded
                        spacing: 10

                        ActionButton {
                            id: queryButton

                            page: sheet.page
                            Layout.preferredWidth: 160
                            Layout.preferredHeight: 42
                            text: qsTr("查询支付状态")
                            enabled: sheet.page.hasPayment && Number(sheet.page.paymentControllerObject().orderId) > 0
                            onClicked: sheet.page.paymentControllerObject().pollPaymentStatus()
                        }

                        ActionButton {
                            id: cancelButton

                            page: sheet.page
                            Layout.preferredWidth: 160
                            Layout.preferredHeight: 42
                            secondary: true
                            text: qsTr("取消支付")
                            Accessible.name: qsTr("取消当前支付")
                            onClicked: sheet.page.requestCancelQrPayment()
                        }
                    }

                    Item {
                        Layout.fillHeight: true
                    }
                }

                Text {
                    id: failureLine

                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    visible: !sheet.coupon && !sheet.paymentBusy && text.length > 0
                    // An unknown outcome's words follow the controller: a payment that arrives later is named.
                    text: sheet.failureMessage.length > 0 && sheet.outcomeUnknown ? sheet.page.cashierInlineMessageText()
                                                                                  : sheet.failureMessage
                    wrapMode: Text.Wrap
                    color: "#e53935"
                    font.pixelSize: 15
                    font.bold: true
                    activeFocusOnTab: activeFocus || (visible && sheet.outcomeUnknown)
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                    Accessible.focusable: sheet.outcomeUnknown

                    FocusRing {
                        backdrop: sheet.page.surfaceColor
                    }
                }

                LostAnswerCandidateButtons {
                    id: candidateButtons

                    page: sheet.page
                    Layout.alignment: Qt.AlignHCenter
                    // Several orders wrap onto lines of the card's width.
                    Layout.maximumWidth: cardColumn.width
                    visible: sheet.outcomeUnknown && orders.length > 0
                    // The success view takes the place of the button that had the keys.
                    onAccepted: {
                        sheet.progressTakesKeyboard = true
                        Qt.callLater(sheet.focusProgressWhenShown)
                    }
                }

                ActionButton {
                    id: recollectButton

                    page: sheet.page
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredHeight: sheet.page.desktopMode ? 52 : 40
                    Layout.maximumWidth: cardColumn.width
                    visible: sheet.outcomeUnknown
                    text: qsTr("已核实未扣款，重新收款")
                    Accessible.name: qsTr("已核实顾客未扣款，重新收款")
                    onClicked: sheet.recollectAfterCheck()
                }

                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    visible: !sheet.coupon && !sheet.paymentBusy && !sheet.scannerLayout
                    text: qsTr("收款金额：") + sheet.entryAmountText
                    color: sheet.page.accentColor
                    font.pixelSize: 17
                    font.bold: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: sheet.scannerLayout ? (sheet.coupon ? 18 : 4) : 0
                    visible: !sheet.page.mobilePlatform && !sheet.paymentBusy && !sheet.outcomeUnknown
                    spacing: 10

                    StandardTextField {
                        id: scanManualField

                        property bool editingActivated: false

                        function submit() {
                            scanManualAutoSubmitTimer.stop()
                            const code = text
                            sheet.page.lastManualScanSubmittedText = code.trim()
                            // Return and "确认" come as keys too. The code's payment waits for its answer in
                            // an event loop of its own, where the cashier's next keys (Escape) must be
                            // handled: it starts once this key's handler has returned, if the sheet is
                            // still open for it.
                            Qt.callLater(function () {
                                if (sheet.opened)
                                    sheet.page.completeScan(code, true)
                            })
                        }

                        Layout.fillWidth: true
                        Layout.preferredHeight: sheet.page.desktopMode ? 52 : 40
                        font.pixelSize: 16
                        placeholderText: sheet.coupon ? qsTr("扫码或输入券码") : qsTr("输入付款码")
                        accessibleLabel: sheet.coupon ? qsTr("卡券核销") : qsTr("付款码")
                        // The typed code is the field's text: in its name it would be a name change per digit.
                        accessibleNameIncludesText: false
                        inputMethodHints: sheet.coupon ? (Qt.ImhLatinOnly | Qt.ImhPreferLatin | Qt.ImhNoPredictiveText
                                                          | Qt.ImhNoAutoUppercase)
                                                       : Qt.ImhDigitsOnly
                        validator: RegularExpressionValidator {
                            regularExpression: sheet.coupon ? /[!-~]*/ : /[0-9]*/
                        }
                        nativeInputBlocked: sheet.page.desktopNativeTextInputBlocked
                        textColor: sheet.page.primaryTextColor
                        fieldPlaceholderColor: sheet.page.mutedTextColor
                        fieldBackgroundColor: sheet.page.surfaceColor
                        fieldBorderColor: sheet.page.softBorderColor
                        Accessible.onPressAction: sheet.page.showKeyboardForField(scanManualField)

                        onTextEdited: sheet.manualTextEdited(text)
                        onNativeTextEdited: function (value) { sheet.manualTextEdited(value) }
                        onAccepted: submit()
                        onNativeAccepted: submit()
                        onPressed: {
                            if (sheet.page.windowsPlatform && sheet.coupon && sheet.page.hotkeyService())
                                sheet.page.hotkeyService().setLatinInputMode(true)
                        }
                        onActiveFocusChanged: sheet.manualFocusChanged(activeFocus)
                    }

                    ActionButton {
                        id: confirmButton

                        page: sheet.page
                        Layout.preferredHeight: sheet.page.desktopMode ? 52 : 40
                        text: qsTr("确认")
                        onClicked: scanManualField.submit()
                    }
                }
            }
        }

        Timer {
            id: scanManualAutoSubmitTimer

            interval: sheet.page.manualScanAutoSubmitMs
            onTriggered: sheet.page.autoSubmitManualScanInput(scanManualField.text)
        }
    }
}
