/*
 * Checks how parseApiResponse() turns a response body into an ApiResult, and what the result's
 * predicates then say about success, refusal, a lost answer and the outcome of a write. Qt Test
 * runs a test slot once for each row that its _data slot adds. The transport facts (httpStatus,
 * networkError, requestSent, answerComplete) are not part of the body, so the tests set them by
 * hand after parsing, before they ask a predicate.
 */
#include "backend/ApiResult.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Lets the enum travel inside a QVariant, which carries the table cells from newRow() to QFETCH.
Q_DECLARE_METATYPE(ApiResult::WriteOutcome)

// The one rule by which every backend answer is read as success or failure.
class tst_ApiResult : public QObject {
    Q_OBJECT

private slots:
    // A result nobody has filled in must count as a failure, so the code starts at -1 and not at
    // 0, which would read as success.
    void freshResultIsAFailure()
    {
        const ApiResult result;
        QCOMPARE(result.code, -1);
        QVERIFY(result.message.isEmpty());
        QVERIFY(result.data().isNull());
        QVERIFY(result.networkError.isEmpty());
        QCOMPARE(result.httpStatus, 0);
        QVERIFY(!result.isSuccess());
    }

    void parseEnvelope_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QJsonValue>("data");

        // Undefined stands for a missing data key, Null for data sent as null or a body that could
        // not be read. The two are kept apart throughout the table.
        const QJsonValue undefined(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        // One Chinese text for every answer that is not the backend's JSON, never the parser's wording.
        const QString invalid = QStringLiteral("服务器返回的数据无法识别，请稍后重试");

        QTest::newRow("code 0 with object")
            << QByteArray(R"({"code":0,"data":{"id":7}})") << 0 << QString() << QJsonValue(QJsonObject { { "id", 7 } });
        // The texts 0, 200, ok and success are folded to code 0, after trimming and without regard
        // to case. The number 200 gets no such treatment: it stays 200 and so is a failure.
        QTest::newRow("code text 0") << QByteArray(R"({"code":"0"})") << 0 << QString() << undefined;
        QTest::newRow("code text 200") << QByteArray(R"({"code":"200"})") << 0 << QString() << undefined;
        QTest::newRow("code text 200 blanks") << QByteArray(R"({"code":" 200 "})") << 0 << QString() << undefined;
        QTest::newRow("code number 200 is not success")
            << QByteArray(R"({"code":200})") << 200 << QString() << undefined;
        QTest::newRow("code text 201") << QByteArray(R"({"code":"201"})") << 201 << QString() << undefined;
        QTest::newRow("code OK lower") << QByteArray(R"({"code":" ok "})") << 0 << QString() << undefined;
        QTest::newRow("code Success mixed") << QByteArray(R"({"code":"Success"})") << 0 << QString() << undefined;
        QTest::newRow("code -101 blanks") << QByteArray(R"({"code":" -101 "})") << -101 << QString() << undefined;
        QTest::newRow("code number -101") << QByteArray(R"({"code":-101})") << -101 << QString() << undefined;
        // Codes that give no int end as -1: other words, empty text, fractions, booleans and
        // values beyond the int range, such as 3000000000 against a maximum of 2147483647.
        QTest::newRow("code other word") << QByteArray(R"({"code":"FAIL"})") << -1 << QString() << undefined;
        QTest::newRow("code empty text") << QByteArray(R"({"code":""})") << -1 << QString() << undefined;
        QTest::newRow("code text overflow") << QByteArray(R"({"code":"99999999999"})") << -1 << QString() << undefined;
        QTest::newRow("code 1.5") << QByteArray(R"({"code":1.5})") << -1 << QString() << undefined;
        QTest::newRow("code number overflow") << QByteArray(R"({"code":3000000000})") << -1 << QString() << undefined;
        QTest::newRow("code boolean") << QByteArray(R"({"code":true})") << -1 << QString() << undefined;
        // A missing or null code gives -1, yet the data is still handed over as it came.
        QTest::newRow("code null") << QByteArray(R"({"code":null,"data":null})") << -1 << QString() << null;
        QTest::newRow("no code no flags")
            << QByteArray(R"({"data":[1,2]})") << -1 << QString() << QJsonValue(QJsonArray { 1, 2 });
        QTest::newRow("empty object") << QByteArray("{}") << -1 << QString() << undefined;

        // A success or duplicate flag outranks the code in both directions: code 0 with success
        // false becomes -1, and code 500 with Duplicate yes becomes 0.
        QTest::newRow("success true alone") << QByteArray(R"({"success":true})") << 0 << QString() << undefined;
        QTest::newRow("code 0 success false")
            << QByteArray(R"({"code":0,"success":false})") << -1 << QString() << undefined;
        QTest::newRow("code 0 duplicate false")
            << QByteArray(R"({"code":0,"duplicate":false})") << -1 << QString() << undefined;
        QTest::newRow("code 500 duplicate yes")
            << QByteArray(R"({"code":500,"Duplicate":"yes"})") << 0 << QString() << undefined;
        // A flag that is present but unreadable, like the number 1, still counts against the call,
        // so code 0 ends as -1.
        QTest::newRow("code 0 success number 1")
            << QByteArray(R"({"code":0,"success":1})") << -1 << QString() << undefined;
        QTest::newRow("Success text TRUE")
            << QByteArray(R"({"code":9,"Success":" TRUE "})") << 0 << QString() << undefined;
        // When the two flags disagree, a true duplicate wins over a false success.
        QTest::newRow("success false duplicate true")
            << QByteArray(R"({"code":0,"success":false,"duplicate":true})") << 0 << QString() << undefined;

        // The message is the first usable text among several keys. Blank strings and non-strings
        // are passed over, and the chosen text is trimmed.
        QTest::newRow("errMsg blank then message")
            << QByteArray(R"({"code":1,"errMsg":"   ","message":"  余额不足  "})") << 1 << QStringLiteral("余额不足")
            << undefined;
        QTest::newRow("msg number then error") << QByteArray(R"({"code":2,"msg":42,"error":"bad token"})") << 2
                                               << QStringLiteral("bad token") << undefined;
        // With two usable texts the rank of the key decides: errMsg goes before message, so A is
        // taken, and Message before errorMsg, so C is taken.
        QTest::newRow("errMsg first") << QByteArray(R"({"code":3,"errMsg":"A","message":"B"})") << 3
                                      << QStringLiteral("A") << undefined;
        QTest::newRow("Message capital") << QByteArray(R"({"code":4,"Message":"C","errorMsg":"D"})") << 4
                                         << QStringLiteral("C") << undefined;

        // Bodies that are not a JSON object give -1, the fixed text and Null data. Even the array
        // around a code of 0 must not pass for a success.
        QTest::newRow("empty body") << QByteArray() << -1 << invalid << null;
        QTest::newRow("json null") << QByteArray("null") << -1 << invalid << null;
        QTest::newRow("json array") << QByteArray(R"([{"code":0}])") << -1 << invalid << null;
        QTest::newRow("json scalar") << QByteArray("0") << -1 << invalid << null;
        QTest::newRow("html") << QByteArray("<html>502 Bad Gateway</html>") << -1 << invalid << null;
        QTest::newRow("truncated") << QByteArray(R"({"code":0,"data":{)") << -1 << invalid << null;
        // The 2000 brackets balance, so this is well-formed JSON that fails on its depth alone.
        QTest::newRow("too deeply nested")
            << QByteArray(R"({"code":0,"data":)") + QByteArray(2000, '[') + QByteArray(2000, ']') + "}" << -1 << invalid
            << null;
    }

    void parseEnvelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QJsonValue, data);

        const ApiResult result = parseApiResponse(body);
        QCOMPARE(result.code, code);
        QCOMPARE(result.message, message);
        // Compared before the values, so that a mix-up of Null and Undefined shows as a plain
        // difference in type.
        QCOMPARE(result.data().type(), data.type());
        QCOMPARE(result.data(), data);
        // Parsing must leave the transport fields at their defaults; only then does isSuccess()
        // hang on the code alone, as the last check expects.
        QVERIFY(result.networkError.isEmpty());
        QCOMPARE(result.httpStatus, 0);
        QCOMPARE(result.isSuccess(), code == 0);
    }

    // The keys a and b are asked in that order, and the first value that reads as yes or no
    // decides. The fallback is returned when neither does.
    void envelopeFlag_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");

        QTest::newRow("absent uses fallback true") << QByteArray("{}") << true << true;
        QTest::newRow("absent uses fallback false") << QByteArray("{}") << false << false;
        QTest::newRow("bool false decides") << QByteArray(R"({"a":false,"b":true})") << true << false;
        // The number 1 is skipped rather than read as true, so b gets its turn and its no beats
        // the fallback of true.
        QTest::newRow("number does not decide") << QByteArray(R"({"a":1,"b":"no"})") << true << false;
        QTest::newRow("null does not decide") << QByteArray(R"({"a":null})") << true << true;
        QTest::newRow("text on") << QByteArray(R"({"a":" On "})") << false << true;
        QTest::newRow("text 1") << QByteArray(R"({"a":"1"})") << false << true;
        QTest::newRow("text off") << QByteArray(R"({"a":"OFF"})") << true << false;
        QTest::newRow("text 0") << QByteArray(R"({"a":"0"})") << true << false;
        // An unknown word is treated like an absent key, and so is empty text in the next row.
        QTest::newRow("unknown word then yes") << QByteArray(R"({"a":"maybe","b":"YES"})") << false << true;
        QTest::newRow("empty text then false") << QByteArray(R"({"a":"","b":"false"})") << true << false;
        QTest::newRow("object does not decide") << QByteArray(R"({"a":{"x":true}})") << false << false;
    }

    void envelopeFlag()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        const QJsonObject json = QJsonDocument::fromJson(object).object();
        QCOMPARE(readEnvelopeFlag(json, { QStringLiteral("a"), QStringLiteral("b") }, fallback), expected);
    }

    void resultIsCopiedWithItsData()
    {
        ApiResult original = parseApiResponse(R"({"code":0,"data":{"list":[1]}})");
        // Set after parsing, so the copy has to carry both what the parser filled in and what was
        // added later.
        original.networkError = QStringLiteral("x");
        original.httpStatus = 500;
        ApiResult copy = original;
        QCOMPARE(copy.data(), original.data());
        QCOMPARE(copy.networkError, QStringLiteral("x"));
        QCOMPARE(copy.httpStatus, 500);
        QVERIFY(!copy.isSuccess()); // a network error fails the call whatever the code
    }

    // Two facts settle these rows: the request went out, and its answer did not arrive whole. The
    // status does not change the verdict, as 0, 200 and 500 all give lost once the body is cut.
    void answerLost_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("networkError");
        QTest::addColumn<bool>("lost");
        const QString dropped = QStringLiteral("connection closed");
        const QString timedOut = QStringLiteral("请求超时，请检查网络后重试");
        QTest::newRow("sent, then dropped") << true << false << 0 << dropped << true;
        QTest::newRow("never sent") << false << false << 0 << dropped << false;
        // A 502 that arrived whole is still an answer, so a filled networkError alone does not
        // make it lost.
        QTest::newRow("sent, error status answered whole") << true << true << 502 << dropped << false;
        QTest::newRow("sent and answered") << true << true << 200 << QString() << false;
        // A status alone is no answer: the body that says what was done never came.
        QTest::newRow("sent, body cut after the status") << true << false << 200 << dropped << true;
        QTest::newRow("sent, body stalled until the timeout") << true << false << 200 << timedOut << true;
        QTest::newRow("sent, error status with its body cut") << true << false << 500 << dropped << true;
    }

    void answerLost()
    {
        QFETCH(bool, sent);
        QFETCH(bool, complete);
        QFETCH(int, httpStatus);
        QFETCH(QString, networkError);
        QFETCH(bool, lost);
        ApiResult result;
        result.requestSent = sent;
        result.answerComplete = complete;
        result.httpStatus = httpStatus;
        result.networkError = networkError;
        QCOMPARE(result.isAnswerLost(), lost);
    }

    // A refusal is the backend's no in words; anything unreadable, wordless or failed in transport is not.
    void refusal_data()
    {
        // A refusal needs a readable numeric code other than 0, a message text and an empty
        // networkError, all together. Each row that expects false breaks one of these.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("networkError");
        QTest::addColumn<bool>("refusal");
        QTest::newRow("no, in words") << QByteArray(R"({"code":1,"message":"余额不足"})") << QString() << true;
        // The text 40001 is converted to the number, so it counts like a numeric code.
        QTest::newRow("no, in words under another key")
            << QByteArray(R"({"code":"40001","msg":"券码已使用"})") << QString() << true;
        QTest::newRow("success") << QByteArray(R"({"code":0,"message":"ok"})") << QString() << false;
        QTest::newRow("bare code") << QByteArray(R"({"code":5})") << QString() << false;
        QTest::newRow("blank words") << QByteArray(R"({"code":5,"message":"  "})") << QString() << false;
        // UNAUTHORIZED is no number and falls to -1, the same code as an unreadable answer, so its
        // message does not help.
        QTest::newRow("word code") << QByteArray(R"({"code":"UNAUTHORIZED","message":"no"})") << QString() << false;
        // The parser puts its own fixed text in message here, so a filled message is no proof that
        // the backend said no.
        QTest::newRow("unreadable") << QByteArray("oops") << QString() << false;
        QTest::newRow("transport failed")
            << QByteArray(R"({"code":500,"message":"boom"})") << QStringLiteral("服务器暂时无法应答") << false;
    }

    void refusal()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, networkError);
        QFETCH(bool, refusal);
        ApiResult result = parseApiResponse(body);
        result.networkError = networkError;
        QCOMPARE(result.isRefusal(), refusal);
    }

    // What a write's answer says was done: only the backend's own no, in words, about the request
    // is a failure once it went out; its load, a copy under way or anything unreadable is unknown.
    void writeOutcome_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ApiResult::WriteOutcome>("outcome");
        using O = ApiResult::WriteOutcome;
        // The QByteArray parameter converts the raw literals. Streamed directly, a const char*
        // would become a QString cell and not fit the body column.
        const auto row = [](const char* name, bool sent, bool complete, int status, const QByteArray& body, O outcome) {
            QTest::newRow(name) << sent << complete << status << body << outcome;
        };
        row("done", true, true, 200, R"({"code":0,"data":{"id":1}})", O::Done);
        // A write that never went out cannot have been carried out, so it is Failed. The next row
        // has the same empty body, but there the request left and may have taken effect, hence
        // Unknown.
        row("never sent", false, false, 0, QByteArray(), O::Failed);
        row("sent, answer lost", true, false, 0, QByteArray(), O::Unknown);
        row("invalid code", true, true, 200, R"({"code":40001,"message":"付款码无效"})", O::Failed);
        // Status 400 makes writeOutcome() fill networkError, yet the row expects Failed: a clear
        // refusal in words holds in spite of that error.
        row("amount refused, status 400", true, true, 400, R"({"code":400,"msg":"退款金额超过可退金额"})", O::Failed);
        row("balance too low, code 1", true, true, 200, R"({"code":1,"errMsg":"余额不足"})", O::Failed);
        // The status is 200, but the code and the words for a busy system speak of trouble on the
        // server, which leaves open whether the write took place.
        row("200, 50001 系统繁忙", true, true, 200, R"({"code":50001,"message":"系统繁忙"})", O::Unknown);
        row("503 服务繁忙", true, true, 503, R"({"code":503,"message":"服务繁忙"})", O::Unknown);
        // 429, 409 and 408 lie in the same range as 400 but tell of load, a copy in progress or a
        // timeout, not of a request that was turned down.
        row("429 请求过于频繁", true, true, 429, R"({"code":429,"message":"请求过于频繁"})", O::Unknown);
        row("409 请求正在处理中", true, true, 409, R"({"code":409,"message":"请求正在处理中"})", O::Unknown);
        row("408 under a refusal's code", true, true, 408, R"({"code":40001,"message":"请求超时"})", O::Unknown);
        // The same body gives Failed under status 200 in an earlier row. Here the status 500
        // outweighs it.
        row("500 under a refusal's code", true, true, 500, R"({"code":40001,"message":"付款码无效"})", O::Unknown);
        row("code 5000", true, true, 200, R"({"code":5000,"message":"内部错误"})", O::Unknown);
        // The words can overrule the code: 40001 counts as a refusal with 付款码无效, but not with a
        // text that says the service is busy.
        row("client code, busy words", true, true, 200, R"({"code":40001,"message":"服务繁忙，请稍后再试"})",
            O::Unknown);
        // Code 1 gives Failed with 余额不足 and Unknown with 系统异常, so the code alone cannot decide.
        row("system fault in words", true, true, 200, R"({"code":1,"message":"系统异常"})", O::Unknown);
        // A used idempotency key points to an earlier copy of this write that may have gone
        // through. Reporting Failed would invite a second payment.
        row("key already used", true, true, 200, R"({"code":40009,"message":"幂等键已使用"})", O::Unknown);
        row("paid already, do not pay twice", true, true, 200, R"({"code":40010,"message":"订单已支付，请勿重复支付"})",
            O::Unknown);
        // No words, a code that is no number, or no code at all: none of the three is a clear
        // refusal, so the outcome stays open.
        row("bare code", true, true, 200, R"({"code":40001})", O::Unknown);
        row("word code", true, true, 200, R"({"code":"DENIED","message":"拒绝"})", O::Unknown);
        row("no envelope", true, true, 200, R"({"message":"Endpoint request timed out"})", O::Unknown);
    }

    void writeOutcome()
    {
        QFETCH(bool, sent);
        QFETCH(bool, complete);
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(ApiResult::WriteOutcome, outcome);
        // An empty body stands for no answer, so the default result is used. parseApiResponse()
        // would put its text for unreadable answers in message.
        ApiResult result = body.isEmpty() ? ApiResult() : parseApiResponse(body);
        result.requestSent = sent;
        result.answerComplete = complete;
        result.httpStatus = httpStatus;
        // As the client reports an error status or a lost answer.
        if (httpStatus >= 400 || (sent && !complete))
            result.networkError = QStringLiteral("transfer failed");
        QCOMPARE(result.writeOutcome(), outcome);
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ApiResult)
#include "tst_ApiResult.moc"
