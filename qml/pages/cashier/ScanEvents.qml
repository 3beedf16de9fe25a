import QtQuick
import "ScanRouting.js" as ScanRouting

// The scan area's timers and its reactions to the scan services: the image picker and native
// camera polls, the missing-scanner prompt and its retry, the connection notices, completed
// codes from the keyboard buffer and the camera, and the code-plate dialog that borrows the
// smart scanner. The page aliases the timers under their own names.
QtObject {
    id: events

    property Item page: null
    property var fixedQrBindDialog: null
    property var settingsSheet: null

    readonly property Timer couponImagePickerTimer: Timer {
        interval: 250
        repeat: true
        onTriggered: events.page.pollCouponImagePickerResult()
    }

    readonly property Timer nativeCameraScanTimer: Timer {
        interval: 250
        repeat: true
        onTriggered: events.page.pollNativeCameraScanResult()
    }

    readonly property Timer desktopSmartScannerMissingPromptTimer: Timer {
        interval: 1200
        onTriggered: events.page.maybeShowDesktopSmartScannerMissingPrompt()
    }

    readonly property Timer smartScannerConnectionFailureTimer: Timer {
        interval: 5000
        onTriggered: ScanRouting.connectionFailureTimeout(events.page)
    }

    readonly property Timer smartScannerConnectionSuccessTimer: Timer {
        interval: 600
        onTriggered: ScanRouting.connectionSuccessTimeout(events.page)
    }

    readonly property Timer desktopSmartScannerRetryTimer: Timer {
        interval: 40
        onTriggered: events.page.completeDesktopSmartScannerRetry()
    }

    property Connections scanBufferSignals: Connections {
        target: typeof scanController !== "undefined" ? scanController : null
        ignoreUnknownSignals: true

        function onCodeCompleted(code) {
            const service = events.page.serialScanner()
            events.page.handleSerialScanCompleted(code, !!service && service.processingSerialData() === true)
        }
    }

    property Connections serialScannerSignals: Connections {
        target: events.page ? events.page.serialScanner() : null
        ignoreUnknownSignals: true

        function onRawTextReceived(text) {
            if (events.page.crossProgramScanWaiting)
                events.page.crossProgramRawScanText += String(text)
        }

        function onSmartScannerReadyChanged() {
            ScanRouting.readinessChanged(events.page)
        }

        function onErrorMessageChanged() {
            events.desktopSmartScannerMissingPromptTimer.restart()
        }
    }

    // The code-plate dialog borrows the smart scanner and, on Windows, Latin input.
    property Connections fixedQrBindSignals: Connections {
        target: events.fixedQrBindDialog ? events.fixedQrBindDialog.item : null

        function onLatinInputFocusedChanged() {
            const page = events.page
            const dialog = events.fixedQrBindDialog.item
            const hotkeys = page.hotkeyService()
            if (!page.windowsPlatform || !hotkeys)
                return
            page.latinInputFieldFocused = dialog.latinInputFocused
            if (!dialog.latinInputFocused) {
                hotkeys.setLatinInputMode(false)
                return
            }
            Qt.callLater(function () {
                if (dialog.latinInputFocused && Qt.application.state === Qt.ApplicationActive)
                    hotkeys.setLatinInputMode(true)
            })
        }

        function onScannerRequested() {
            events.page.resetDesktopSmartScanBlock("fixedQrBind")
            events.page.activateDesktopSmartScan("fixedQrBind", false)
        }

        function onScannerReleased() {
            events.page.deactivateDesktopSmartScan("fixedQrBind")
        }

        function onBindingSucceeded() {
            events.page.showVisibleNotice(qsTr("绑定成功"))
        }

        function onClosed() {
            events.page.scheduleBackgroundCouponVerifyReady(true)
            if (events.settingsSheet.isOpen) {
                const button = events.page.fixedQrSettingsButton
                if (button)
                    button.forceActiveFocus(Qt.OtherFocusReason)
            }
        }
    }

    property Connections cameraSignals: Connections {
        target: events.page ? events.page.cameraScanner() : null
        ignoreUnknownSignals: true

        function onCodeDetected(code) {
            events.page.completeScan(code, false)
        }

        function onDecodeFailed(message) {
            const text = String(message || "")
            events.page.scanImageDecodeMessage = text.length > 0 ? text
                                                                 : qsTr("未识别到团购券码，请换一张更清晰的图片")
        }
    }
}
