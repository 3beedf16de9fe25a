/*
 * Runs the group-buy repository against two in-process servers and compares the recorded requests
 * with expected paths, queries and JSON bodies. A Merchant wires the chain from token store to
 * plain client, authenticated client and repository, so a repository call ends as a recorded
 * request that the test reads back through last(). Payment calls are recorded by the merchant
 * backend and ticket calls by the store platform inside the Zel fixture, and the last test checks
 * that the two do not mix. The routes have to be set before a call is made, and a test first
 * checks that the servers started.
 */
#include "FakeBackend.h"
#include "FakeDataProtection.h"
#include "ZelFixture.h"
#include "backend/AuthenticatedHttpClient.h"
#include "settings/TokenStore.h"

#include <QUrlQuery>

namespace {

// The items of a recorded query, decoded, in their order.
QList<std::pair<QString, QString>> queryItems(const RecordedRequest& request)
{
    // Keeps repeated keys as separate items in the order sent, so a list parameter such as two
    // shopIdList entries can be checked entry by entry.
    return QUrlQuery(request.query).queryItems(QUrl::FullyDecoded);
}

using Items = QList<std::pair<QString, QString>>;

} // namespace

// The payment platform's group-buy calls go to the fake merchant backend through the
// authenticated client; the ticket calls go to the fake store platform through the frame.
class tst_GroupBuyRequests : public QObject {
    Q_OBJECT

private:
    // The later members hold raw pointers to the earlier ones, and C++ destroys members in reverse
    // order. Keeping repository, client, plain, tokens and the fakes in this order lets each user
    // go before what it uses.
    struct Merchant {
        ZelFixture zel; // folders, settings, store platform
        FakeBackend backend;
        FakeDataProtection protection;
        FakeMachineIdentity machine;
        std::unique_ptr<TokenStore> tokens;
        std::unique_ptr<QtHttpClient> plain;
        std::unique_ptr<AuthenticatedHttpClient> client;
        std::unique_ptr<GroupBuyRepository> repository;
        bool started = false;

        // Builds the chain from the bottom up, because each layer takes the raw pointer of the one
        // made before it. A failed start is only recorded in started, which a test must check
        // before it trusts a request.
        Merchant()
        {
            started = backend.start() && zel.isValid();
            tokens = std::make_unique<TokenStore>(zel.settings.get(), ProtectionPlatform { &protection, &machine });
            // The access token set here is what the authorization header must carry later, as the
            // bare text without a scheme word in front.
            tokens->setTokens(QStringLiteral("merchant-access"), QStringLiteral("merchant-refresh"));
            QUrl base = backend.baseUrl();
            // The backend's base URL gets the API prefix, which is why the recorded paths begin
            // with /api/ while the repository's own paths start at gdpk.
            base.setPath(QStringLiteral("/api/"));
            plain = std::make_unique<QtHttpClient>(base);
            client = std::make_unique<AuthenticatedHttpClient>(plain.get(), tokens.get());
            repository = std::make_unique<GroupBuyRepository>(client.get(), zel.settings.get(), nullptr, zel.options());
            const QJsonObject ok { { QStringLiteral("code"), 0 }, { QStringLiteral("message"), QStringLiteral("ok") } };
            // One success reply per path serves both the GET and the POST calls below. A test that
            // needs another answer sets a route of its own for that path afterwards.
            for (const char* path : { "gdpk", "gdpk/info", "gdpk/use", "gdpk/history", "gdpk/manage-history",
                     "gdpk/refund", "gdpk/revoke", "gdpk/revoke-ext" })
                backend.setJsonRoute("*", QStringLiteral("/api/") + QLatin1String(path), ok);
        }
        // Returns a copy of the newest merchant request. The list must not be empty, since
        // constLast() has no fallback, so call it after a repository call has succeeded.
        RecordedRequest last() const { return backend.requests().constLast(); }
    };

private slots:
    void paymentPlatformQueries()
    {
        Merchant m;
        QVERIFY(m.started);
        QVERIFY(m.repository->fetchInfo(1001).isSuccess());
        QCOMPARE(m.last().method, QByteArray("GET"));
        QCOMPARE(m.last().path, QStringLiteral("/api/gdpk"));
        // The raw query text is compared here, so the order of the parameters and their spelling
        // count as well as their values.
        QCOMPARE(m.last().query, QStringLiteral("shopId=1001"));
        QCOMPARE(m.last().header("authorization"), QByteArray("merchant-access"));

        QVERIFY(m.repository->fetchCouponDetail(1001, QStringLiteral("1234"), 1).isSuccess());
        QCOMPARE(m.last().path, QStringLiteral("/api/gdpk/info"));
        QCOMPARE(m.last().query, QStringLiteral("shopId=1001&code=1234&type=1"));

        QVERIFY(
            m.repository->fetchHistory(1001, 2, QStringLiteral("2024-05-01"), QStringLiteral("2024-05-02"), QString())
                .isSuccess());
        QCOMPARE(m.last().path, QStringLiteral("/api/gdpk/history"));
        // The null id still travels as an empty item at the end, and dates that already have
        // separators pass through unchanged.
        QCOMPARE(queryItems(m.last()),
            Items({ { "timeType", "2" }, { "stime", "2024-05-01" }, { "etime", "2024-05-02" }, { "shopId", "1001" },
                { "id", "" } }));
        // The decoded items cannot tell "id" from "id=", because a null and an empty QString
        // compare equal. The raw text settles that the equals sign is sent.
        QVERIFY(m.last().query.endsWith(QStringLiteral("&id=")));

        // Both compact forms are expanded on the way out: 12 digits get ":00" for the seconds, and
        // 14 digits bring their own. The two shops become two shopIdList items, not one joined
        // value.
        QVERIFY(m.repository
                    ->fetchManageHistory({ 7, 9 }, 0, QStringLiteral("202405010000"), QStringLiteral("20240531235959"))
                    .isSuccess());
        QCOMPARE(m.last().path, QStringLiteral("/api/gdpk/manage-history"));
        QCOMPARE(queryItems(m.last()),
            Items({ { "timeType", "0" }, { "stime", "2024-05-01 00:00:00" }, { "etime", "2024-05-31 23:59:59" },
                { "shopIdList", "7" }, { "shopIdList", "9" } }));

        // An empty shop list sends no shopIdList at all. The blanks around the start date are cut,
        // and the ten-digit end time is neither 12 nor 14 digits long, so it stays as typed.
        QVERIFY(m.repository->fetchManageHistory({}, 0, QStringLiteral(" 2024-05-01 "), QStringLiteral("2024050100"))
                    .isSuccess());
        QCOMPARE(
            queryItems(m.last()), Items({ { "timeType", "0" }, { "stime", "2024-05-01" }, { "etime", "2024050100" } }));
    }

    void compactDateTimes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("12 digits") << "202405061530"
                                   << "2024-05-06 15:30:00";
        QTest::newRow("14 digits") << "20240506153045"
                                   << "2024-05-06 15:30:45";
        QTest::newRow("blanks only") << " 2024-05-06 15:30:00 "
                                     << "2024-05-06 15:30:00";
        // A date without a time is left alone, since expanding it would mean inventing the hour.
        QTest::newRow("8 digits") << "20240506"
                                  << "20240506";
        // The length alone is not enough: this text has 12 characters, but the letter keeps it
        // from being treated as a time.
        QTest::newRow("12 with a letter") << "2024050615a0"
                                          << "2024050615a0";
    }
    void compactDateTimes()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(compactDateTimeText(input), expected);
    }

    void paymentPlatformWrites()
    {
        Merchant m;
        QVERIFY(m.started);
        // The description is trimmed before it is sent, while the amount stays a JSON number in
        // yuan.
        QVERIFY(m.repository->refund(5, 12.5, QStringLiteral("  顾客退款 ")).isSuccess());
        QCOMPARE(m.last().method, QByteArray("POST"));
        QCOMPARE(m.last().path, QStringLiteral("/api/gdpk/refund"));
        QCOMPARE(
            m.last().json(), QJsonObject({ { "id", 5 }, { "amount", 12.5 }, { "desc", QStringLiteral("顾客退款") } }));
        // The parsed comparison hides how the number was written, so the bytes are checked too:
        // 12.5 must not appear as a longer decimal expansion.
        QVERIFY(m.last().body.contains("\"amount\":12.5"));

        // Unlike the refund text and the ticket codes, the coupon code keeps its blanks. The count
        // of 0 is passed on as given, and the null mobile becomes an empty string, not a missing
        // key.
        QVERIFY(m.repository->useCoupon(1001, QStringLiteral(" 77 "), 2, 0, QString()).isSuccess());
        QCOMPARE(m.last().path, QStringLiteral("/api/gdpk/use"));
        QCOMPARE(m.last().json(),
            QJsonObject({ { "shopId", 1001 }, { "code", " 77 " }, { "type", 2 }, { "mobile", "" }, { "count", 0 } }));

        QVERIFY(m.repository->revoke(8).isSuccess());
        QCOMPARE(m.last().path, QStringLiteral("/api/gdpk/revoke"));
        QCOMPARE(m.last().json(), QJsonObject({ { "id", 8 } }));
        QVERIFY(m.repository->revokeExternal(9).isSuccess());
        QCOMPARE(m.last().path, QStringLiteral("/api/gdpk/revoke-ext"));
        QCOMPARE(m.last().json(), QJsonObject({ { "id", 9 } }));
    }

    void asynchronousCallsKeepTheirTimeout()
    {
        Merchant m;
        QVERIFY(m.started);
        // A route that answers later than the given time-out shows which time-out the request carried.
        m.backend.setJsonRoute(
            "GET", QStringLiteral("/api/gdpk/history"), QJsonObject { { QStringLiteral("code"), 0 } }, 200, 3000);
        QObject context;
        ApiResult answer;
        bool done = false;
        // With a 1500 ms limit against a reply after 3000 ms, the call has to fail. If the limit
        // were lost on the way, the late reply would arrive as a success and networkError would
        // not hold the time-out text.
        m.repository->fetchHistoryAsync(
            1001, 0, QString(), QString(), QString(), &context,
            [&](ApiResult result) {
                answer = std::move(result);
                done = true;
            },
            1500);
        // The callback writes to local variables by reference, so the test must run the event loop
        // until done is set. The 10 s here is just an upper bound for the wait.
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(answer.networkError, QStringLiteral("请求超时，请检查网络后重试"));
        // A timed-out history request is not sent a second time.
        QCOMPARE(m.backend.requestsTo(QStringLiteral("/api/gdpk/history")).size(), 1);

        // The flag is cleared before the next call, otherwise the wait below would pass at once on
        // the earlier answer.
        done = false;
        m.repository->fetchInfoAsync(1001, &context, [&](ApiResult result) {
            answer = std::move(result);
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(answer.isSuccess());
        QCOMPARE(m.last().query, QStringLiteral("shopId=1001"));
    }

    void ticketCallsGoThroughTheStorePlatform()
    {
        Merchant m;
        QVERIFY(m.started);
        FakeStorePlatform& platform = m.zel.platform;
        platform.setOpenRoute(
            "GET", QStringLiteral("api/open/v1/verify/query"), FakeReply::json(FakeStorePlatform::ok()));
        platform.setOpenRoute(
            "POST", QStringLiteral("api/open/v1/verify/confirm"), FakeReply::json(FakeStorePlatform::ok()));

        // The ticket code is trimmed and upper-cased before it goes into the query.
        QVERIFY(m.repository->queryZelVerifyTicket(QStringLiteral(" 818ab12cd34ef56 "), "alice", "pw").isSuccess());
        const RecordedRequest query = platform.requestsTo(QStringLiteral("api/open/v1/verify/query")).at(0);
        QCOMPARE(query.query, QStringLiteral("ticketCode=818AB12CD34EF56"));

        // Quantities below one are raised to one, so both -3 and 0 must arrive as 1 in the confirm
        // body.
        for (const int quantity : { -3, 0 }) {
            QVERIFY(m.repository
                        ->confirmZelVerify(QStringLiteral(" s-1 "), QStringLiteral(" o-2 "),
                            QStringLiteral(" 818ab12cd34ef56 "), quantity, QStringLiteral(" alice "), "pw")
                        .isSuccess());
            // The loop confirms twice on the same route, so the newest request is the one that
            // belongs to this quantity.
            const RecordedRequest confirm
                = platform.requestsTo(QStringLiteral("api/open/v1/verify/confirm")).constLast();
            // The comparison covers the whole object, so it also shows that the password is not in
            // the body and that the other ids and the account are trimmed.
            QCOMPARE(confirm.json(),
                QJsonObject({ { "operatorAccount", "alice" }, { "storeId", "s-1" }, { "orderId", "o-2" },
                    { "quantity", 1 }, { "method", "ticket" }, { "ticketCode", "818AB12CD34EF56" } }));
        }
        // One query and two confirms make three requests, and the platform must have accepted the
        // signature of each.
        QCOMPARE(platform.acceptedSignatures(), 3);
        QVERIFY(m.backend.requests().isEmpty()); // nothing of it reached the merchant backend
    }
};

QTEST_GUILESS_MAIN(tst_GroupBuyRequests)
#include "tst_GroupBuyRequests.moc"
