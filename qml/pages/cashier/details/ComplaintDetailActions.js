.pragma library
.import "ComplaintDetailItems.js" as Items

// Bodies of the page functions of the complaint detail: opening it, reloading it with the
// complaint list, and the reply and completion actions. `page` is the cashier page root;
// the complaint service is page.complaintControllerObject(), whose calls return when it answered.

// The service's detail becomes the page's: also when its text did not change, so that
// reopening a complaint shows the detail and history the service holds.
function takeServiceDetail(page) {
    const complaints = page.complaintControllerObject()
    page.selectedComplaintDetail = Items.parseDetail(complaints ? complaints.selectedComplaintJson : "")
}

function loadDetail(page) {
    const complaints = page.complaintControllerObject()
    if (!complaints || page.selectedComplaintId.length === 0)
        return
    if (complaints.loadComplaintDetail(page.selectedComplaintId) === true)
        takeServiceDetail(page)
}

function openDetail(page, row) {
    const source = row && typeof row === "object" ? row : {}
    page.selectedComplaintRow = source
    page.selectedComplaintDetail = ({})
    page.selectedComplaintId = Items.complaintIdFromRow(source)
    page.complaintReplyText = ""
    page.complaintProcessText = ""
    page.complaintProcessCode = Items.defaultProcessCode
    page.complaintActionExpanded = false
    loadDetail(page)
    page.complaintDetailSheet.open()
}

// The detail first, then the list: the error line then shows the list's failure, if any.
function refresh(page) {
    loadDetail(page)
    const complaints = page.complaintControllerObject()
    if (complaints)
        complaints.loadComplaints(page.complaintStatusFilter)
}

// A successful action refreshes exactly once, here, whichever control started it; the
// service's result text is not watched, since an answer equal to the previous one
// would not announce itself.
function finishAction(page, succeeded) {
    if (succeeded)
        refresh(page)
    return succeeded
}

function reply(page) {
    const complaints = page.complaintControllerObject()
    if (!complaints)
        return false
    return finishAction(page, complaints.reply(page.selectedComplaintId, page.complaintReplyText) === true)
}

function complete(page) {
    const complaints = page.complaintControllerObject()
    if (!complaints)
        return false
    const done = Items.isReplyType(page.selectedComplaintRow)
            ? complaints.complete(page.selectedComplaintId)
            : complaints.completeWithProcess(page.selectedComplaintId, page.complaintProcessText,
                                             page.complaintProcessCode)
    return finishAction(page, done === true)
}
