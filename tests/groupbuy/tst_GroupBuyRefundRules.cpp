/*
 * Pins down when a verified group-buy record may be refunded, how much of it, and which message
 * the user gets otherwise. The tests call the groupRecord and groupRefund functions directly on
 * JSON objects, with no controller or backend. Availability and form checks start from one
 * refundable record, altered by a small patch per table row, and measure time against a fixed
 * moment passed in as an argument. An empty message means that the refund is allowed.
 */
#include "groupbuy/GroupBuyRefundRules.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The clock is a constant, so the 30-day results do not depend on the day the tests run. It is in
// local time, as no time zone is given.
const QDateTime now(QDate(2026, 6, 30), QTime(12, 0));

// A record that may be refunded at `now`, with the members of `changes` put over it (null removes).
QJsonObject record(const QString& changes = u"{}"_s)
{
    // Refundable as it stands: status and status text agree, it was used ten days before `now`,
    // and 30 yuan are paid with nothing refunded. Each patch should break just the one condition
    // its row is about.
    QJsonObject base = QJsonDocument::fromJson(
        R"({"Id": 5, "Status": 0, "StatusStr": "已核销", "UseTime": "2026-06-20 09:30:00", "PayAmount": 30})")
                           .object();
    const QJsonObject patch = QJsonDocument::fromJson(changes.toUtf8()).object();
    // Only top-level members are patched and their names are case-sensitive, so a key in another
    // spelling is added next to the original instead of replacing it.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it->isNull())
            base.remove(it.key());
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

// Messages are compared in full, so changing the wording in the rules means changing it here too.
const QString notNormal = u"仅正常核销的团购订单可以退款，请刷新订单状态"_s;
const QString badId = u"核销记录号无效，请刷新团购订单"_s;
const QString outsideWindow = u"仅核销后30天内的团购订单可以退款"_s;
const QString badTime = u"无法确认核销时间，请刷新团购订单后再退款"_s;
const QString badAmount = u"请输入正确的退款金额，单位为元，最多两位小数"_s;

} // namespace

class tst_GroupBuyRefundRules : public QObject {
    Q_OBJECT

private slots:
    void statusText_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        // A number in the status text is not shown as it is; without a Status the record reads as
        // normal. That is for display only: a similar record in unavailableReason_data is refused
        // a refund.
        QTest::newRow("numeric status text, no status") << uR"({"StatusStr": "2"})"_s << u"正常"_s;
        QTest::newRow("normal word") << uR"({"status": "Normal"})"_s << u"正常"_s;
        QTest::newRow("status 1") << uR"({"Status": 1})"_s << u"已撤销"_s;
        QTest::newRow("revoke in any case") << uR"({"Status": "ReVoKed"})"_s << u"已撤销"_s;
        // An unknown number is shown inside a phrase, whereas an unknown word, as in the next row,
        // is shown unchanged.
        QTest::newRow("status 2") << uR"({"Status": 2})"_s << u"未知状态（2）"_s;
        QTest::newRow("word status shown") << uR"({"Status": "pending"})"_s << u"pending"_s;
        // Readable status text takes priority over the Status number and is trimmed before it is
        // shown.
        QTest::newRow("status text wins") << uR"({"Status": 2, "statusText": " 部分退款 "})"_s << u"部分退款"_s;
    }
    void statusText()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(groupRecordStatusText(QJsonDocument::fromJson(json.toUtf8()).object()), text);
    }

    void unavailableReason_data()
    {
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refundable") << u"{}"_s << QString();
        // 31 May 12:00 plus 30 days is 30 June 12:00, exactly `now`, so the limit itself is still
        // inside the window. The next row is one millisecond older and falls outside.
        QTest::newRow("exactly 30 days") << uR"({"UseTime": "2026-05-31 12:00:00"})"_s << QString();
        QTest::newRow("30 days and 1 ms") << uR"({"UseTime": "2026-05-31T11:59:59.999"})"_s << outsideWindow;
        // A time in the future is refused too, so the window is closed at both ends.
        QTest::newRow("one minute ahead") << uR"({"UseTime": "2026-06-30 12:01:00"})"_s << outsideWindow;
        QTest::newRow("slashes, year first") << uR"({"UseTime": "2026/06/20 09:30:00"})"_s << QString();
        // Only year-first dates are read. A day-first date is reported as an unconfirmed time, not
        // guessed at.
        QTest::newRow("day first") << uR"({"UseTime": "20/06/2026 09:30:00"})"_s << badTime;
        QTest::newRow("no use time, create time")
            << uR"({"UseTime": null, "createTime": "2026-06-29 08:00:00"})"_s << QString();
        QTest::newRow("no time at all") << uR"({"UseTime": null})"_s << badTime;
        // As a JSON number 2^53 is ambiguous, because a double also rounds 2^53 + 1 to it, and the
        // refund could hit another record. As text the digits are exact and accepted; 2^53 - 1 is
        // the largest number accepted.
        QTest::newRow("id 2^53 as number") << uR"({"Id": 9007199254740992})"_s << badId;
        QTest::newRow("id 2^53 as text") << uR"({"Id": "9007199254740992"})"_s << QString();
        QTest::newRow("id 2^53-1 as number") << uR"({"Id": 9007199254740991})"_s << QString();
        QTest::newRow("id 0") << uR"({"Id": 0})"_s << badId;
        QTest::newRow("id text not a number") << uR"({"Id": "R5"})"_s << badId;
        QTest::newRow("no id") << uR"({"Id": null})"_s << badId;
        // A refund needs an actual Status of 0; a "0" in the status text does not stand in for it.
        QTest::newRow("numeric status text, no status") << uR"({"Status": null, "StatusStr": "0"})"_s << notNormal;
        // Status 0 is not enough when the text says otherwise: a contradicting text blocks the
        // refund.
        QTest::newRow("status 0, text refunded") << uR"({"StatusStr": "已退款"})"_s << notNormal;
        QTest::newRow("status 0, text revoke") << uR"({"StatusStr": "Revoked"})"_s << notNormal;
        QTest::newRow("status 1") << uR"({"Status": 1})"_s << notNormal;
        // 30 paid minus 30 refunded leaves 0, so the record is refused although its status, id and
        // time are all fine.
        QTest::newRow("nothing left") << uR"({"refundAmount": 30})"_s
                                      << u"当前团购订单暂无可退金额，请刷新订单后重试"_s;
    }
    void unavailableReason()
    {
        QFETCH(QString, changes);
        QFETCH(QString, reason);
        QCOMPARE(groupRefundUnavailableReason(record(changes), now), reason);
    }

    void refundable_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("amount");
        QTest::newRow("paid 50, refunded 20") << uR"({"PayAmount": 50, "RefundAmount": 20})"_s << 30.0;
        QTest::newRow("refunded as text") << uR"({"PayAmount": "50", "refundedAmount": " 20.5 "})"_s << 29.5;
        // The fee is added to what can be refunded: 50 + 0.6 = 50.6.
        QTest::newRow("fee added") << uR"({"payAmount": 50, "fee": "0.6"})"_s << 50.6;
        // A fee that cannot be read, or is negative as in the next row, makes the whole amount 0;
        // it is not skipped to leave 50.
        QTest::newRow("fee text x") << uR"({"PayAmount": 50, "fee": "x"})"_s << 0.0;
        QTest::newRow("negative fee") << uR"({"PayAmount": 50, "Fee": -1})"_s << 0.0;
        QTest::newRow("refunded above paid") << uR"({"PayAmount": 50, "RefundAmount": 60})"_s << 0.0;
        // Without a paid amount it is derived from the order: 30 - 2 - 3 = 25.
        QTest::newRow("derived from order") << uR"({"OrderAmount": 30, "Mdiscount": 2, "pdiscount": 3})"_s << 25.0;
        QTest::newRow("order equals discounts") << uR"({"OrderAmount": 30, "Mdiscount": 20, "Pdiscount": 10})"_s << 0.0;
        // An unreadable paid amount gives 0 and does not fall back to the order amount; only a
        // missing one is derived.
        QTest::newRow("paid text not a number") << uR"({"PayAmount": "abc", "OrderAmount": 30})"_s << 0.0;
        // 1e14 yuan is 1e16 cents, above 2^53, where a double no longer holds every whole cent, so
        // nothing is offered.
        QTest::newRow("cents beyond exact") << uR"({"PayAmount": 1e14})"_s << 0.0;
    }
    void refundable()
    {
        QFETCH(QString, json);
        QFETCH(double, amount);
        // QCOMPARE allows a tiny relative difference between doubles, which 50.6 may need, but an
        // expected 0.0 matches only an exact zero.
        QCOMPARE(groupRefundableAmount(QJsonDocument::fromJson(json.toUtf8()).object()), amount);
    }

    void validate_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<QString>("message");
        // The record has 30 yuan to refund, so this row also shows that the full amount is
        // allowed.
        QTest::newRow("whole yuan") << u"30"_s << u"顾客要求"_s << QString();
        QTest::newRow("two decimals, blanks") << u" 12.50 "_s << u"顾客要求"_s << QString();
        QTest::newRow("one decimal") << u"0.5"_s << u"r"_s << QString();
        QTest::newRow("three decimals") << u"30.001"_s << u"r"_s << badAmount;
        // A sign or an exponent is refused although a number parser would accept both; the input
        // must be plain digits with at most two decimals.
        QTest::newRow("sign") << u"+1"_s << u"r"_s << badAmount;
        QTest::newRow("exponent") << u"1e1"_s << u"r"_s << badAmount;
        QTest::newRow("zero") << u"0"_s << u"r"_s << badAmount;
        QTest::newRow("empty") << u""_s << u"r"_s << badAmount;
        // The limit is checked to the cent, and the message states the refundable amount with two
        // decimals.
        QTest::newRow("one cent too much") << u"30.01"_s << u"r"_s << u"退款金额不能超过可退金额 30.00 元"_s;
        // The amount is valid here, so the remark is the only thing wrong; blanks and tabs do not
        // count as text.
        QTest::newRow("blank remark") << u"10"_s << u"  \t"_s << u"请填写退款备注"_s;
    }
    void validate()
    {
        QFETCH(QString, amount);
        QFETCH(QString, desc);
        QFETCH(QString, message);
        QCOMPARE(validateGroupRefund(record(), amount, desc, now), message);
    }

    void unavailableRecordIsReportedBeforeTheForm()
    {
        // Status, amount and remark are all wrong at once. The record's own problem must come
        // first, as no correction to the form could make the refund possible.
        QCOMPARE(validateGroupRefund(record(uR"({"Status": 1})"_s), u"x"_s, QString(), now), notNormal);
    }

    void numericIdIsReadExactly()
    {
        // Sixteen digits: the 15-digit text of the number would alter the id.
        const QJsonObject object = QJsonDocument::fromJson(R"({"Id": 9007199254740991})").object();
        // Comparing with an optional that holds a value fails on an empty result as well as on a
        // wrong number.
        QCOMPARE(groupRecordUseRecordId(object), std::optional<qint64>(9007199254740991LL));
    }
};

QTEST_MAIN(tst_GroupBuyRefundRules)
#include "tst_GroupBuyRefundRules.moc"
