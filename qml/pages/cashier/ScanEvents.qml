import QtQuick

// The scan area's timers and its reactions to the scan services: the image picker and native
// camera polls, the missing-scanner prompt and its retry, the connection notices, completed
// codes from the keyboard buffer and the camera, and the code-plate dialog that borrows the
// smart scanner. The page hands in the services, aliases the timers under their own names and
// answers the signals.
QtObject {
    id: events

    // The services, untyped as the page's accessors answer them (tests hand in stand-ins).
    property var scanBuffer: null
    property var serialScanner: null
    property var camera: null
    // The code-plate binding dialog once it is made.
    property var fixedQrDialog: null

    signal couponImagePollDue
    signal nativeCameraPollDue
    signal missingPromptDue
    signal connectionFailureDue
    signal connectionSuccessDue
    signal retryDue
    signal codeCompleted(string code)
    signal rawTextReceived(string text)
    signal scannerReadinessChanged
    signal fixedQrLatinInputChanged
    signal fixedQrScannerRequested
    signal fixedQrScannerReleased
    signal fixedQrBound
    signal fixedQrClosed
    signal cameraCodeDetected(string code)
    signal cameraDecodeFailed(string message)

    readonly property Timer couponImagePickerTimer: Timer {
        interval: 250
        repeat: true
        onTriggered: events.couponImagePollDue()
    }

    readonly property Timer nativeCameraScanTimer: Timer {
        interval: 250
        repeat: true
        onTriggered: events.nativeCameraPollDue()
    }

    readonly property Timer desktopSmartScannerMissingPromptTimer: Timer {
        interval: 1200
        onTriggered: events.missingPromptDue()
    }

    readonly property Timer smartScannerConnectionFailureTimer: Timer {
        interval: 5000
        onTriggered: events.connectionFailureDue()
    }

    readonly property Timer smartScannerConnectionSuccessTimer: Timer {
        interval: 600
        onTriggered: events.connectionSuccessDue()
    }

    readonly property Timer desktopSmartScannerRetryTimer: Timer {
        interval: 40
        onTriggered: events.retryDue()
    }

    property Connections scanBufferSignals: Connections {
        target: events.scanBuffer
        ignoreUnknownSignals: true

        function onCodeCompleted(code) {
            events.codeCompleted(code)
        }
    }

    property Connections serialScannerSignals: Connections {
        target: events.serialScanner
        ignoreUnknownSignals: true

        function onRawTextReceived(text) {
            events.rawTextReceived(String(text))
        }

        function onSmartScannerReadyChanged() {
            events.scannerReadinessChanged()
        }

        function onErrorMessageChanged() {
            events.desktopSmartScannerMissingPromptTimer.restart()
        }
    }

    property Connections fixedQrBindSignals: Connections {
        target: events.fixedQrDialog
        ignoreUnknownSignals: true

        function onLatinInputFocusedChanged() {
            events.fixedQrLatinInputChanged()
        }

        function onScannerRequested() {
            events.fixedQrScannerRequested()
        }

        function onScannerReleased() {
            events.fixedQrScannerReleased()
        }

        function onBindingSucceeded() {
            events.fixedQrBound()
        }

        function onClosed() {
            events.fixedQrClosed()
        }
    }

    property Connections cameraSignals: Connections {
        target: events.camera
        ignoreUnknownSignals: true

        function onCodeDetected(code) {
            events.cameraCodeDetected(String(code))
        }

        function onDecodeFailed(message) {
            events.cameraDecodeFailed(String(message || ""))
        }
    }
}
