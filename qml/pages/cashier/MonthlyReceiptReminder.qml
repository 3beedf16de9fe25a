import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// The shop's takings of the month, late in the month: asks the order controller once per account
// and shop after its conditions held for a while, and shows the notice it reports for today until
// the merchant ticks that it was read.
Popup {
    id: reminder

    property var controller: null
    property bool featureEnabled: false
    property bool authenticated: false
    property string account: ""
    property string shopId: ""
    property bool queryAllowed: false
    property bool displayAllowed: false
    property color surfaceColor
    property color textColor
    property color borderColor
    // The page's clock, as its nowMs() reads it; the wall clock when none is given.
    property var clock: null
    // How long the conditions hold before the controller is asked; tests shorten it.
    property alias holdMs: holdTimer.interval
    // The scope already asked about, and the notice waiting for its moment.
    property string askedScope: ""
    property var pendingNotice: null
    property string noticeAmount: ""
    property string noticeDate: ""
    readonly property string scope: account.length > 0 && shopId.length > 0 ? account + "\n" + shopId : ""
    readonly property bool checking: controller !== null && controller.monthlyReceiptChecking === true
    readonly property bool conditionsHold: featureEnabled && authenticated && scope.length > 0 && shopId !== "0"
                                           && queryAllowed && !checking && askedScope !== scope
    readonly property alias acknowledgeBox: acknowledgeBox
    readonly property alias messageText: messageText
    readonly property alias confirmButton: confirmButton
    property QtObject accessibility: PopupAccessibility {
        target: reminder
        name: qsTr("本店月收款提醒")
        description: messageText.text
    }

    function today() {
        const now = clock ? new Date(Number(clock())) : new Date()
        return new Date(now.getFullYear(), now.getMonth(), now.getDate())
    }

    function todayText() {
        return Qt.formatDate(today(), "yyyy-MM-dd")
    }

    function requestClose() {
        if (acknowledgeBox.checked)
            close()
        else
            acknowledgeBox.forceActiveFocus(Qt.OtherFocusReason)
    }

    function showPending() {
        if (pendingNotice === null || !displayAllowed || opened)
            return
        if (pendingNotice.date !== todayText()) {
            pendingNotice = null
            return
        }
        noticeAmount = pendingNotice.amount
        noticeDate = pendingNotice.date
        pendingNotice = null
        acknowledgeBox.checked = false
        open()
    }

    // A new account or shop drops what was waiting and may be asked about again.
    onScopeChanged: pendingNotice = null
    onDisplayAllowedChanged: showPending()
    onConditionsHoldChanged: {
        if (conditionsHold)
            holdTimer.restart()
        else
            holdTimer.stop()
    }
    Component.onCompleted: {
        if (conditionsHold)
            holdTimer.restart()
    }

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 18
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    height: column.implicitHeight + 36
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    // A back step on the first turn already sent the keyboard to the tick box; that one stays.
    onOpened: Qt.callLater(function () {
        if (reminder.opened && !acknowledgeBox.activeFocus)
            messageText.forceActiveFocus(Qt.OtherFocusReason)
    })

    Timer {
        id: holdTimer

        interval: 5000
        onTriggered: {
            if (!reminder.conditionsHold)
                return
            reminder.askedScope = reminder.scope
            reminder.controller.checkMonthlyReceiptReminder(reminder.account, reminder.shopId, reminder.today())
        }
    }

    Connections {
        target: reminder.controller
        ignoreUnknownSignals: true

        function onMonthlyReceiptReminderReady(account, shopId, date, amount) {
            if (account !== reminder.account || shopId !== reminder.shopId || date !== reminder.todayText())
                return
            reminder.pendingNotice = { date: date, amount: amount }
            reminder.showPending()
        }
    }

    background: Rectangle {
        radius: 16
        color: reminder.surfaceColor
        border.width: 1
        border.color: reminder.borderColor
    }

    contentItem: ColumnLayout {
        id: column

        spacing: 14

        Text {
            Layout.fillWidth: true
            text: qsTr("本店月收款提醒")
            font.pixelSize: 20
            font.bold: true
            color: reminder.textColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: messageText

            Layout.fillWidth: true
            text: qsTr("本月截至 ") + reminder.noticeDate + qsTr(" 本店收款 ") + reminder.noticeAmount
                  + qsTr(" 元，低于 10000.00 元。")
            font.pixelSize: 16
            wrapMode: Text.Wrap
            color: reminder.textColor
            activeFocusOnTab: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.focusable: true

            FocusRing {
                backdrop: reminder.surfaceColor
                ownerRadius: 4
            }
        }

        CheckBox {
            id: acknowledgeBox

            text: qsTr("我已知晓")
            activeFocusOnTab: true
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.CheckBox
            Accessible.name: text
            Accessible.checked: checked

            FocusRing {
                backdrop: reminder.surfaceColor
                ownerRadius: 4
            }
        }

        Button {
            id: confirmButton

            Layout.fillWidth: true
            text: qsTr("关闭")
            enabled: acknowledgeBox.checked
            activeFocusOnTab: true
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: acknowledgeBox.checked ? text : qsTr("关闭，请先勾选我已知晓")
            onClicked: reminder.close()

            FocusRing {
                backdrop: reminder.surfaceColor
                ownerRadius: 4
            }
        }
    }
}
