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

        // Replies and completions the page sent, in order.
        property var actions: []

        function reply(id, text) {
            actions = actions.concat([{ name: "reply", args: [id, text] }])
            return true
        }

        function complete(id) {
            actions = actions.concat([{ name: "complete", args: [id] }])
            return true
        }

        function completeWithProcess(id, text, code) {
            actions = actions.concat([{ name: "completeWithProcess", args: [id, text, code] }])
            return true
        }

        function reset() {
            actions = []
            complaintsJson = "[]"
            errorMessage = ""
            calls = []
            answer = true
            answerJson = "[]"
        }
    }
}
