/*
 * Drives the controller's lookup of missing history across several shops, one request at a time
 * under a shared time budget. Requests arriving at the backend are parked with their responders in
 * Lookup::held, so a test decides when a shop answers and can look at the state in between. The
 * results come back as signals: one with the rows of a shop that succeeded, and one when the
 * lookup finishes. A fake clock moves the budget without waiting, except in the silent-server
 * test, which uses real time. The last test checks the deadline arithmetic by itself, without a
 * controller.
 */
#include "../backend/BackendSession.h"
#include "FakeClock.h"
#include "SilentHttpServer.h"
#include "backend/AuthenticatedHttpClient.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyRepository.h"
#include "groupbuy/MissingHistoryLookup.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

using Held = QList<std::pair<RecordedRequest, FakeBackend::Responder>>;

// The deferred handler is registered under this exact path, so a request elsewhere would not land
// in held.
const QString historyPath = u"/api/gdpk/history"_s;

// Rows that differ by shop, so that mixed-up answers show: shop 3 gives Id 30 and the name 门店3.
QJsonArray shopRows(qint64 shop)
{
    return QJsonArray { QJsonObject { { u"Id"_s, shop * 10 }, { u"ShopName"_s, u"门店%1"_s.arg(shop) } } };
}

// Gives the text form in which the controller publishes rows, for comparison with a signal
// argument. A value that is neither array nor object comes out as "{}", because toObject() then
// returns an empty object.
QString compact(const QJsonValue& value)
{
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

QString shopOf(const RecordedRequest& request)
{
    return QUrlQuery(request.query).queryItemValue(u"shopId"_s);
}

// The merchant backend on a real socket (or a peer that goes silent), the group-buy repository
// over the authenticated client, and a controller whose clock the test moves.
struct Lookup {
    // The session comes first because the client, repository and controller below borrow from it.
    // They are destroyed before it, and the controller before the repository it uses.
    BackendSession session;
    FakeClock clock;
    std::unique_ptr<AuthenticatedHttpClient> client;
    std::unique_ptr<GroupBuyRepository> repository;
    std::unique_ptr<GroupBuyController> controller;
    Held held;

    // Without an address the requests go to the session's own backend; with one they go to that
    // server, and the backend's handler stays idle.
    explicit Lookup(const QUrl& apiBase = QUrl())
    {
        session.tokens->setTokens(u"access"_s, u"refresh"_s);
        // The replacement must happen before the authenticated client is built, since that client
        // takes the raw pointer and would be left with a destroyed object.
        if (!apiBase.isEmpty())
            session.client = std::make_unique<QtHttpClient>(apiBase);
        client = std::make_unique<AuthenticatedHttpClient>(session.client.get(), session.tokens.get());
        repository = std::make_unique<GroupBuyRepository>(client.get(), session.settings.get());
        controller = std::make_unique<GroupBuyController>(repository.get(), session.settings.get());
        controller->setClock(&clock);
        // The handler captures this, so a Lookup has to stay where it was built and must not be
        // copied or moved.
        session.backend.setDeferredHandler(
            "GET", historyPath, [this](const RecordedRequest& request, FakeBackend::Responder respond) {
                // Storing the responder instead of calling it leaves the request open, which is
                // how a test keeps a lookup running.
                held.append({ request, std::move(respond) });
            });
    }
    GroupBuyController& c() { return *controller; }
    // The index is the order of arrival, counted from 0. Entries stay in the list after they are
    // answered, so later indexes do not shift and held.size() remains the number of requests
    // received.
    void answer(int index, const QJsonValue& data) { held[index].second(FakeReply::json(BackendSession::ok(data))); }
};

} // namespace

class tst_MissingHistoryLookup : public QObject {
    Q_OBJECT

private slots:
    void shopsAnswerOneAfterAnotherThenTheLookupFinishes()
    {
        Lookup s;
        QVERIFY(s.session.isValid());
        QSignalSpy loaded(s.controller.get(), &GroupBuyController::missingHistoryStoreLoaded);
        QSignalSpy finished(s.controller.get(), &GroupBuyController::missingHistoryStoreFinished);
        QSignalSpy historyChanged(s.controller.get(), &GroupBuyController::historyJsonChanged);
        QSignalSpy historyLoading(s.controller.get(), &GroupBuyController::historyLoadingChanged);

        // Repeated and invalid shop ids are dropped; the budget is capped at a minute.
        QVERIFY(s.c().fetchMissingHistoryStoreAsync(
            { 3, u"4"_s, 3, 0, 5 }, 1, u"202405010000"_s, u"202405312359"_s, u"GB-77"_s, 90000));
        // The size expected is shop - 2: shop 3 must be the first request, shop 4 the second and
        // shop 5 the third. The next request may appear only after answer() has served the current
        // one.
        for (int shop = 3; shop <= 5; ++shop) {
            QTRY_COMPARE(s.held.size(), shop - 2);
            QTest::qWait(20); // a second request in flight would have arrived by now
            QCOMPARE(s.held.size(), shop - 2);
            const RecordedRequest& request = s.held.constLast().first;
            QCOMPARE(shopOf(request), QString::number(shop));
            // The filter and the time type are repeated unchanged in the request for each shop.
            QCOMPARE(QUrlQuery(request.query).queryItemValue(u"id"_s), u"GB-77"_s);
            QCOMPARE(QUrlQuery(request.query).queryItemValue(u"timeType"_s), u"1"_s);
            // With this shop still unanswered, the lookup must not have announced its end.
            QCOMPARE(finished.count(), 0);
            s.answer(shop - 3, shopRows(shop));
        }
        // The finish comes once for the whole lookup, not once per shop.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(loaded.count(), 3);
        for (int shop = 3; shop <= 5; ++shop)
            QCOMPARE(loaded.at(shop - 3).at(0).toString(), compact(shopRows(shop)));
        // The history screen's own state is not touched.
        QCOMPARE(historyChanged.count(), 0);
        // The lookup shares the history route with the history screen, so these spies would show
        // it switching that screen's loading state.
        QCOMPARE(historyLoading.count(), 0);
        QVERIFY(s.c().errorMessage().isEmpty());

        // Ended: a new call starts a new lookup.
        QVERIFY(s.c().fetchMissingHistoryStoreAsync({ 8 }, 3, QString(), QString(), QString(), 1000));
        // The three earlier requests are still in the list, so the new lookup's request is the
        // fourth, at index 3.
        QTRY_COMPARE(s.held.size(), 4);
        QCOMPARE(shopOf(s.held.at(3).first), u"8"_s);
    }

    void aCallWhileOneRunsKeepsTheRunningLookup()
    {
        Lookup s;
        QVERIFY(s.session.isValid());
        QSignalSpy finished(s.controller.get(), &GroupBuyController::missingHistoryStoreFinished);
        QVERIFY(s.c().fetchMissingHistoryStoreAsync({ 1, 2 }, 3, QString(), QString(), u"a"_s, 5000));
        QTRY_COMPARE(s.held.size(), 1);
        // The call reports true although its shop 7 and filter are dropped. True therefore means
        // that a lookup is running, not that this one was taken up.
        QVERIFY(s.c().fetchMissingHistoryStoreAsync({ 7 }, 3, QString(), QString(), u"b"_s, 5000));
        s.answer(0, shopRows(1));
        QTRY_COMPARE(s.held.size(), 2);
        // The answer to shop 1 must lead to shop 2 of the first call, not to shop 7 of the ignored
        // one.
        QCOMPARE(shopOf(s.held.at(1).first), u"2"_s);
        s.answer(1, shopRows(2));
        QTRY_COMPARE(finished.count(), 1);
        // Gives a queued lookup for shop 7 the time to show itself before the count is checked
        // again.
        QTest::qWait(20);
        QCOMPARE(s.held.size(), 2);
    }

    // How a running lookup ends before its last shop: the page cancels in its handler, the
    // session is reset, a shop fails, or the budget is spent before the next request.
    void lookupEndsEarly_data()
    {
        QTest::addColumn<QString>("how");
        // A cancel or a reset ends the lookup silently, because the caller asked for it. A failed
        // shop or a spent budget ends it with the finished signal.
        QTest::addColumn<bool>("finishes");
        QTest::newRow("cancel in the first handler") << u"cancel"_s << false;
        QTest::newRow("session reset in the first handler") << u"reset"_s << false;
        QTest::newRow("first shop fails") << u"fail"_s << true;
        QTest::newRow("budget spent before the second shop") << u"spent"_s << true;
    }

    void lookupEndsEarly()
    {
        QFETCH(QString, how);
        QFETCH(bool, finishes);
        Lookup s;
        QVERIFY(s.session.isValid());
        QSignalSpy loaded(s.controller.get(), &GroupBuyController::missingHistoryStoreLoaded);
        QSignalSpy finished(s.controller.get(), &GroupBuyController::missingHistoryStoreFinished);
        // The handler runs inside the loaded signal, before the controller moves on to shop 2, so
        // this also covers a lookup that is ended from within its own emission. The spy was
        // connected earlier and has already counted the signal by then.
        connect(s.controller.get(), &GroupBuyController::missingHistoryStoreLoaded, this, [&s, how] {
            if (how == u"cancel")
                s.c().cancelMissingHistoryStoreLookup();
            else if (how == u"reset")
                s.c().resetGroupBuyState();
            else if (how == u"spent")
                s.clock.advanceMs(1500);
        });

        // In the "spent" case the handler moves the clock by 1500 ms, which is the whole budget.
        // Reaching the limit exactly counts as expired, so shop 2 is not asked.
        QVERIFY(s.c().fetchMissingHistoryStoreAsync({ 1, 2, 3 }, 3, QString(), QString(), QString(), 1500));
        QTRY_COMPARE(s.held.size(), 1);
        // The failure is a normal HTTP reply with a non-zero code in its body. It must give no
        // loaded signal and must stop the lookup instead of skipping to shop 2.
        if (how == u"fail")
            s.held[0].second(FakeReply::json(QJsonObject { { u"code"_s, 500 }, { u"message"_s, u"busy"_s } }));
        else
            s.answer(0, shopRows(1));

        if (finishes)
            QTRY_COMPARE(finished.count(), 1);
        // A second request or a late finish would come through the event loop, so the loop runs
        // for a while before the counts are read.
        QTest::qWait(50);
        QCOMPARE(finished.count(), finishes ? 1 : 0);
        QCOMPARE(loaded.count(), how == u"fail" ? 0 : 1);
        // Shops 2 and 3 were not asked in any of the four cases.
        QCOMPARE(s.held.size(), 1);
        // Nothing of the ended lookup is left running: the next call starts afresh.
        QVERIFY(s.c().fetchMissingHistoryStoreAsync({ 9 }, 3, QString(), QString(), QString(), 1500));
        QTRY_COMPARE(s.held.size(), 2);
        QCOMPARE(shopOf(s.held.at(1).first), u"9"_s);
    }

    void silentShopEndsTheLookupWhenTheBudgetRunsOut()
    {
        SilentHttpServer silent(1024);
        QVERIFY(silent.start());
        // This Lookup talks to the silent server, so held stays empty and the server's own counter
        // is used instead.
        Lookup s(silent.url(u"/api/"_s));
        s.controller->setClock(nullptr); // real time: the request's own timeout is the budget
        QSignalSpy loaded(s.controller.get(), &GroupBuyController::missingHistoryStoreLoaded);
        QSignalSpy finished(s.controller.get(), &GroupBuyController::missingHistoryStoreFinished);
        // Started before the call. The later check accepts 1400 ms for the 1500 ms budget, which
        // leaves room for timer inaccuracy while still ruling out an early failure.
        QElapsedTimer elapsed;
        elapsed.start();

        QVERIFY(s.c().fetchMissingHistoryStoreAsync({ 4, 5 }, 3, QString(), QString(), QString(), 1500));
        QVERIFY(finished.wait(10000));
        // It waited for the budget, not for the request's default minute, and asked no second shop.
        QVERIFY2(elapsed.elapsed() >= 1400, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(finished.count(), 1);
        // The timed-out shop publishes no rows, yet the lookup still reports that it finished.
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(silent.answeredCount(), 1);
    }

    void refusedCallsSendAndEmitNothing_data()
    {
        QTest::addColumn<QVariantList>("shops");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("no time") << QVariantList { 1 } << 0;
        QTest::newRow("negative time") << QVariantList { 1 } << -5;
        // None of these is a positive shop id: zero, a negative number and text that is not a
        // number. Nothing is left after filtering, so there is no lookup to start.
        QTest::newRow("no valid shop") << QVariantList { 0, -3, u"x"_s } << 1000;
    }

    void refusedCallsSendAndEmitNothing()
    {
        QFETCH(QVariantList, shops);
        QFETCH(int, timeoutMs);
        Lookup s;
        QVERIFY(s.session.isValid());
        QSignalSpy loaded(s.controller.get(), &GroupBuyController::missingHistoryStoreLoaded);
        QSignalSpy finished(s.controller.get(), &GroupBuyController::missingHistoryStoreFinished);
        // The refusal shows in the return value alone. A caller that waits for the finished signal
        // after false would wait forever.
        QVERIFY(!s.c().fetchMissingHistoryStoreAsync(shops, 3, QString(), QString(), QString(), timeoutMs));
        // A request would reach the backend only through the event loop, so an immediate check
        // would prove nothing.
        QTest::qWait(50);
        QVERIFY(s.held.isEmpty());
        QCOMPARE(loaded.count() + finished.count(), 0);
    }

    void budgetGivesEachRequestTheTimeLeft_data()
    {
        QTest::addColumn<int>("budgetMs");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<int>("requestTimeoutMs");
        // The budget is cut to 60000 ms before the elapsed time is taken off, so 90000 with
        // nothing elapsed gives 60000.
        QTest::newRow("capped at a minute") << 90000 << 0 << false << 60000;
        QTest::newRow("whole budget") << 1500 << 0 << false << 1500;
        // 1500 - 1499 leaves 1 ms, which still counts as time to send a request.
        QTest::newRow("1 ms left") << 1500 << 1499 << false << 1;
        // At the limit the deadline is expired, but the request time-out stays at 1 instead of
        // falling to 0. Callers must therefore ask expired() and not look for a zero.
        QTest::newRow("spent") << 1500 << 1500 << true << 1;
    }

    void budgetGivesEachRequestTheTimeLeft()
    {
        QFETCH(int, budgetMs);
        QFETCH(int, elapsedMs);
        QFETCH(bool, expired);
        QFETCH(int, requestTimeoutMs);
        // A fixed start makes the result independent of the machine's clock, since the deadline
        // works only on the times passed in.
        const QDateTime start(QDate(2026, 12, 13), QTime(9, 30));
        const MissingHistoryDeadline deadline = MissingHistoryDeadline::after(start, budgetMs);
        const QDateTime now = start.addMSecs(elapsedMs);
        QCOMPARE(deadline.expired(now), expired);
        QCOMPARE(deadline.requestTimeoutMs(now), requestTimeoutMs);
    }
};

QTEST_MAIN(tst_MissingHistoryLookup)
#include "tst_MissingHistoryLookup.moc"
