import QtQuick
import QtMultimedia
import MerloApp

// The live picture of the default camera, lent to the camera scan controller, which reads
// the codes in its frames. The view decodes nothing and never switches decoding on or off.
Item {
    id: view

    // The cashier page, whose camera scan controller reads the frames; null lends to no one.
    required property CashierPage page
    readonly property var cameraScanController: page ? page.cameraScanner() : null
    readonly property alias videoOutput: videoOutput
    // The controller holding the sink: taken back from it even when the page goes first.
    property var borrower: null
    // The capture session, made once there is a camera: without one the backend would stream a
    // test pattern instead, and tearing that stream down while it starts can hang the program.
    property QtObject captureSession: null

    function lendSink() {
        if (cameraScanController && videoOutput.videoSink) {
            cameraScanController.videoSink = videoOutput.videoSink
            borrower = cameraScanController
        }
    }

    onCameraScanControllerChanged: lendSink()

    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("摄像头画面")

    MediaDevices {
        id: devices

        onVideoInputsChanged: view.startCapture()
    }

    function startCapture() {
        if (captureSession === null && devices.videoInputs.length > 0)
            captureSession = captureComponent.createObject(view, { videoOutput: videoOutput })
    }

    Component.onCompleted: startCapture()

    Component {
        id: captureComponent

        CaptureSession {
            camera: Camera {
                active: true
            }
        }
    }

    VideoOutput {
        id: videoOutput

        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
        Component.onCompleted: view.lendSink()
        // The controller must not go on listening to a sink that is going away.
        Component.onDestruction: {
            if (view.borrower && view.borrower.videoSink === videoOutput.videoSink)
                view.borrower.videoSink = null
        }
    }
}
