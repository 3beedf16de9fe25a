import QtQuick
import QtQuick.Window
import MerloApp
import "DesktopNotices.js" as DesktopNotices
import "FloatPlacement.js" as FloatPlacement

// The notice bubble beside the floating window: money received, a coupon verified, or why a payment
// or a coupon failed, for a few seconds after the latest one. Visual only: screen readers hear the
// station's spoken announcements instead, and the bubble never takes the focus.
Window {
    id: notice

    required property App shell
    required property DesktopFloatWindow floatWindow

    readonly property int gap: 10
    readonly property int edgeMargin: 10
    readonly property alias desktopFloatNoticeTimer: desktopFloatNoticeTimer
    readonly property alias titleText: titleText
    readonly property alias bodyText: bodyText
    readonly property alias paymentLine: paymentLine
    readonly property alias channelText: channelText
    readonly property alias amountText: amountText
    readonly property alias bubble: bubble
    readonly property alias fadeInAnimation: fadeIn
    // What the bubble draws: the window's latest notice, taken when the bubble shows and then once
    // per turn of the event loop, so that a burst lays the bubble out once, not once per notice; a
    // stream is drawn at most once in redrawSpacingMs (a notice shown for less is never read), and
    // its latest notice always is.
    // Held as the scripts' own text values: taking the latest compares and copies no string.
    property var shownTitle: ""
    property var shownText: ""
    property var shownKind: "success"
    property var shownAccentColor: ""
    property bool shownRichText: false
    // A payment is drawn as its channel, its amount and the words around them, each its own text:
    // from one payment to the next only the amount is laid out and drawn again.
    property var shownChannel: ""
    property var shownAmountText: ""
    property int redrawSpacingMs: 250
    property double lastTakenAt: 0
    // When the bubble hides: the latest notice's time and the duration.
    property double hideAt: 0
    readonly property alias latestTimer: latestTimer
    readonly property color noticeColor: DesktopNotices.desktopFloatNoticeColor(shownKind, shownAccentColor,
                                                                                shell.desktopFloatPageAccentColor)

    // Beside the narrow page the bubble is as low as its header, level with the floating window's top.
    readonly property bool besideNarrowPage: floatWindow.page !== null && floatWindow.page !== undefined
                                             && floatWindow.page.desktopMode === false
    readonly property var bubbleSize: FloatPlacement.bubbleSize(!besideNarrowPage)
    // A reason too long for two lines of the usual bubble widens it; whatever it needs beyond that,
    // the bubble grows down for: a failure's reason is read whole, never cut.
    readonly property int wideBubbleWidth: 340
    readonly property bool longText: !shownRichText && shownAmountText.length === 0
                                     && bodyMetrics.advanceWidth(String(shownText)) > 2 * (bubbleSize.width - 28)

    // Beside the floating window on the side towards the screen's middle, kept inside the work area.
    function reposition() {
        if (shell.mobilePlatform || !floatWindow.visible)
            return
        const place = FloatPlacement.beside(floatWindow.primaryScreenGeometry(),
                                            { x: floatWindow.x, y: floatWindow.y, width: floatWindow.width,
                                              height: floatWindow.height }, width, height, gap, edgeMargin,
                                            besideNarrowPage)
        x = place.x
        y = place.y
    }

    // Only what changed is written: a value written again would run its bindings for nothing.
    function takeLatest() {
        latestTimer.stop()
        notice.lastTakenAt = Date.now()
        const title = shell.desktopFloatNoticeTitle
        const kind = shell.desktopFloatNoticeKind
        const accentColor = shell.desktopFloatNoticeAccentColor
        const channel = shell.desktopFloatNoticeChannel
        const amountText = shell.desktopFloatNoticeAmountText
        // A payment's line holds its own texts; the body is not laid out for it.
        const text = amountText.length > 0 ? "" : shell.desktopFloatNoticeText
        const richText = shell.desktopFloatNoticeRichText
        if (notice.shownTitle !== title)
            notice.shownTitle = title
        if (notice.shownKind !== kind)
            notice.shownKind = kind
        if (notice.shownAccentColor !== accentColor)
            notice.shownAccentColor = accentColor
        if (notice.shownChannel !== channel)
            notice.shownChannel = channel
        if (notice.shownAmountText !== amountText)
            notice.shownAmountText = amountText
        if (notice.shownText !== text)
            notice.shownText = text
        if (notice.shownRichText !== richText)
            notice.shownRichText = richText
    }

    // The latest notice, in one call per notice. A bubble already up keeps its place and stacking:
    // a burst of notices shows and raises it once and lays it out at most once in redrawSpacingMs.
    // The hide time moves to the notice's; the timer, not started again for each notice, looks at
    // it when it fires.
    function showLatest() {
        notice.hideAt = Date.now() + shell.desktopFloatNoticeDurationMs
        if (!desktopFloatNoticeTimer.running) {
            desktopFloatNoticeTimer.interval = shell.desktopFloatNoticeDurationMs
            desktopFloatNoticeTimer.start()
        }
        if (!notice.visible) {
            takeLatest()
            reposition()
            notice.visible = true
            show()
            raise()
            return
        }
        if (latestTimer.running)
            return
        const since = Date.now() - notice.lastTakenAt
        if (since < 0 || since >= redrawSpacingMs) {
            Qt.callLater(notice.takeLatest)
            return
        }
        latestTimer.interval = Math.max(1, redrawSpacingMs - since)
        latestTimer.start()
    }

    transientParent: null
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    title: shell.mobilePlatform ? "NorvalyTillmoro收款提示" : "NorvalyTillmoroPro收款提示"
    width: longText ? Math.max(bubbleSize.width, wideBubbleWidth) : bubbleSize.width
    // Beside the narrow page a one-line reason keeps to the header's height.
    height: Math.max(bubbleSize.height, Math.ceil(textColumn.implicitHeight) + (besideNarrowPage ? 8 : 16))
    onBesideNarrowPageChanged: {
        if (visible)
            reposition()
    }
    onWidthChanged: {
        if (visible)
            reposition()
    }
    onHeightChanged: {
        if (visible)
            reposition()
    }
    color: "transparent"
    visible: false

    onVisibleChanged: {
        if (!visible)
            return
        shell.hideDesktopAuxWindow(title)
        fadeIn.restart()
    }
    // As the floating window: a platform that activates it anyway hands the keyboard back at once.
    onActiveChanged: {
        if (active && shell.visible && shell.visibility !== Window.Minimized)
            shell.requestActivate()
    }
    Component.onCompleted: shell.hideDesktopAuxWindow(title)

    FontMetrics {
        id: bodyMetrics

        font: bodyText.font
    }

    // Where it lies over the station's page, so that a sheet there keeps its header clear of it.
    Binding {
        target: notice.floatWindow.page
        property: "floatNoticeArea"
        when: !!notice.floatWindow.page
        value: notice.visible ? Qt.rect(notice.x - notice.shell.x, notice.y - notice.shell.y, notice.width, notice.height)
                              : Qt.rect(0, 0, 0, 0)
    }

    Timer {
        id: latestTimer

        onTriggered: notice.takeLatest()
    }

    Timer {
        id: desktopFloatNoticeTimer

        interval: notice.shell.desktopFloatNoticeDurationMs
        onTriggered: {
            // A clock set back leaves no more than one duration.
            const left = Math.min(notice.hideAt - Date.now(), notice.shell.desktopFloatNoticeDurationMs)
            if (left <= 0) {
                notice.hide()
                return
            }
            interval = left
            start()
        }
    }

    Item {
        id: content

        anchors.fill: parent
        Accessible.ignored: true

        NumberAnimation {
            id: fadeIn

            target: content
            property: "opacity"
            from: 0
            to: 1
            duration: 160
        }

        Rectangle {
            id: bubble

            anchors.fill: parent
            radius: 12
            opacity: 0.96
            color: notice.shell.darkMode ? "#f9fafb" : "#ffffff"
            border.width: 1
            border.color: notice.shownKind === "error" ? "#fecaca" : notice.floatWindow.borderColor

            Rectangle {
                width: 5
                height: parent.height
                radius: 3
                color: notice.noticeColor
            }

            Column {
                id: textColumn

                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: notice.besideNarrowPage ? 2 : 6

                Text {
                    id: titleText

                    width: parent.width
                    text: notice.shownTitle
                    color: notice.noticeColor
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }

                Text {
                    id: bodyText

                    width: parent.width
                    visible: notice.shownAmountText.length === 0
                    text: notice.shownText
                    color: "#111827"
                    font.pixelSize: 14
                    textFormat: notice.shownRichText ? Text.RichText : Text.PlainText
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }

                Row {
                    id: paymentLine

                    width: parent.width
                    visible: notice.shownAmountText.length > 0

                    Text {
                        id: channelText

                        // A long channel name gives way to the amount.
                        width: Math.min(implicitWidth, Math.max(0, paymentLine.width - receivedText.implicitWidth
                                                                    - amountText.implicitWidth - unitText.implicitWidth))
                        anchors.baseline: amountText.baseline
                        visible: text.length > 0
                        text: notice.shownChannel
                        color: notice.noticeColor
                        font.pixelSize: 14
                        font.bold: true
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }

                    Text {
                        id: receivedText

                        anchors.baseline: amountText.baseline
                        text: "收款 "
                        color: bodyText.color
                        font.pixelSize: 14
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }

                    Text {
                        id: amountText

                        text: notice.shownAmountText
                        color: notice.noticeColor
                        font.pixelSize: 17
                        font.bold: true
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }

                    Text {
                        id: unitText

                        anchors.baseline: amountText.baseline
                        text: " 元"
                        color: bodyText.color
                        font.pixelSize: 14
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
