import QtQuick

// Stand-ins the order tab reaches beside the real order and group-buy controllers:
// calls whose real classes are not in this build yet, and a network monitor a test
// can switch off. Each property becomes a root-context value of the same name.
QtObject {
    property QtObject localNetworkMonitor: QtObject {
        property bool online: true
    }

    // Complaints load blocking on every platform; a test scripts the answer.
    property QtObject complaintController: QtObject {
        property string complaintsJson: "[]"
        property string errorMessage: ""
        property var calls: []
        property bool answer: true
        property string answerJson: "[]"

        function loadComplaints(status) {
            calls = calls.concat([{ status: status }])
            errorMessage = answer ? "" : "投诉加载失败"
            if (answer)
                complaintsJson = answerJson
            return answer
        }

        function reset() {
            complaintsJson = "[]"
            errorMessage = ""
            calls = []
            answer = true
            answerJson = "[]"
        }
    }
}
