import QtQuick

// What the order tab's tests use beside the real order, group-buy and complaint controllers: a
// network monitor a test can switch off and the script of the backend's complaint routes. Each
// property becomes a root-context value of the same name.
QtObject {
    property QtObject localNetworkMonitor: QtObject {
        property bool online: true
    }

    // The backend's complaint routes as the order tests script them, over the fake backend that
    // the real complaint controller talks to; what the controller sent is read back from its
    // recorded requests, as "name args" lines and as the actions sent.
    property QtObject complaintRoutes: QtObject {
        id: routes

        property var detailIds: []

        function ok(data) {
            return { code: 0, data: data }
        }

        // An empty list, no details, the controller's list brought back to empty and no requests kept.
        function reset() {
            for (let i = 0; i < detailIds.length; ++i)
                fakeBackend.setJsonRoute("GET", "/complaint/" + detailIds[i] + "/detail", { code: 404, msg: "" }, 404)
            detailIds = []
            setList([])
            setActionResult({})
            complaintController.loadComplaints()
            fakeBackend.clearRequests()
        }

        function setList(rows) {
            fakeBackend.setJsonRoute("GET", "/complaint/list", ok(rows))
        }

        function failList(message) {
            fakeBackend.setJsonRoute("GET", "/complaint/list", { code: 1, msg: message || "" })
        }

        // Details by complaint id, as objects.
        function setDetails(details) {
            const ids = Object.keys(details)
            for (let i = 0; i < ids.length; ++i)
                fakeBackend.setJsonRoute("GET", "/complaint/" + ids[i] + "/detail", ok(details[ids[i]]))
            detailIds = detailIds.concat(ids)
        }

        function failDetails() {
            for (let i = 0; i < detailIds.length; ++i)
                fakeBackend.setJsonRoute("GET", "/complaint/" + detailIds[i] + "/detail", { code: 1 })
        }

        function setActionResult(data) {
            fakeBackend.setJsonRoute("POST", "/complaint/reply", ok(data))
            fakeBackend.setJsonRoute("POST", "/complaint/complete", ok(data))
            for (let i = 0; i < detailIds.length; ++i)
                fakeBackend.setJsonRoute("POST", "/complaint/" + detailIds[i] + "/complete", ok(data))
        }

        function failActions() {
            fakeBackend.setJsonRoute("POST", "/complaint/reply", { code: 1 })
            fakeBackend.setJsonRoute("POST", "/complaint/complete", { code: 1 })
            for (let i = 0; i < detailIds.length; ++i)
                fakeBackend.setJsonRoute("POST", "/complaint/" + detailIds[i] + "/complete", { code: 1 })
        }

        function queryValue(query, name) {
            const parts = String(query || "").split("&")
            for (let i = 0; i < parts.length; ++i) {
                const pair = parts[i].split("=")
                if (decodeURIComponent(pair[0]) === name)
                    return decodeURIComponent(pair[1] || "")
            }
            return undefined
        }

        // The complaint calls the fake backend has recorded, each as { name, args }.
        function sent() {
            const all = fakeBackend.requests()
            const calls = []
            for (let i = 0; i < all.length; ++i) {
                const request = all[i]
                const path = request.path
                if (path.indexOf("/complaint/") !== 0)
                    continue
                const body = request.body ? JSON.parse(request.body) : {}
                let match = null
                if (path === "/complaint/list")
                    calls.push({ name: "loadComplaints", args: [Number(queryValue(request.query, "status")),
                                                                 Number(queryValue(request.query, "pageNum"))] })
                else if ((match = path.match(/^\/complaint\/(.+)\/detail$/)))
                    calls.push({ name: "loadComplaintDetail", args: [match[1]] })
                else if (path === "/complaint/reply")
                    calls.push({ name: "reply", args: [body.id, body.content] })
                else if (path === "/complaint/complete")
                    calls.push({ name: "completeWithProcess", args: [body.id, body.content, body.processCode] })
                else if ((match = path.match(/^\/complaint\/(.+)\/complete$/)))
                    calls.push({ name: "complete", args: [match[1]] })
            }
            return calls
        }

        function log() {
            return sent().map(function (call) { return call.name + " " + call.args.join(" ") })
        }

        function actions() {
            return sent().filter(function (call) {
                return call.name === "reply" || call.name === "complete" || call.name === "completeWithProcess"
            })
        }

        // The list queries' statuses.
        function listCalls() {
            return sent().filter(function (call) { return call.name === "loadComplaints" })
                    .map(function (call) { return { status: call.args[0] } })
        }
    }
}
