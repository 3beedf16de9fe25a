/*
 * Checks the redaction functions of HttpRequestLog directly with tables of input and expected
 * text, then checks the log lines that real calls leave behind. For those, a test sets a route on
 * the fake backend, builds a QtHttpClient on its address, starts a LogCapture and sends. The
 * captured lines are split into begins and ends, and their JSON is compared field by field. A
 * begin line and its end line are tied together by the request id. The backend is shared through a
 * member that is rebuilt for each test and each data row, so routes and recorded requests do not
 * carry over.
 */
#include "LogCapture.h"

#include "FakeBackend.h"
#include "backend/HttpRequestLog.h"
#include "backend/QtHttpClient.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>

// The request log must let a reader follow every call without ever writing a secret.
class tst_HttpRequestLog : public QObject {
    Q_OBJECT

private:
    // The default of 5000 ms lies inside the range the client takes as given (1000 to 120000), so
    // a test that does not care about timeouts gets the one it names.
    static ApiRequest request(int method, const QString& path, const QJsonObject& body = {}, int timeoutMs = 5000)
    {
        ApiRequest req;
        req.method = method;
        req.path = path;
        req.body = body;
        req.timeoutMs = timeoutMs;
        return req;
    }

    // Keeps the backend's scheme, host and port and puts the path to "/api/". The trailing slash
    // matters: request paths such as "orders" are relative and are expected to land at
    // "/api/orders", where the routes are set.
    QUrl apiBase() const
    {
        QUrl url = m_backend->baseUrl();
        url.setPath(QStringLiteral("/api/"));
        return url;
    }

    std::unique_ptr<FakeBackend> m_backend;

private slots:
    // Qt Test runs this before every data row too, and a failed check here keeps the row's test
    // from running, so no test goes on against a backend that did not start.
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->start());
    }

    void cleanup() { m_backend.reset(); }

    // What is logged depends on the key and on the value together: a key on the shown list lets
    // plain values through, while under another key text shrinks to its length and a number to a
    // bare mark.
    void valueRedaction_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QJsonValue>("logged");

        QTest::newRow("password") << "password" << QJsonValue("s3cret!") << QJsonValue("<redacted:chars=7>");
        QTest::newRow("username") << "username" << QJsonValue("demo") << QJsonValue("<redacted:chars=4>");
        QTest::newRow("refresh token") << "refreshToken" << QJsonValue("abc.def.ghi")
                                       << QJsonValue("<redacted:chars=11>");
        QTest::newRow("auth code") << "authCode" << QJsonValue("134567890123456789")
                                   << QJsonValue("<redacted:chars=18>");
        QTest::newRow("amount number") << "amount" << QJsonValue(1250) << QJsonValue(1250);
        QTest::newRow("amount key any case") << "AMOUNT" << QJsonValue(12.5) << QJsonValue(12.5);
        QTest::newRow("terminal code") << "terminalId" << QJsonValue("POS-01a_9") << QJsonValue("POS-01a_9");
        // The count is of characters, not bytes: these four Chinese characters take twelve bytes
        // in UTF-8 and are logged as 4.
        QTest::newRow("remark") << "remark" << QJsonValue("给老王的") << QJsonValue("<redacted:chars=4>");
        QTest::newRow("shown key 96 chars")
            << "orderNo" << QJsonValue(QString(96, 'A')) << QJsonValue(QString(96, 'A'));
        // One past the limit: 96 characters under a shown key are logged whole, 97 are replaced
        // altogether rather than cut, so no part of an overlong value gets through.
        QTest::newRow("shown key 97 chars")
            << "orderNo" << QJsonValue(QString(97, 'A')) << QJsonValue("<redacted:chars=97>");
        // A shown key is no free pass: its text must also be made of plain characters. One Chinese
        // character among ASCII ones, or the quote in the row further down, hides the whole value.
        QTest::newRow("shown key chinese") << "orderNo" << QJsonValue("NO收1") << QJsonValue("<redacted:chars=4>");
        QTest::newRow("shown key punctuation")
            << "stime" << QJsonValue("2024-01-02 10:00:00,+08/x.y") << QJsonValue("2024-01-02 10:00:00,+08/x.y");
        QTest::newRow("shown key quote") << "type" << QJsonValue("a\"b") << QJsonValue("<redacted:chars=3>");
        QTest::newRow("shown key empty text") << "status" << QJsonValue("") << QJsonValue("");
        QTest::newRow("status null") << "status" << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
        QTest::newRow("status bool") << "status" << QJsonValue(true) << QJsonValue(true);
        // A null under a key that is not shown is still masked, without a length as it has none.
        // Under "status" the same null is logged as it is.
        QTest::newRow("password null") << "password" << QJsonValue(QJsonValue::Null) << QJsonValue("<redacted>");
        QTest::newRow("secret number") << "pin" << QJsonValue(1234) << QJsonValue("<redacted>");
        QTest::newRow("underscore key not shown") << "shop_id" << QJsonValue(12) << QJsonValue("<redacted>");
        // Containers are never written out: an array is told by its number of elements and an
        // object by its number of keys, even under a shown key such as "status" below.
        QTest::newRow("terminal list array")
            << "terminalList" << QJsonValue(QJsonArray { 1, 2, 3 }) << QJsonValue("<array:count=3>");
        QTest::newRow("shown key object")
            << "status" << QJsonValue(QJsonObject { { "a", 1 }, { "b", 2 } }) << QJsonValue("<object:keys=2>");
    }

    void valueRedaction()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QJsonValue, logged);
        QCOMPARE(HttpRequestLog::redactLogValue(key, value), logged);
    }

    // A key can itself carry data, so it is logged only if it starts with a letter and holds just
    // letters, digits, dashes and underscores, up to 48 characters in these rows. Otherwise a
    // fixed "<field>" stands in, without a length.
    void keyRedaction_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << "orderNo"
                               << "orderNo";
        QTest::newRow("dash and underscore") << "x-request_id"
                                             << "x-request_id";
        QTest::newRow("48 chars") << QString(48, 'k') << QString(48, 'k');
        QTest::newRow("49 chars") << QString(49, 'k') << "<field>";
        QTest::newRow("starts with digit") << "1st"
                                           << "<field>";
        QTest::newRow("dot") << "a.b"
                             << "<field>";
        QTest::newRow("empty") << ""
                               << "<field>";
        QTest::newRow("chinese") << "金额"
                                 << "<field>";
    }

    void keyRedaction()
    {
        QFETCH(QString, key);
        QFETCH(QString, logged);
        QCOMPARE(HttpRequestLog::safeLogKey(key), logged);
    }

    void bodyRedaction()
    {
        const QJsonObject login { { "username", "cashier01" }, { "password", "hunter22" } };
        QCOMPARE(HttpRequestLog::redactedBody(login),
            (QJsonObject { { "username", "<redacted:chars=9>" }, { "password", "<redacted:chars=8>" } }));

        // The three rules in one body: a shown number, a shown code, and free text of 2 + 1 + 4 +
        // 1 + 4 = 12 characters, the blanks counted.
        const QJsonObject payment { { "amount", 1250 }, { "terminalId", "T-9a" }, { "remark", "备注 free text" } };
        QCOMPARE(HttpRequestLog::redactedBody(payment),
            (QJsonObject { { "amount", 1250 }, { "terminalId", "T-9a" }, { "remark", "<redacted:chars=12>" } }));

        QCOMPARE(HttpRequestLog::redactedBody({}), QJsonObject());

        // Bad keys collapse into one "<field>"; the last in key order wins.
        const QJsonObject odd { { "1a", "x" }, { "a.b", QJsonArray { 1, 2 } }, { "ok", "y" } };
        // "1a" sorts before "a.b", so the array's "<array:count=2>" replaces the
        // "<redacted:chars=1>" that "x" had put under the same name.
        QCOMPARE(HttpRequestLog::redactedBody(odd),
            (QJsonObject { { "<field>", "<array:count=2>" }, { "ok", "<redacted:chars=1>" } }));
    }

    // Twenty keys go in; the first sixteen in key order, k00 to k15, stay, and "_omitted" tells
    // the 4 left out, which makes 17 entries.
    void bodyRedactionStopsAfterSixteenKeys()
    {
        QJsonObject body;
        // The numbers are padded to two digits because a QJsonObject sorts its keys as text:
        // unpadded, "k10" would come before "k2" and the checks on k15 and k16 would not mark the
        // cut.
        for (int i = 0; i < 20; ++i)
            body.insert(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), i);
        const QJsonObject logged = HttpRequestLog::redactedBody(body);
        QCOMPARE(logged.size(), 17);
        QCOMPARE(logged.value("_omitted"), QJsonValue(4));
        QVERIFY(logged.contains("k15"));
        QVERIFY(!logged.contains("k16"));
    }

    // A query is logged as an array of name and value pairs, which keeps the order of the items
    // and lets a name occur more than once. A body, being an object, can do neither.
    void queryRedaction()
    {
        const QUrl url(QStringLiteral(
            "https://h.invalid/api/orders?page=2&token=abc%20def&orderNo=A%2D1&1bad=x&stime=2024-01-01%2010:00"));
        // Values are percent-decoded before they are judged: "abc%20def" counts as 7 characters,
        // and "A%2D1" is logged as "A-1". The page stays the text "2", as a query has no numbers.
        const QJsonArray expected {
            QJsonObject { { "name", "page" }, { "value", "2" } },
            QJsonObject { { "name", "token" }, { "value", "<redacted:chars=7>" } },
            QJsonObject { { "name", "orderNo" }, { "value", "A-1" } },
            QJsonObject { { "name", "<field>" }, { "value", "<redacted:chars=1>" } },
            QJsonObject { { "name", "stime" }, { "value", "2024-01-01 10:00" } },
        };
        QCOMPARE(HttpRequestLog::redactedQuery(url), expected);
        QCOMPARE(HttpRequestLog::redactedQuery(QUrl("https://h.invalid/api/orders")), QJsonArray());

        // Twenty items of the same name show that the limit counts items, not distinct names:
        // sixteen stay, with values 0 to 15, and a seventeenth element holds the number left out.
        QUrl many(QStringLiteral("https://h.invalid/api/orders"));
        QStringList items;
        for (int i = 0; i < 20; ++i)
            items.append(QStringLiteral("page=%1").arg(i));
        many.setQuery(items.join('&'));
        const QJsonArray logged = HttpRequestLog::redactedQuery(many);
        QCOMPARE(logged.size(), 17);
        QCOMPARE(logged.at(15).toObject().value("value").toString(), QStringLiteral("15"));
        QCOMPARE(logged.at(16).toObject(), (QJsonObject { { "_omitted", 4 } }));
    }

    // A path is judged segment by segment: known words stay, anything else becomes its length. The
    // angle brackets of the mark appear as %3C and %3E because the result is an encoded URL.
    void urlRedaction_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");

        QTest::newRow("order number in path") << "https://h.invalid/api/transaction/1234/sync"
                                              << "https://h.invalid/api/transaction/%3Credacted:4%3E/sync";
        QTest::newRow("group-buy words stay") << "https://h.invalid/api/open/v1/gdpk/verify-records"
                                              << "https://h.invalid/api/open/v1/gdpk/verify-records";
        // Known words are matched with their exact case, so "Transaction" is masked with its 11
        // characters although "transaction" is shown.
        QTest::newRow("case differs") << "https://h.invalid/api/Transaction/list"
                                      << "https://h.invalid/api/%3Credacted:11%3E/list";
        // User info, query and fragment are dropped without a mark, while the port stays. The
        // query is logged apart, through its own redaction.
        QTest::newRow("user info query fragment") << "https://user:pw@h.invalid:8443/api/user/info?token=t#frag"
                                                  << "https://h.invalid:8443/api/user/info";
        // The segment is decoded before it is counted: six escaped bytes are two characters, hence
        // 2.
        QTest::newRow("escaped chinese segment") << "http://h.invalid/api/stores/%E5%B0%8F%E5%BA%97/orders"
                                                 << "http://h.invalid/api/stores/%3Credacted:2%3E/orders";
        QTest::newRow("empty segments kept") << "http://h.invalid/api//list/"
                                             << "http://h.invalid/api//list/";
        QTest::newRow("host only") << "http://127.0.0.1:8080"
                                   << "http://127.0.0.1:8080";
    }

    void urlRedaction()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        QCOMPARE(HttpRequestLog::redactedUrl(QUrl(url)), logged);
    }

    // The address is 17 characters plus 100 times 5, so 517, and loses its last five. Comparing
    // with the start of the input shows a plain cut, with no dots or other mark put at the end.
    void urlIsCutAt512Characters()
    {
        QString path = QStringLiteral("https://h.invalid");
        for (int i = 0; i < 100; ++i)
            path += QStringLiteral("/list");
        const QString logged = HttpRequestLog::redactedUrl(QUrl(path));
        QCOMPARE(logged.size(), 512);
        QVERIFY(path.startsWith(logged));
    }

    // A timeout from 1000 to 120000 ms is used as asked. One outside is not moved to the nearest
    // bound but replaced by 60000, so 999 and 120001 both give a minute.
    void beginLineDescribesTheCall_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("effective");
        QTest::newRow("0") << 0 << 60000;
        QTest::newRow("negative") << -5 << 60000;
        QTest::newRow("500") << 500 << 60000;
        QTest::newRow("999") << 999 << 60000;
        QTest::newRow("1000") << 1000 << 1000;
        QTest::newRow("120000") << 120000 << 120000;
        QTest::newRow("120001") << 120001 << 60000;
        QTest::newRow("200000") << 200000 << 60000;
    }

    void beginLineDescribesTheCall()
    {
        QFETCH(int, requested);
        QFETCH(int, effective);
        m_backend->setJsonRoute("POST", "/api/user/login/client", QJsonObject { { "code", 0 } });
        QtHttpClient client(apiBase());
        LogCapture log;
        // The query is part of the path here, so the call carries secrets in three places: the
        // query, the body and, from the next statement, a header.
        ApiRequest req = request(ApiRequest::Post, "user/login/client?from=pos&pwd=x",
            { { "username", "demo" }, { "password", "demo1234" } }, requested);
        req.headers.insert("Authorization", "tok-SECRET-123");
        QVERIFY(client.send(req).isSuccess());

        QCOMPARE(log.begins().size(), 1);
        const LogCapture::Line begin = log.begins().first();
        QCOMPARE(begin.type, QtInfoMsg);
        const QJsonObject json = begin.json;
        // The id must be a lower-case UUID without braces. The anchors \A and \z hold the whole
        // text to the pattern; a closing $ would also accept a line break at the end.
        QVERIFY(QRegularExpression("\\A[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\z")
                    .match(json.value("requestId").toString())
                    .hasMatch());
        QCOMPARE(json.value("method").toString(), QStringLiteral("POST"));
        // The expected address has no "?from=pos&pwd=x": the query must appear only in its own
        // redacted field.
        QCOMPARE(json.value("url").toString(), apiBase().toString() + QStringLiteral("user/login/client"));
        QCOMPARE(json.value("mode").toString(), QStringLiteral("sync"));
        QCOMPARE(json.value("requestedTimeoutMs").toInt(), requested);
        QCOMPARE(json.value("timeoutMs").toInt(), effective);
        QCOMPARE(json.value("body").toObject(),
            (QJsonObject { { "username", "<redacted:chars=4>" }, { "password", "<redacted:chars=8>" } }));
        QCOMPARE(json.value("query").toArray(),
            (QJsonArray { QJsonObject { { "name", "from" }, { "value", "pos" } },
                QJsonObject { { "name", "pwd" }, { "value", "<redacted:chars=1>" } } }));
        // The line is compact JSON with its keys in order, after the message text.
        QVERIFY(begin.text.startsWith(QStringLiteral("HTTP begin {\"body\":{")));

        QCOMPARE(log.ends().size(), 1);
        const QJsonObject end = log.ends().first().json;
        // The end line repeats these three, so that it can be matched with its begin line and
        // understood alone when calls overlap.
        for (const char* key : { "requestId", "method", "url" })
            QCOMPARE(end.value(key), json.value(key));
        QCOMPARE(end.value("outcome").toString(), QStringLiteral("success"));

        // The raw text of all captured lines is searched, not the parsed fields, so a secret under
        // an unexpected key or in another message is found as well.
        for (const QString& text : log.allText()) {
            QVERIFY(!text.contains("demo1234"));
            QVERIFY(!text.contains("SECRET"));
        }
    }

    // Each row is one HTTP answer and the end line it must leave. The columns for values that may
    // be missing use -1 or empty text for "the key is not there", which differs from a logged 0 or
    // false.
    void endLineOfAnExchange_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<int>("itemCount"); // -1: absent
        QTest::addColumn<int>("apiCode");
        QTest::addColumn<QString>("errorName");
        QTest::addColumn<int>("isJsonObject"); // -1: absent
        QTest::addColumn<QString>("serverCode"); // empty: absent

        QTest::newRow("array data") << 200 << QByteArray(R"({"code":0,"data":[1,2,3,4]})") << "success"
                                    << int(QtInfoMsg) << "array" << 4 << 0 << "NoError" << -1 << "";
        // The count is the length of the list that came, 5, not the "total" of 9 the server
        // states.
        QTest::newRow("records") << 200 << QByteArray(R"({"code":0,"data":{"records":[1,2,3,4,5],"total":9}})")
                                 << "success" << int(QtInfoMsg) << "object" << 5 << 0 << "NoError" << -1 << "";
        // A "list" that is no array is passed over, and "items" is taken before "rows". An empty
        // array ends the search, so the count is 0 and not the 1 of "rows".
        QTest::newRow("list number items empty")
            << 200 << QByteArray(R"({"code":0,"data":{"list":7,"items":[],"rows":[1]}})") << "success" << int(QtInfoMsg)
            << "object" << 0 << 0 << "NoError" << -1 << "";
        QTest::newRow("object without list") << 200 << QByteArray(R"({"code":0,"data":{"id":1}})") << "success"
                                             << int(QtInfoMsg) << "object" << -1 << 0 << "NoError" << -1 << "";
        QTest::newRow("string data") << 200 << QByteArray(R"({"code":0,"data":"x"})") << "success" << int(QtInfoMsg)
                                     << "string" << -1 << 0 << "NoError" << -1 << "";
        QTest::newRow("no data") << 200 << QByteArray(R"({"code":0})") << "success" << int(QtInfoMsg) << "undefined"
                                 << -1 << 0 << "NoError" << -1 << "";
        // A code in words has no number, so apiCode is -1 and the word itself goes into
        // serverCode.
        QTest::newRow("api error upper code")
            << 200 << QByteArray(R"({"code":"UNAUTHORIZED","data":false})") << "api_error" << int(QtWarningMsg)
            << "boolean" << -1 << -1 << "NoError" << 1 << "UNAUTHORIZED";
        // Text that reads as a number gives both: apiCode -101 and, since the code came as text,
        // serverCode "-101".
        QTest::newRow("api error numeric text")
            << 200 << QByteArray(R"({"code":"-101"})") << "api_error" << int(QtWarningMsg) << "undefined" << -1 << -101
            << "NoError" << 1 << "-101";
        // Codes in lower case, or with a blank as in the next row, are not written to the log;
        // serverCode is then left out and only apiCode -1 remains.
        QTest::newRow("api error lower code") << 200 << QByteArray(R"({"code":"bad_token"})") << "api_error"
                                              << int(QtWarningMsg) << "undefined" << -1 << -1 << "NoError" << 1 << "";
        QTest::newRow("api error code with blank")
            << 200 << QByteArray(R"({"code":"E 1"})") << "api_error" << int(QtWarningMsg) << "undefined" << -1 << -1
            << "NoError" << 1 << "";
        // A refusal with a message is logged at info level, while the numeric code 5 without one,
        // in the next row, is a warning. The message text has no field in these checks.
        QTest::newRow("refusal in words") << 200 << QByteArray(R"({"code":1,"message":"余额不足"})") << "api_error"
                                          << int(QtInfoMsg) << "undefined" << -1 << 1 << "NoError" << 1 << "";
        QTest::newRow("numeric code not repeated")
            << 200 << QByteArray(R"({"code":5})") << "api_error" << int(QtWarningMsg) << "undefined" << -1 << 5
            << "NoError" << 1 << "";
        // dataType tells two cases apart: "null" when the body could not be read as a JSON object,
        // "undefined" when it could but has no "data".
        QTest::newRow("not json") << 200 << QByteArray("oops") << "api_error" << int(QtWarningMsg) << "null" << -1 << -1
                                  << "NoError" << 0 << "";
        // The HTTP status decides the outcome, so this is a network_error even though the body is
        // readable JSON. Its code is still picked up as serverCode.
        QTest::newRow("http 500 with code")
            << 500 << QByteArray(R"({"code":"SERVER_DOWN"})") << "network_error" << int(QtWarningMsg) << "undefined"
            << -1 << -1 << "InternalServerError" << 1 << "SERVER_DOWN";
        QTest::newRow("http 401 empty") << 401 << QByteArray() << "network_error" << int(QtWarningMsg) << "null" << -1
                                        << -1 << "AuthenticationRequiredError" << 0 << "";
    }

    void endLineOfAnExchange()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QFETCH(int, level);
        QFETCH(QString, dataType);
        QFETCH(int, itemCount);
        QFETCH(int, apiCode);
        QFETCH(QString, errorName);
        QFETCH(int, isJsonObject);
        QFETCH(QString, serverCode);

        FakeReply reply;
        reply.status = status;
        reply.body = body;
        m_backend->setRoute("GET", "/api/orders", reply);
        QtHttpClient client(apiBase());
        LogCapture log;
        bool done = false;
        client.sendAsync(request(ApiRequest::Get, "orders?page=1"), nullptr, [&](ApiResult) { done = true; });
        // The answer comes through the event loop, which this macro keeps running while it waits.
        // A plain check here would fail before the reply could arrive.
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);

        QCOMPARE(log.begins().size(), 1);
        QCOMPARE(log.begins().first().json.value("mode").toString(), QStringLiteral("async"));
        QCOMPARE(log.ends().size(), 1);
        const LogCapture::Line end = log.ends().first();
        QCOMPARE(int(end.type), level);
        const QJsonObject json = end.json;
        QCOMPARE(json.value("outcome").toString(), outcome);
        QCOMPARE(json.value("httpStatus").toInt(), status);
        QCOMPARE(json.value("apiCode").toInt(), apiCode);
        QCOMPARE(json.value("networkErrorName").toString(), errorName);
        // Ties number and name together: the code must be 0 exactly when the name is NoError.
        QCOMPARE(json.value("networkErrorCode").toInt() == 0, errorName == QLatin1String("NoError"));
        // Compared as a JSON value because toBool() would also give false for a missing key, and
        // the key has to be there.
        QCOMPARE(json.value("timedOut"), QJsonValue(false));
        QCOMPARE(json.value("responseBytes").toInt(), int(body.size()));
        QCOMPARE(json.value("dataType").toString(), dataType);
        // Presence is checked apart from the value: toInt() gives 0 for a missing key, which would
        // look the same as the count of an empty list.
        QCOMPARE(json.contains("itemCount"), itemCount >= 0);
        if (itemCount >= 0)
            QCOMPARE(json.value("itemCount").toInt(), itemCount);
        QCOMPARE(json.contains("responseIsJsonObject"), isJsonObject >= 0);
        if (isJsonObject >= 0)
            QCOMPARE(json.value("responseIsJsonObject").toBool(), isJsonObject == 1);
        QCOMPARE(json.value("serverCode").toString(), serverCode);
        QCOMPARE(json.contains("serverCode"), !serverCode.isEmpty());
        QVERIFY(json.value("elapsedMs").isDouble());
        // "apiCode" comes first because the keys are sorted by name.
        QVERIFY(end.text.startsWith(QStringLiteral("HTTP end {\"apiCode\":")));
    }

    // The same code in a small body gives responseIsJsonObject and serverCode in the table above.
    // At 20000 bytes both are left out, though the body is valid JSON and the caller still gets
    // code -1.
    void largeFailedBodyIsNotParsedAgain()
    {
        QByteArray body = "{\"code\":\"UNAUTHORIZED\",\"pad\":\"";
        // The padding fills what the opening part leaves, less the two bytes of the closing quote
        // and brace, so the body is exactly 20000 bytes however long the opening is.
        body += QByteArray(20000 - body.size() - 2, 'x');
        body += "\"}";
        QCOMPARE(body.size(), 20000);
        FakeReply reply;
        reply.body = body;
        m_backend->setRoute("GET", "/api/orders", reply);
        QtHttpClient client(apiBase());
        LogCapture log;
        QCOMPARE(client.send(request(ApiRequest::Get, "orders")).code, -1);
        const QJsonObject end = log.ends().first().json;
        QCOMPARE(end.value("responseBytes").toInt(), 20000);
        QVERIFY(!end.contains("responseIsJsonObject"));
        QVERIFY(!end.contains("serverCode"));
    }

    void timeoutAndTransportErrorsAreNamed()
    {
        m_backend->setJsonRoute("GET", "/api/orders", QJsonObject { { "code", 0 } }, 200, 3000);
        QtHttpClient client(apiBase());
        LogCapture log;
        // 1000 ms is the shortest timeout taken as given. A smaller one would become 60000, and
        // the call would outlast the route's 3000 ms and succeed.
        client.send(request(ApiRequest::Get, "orders", {}, 1000));
        QCOMPARE(log.ends().size(), 1);
        QJsonObject end = log.ends().first().json;
        QCOMPARE(end.value("outcome").toString(), QStringLiteral("timeout"));
        QCOMPARE(end.value("timedOut"), QJsonValue(true));
        QCOMPARE(end.value("networkErrorName").toString(), QStringLiteral("OperationCanceledError"));
        QCOMPARE(log.ends().first().type, QtWarningMsg);

        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The system picks a free port for the probe. It must be read before close(), since
        // serverPort() gives 0 once the server no longer listens; after that nothing answers there
        // and the connection is refused.
        const quint16 port = probe.serverPort();
        probe.close();
        QtHttpClient refused(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        refused.send(request(ApiRequest::Get, "info"));
        // Both clients write into the same capture, so the refused call is the last end line, not
        // the first.
        end = log.ends().last().json;
        QCOMPARE(end.value("outcome").toString(), QStringLiteral("network_error"));
        QCOMPARE(end.value("networkErrorName").toString(), QStringLiteral("ConnectionRefusedError"));
        QCOMPARE(end.value("httpStatus").toInt(), 0);
        QCOMPARE(end.value("responseIsJsonObject"), QJsonValue(false));
    }

    void refusedCallsLogBeginAndShortEnd()
    {
        m_backend->setJsonRoute("GET", "/api/orders", QJsonObject { { "code", 0 } }, 200, 300);
        QtHttpClient client(apiBase());
        LogCapture log;

        // The path would climb out of the "/api/" base, so the call is turned down, yet it still
        // leaves a begin line and an end line.
        client.send(request(ApiRequest::Get, "../admin/users"));
        QCOMPARE(log.begins().size(), 1);
        QCOMPARE(log.ends().size(), 1);
        QCOMPARE(log.ends().first().type, QtWarningMsg);
        QCOMPARE(log.ends().first().json.value("outcome").toString(), QStringLiteral("rejected_path"));
        // The whole key list is compared, which also shows that the fields of an exchange, such as
        // httpStatus or responseBytes, are absent when nothing was sent.
        QCOMPARE(
            log.ends().first().json.keys(), (QStringList { "elapsedMs", "method", "outcome", "requestId", "url" }));

        // The timer fires after 50 ms, while the send below still waits in its event loop for a
        // route that takes 300 ms. The inner call is therefore refused as busy and ends first, at
        // index 1; the outer one succeeds at index 2.
        QTimer::singleShot(50, [&] { client.send(request(ApiRequest::Get, "orders")); });
        client.send(request(ApiRequest::Get, "orders"));
        QCOMPARE(log.ends().size(), 3);
        QCOMPARE(log.ends().at(1).json.value("outcome").toString(), QStringLiteral("rejected_busy"));
        QCOMPARE(log.ends().at(1).type, QtWarningMsg);
        QCOMPARE(log.ends().at(2).json.value("outcome").toString(), QStringLiteral("success"));
        QCOMPARE(log.begins().size(), 3);
    }

    void destroyedClientEndsItsCallsOnce()
    {
        m_backend->setJsonRoute("GET", "/api/orders", QJsonObject { { "code", 0 } }, 200, 200);
        auto client = std::make_unique<QtHttpClient>(apiBase());
        LogCapture log;
        client->sendAsync(request(ApiRequest::Get, "orders"), nullptr, [](ApiResult) {});
        // Waits until the backend has the request, so the client is destroyed with a call truly
        // under way and not one still to be sent.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requests().size(), 1, 5000);
        client.reset();
        // Checked straight after the reset with no event loop in between, so the end line has to
        // be written during destruction.
        QCOMPARE(log.ends().size(), 1);
        QCOMPARE(log.ends().first().type, QtWarningMsg);
        QCOMPARE(log.ends().first().json.value("outcome").toString(), QStringLiteral("cancelled_client_destroyed"));
        QCOMPARE(log.ends().first().json.value("requestId"), log.begins().first().json.value("requestId"));
        // 400 ms is well past the route's 200 ms. Running the event loop that long gives a late
        // reply the chance to log a second end line, which must not come.
        QTest::qWait(400);
        QCOMPARE(log.ends().size(), 1);
    }
};

// The client, the fake backend and the timers need an event loop and so an application object, but
// no window system; this main provides a QCoreApplication.
QTEST_GUILESS_MAIN(tst_HttpRequestLog)
#include "tst_HttpRequestLog.moc"
