import QtQuick

// The command controller as the page's voice flows use it: its state set by the test, each call
// counted, and the signals the test emits as recognised speech would.
QtObject {
    property bool running: false
    property bool available: true
    property bool recordAudioPermissionGranted: true
    property string statusMessage: ""
    property var availableMicrophoneNames: []
    property bool listenOnceResult: true
    property var calls: []

    signal paymentAmountRequested(var amountCents, string transcript)
    signal paymentCancelRequested(string transcript)
    signal couponScanRequested(string transcript)
    signal couponCountRequested(int count, bool all, string transcript)
    signal assistantCommandHandled(string transcript)
    signal transcriptIgnored(string transcript, string reason)
    signal recordAudioPermissionChanged

    function record(name) { calls = calls.concat([name]) }
    function count(name) { return calls.filter(call => call === name).length }

    function refreshAvailability() { record("refreshAvailability") }
    function requestRecordAudioPermission() { record("requestRecordAudioPermission"); return true }
    function start() { record("start"); running = true; return true }
    function stop() { record("stop"); running = false }
    function listenOnce() { record("listenOnce"); return listenOnceResult }
    function cancelListenOnce() { record("cancelListenOnce") }
    function offlineVoiceResourcesAvailable() { return true }
}
