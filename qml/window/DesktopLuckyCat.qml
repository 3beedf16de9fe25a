import QtQuick

// The floating window's mascot: a lucky cat with a raised paw and a coin. It nods or waves on a
// success, shakes its head on a failure, waves slowly while a customer pays, turns grey while the
// smart scanner is on but not ready, and now and then plays a short random animation. Purely
// visual: screen readers never meet it.
Item {
    id: cat

    // What the window hands in.
    property string animationModeSetting: ""
    property string paymentStateText: ""
    property bool scannerUnavailable: false
    property color pageAccentColor: "#ff7a00"
    property color pageSoftColor: "#fff1df"
    property color pageLineColor: "#ffad66"
    // The floating window is visible and collapsed: only then the mascot moves by itself.
    property bool windowShownCollapsed: false
    property string edge: "right"

    // Random actions: their spacing and the random source, which tests replace.
    property var random: Math.random
    property int firstRandomDelayMs: 90000
    property int randomBaseMs: 60000
    property int subtleRandomBaseMs: 120000
    property int randomSpreadMs: 120000
    property string lastRandomAction: ""
    // A stream of payments waves now and then, not without a pause: each success wave redraws the
    // window at the animation's frame rate, however many notices it stands for. A few seconds keep
    // a wave for each payment of an ordinary busy hour.
    property int successActionSpacingMs: 3000
    property double lastSuccessActionAt: 0

    readonly property bool paymentBusy: paymentStateText === "等待顾客支付" || paymentStateText === "确认支付中"
    readonly property color accentColor: scannerUnavailable ? "#9ca3af" : pageAccentColor
    readonly property color softColor: scannerUnavailable ? "#f3f4f6" : pageSoftColor
    readonly property color lineColor: scannerUnavailable ? "#d1d5db" : pageLineColor

    property real pawAngle: -10
    property real headAngle: 0
    property real bodyAngle: 0
    property real bodyScaleY: 1
    property real eyeHeight: 4
    property real catRotation: 0
    // The paw's angle at each pose of the success wave: up, down past upright, up again and back to
    // rest, eased at both ends of each stroke.
    readonly property var wavePoses: [-10, -23.9, -32.2, -35, -28.4, -8.5, 11.4, 18, 12, -6, -24, -30, -18.9, -12.2, -10]
    property int waveFrame: 0

    readonly property alias randomActionTimer: randomActionTimer
    readonly property alias blinkAnimation: blinkAnimation
    readonly property alias waveAnimation: waveAnimation
    readonly property alias nodAnimation: nodAnimation
    readonly property alias bowAnimation: bowAnimation
    readonly property alias saluteAnimation: saluteAnimation
    readonly property alias errorAnimation: errorAnimation
    readonly property alias rollAnimation: rollAnimation
    readonly property alias busyWaveAnimation: busyWaveAnimation
    readonly property alias bodyGroup: bodyGroup

    // Read as a property by what runs for each notice: a call of a function makes a function
    // object for the script heap to collect.
    readonly property string effectiveAnimationMode: animationModeSetting.length > 0 ? animationModeSetting
                                                                                      : "standard"

    function animationMode() {
        return effectiveAnimationMode
    }

    function animationsAllowed() {
        return effectiveAnimationMode !== "off"
    }

    function scheduleRandomAction() {
        if (!animationsAllowed()) {
            randomActionTimer.stop()
            return
        }
        const base = animationMode() === "subtle" ? subtleRandomBaseMs : randomBaseMs
        randomActionTimer.interval = base + Math.floor(random() * randomSpreadMs)
        if (windowShownCollapsed)
            randomActionTimer.restart()
    }

    function pick(candidates) {
        return candidates[Math.min(candidates.length - 1, Math.floor(random() * candidates.length))]
    }

    function playRandomAction() {
        if (!animationsAllowed() || paymentBusy) {
            scheduleRandomAction()
            return
        }
        let candidates = animationMode() === "subtle" ? [blinkAnimation, nodAnimation]
                                                      : [blinkAnimation, waveAnimation, nodAnimation, bowAnimation,
                                                         saluteAnimation]
        if (animationMode() === "standard" && random() < 0.08)
            candidates = [rollAnimation]
        const chosen = pick(candidates)
        lastRandomAction = chosen.objectName
        chosen.restart()
        scheduleRandomAction()
    }

    // An action already playing plays on, and the next waits out the spacing from its start: a
    // stream of notices neither starts it over each time nor keeps it going without end. The
    // random actions are planned again from each success action played, not from every notice.
    function playSuccessAction() {
        if (cat.effectiveAnimationMode === "off")
            return
        const action = cat.effectiveAnimationMode === "subtle" ? nodAnimation : waveAnimation
        const now = Date.now()
        if (action.running || (lastSuccessActionAt > 0 && now >= lastSuccessActionAt
                               && now - lastSuccessActionAt < successActionSpacingMs))
            return
        lastSuccessActionAt = now
        action.restart()
        scheduleRandomAction()
    }

    function playErrorAction() {
        if (!animationsAllowed())
            return
        if (!errorAnimation.running)
            errorAnimation.restart()
        scheduleRandomAction()
    }

    width: 60
    height: 60
    rotation: catRotation
    Accessible.ignored: true

    onAnimationModeSettingChanged: scheduleRandomAction()
    onWaveFrameChanged: pawAngle = wavePoses[waveFrame]
    Component.onCompleted: scheduleRandomAction()

    // Repeats so that it keeps going after each action; every action sets the next interval.
    Timer {
        id: randomActionTimer

        interval: cat.firstRandomDelayMs
        repeat: true
        running: cat.windowShownCollapsed && cat.animationsAllowed()
        onTriggered: cat.playRandomAction()
    }

    SequentialAnimation {
        id: blinkAnimation

        objectName: "blink"
        NumberAnimation { target: cat; property: "eyeHeight"; to: 1; duration: 90 }
        PauseAnimation { duration: 80 }
        NumberAnimation { target: cat; property: "eyeHeight"; to: 4; duration: 110 }
    }

    // The success wave steps through the paw's poses of its swing, each pose a frame of its own:
    // the window draws the swing's fourteen poses, not a frame at every tick of the animation clock.
    // The int frame changes, and the paw moves, only when the animation reaches the next pose.
    NumberAnimation {
        id: waveAnimation

        objectName: "wave"
        target: cat
        property: "waveFrame"
        from: 0
        to: cat.wavePoses.length - 1
        duration: 780
    }

    SequentialAnimation {
        id: nodAnimation

        objectName: "nod"
        NumberAnimation { target: cat; property: "headAngle"; to: 10; duration: 180 }
        NumberAnimation { target: cat; property: "headAngle"; to: -7; duration: 180 }
        NumberAnimation { target: cat; property: "headAngle"; to: 0; duration: 160 }
    }

    SequentialAnimation {
        id: bowAnimation

        objectName: "bow"
        ParallelAnimation {
            NumberAnimation { target: cat; property: "bodyAngle"; to: 9; duration: 200 }
            NumberAnimation { target: cat; property: "bodyScaleY"; to: 0.88; duration: 200 }
        }
        PauseAnimation { duration: 180 }
        ParallelAnimation {
            NumberAnimation { target: cat; property: "bodyAngle"; to: 0; duration: 200 }
            NumberAnimation { target: cat; property: "bodyScaleY"; to: 1; duration: 200 }
        }
    }

    SequentialAnimation {
        id: saluteAnimation

        objectName: "salute"
        NumberAnimation { target: cat; property: "pawAngle"; to: -48; duration: 180 }
        PauseAnimation { duration: 260 }
        NumberAnimation { target: cat; property: "pawAngle"; to: -10; duration: 180 }
    }

    SequentialAnimation {
        id: errorAnimation

        objectName: "error"
        NumberAnimation { target: cat; property: "headAngle"; to: -12; duration: 90 }
        NumberAnimation { target: cat; property: "headAngle"; to: 12; duration: 120 }
        NumberAnimation { target: cat; property: "headAngle"; to: -8; duration: 110 }
        NumberAnimation { target: cat; property: "headAngle"; to: 0; duration: 100 }
    }

    SequentialAnimation {
        id: rollAnimation

        objectName: "roll"
        NumberAnimation {
            target: cat
            property: "catRotation"
            from: 0
            to: 360
            duration: 760
            easing.type: Easing.InOutCubic
        }
        PropertyAction { target: cat; property: "catRotation"; value: 0 }
    }

    // The slow wave while a customer pays; it gives way to the actions that move the paw or head.
    SequentialAnimation {
        id: busyWaveAnimation

        objectName: "busyWave"
        loops: Animation.Infinite
        running: cat.paymentBusy && cat.animationsAllowed() && cat.windowShownCollapsed && !waveAnimation.running
                 && !saluteAnimation.running && !errorAnimation.running
        onRunningChanged: {
            if (!running && !waveAnimation.running && !saluteAnimation.running)
                cat.pawAngle = -10
        }
        NumberAnimation { target: cat; property: "pawAngle"; to: -16; duration: 520; easing.type: Easing.InOutQuad }
        NumberAnimation { target: cat; property: "pawAngle"; to: -4; duration: 520; easing.type: Easing.InOutQuad }
    }

    // The body group; positions and sizes are those of the drawing, in its 58 × 58 frame.
    Item {
        id: bodyGroup

        x: cat.edge === "left" ? 0 : 2
        y: 1
        width: 58
        height: 58
        rotation: cat.bodyAngle
        scale: cat.bodyScaleY

        Rectangle {
            x: 13
            y: 25
            width: 32
            height: 27
            radius: 16
            color: cat.softColor
            border.width: 1
            border.color: cat.lineColor
        }
        Rectangle {
            x: 17
            y: 41
            width: 24
            height: 8
            radius: 4
            color: cat.accentColor
            opacity: 0.22
        }
        Rectangle {
            x: 16
            y: 5
            width: 10
            height: 10
            radius: 2
            rotation: 45
            color: cat.softColor
            border.width: 1
            border.color: cat.lineColor
        }
        Rectangle {
            x: 32
            y: 5
            width: 10
            height: 10
            radius: 2
            rotation: 45
            color: cat.softColor
            border.width: 1
            border.color: cat.lineColor
        }

        Item {
            x: 9
            y: 8
            width: 40
            height: 36
            rotation: cat.headAngle

            Rectangle {
                anchors.centerIn: parent
                width: 39
                height: 34
                radius: 18
                color: cat.softColor
                border.width: 1
                border.color: cat.lineColor
            }
            Rectangle {
                x: 8
                y: 16
                width: 4
                height: cat.eyeHeight
                radius: 2
                color: "#111827"
            }
            Rectangle {
                x: 27
                y: 16
                width: 4
                height: cat.eyeHeight
                radius: 2
                color: "#111827"
            }
            Rectangle {
                x: 18
                y: 22
                width: 4
                height: 3
                radius: 2
                color: cat.accentColor
            }
            Rectangle {
                x: 13
                y: 27
                width: 14
                height: 3
                radius: 2
                color: cat.accentColor
                opacity: 0.35
            }
        }

        Rectangle {
            x: 20
            y: 31
            width: 18
            height: 18
            radius: 9
            color: cat.accentColor
            border.width: 1
            border.color: "#ffffff"
        }
        Text {
            x: 20
            y: 30
            width: 18
            height: 18
            text: "财"
            color: "#ffffff"
            font.pixelSize: 10
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }

        // The raised paw turns about its bottom centre.
        Item {
            x: 36
            y: 19
            width: 18
            height: 26
            rotation: cat.pawAngle
            transformOrigin: Item.Bottom

            Rectangle {
                x: 4
                y: 0
                width: 10
                height: 22
                radius: 5
                color: cat.softColor
                border.width: 1
                border.color: cat.lineColor
            }
            Rectangle {
                x: 2
                y: 0
                width: 14
                height: 10
                radius: 7
                color: cat.softColor
                border.width: 1
                border.color: cat.lineColor
            }
        }

        Rectangle {
            x: 6
            y: 34
            width: 12
            height: 9
            radius: 5
            rotation: -10
            color: cat.softColor
            border.width: 1
            border.color: cat.lineColor
        }
    }
}
