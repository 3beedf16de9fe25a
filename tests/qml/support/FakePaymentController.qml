import QtQuick

// Scripted stand-in for the payment controller: an idle payment and one
// selected terminal unless a test sets otherwise.
QtObject {
    property string stateText: "未支付"
    property var orderId: 0
    property int amountCents: 0
    property string errorMessage: ""
    property string qrCode: ""
    property string qrCodeSource: qrCode.length > 0 ? "image://qr/" + encodeURIComponent(qrCode) : ""
    property string terminalsJson: '[{"id":"9","shopId":1,"paymentType":1,"name":"一号收银台","storeName":"演示门店","displayName":"演示门店 - 一号收银台"}]'
    property var terminalId: 9
    property string terminalIdText: "9"
    property string terminalName: "演示门店 - 一号收银台"
    property var shopId: 1
    property bool lakalaMisAvailable: false
    property bool terminalSelectionRequired: false
    property string unknownPaymentText: ""
    property var lostAnswerCandidates: []
    property var lostAnswerCandidateDetails: []

    signal paymentSucceeded(var orderId, int amountCents, string paymentMethod)
    signal terminalChanged
    signal terminalsChanged

    function reset() {
        stateText = "未支付"
        orderId = 0
        amountCents = 0
        errorMessage = ""
        qrCode = ""
        lakalaMisAvailable = false
        unknownPaymentText = ""
        lostAnswerCandidates = []
        lostAnswerCandidateDetails = []
    }

    // The terminal loads asked for, in either form.
    property int terminalLoads: 0

    function loadTerminals() {
        terminalLoads += 1
        return true
    }
    function loadTerminalsAsync() {
        terminalLoads += 1
        return true
    }
    function selectTerminalText(id) { return String(id) === terminalIdText }
    function createQrCodePayment(cents, tags) { return false }
    function createLakalaMisPayment(cents, type) { return false }
    function pollPaymentStatus() { return false }
    function clearPaymentResult() { reset() }
    function acceptLostAnswerCandidate(id) { return false }
}
