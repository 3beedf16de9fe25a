import QtQuick

// Stand-ins the order tab reaches beside the real order and group-buy controllers:
// calls whose real classes are not in this build yet, and a network monitor a test
// can switch off. Each property becomes a root-context value of the same name.
QtObject {
    property QtObject localNetworkMonitor: QtObject {
        property bool online: true
    }

    // The complaint service: every call answers before it returns, as the real one does, and
    // a test scripts the answers. Its texts signal only when they change.
    property QtObject complaintController: QtObject {
        id: complaintService

        property string complaintsJson: "[]"
        property string selectedComplaintJson: ""
        property string actionResultJson: ""
        property string errorMessage: ""

        // Scripted answers: the list's, the details by complaint id, the actions'.
        property bool answer: true
        property string answerJson: "[]"
        property bool detailAnswer: true
        property var details: ({})
        property bool actionAnswer: true
        property string actionJson: "{}"

        // The list queries, the replies and completions sent, and every call in order.
        property var calls: []
        property var actions: []
        property var log: []

        function note(name, args) {
            log = log.concat([{ name: name, args: args }])
        }

        function setText(name, text) {
            if (complaintService[name] !== text)
                complaintService[name] = text
        }

        function fail(message) {
            errorMessage = message
            return false
        }

        function loadComplaints(status, pageNum) {
            note("loadComplaints", [status === undefined ? -1 : status, pageNum === undefined ? 1 : pageNum])
            calls = calls.concat([{ status: status }])
            errorMessage = ""
            if (!answer)
                return fail("投诉加载失败")
            setText("complaintsJson", answerJson)
            return true
        }

        function loadComplaintDetail(id) {
            note("loadComplaintDetail", [id])
            errorMessage = ""
            if (!detailAnswer)
                return fail("投诉详情查询失败")
            setText("selectedComplaintJson", details[id] !== undefined ? details[id] : "{}")
            return true
        }

        function act(name, args, fallback) {
            actions = actions.concat([{ name: name, args: args }])
            if (!actionAnswer)
                return fail(fallback)
            setText("actionResultJson", actionJson)
            return true
        }

        function reply(id, content) {
            note("reply", [id, content])
            errorMessage = ""
            if (String(content || "").trim().length === 0)
                return fail("回复内容不能为空")
            return act("reply", [id, content], "投诉回复失败")
        }

        function complete(id) {
            note("complete", [id])
            errorMessage = ""
            return act("complete", [id], "投诉完结失败")
        }

        function completeWithProcess(id, content, processCode) {
            note("completeWithProcess", [id, content, processCode])
            errorMessage = ""
            if (String(content || "").trim().length === 0)
                return fail("处理内容不能为空")
            if (String(processCode || "").trim().length === 0)
                return fail("请选择处理方式")
            return act("completeWithProcess", [id, content, processCode], "投诉完结失败")
        }

        function reset() {
            complaintsJson = "[]"
            selectedComplaintJson = ""
            actionResultJson = ""
            errorMessage = ""
            answer = true
            answerJson = "[]"
            detailAnswer = true
            details = {}
            actionAnswer = true
            actionJson = "{}"
            calls = []
            actions = []
            log = []
        }
    }
}
