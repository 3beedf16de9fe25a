import QtQuick
import QtMultimedia
import QtTest
import MerloApp
import "../cashier/support"

// The camera view of the scan sheet on the real camera scan controller: it lends its video
// sink to the controller, frames in that sink reach the controller's decoding, destroying it
// takes the sink back, and the scanner layout never loads it.
PromptTestCase {
    id: testCase

    name: "CameraScanView"
    when: windowShown
    width: 1280
    height: 800

    Component {
        id: viewComponent

        CameraScanView {
            width: 320
            height: 240
        }
    }

    Component {
        id: pageComponent

        CashierPage {}
    }

    MediaDevices {
        id: mediaDevices
    }

    SignalSpy {
        id: detectedSpy

        target: cameraScanController
        signalName: "codeDetected"
    }

    function init() {
        AppPlatform.profile = "windows"
        cameraScanController.active = false
        cameraScanController.videoSink = null
        detectedSpy.clear()
    }

    function cleanup() {
        cameraScanController.active = false
        AppPlatform.profile = "windows"
    }

    function test_theControllerReadsTheViewsFrames() {
        const view = createTemporaryObject(viewComponent, testCase.Window.window.contentItem, { page: null })
        compare(cameraScanController.videoSink, null, "no controller, nothing lent")
        view.page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(view.videoOutput.videoSink !== null)
        compare(cameraScanController.videoSink, view.videoOutput.videoSink)
        cameraScanController.active = true
        verify(qrReader.showQrFrame(view.videoOutput.videoSink, "https://qr.example.com/pay/778899"))
        tryCompare(detectedSpy, "count", 1, 5000)
        compare(detectedSpy.signalArguments[0][0], "https://qr.example.com/pay/778899")
        view.destroy()
        tryCompare(cameraScanController, "videoSink", null, 5000)
    }

    // Without a camera the view starts no capture, which would stream a test pattern.
    function test_noCameraNoCapture() {
        if (mediaDevices.videoInputs.length > 0)
            skip("this computer has a camera")
        const view = createTemporaryObject(viewComponent, testCase.Window.window.contentItem, { page: null })
        compare(view.captureSession, null)
        verify(view.videoOutput.videoSink !== null, "the sink still takes frames")
    }

    function test_theSheetLoadsTheViewOutsideTheScannerLayout_data() {
        return [
            { tag: "scanner layout", profile: "windows", width: 1280, loaded: false },
            { tag: "phone camera", profile: "ios", width: 400, loaded: true }
        ]
    }

    function test_theSheetLoadsTheViewOutsideTheScannerLayout(data) {
        AppPlatform.profile = data.profile
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem,
                                           { width: data.width, height: 800 })
        page.scanPurpose = "coupon"
        page.openScanSheet()
        const sheet = page.scanSheet.ensure()
        tryCompare(sheet, "visible", true)
        compare(sheet.scannerLayout, !data.loaded)
        compare(sheet.cameraLoader.status === Loader.Ready, data.loaded)
        if (data.loaded) {
            compare(sheet.cameraLoader.item.cameraScanController, cameraScanController)
            compare(cameraScanController.videoSink, sheet.cameraLoader.item.videoOutput.videoSink)
        } else {
            compare(cameraScanController.videoSink, null)
        }
        sheet.close()
        tryCompare(sheet, "visible", false)
        tryCompare(cameraScanController, "videoSink", null, 5000)
    }
}
