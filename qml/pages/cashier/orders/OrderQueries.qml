import QtQuick
import MerloApp
import "GroupOrderRows.js" as GroupRows
import "../PageValues.js" as Values

// The order tab's query machinery: a deferred refresh that folds bursts of requests into one
// query, a loading indicator tied to a query generation so that a late answer never ends a newer
// query's indicator, the retry of transient failures that pauses while the local network is down,
// and the reactions to the controllers and the login. The state and the intervals are the page's
// properties; the page's functions forward here.
QtObject {
    id: queries

    // The cashier page. Untyped while the page's own file reaches this type: Qt 6.4 refuses the cycle.
    required property var page
    // Sheets of the page this machinery opens, closes or asks about.
    property PageOverlay filterSheet: null
    property PageOverlay settingsSheet: null
    property PageOverlay zelAccountSheet: null
    property PageOverlay groupOrderDetailSheet: null

    readonly property Timer deferredOrdersRefreshTimer: Timer {
        interval: 80
        onTriggered: queries.runDeferredRefresh()
    }

    readonly property Timer orderRefreshRetryTimer: Timer {
        interval: 5000
        onTriggered: queries.runRetry()
    }

    readonly property Timer orderQueryLoadingTimeoutTimer: Timer {
        interval: queries.page ? queries.page.orderQueryLoadingTimeoutMs : 65000
        onTriggered: queries.page.finishOrderQueryLoading(queries.page.orderQueryGeneration)
    }

    // The query an applied filter started, whose result is told as a count once its rows are in;
    // 0 while none waits. The query's own outcome decides whether there is a count to tell.
    property int filterCountGeneration: 0
    property bool lastQuerySucceeded: false
    property bool filterCountDue: false

    readonly property var transientTexts: ["请求正在处理中", "请求超时", "网络连接异常", "服务器连接异常", "安全连接失败",
        "网络请求失败", "错误码 -101"]
    readonly property var transientWords: ["timed out", "network", "connection", "host", "error transferring",
        "service unavailable", "bad gateway"]

    // Controllers of the program, or null where a test or a build has none.
    function orders() { return page.orderControllerObject() }
    function groupBuy() { return page.groupBuyControllerObject() }
    function complaints() { return page.complaintControllerObject() }
    function networkOnline() {
        const monitor = page.networkMonitor()
        return !monitor || monitor.online !== false
    }

    function homePanel() { return page.desktopMode && page.activeTab === 0 }
    function listsOnScreen() { return page.activeTab === 1 || homePanel() }
    function generationOf(value) {
        const number = Number(value)
        return isFinite(number) ? number : 0
    }

    // --- row caches -------------------------------------------------------------------------

    function orderBusyText() {
        if (page.orderQueryLoading)
            return page.orderQueryLoadingText.length > 0 ? page.orderQueryLoadingText : page.orderQueryLoadingMessage()
        return page.orderRowsCacheRefreshPending ? qsTr("正在整理订单数据...") : ""
    }

    function scheduleRowsRefresh(payment, group) {
        if (payment)
            page.paymentOrderRowsCacheDirty = true
        if (group)
            page.groupOrderRowsCacheDirty = true
        page.orderRowsCacheRefreshPending = true
        Qt.callLater(page.refreshOrderRowsCaches)
    }

    function refreshOrderRowsCaches() {
        if (page.paymentOrderRowsCacheDirty)
            page.rebuildPaymentOrderRowsCache()
        if (page.groupOrderRowsCacheDirty)
            page.rebuildGroupOrderRowsCache()
        page.orderRowsCacheRefreshPending = false
    }

    function clearAuthenticatedOrderData() {
        page.cancelOrderQueryLoading()
        page.resetOrderRefreshRetry()
        page.paymentOrders = []
        page.groupOrders = []
        page.zelOrders = []
        page.complaintOrders = []
        page.filteredPaymentOrderRows = []
        page.unfilteredPaymentOrderRows = []
        page.filteredGroupOrderRows = []
        page.unfilteredGroupOrderRows = []
        page.paymentSummaryCache = page.emptyPaymentSummary()
        page.groupSummaryCache = GroupRows.emptyGroupSummary()
        page.paymentOrderRowsCacheDirty = false
        page.groupOrderRowsCacheDirty = false
        page.orderRowsCacheRefreshPending = false
    }

    // --- loading indicator ------------------------------------------------------------------

    function startOrderQueryLoading(message) {
        lastQuerySucceeded = false
        page.orderQueryGeneration += 1
        const text = message === undefined || message === null ? "" : String(message)
        page.orderQueryLoadingText = text.length > 0 ? text : page.orderQueryLoadingMessage()
        page.orderQueryLoading = true
        orderQueryLoadingTimeoutTimer.restart()
        return page.orderQueryGeneration
    }

    function finishOrderQueryLoading(queryGeneration) {
        const generation = generationOf(queryGeneration)
        if (generation > 0 && generation !== page.orderQueryGeneration)
            return
        page.orderQueryLoading = false
        page.orderQueryLoadingText = ""
        orderQueryLoadingTimeoutTimer.stop()
        if (generation > 0 && generation === filterCountGeneration) {
            filterCountGeneration = 0
            filterCountDue = lastQuerySucceeded
            // The answer's rows reach the list's caches on a later turn.
            Qt.callLater(announceFilterCount)
        }
    }

    function cancelOrderQueryLoading() {
        const deferredCarriesGeneration = deferredOrdersRefreshTimer.running && page.scheduledOrderQueryGeneration > 0
        if (!page.orderQueryLoading && !deferredCarriesGeneration && !orderRefreshRetryTimer.running
                && !page.orderRefreshWaitingForNetwork)
            return false
        page.orderQueryGeneration += 1
        page.orderQueryLoading = false
        page.orderQueryLoadingText = ""
        orderQueryLoadingTimeoutTimer.stop()
        if (deferredCarriesGeneration)
            deferredOrdersRefreshTimer.stop()
        page.scheduledOrderQueryGeneration = 0
        page.resetOrderRefreshRetry()
        return true
    }

    // --- refreshes --------------------------------------------------------------------------

    function refreshActiveOrdersWithLoading(message, delayMs) {
        if (!page.loggedIn()) {
            page.cancelOrderQueryLoading()
            page.showLoginPrompt(qsTr("订单需登陆后查看"), 0, "orders")
            return
        }
        page.resetOrderRefreshRetry()
        const generation = page.startOrderQueryLoading(message)
        page.scheduleActiveOrdersRefresh(delayMs === undefined || delayMs === null ? page.orderLoadingRefreshDelayMs
                                                                                   : delayMs, generation)
    }

    function scheduleActiveOrdersRefresh(delayMs, queryGeneration) {
        if (!page.loggedIn())
            return
        const generation = generationOf(queryGeneration)
        if (generation > 0)
            page.scheduledOrderQueryGeneration = generation
        else
            page.scheduledOrderQueryGeneration = page.orderQueryLoading ? page.orderQueryGeneration : 0
        const delay = delayMs === undefined || delayMs === null ? page.orderRefreshDeferralMs : Number(delayMs)
        deferredOrdersRefreshTimer.interval = Math.max(1, isFinite(delay) ? delay : 0)
        deferredOrdersRefreshTimer.restart()
    }

    function runDeferredRefresh() {
        const generation = page.scheduledOrderQueryGeneration
        page.scheduledOrderQueryGeneration = 0
        if (generation > 0 && generation !== page.orderQueryGeneration)
            return
        page.refreshActiveOrders(generation)
    }

    function refreshActiveOrders(queryGeneration) {
        const generation = generationOf(queryGeneration)
        if (generation > 0 && generation !== page.orderQueryGeneration)
            return false
        if (!page.loggedIn() || !listsOnScreen()) {
            if (generation > 0)
                page.finishOrderQueryLoading(generation)
            return false
        }
        if (!networkOnline()) {
            if (page.orderRefreshRetryStartedAt <= 0)
                page.orderRefreshRetryStartedAt = page.nowMs()
            page.orderRefreshRetryGeneration = generation
            orderRefreshRetryTimer.stop()
            page.orderRefreshWaitingForNetwork = true
            console.log("Order refresh request skipped while local network is offline")
            return false
        }
        const home = homePanel()
        if (home && page.orderTab === 2) {
            // The home panel has no complaint list.
            page.orderTab = 0
            if (generation > 0)
                page.finishOrderQueryLoading(generation)
            return false
        }
        const outcome = dispatchQuery(generation, home)
        if (!outcome.started) {
            lastQuerySucceeded = outcome.result === true
            let retried = false
            if (outcome.result)
                page.resetOrderRefreshRetry()
            else
                retried = page.scheduleOrderRefreshRetry(generation)
            if (generation > 0 && !retried)
                page.finishOrderQueryLoading(generation)
        }
        return outcome.result
    }

    // Sends the active kind's query; `started` when an asynchronous load now answers later.
    function dispatchQuery(generation, home) {
        const preset = home ? page.desktopHomeDatePreset : page.datePreset
        const range = page.customRangeForPreset(preset)
        const search = String(page.orderSearchText || "")
        const channel = home ? "all" : String(page.paymentChannelFilter || "all")
        const terminalIds = page.orderTerminalIds()
        const shopIds = page.orderShopIds()
        console.debug("Order refresh tab=" + page.orderTab + " preset=" + preset + " businessStart="
                      + page.businessDayStartSetting() + " stime=" + range.start + " etime=" + range.end
                      + " terminalIds=" + JSON.stringify(terminalIds) + " shopIds=" + JSON.stringify(shopIds))
        const asynchronous = page.windowsPlatform
        const timeType = page.queryTimeType()
        switch (page.orderTab) {
        case 0: {
            const controller = orders()
            if (!controller)
                return { result: false, started: false }
            const payType = channel === "all" ? "" : channel
            if (!asynchronous)
                return { result: controller.loadOrdersForTerminals(terminalIds, timeType, range.start, range.end,
                                                                   search, payType) === true, started: false }
            page.paymentOrderQueryGeneration = generation
            const accepted = controller.loadOrdersForTerminalsAsync(terminalIds, timeType, range.start, range.end,
                                                                    search, payType) === true
            if (!accepted)
                page.paymentOrderQueryGeneration = -1
            return { result: accepted, started: accepted }
        }
        case 1: {
            const controller = groupBuy()
            if (!controller)
                return { result: false, started: false }
            if (!asynchronous)
                return { result: controller.fetchHistoryForShops(shopIds, timeType, range.start, range.end,
                                                                 search) === true, started: false }
            page.groupOrderQueryGeneration = generation
            const accepted = controller.fetchHistoryForShopsAsync(shopIds, timeType, range.start, range.end,
                                                                  search) === true
            if (!accepted)
                page.groupOrderQueryGeneration = -1
            return { result: accepted, started: accepted }
        }
        case 2: {
            const controller = complaints()
            return { result: !!controller && controller.loadComplaints(page.complaintStatusFilter) === true,
                     started: false }
        }
        case 3:
            return dispatchZelQuery(generation, range, search, asynchronous)
        }
        return { result: false, started: false }
    }

    function dispatchZelQuery(generation, range, search, asynchronous) {
        const controller = groupBuy()
        if (!controller)
            return { result: false, started: false }
        if (controller.zelAuthenticated !== true) {
            zelAccountSheet.open()
            return { result: false, started: false }
        }
        const call = asynchronous ? "fetchZelOrdersFilteredAsync" : "fetchZelOrdersFiltered"
        if (page.ensureZelStoreForPurpose("orders") !== true || typeof controller[call] !== "function")
            return { result: false, started: false }
        const filter = function (value) { return value === "all" ? "" : String(value || "") }
        const args = [range.start, range.end, search, "", "", filter(page.zelVerifyStatusFilter),
                      filter(page.zelDeliveryModeFilter), "", "", filter(page.zelAfterSaleStatusFilter), ""]
        if (!asynchronous)
            return { result: controller[call].apply(controller, args) === true, started: false }
        page.zelOrderQueryGeneration = generation
        const accepted = controller[call].apply(controller, args) === true
        if (!accepted)
            page.zelOrderQueryGeneration = -1
        return { result: accepted, started: accepted }
    }

    function fetchMoreZelOrders() {
        const controller = groupBuy()
        if (!controller)
            return false
        if (!page.windowsPlatform)
            return typeof controller.fetchMoreZelOrders === "function" && controller.fetchMoreZelOrders() === true
        if (typeof controller.fetchMoreZelOrdersAsync !== "function")
            return false
        const accepted = controller.fetchMoreZelOrdersAsync() === true
        // Its completion only settles the retry state: the indicator is not its own.
        if (accepted)
            page.zelOrderQueryGeneration = 0
        return accepted
    }

    function completeAsyncOrderRefresh(tab, queryGeneration, success) {
        const generation = Number(queryGeneration)
        if (!isFinite(generation) || generation < 0)
            return
        if (generation > 0 && generation !== page.orderQueryGeneration)
            return
        if (page.orderTab !== tab)
            return
        let retried = false
        lastQuerySucceeded = success === true
        if (success)
            page.resetOrderRefreshRetry()
        else
            retried = page.scheduleOrderRefreshRetry(generation)
        if (generation > 0 && !retried)
            page.finishOrderQueryLoading(generation)
    }

    // --- retry ------------------------------------------------------------------------------

    function activeOrderRefreshErrorMessage() {
        let controller = null
        if (page.orderTab === 0)
            controller = orders()
        else if (page.orderTab === 1 || page.orderTab === 3)
            controller = groupBuy()
        else
            controller = complaints()
        const message = controller ? controller.errorMessage : ""
        return message === undefined || message === null ? "" : String(message)
    }

    function transientOrderRefreshError(message) {
        const text = message === undefined || message === null ? "" : String(message)
        for (const part of transientTexts) {
            if (text.indexOf(part) >= 0)
                return true
        }
        const lower = text.toLowerCase()
        for (const word of transientWords) {
            if (lower.indexOf(word) >= 0)
                return true
        }
        return false
    }

    function resetOrderRefreshRetry() {
        orderRefreshRetryTimer.stop()
        page.orderRefreshRetryAttempt = 0
        page.orderRefreshRetryGeneration = 0
        page.orderRefreshRetryStartedAt = 0
        page.orderRefreshWaitingForNetwork = false
    }

    function scheduleOrderRefreshRetry(queryGeneration) {
        if (!page.loggedIn() || !listsOnScreen()
                || !page.transientOrderRefreshError(page.activeOrderRefreshErrorMessage()))
            return false
        if (orderRefreshRetryTimer.running)
            return true
        const now = page.nowMs()
        if (page.orderRefreshRetryStartedAt <= 0)
            page.orderRefreshRetryStartedAt = now
        page.orderRefreshRetryGeneration = generationOf(queryGeneration)
        if (!networkOnline()) {
            page.orderRefreshWaitingForNetwork = true
            console.log("Order refresh retry paused while local network is offline")
            return true
        }
        page.orderRefreshWaitingForNetwork = false
        const delay = now - page.orderRefreshRetryStartedAt < page.orderRefreshRetrySeriesMs
                ? page.orderRefreshRetryShortMs : page.orderRefreshRetryLongMs
        page.orderRefreshRetryAttempt += 1
        orderRefreshRetryTimer.interval = delay
        orderRefreshRetryTimer.start()
        console.log("Order refresh retry scheduled attempt=" + page.orderRefreshRetryAttempt + " delayMs=" + delay)
        return true
    }

    function runRetry() {
        const generation = page.orderRefreshRetryGeneration
        Qt.callLater(function () {
            if (generation > 0 && generation !== page.orderQueryGeneration)
                page.resetOrderRefreshRetry()
            else
                page.refreshActiveOrders(generation)
        })
    }

    function handleLocalNetworkAvailabilityChanged() {
        if (!networkOnline()) {
            if (orderRefreshRetryTimer.running) {
                orderRefreshRetryTimer.stop()
                page.orderRefreshWaitingForNetwork = true
                console.log("Order refresh retry paused after local network disconnected")
            }
            return
        }
        if (!page.orderRefreshWaitingForNetwork)
            return
        if (!page.loggedIn() || !listsOnScreen()) {
            page.resetOrderRefreshRetry()
            return
        }
        page.orderRefreshWaitingForNetwork = false
        orderRefreshRetryTimer.interval = page.orderRefreshNetworkResumeMs
        orderRefreshRetryTimer.start()
        console.log("Order refresh retry resumed after local network recovered")
    }

    function applyOrderFilterSheet() {
        page.normalizeOrderAmountFilterDraft()
        if (filterSheet && filterSheet.isOpen)
            filterSheet.close()
        filterCountDue = false
        page.refreshActiveOrdersWithLoading(page.orderQueryLoadingMessage(), page.orderLoadingRefreshDelayMs)
        filterCountGeneration = page.orderQueryLoading ? page.orderQueryGeneration : 0
    }

    // The rows the shown list holds for the active kind, as its table shows them.
    function shownOrderCount() {
        const rows = page.orderTab === 0 ? page.filteredPaymentOrderRows
                   : page.orderTab === 1 ? page.filteredGroupOrderRows
                   : page.orderTab === 3 ? page.zelDisplayOrders() : page.complaintOrders
        const count = rows ? Number(rows.length) : 0
        return isFinite(count) && count > 0 ? count : 0
    }

    // A filter's result is what the list now holds: the button that keeps the keyboard only says
    // its own new name. Told once the rows are sorted into the list, not from the answer before.
    function announceFilterCount() {
        if (!filterCountDue)
            return
        if (page.orderRowsCacheRefreshPending)
            return
        filterCountDue = false
        const count = shownOrderCount()
        page.announce(count > 0 ? qsTr("筛选结果：共%1笔订单").arg(count) : qsTr("筛选结果：暂无订单数据"))
    }

    readonly property Connections rowsCacheWatcher: Connections {
        target: queries.page

        function onOrderRowsCacheRefreshPendingChanged() {
            queries.announceFilterCount()
        }
    }

    // The sheets over the order lists that take the keyboard from the mobile search fields.
    function orderSearchNativeInputBlocked() {
        const browsing = page.ignoreOrderHeaderControlsForListBrowse()
        if (browsing || page.detailOverlayVisible)
            return true
        const sheets = [filterSheet, page.dateTimeSheet, settingsSheet, page.terminalSheet, page.scanSheet,
                        page.groupBuyVerifySheet, page.openIdHistorySheet, page.paymentOrderDetailSheet,
                        groupOrderDetailSheet, page.zelOrderDetailSheet, page.zelRevokeDialog, page.complaintDetailSheet]
        return sheets.some(function (sheet) { return !!sheet && sheet.isOpen })
    }

    // --- controller and login signals ---------------------------------------------------------

    // Takes the kind's generation of the page's load in flight and leaves none.
    function takeGeneration(name) {
        const generation = page[name]
        page[name] = -1
        return generation
    }

    property Connections orderSignals: Connections {
        target: queries.orders()
        ignoreUnknownSignals: true

        function onOrdersJsonChanged() {
            queries.adoptPaymentOrders()
        }

        function onSelectedOrderJsonChanged() {
            queries.page.takeSelectedOrderDetail()
        }

        function onRefundResultJsonChanged() {
            if (String(queries.orders().refundResultJson || "").length === 0)
                return
            queries.page.orderActionMessage = qsTr("退款成功")
            queries.page.orderActionError = false
            queries.page.focusRefundDetailsAfterDialogClose = true
        }

        function onOrdersLoadFinished(success) {
            queries.page.completeAsyncOrderRefresh(0, queries.takeGeneration("paymentOrderQueryGeneration"), success)
        }
    }

    property Connections groupBuySignals: Connections {
        target: queries.groupBuy()
        ignoreUnknownSignals: true

        function onHistoryJsonChanged() {
            queries.page.groupOrders = queries.page.parseRecords(queries.groupBuy().historyJson)
            if (queries.page.groupOrderDetailRefreshPending) {
                queries.page.groupOrderDetailRefreshPending = false
                queries.page.syncSelectedGroupOrderFromOrders(true)
            } else if (queries.groupOrderDetailSheet && queries.groupOrderDetailSheet.isOpen) {
                queries.page.syncSelectedGroupOrderFromOrders(false)
            }
        }

        function onHistoryLoadFinished(success) {
            queries.page.groupOrderListError = success ? "" : String(queries.groupBuy().errorMessage || "")
            queries.page.completeAsyncOrderRefresh(1, queries.takeGeneration("groupOrderQueryGeneration"), success)
        }

        function onZelHistoryJsonChanged() {
            queries.page.zelOrders = queries.page.parseRecords(queries.groupBuy().zelHistoryJson)
        }

        function onZelOrdersLoadFinished(success) {
            queries.page.zelOrderListError = success ? "" : String(queries.groupBuy().errorMessage || "")
            queries.page.completeAsyncOrderRefresh(3, queries.takeGeneration("zelOrderQueryGeneration"), success)
        }

        function onZelStoreChanged() {
            queries.page.zelOrders = []
            queries.page.zelOrderListError = ""
        }

        function onZelSelectedOrderJsonChanged() {
            queries.page.selectedZelOrderDetail = Values.parseObject(queries.groupBuy().zelSelectedOrderJson)
        }

        function onZelPushEventReceived(eventId, type, payload) {
            if (queries.page.orderTab === 3 && queries.listsOnScreen())
                queries.page.scheduleActiveOrdersRefresh(200)
        }
    }

    property Connections complaintSignals: Connections {
        target: queries.complaints()
        ignoreUnknownSignals: true

        function onComplaintsJsonChanged() {
            queries.page.complaintOrders = queries.page.parseRecords(queries.complaints().complaintsJson)
        }

        function onSelectedComplaintJsonChanged() {
            queries.page.takeSelectedComplaintDetail()
        }
        // No handler for the action result: the action itself refreshes the complaint once.
    }

    property Connections loginSignals: Connections {
        target: queries.page.loginControllerObject()
        ignoreUnknownSignals: true

        function onAuthenticatedChanged() {
            const page = queries.page
            if (!page.loggedIn()) {
                page.clearAuthenticatedOrderData()
                return
            }
            if (page.desktopMode) {
                page.datePreset = "today"
                page.orderTab = 0
                page.scheduleActiveOrdersRefresh(page.orderSettleRefreshDelayMs)
            }
        }

        function onSessionIdentityChanged() {
            if (queries.page.windowsPlatform)
                queries.page.clearAuthenticatedOrderData()
        }
    }

    property Connections settingsSignals: Connections {
        target: queries.page.settingsObject()
        ignoreUnknownSignals: true

        function onSettingsSaved() {
            queries.page.scheduleActiveOrdersRefresh(80)
        }

        function onBusinessDayStartTimeChanged() {
            if (!queries.settingsSheet || !queries.settingsSheet.isOpen)
                queries.page.scheduleActiveOrdersRefresh(80)
        }
    }

    // The controller's records as a list that makes a record into a script value only when it is read,
    // beside the controller's reading of them: the list's order, rows, summary and column facts come
    // from C++ (OrderFilters.js), and a long list shows its first rows without being converted whole.
    function adoptPaymentOrders() {
        page.paymentOrders = orders().orderRows()
    }

    // The lists as the controllers hold them when the page starts.
    function loadInitialRecords() {
        if (orders())
            adoptPaymentOrders()
        if (groupBuy())
            page.groupOrders = page.parseRecords(groupBuy().historyJson)
        if (complaints())
            page.complaintOrders = page.parseRecords(complaints().complaintsJson)
        // The page's width comes from its container, which may set it after this.
        Qt.callLater(function () {
            if (page.desktopMode)
                page.scheduleActiveOrdersRefresh(page.orderSettleRefreshDelayMs)
        })
    }
}
