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

    function lendSink() {
        if (cameraScanController && videoOutput.videoSink)
            cameraScanController.videoSink = videoOutput.videoSink
    }

    onCameraScanControllerChanged: lendSink()

    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("摄像头画面")

    CaptureSession {
        camera: Camera {
            active: true
        }
        videoOutput: videoOutput
    }

    VideoOutput {
        id: videoOutput

        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
        Component.onCompleted: view.lendSink()
        // The controller must not go on listening to a sink that is going away.
        Component.onDestruction: {
            if (view.cameraScanController)
                view.cameraScanController.videoSink = null
        }
    }
}
