import QtQuick

// Reveals and opens nothing; records what it was asked and answers as scripted.
QtObject {
    property var revealedPaths: []
    property bool revealResult: true
    property int customerServiceCalls: 0

    function reset() {
        revealedPaths = []
        revealResult = true
        customerServiceCalls = 0
    }

    function revealFile(path) {
        revealedPaths = revealedPaths.concat([String(path)])
        return revealResult
    }

    function openCustomerService() {
        customerServiceCalls += 1
        return true
    }
}
