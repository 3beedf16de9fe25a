import QtQuick

// The voice flows' speech and cues: the cues are recorded with the time they were asked for,
// speech goes on to the real feedback controller, where the spoken log reads it.
QtObject {
    property var cues: []
    property var real: null

    function playVoiceWakeupCue(vibrate) { cues = cues.concat([{ cue: "wakeup", at: Date.now() }]); return true }
    function playVoiceStopCue() { cues = cues.concat([{ cue: "stop", at: Date.now() }]); return true }
    function speak(text) { return real.speak(text) }
    function speakGroupBuy(text) { return real.speakGroupBuy(text) }
}
