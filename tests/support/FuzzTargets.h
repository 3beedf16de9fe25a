/*
 * Feeds one text to the readers and checks rules that hold for any input, so no expected output is
 * needed: readers agree with each other, values stay in range, amounts survive a round trip.
 * readNoticeText and readPrintScript are the entry points; the first runs the scalar checks and
 * hands the objects it finds to readObject, which passes their members on to readValue. The first
 * broken rule comes back as text at once, so later checks do not run. Calls whose results are
 * dropped are there to exercise the reader.
 */
#pragma once

#include "FuzzInputs.h"
#include "core/JsonRead.h"
#include "core/Money.h"
#include "printing/PrintScript.h"
#include "push/ExternalPushBodies.h"
#include "push/OrderNotifyParser.h"
#include "push/PayloadReaders.h"
#include "push/PaymentNotice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cmath>

// One outside text through every reader of it, shared by the bounded fuzz tests and the libFuzzer
// programs. Each returns the first promise of the readers' headers that the text broke, empty when
// all held; a crash, a hang or a bad memory access shows by itself (under the sanitizers).
namespace FuzzTargets {

namespace detail {

// Cents the readers produce must print as yuan text that reads back to the same cents.
inline QString checkCentsText(qint64 cents)
{
    // An empty optional compares unequal to a number, so text that does not read back at all is
    // reported too. The text made from 1999 cents must give 1999 again.
    const std::optional<qint64> back = Money::yuanTextToCents(Money::centsToYuanText(cents));
    if (back != cents)
        return QStringLiteral("cents %1 do not read back from %2").arg(cents).arg(Money::centsToYuanText(cents));
    return {};
}

inline QString readValue(const QJsonValue& value)
{
    JsonRead::toInt64(value);
    JsonRead::toBool(value);
    JsonRead::trimmedString(value);
    if (const std::optional<double> number = JsonRead::toDouble(value); number && !std::isfinite(*number))
        return QStringLiteral("toDouble gave a value that is not finite");
    if (const std::optional<qint64> cents = Money::yuanValueToCents(value))
        return checkCentsText(*cents);
    return {};
}

// The depth stops the descent through refund records: the outer object is 0, its latest refund 1
// and that one's refund 2, where no further record is followed.
inline QString readObject(const QJsonObject& object, int depth = 0)
{
    using namespace PayloadReaders;
    for (const QString& problem : { checkCentsText(readAmountCents(object)),
             checkCentsText(readOrderAmountCents(object)), checkCentsText(readCouponAmountCents(object)) }) {
        if (!problem.isEmpty())
            return problem;
    }
    if (readOrderId(object) < 0 || readTerminalId(object) < 0)
        return QStringLiteral("a negative order or terminal id");
    // The notice reader asks only for the keys the object holds; it must read what the readers read.
    const PaymentNotice notice = readPaymentNotice(object, NoticeRefundFields::Always);
    // One combined read must equal the separate readers field by field, so a key taught to one
    // side and not the other can show up here.
    if (notice.orderId != readOrderId(object) || notice.terminalId != readTerminalId(object)
        || notice.amountCents != readAmountCents(object) || notice.couponAmountCents != readCouponAmountCents(object)
        || notice.orderAmountCents != readOrderAmountCents(object) || notice.methodName != readPaymentMethodName(object)
        || notice.paid != isPaidStatus(object) || notice.refunded != isRefundedStatus(object)
        || notice.payerId != ExternalPushBodies::readPayerId(object))
        return QStringLiteral("the notice reader and the field readers disagree");
    readPaymentMethodName(object);
    isPaidStatus(object);
    isRefundedStatus(object);
    readNestedText(object, { QLatin1StringView("remark"), QLatin1StringView("Status") });
    JsonRead::readBool(object, { QLatin1StringView("paid"), QLatin1StringView("status") });
    firstStringValue(object, { QLatin1StringView("status"), QLatin1StringView("id") });
    QJsonObject merged = unwrapNotifyPayload(object);
    mergeJsonObject(merged, object);
    const QJsonObject refund = readLatestRefundRecord(object);
    if (depth < 2 && !refund.isEmpty()) {
        if (QString problem = readObject(refund, depth + 1); !problem.isEmpty())
            return problem;
    }
    // Members are tried as single values, nested objects included; the fields inside those are not
    // visited from here.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (QString problem = readValue(it.value()); !problem.isEmpty())
            return problem;
    }
    return {};
}

inline QString readScalarText(const QString& text)
{
    const std::optional<qint64> wide = JsonRead::parseInt64Text(text);
    const std::optional<qint32> narrow = JsonRead::parseInt32Text(text);
    // The rule holds one way: 3000000000 fits 64 bits and not 32, so a missing narrow value is
    // accepted, while a narrow one needs an equal wide one.
    if (narrow && (!wide || *wide != *narrow))
        return QStringLiteral("parseInt32Text and parseInt64Text disagree");
    const std::optional<double> decimal = JsonRead::parseDecimalText(text);
    // For 12.345 the decimal side below gives 1234.5, so 1234 and 1235 cents both pass, whichever
    // way the money reader rounds.
    const std::optional<qint64> cents = Money::yuanTextToCents(text);
    // This return also ensures that cents holds a value whenever decimal does, which the next
    // check relies on when it dereferences it.
    if (decimal && !cents)
        return QStringLiteral("decimal text that is no yuan amount");
    // Below 10^12 yuan a double still holds the cents, so both readings must agree to a cent.
    if (decimal && std::fabs(*decimal) < 1e12 && std::fabs(double(*cents) - *decimal * 100.0) > 1.0)
        return QStringLiteral("yuan text read as %1 cents, decimal %2").arg(*cents).arg(*decimal);
    // From a list such as "1, 2,,-3" the -3 must be gone; a valid id that got lost is not noticed
    // here.
    for (const qint64 id : PayloadReaders::parseIdSet(text)) {
        if (id <= 0)
            return QStringLiteral("parseIdSet kept %1").arg(id);
    }
    return {};
}

} // namespace detail

// Texts shaped like what the push channel and the backend send, for the mutations to start from.
inline const FuzzInputs::Vocabulary& noticeVocabulary()
{
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral(R"({"_type":"orderNotify","data":{"Id":12,"Status":"SUCCESS","PaymentStr":"wx"}})"),
            QStringLiteral(R"({"type":"orderNotify","order":{"orderId":"9007199254740993","status":1}})"),
            QStringLiteral(R"({"payInfo":{"payment":{"transactionId":"42","TerminalId":7}},"amount":"12.345"})"),
            QStringLiteral(R"({"totalFee":1999,"couponAmount":1.005,"OrderAmount":"1e2","payStatus":"PAID"})"),
            QStringLiteral(R"({"RefundList":[{"refundAmount":"0.01"},3,{"Status":2}],"id":-5})"),
            QStringLiteral(R"({"records":[{"Id":1,"Amount":"-0.005"},{"Id":"x"}],"total":2})"),
            QStringLiteral(R"([{"id":1},{"id":2}])"), QStringLiteral("1, 2,,-3, 9223372036854775808,abc"),
            QStringLiteral(" +12.50e-1 ") },
        { QStringLiteral("orderNotify"), QStringLiteral("SUCCESS"), QStringLiteral("PAID"), QStringLiteral("1"),
            QStringLiteral(" 12 "), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("."), QStringLiteral("1e"),
            QStringLiteral("1e+"), QStringLiteral("1e99999"), QStringLiteral("1e-99999"),
            QStringLiteral("99999999999999999999999"), QStringLiteral("0.000000000000000000000000000000000005"),
            QStringLiteral("0x10"), QStringLiteral("１２"), QStringLiteral("nan"), QStringLiteral("-inf"),
            QStringLiteral("true"), QStringLiteral("FALSE"), QStringLiteral("微信"), QStringLiteral("alipay"),
            QStringLiteral("\\u0000"), QStringLiteral("\\ud800"), QStringLiteral("\\udc00x"), QStringLiteral("\\"),
            QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("["), QStringLiteral(","), QStringLiteral(":"),
            QStringLiteral("\""), QStringLiteral("9").repeated(400), QStringLiteral("0.") + QString(600, u'0') + u'5',
            QStringLiteral("1") + QString(300, u'0') + QStringLiteral("e-298") },
        { QStringLiteral("_type"), QStringLiteral("type"), QStringLiteral("msgType"), QStringLiteral("order"),
            QStringLiteral("data"), QStringLiteral("Data"), QStringLiteral("payload"), QStringLiteral("record"),
            QStringLiteral("payInfo"), QStringLiteral("payment"), QStringLiteral("transaction"),
            QStringLiteral("detail"), QStringLiteral("result"), QStringLiteral("Id"), QStringLiteral("id"),
            QStringLiteral("orderId"), QStringLiteral("TransactionId"), QStringLiteral("TerminalId"),
            QStringLiteral("Status"), QStringLiteral("status"), QStringLiteral("payStatus"), QStringLiteral("state"),
            QStringLiteral("PaymentStr"), QStringLiteral("payType"), QStringLiteral("channel"),
            QStringLiteral("amount"), QStringLiteral("Amount"), QStringLiteral("amountCents"),
            QStringLiteral("totalFee"), QStringLiteral("couponAmount"), QStringLiteral("couponFee"),
            QStringLiteral("OrderAmount"), QStringLiteral("orderAmountCents"), QStringLiteral("records"),
            QStringLiteral("list"), QStringLiteral("RefundList"), QStringLiteral("refunds"), QStringLiteral("remark"),
            QStringLiteral("paid") },
    };
    return vocabulary;
}

// A payment notice or payload text from the push channel or the backend.
inline QString readNoticeText(const QString& text)
{
    const OrderNotifyInfo info = parseOrderNotifyMessage(text);
    // Checked both ways: a valid notice needs an id of at least 1 and a status, and a notice with
    // both must be valid. An id of 12 with an empty status must therefore be invalid.
    if (info.valid != (info.orderId >= 1 && !info.status.isEmpty()))
        return QStringLiteral("notice valid=%1 with order id %2").arg(info.valid).arg(info.orderId);
    isPaidNotifyStatus(info);

    if (QString problem = detail::readScalarText(text); !problem.isEmpty())
        return problem;
    const QJsonObject object = JsonRead::jsonObjectFromText(text);
    if (QString problem = detail::readObject(object); !problem.isEmpty())
        return problem;
    // The object is read as it came and again unwrapped, so fields at either level meet the same
    // checks.
    if (QString problem = detail::readObject(unwrapNotifyPayload(object)); !problem.isEmpty())
        return problem;
    const QJsonArray records = PayloadReaders::recordsArrayFromText(text);
    for (const QJsonValue& record : records) {
        // toObject gives an empty object for a record that is a number or string, so the readers
        // meet that case too.
        if (QString problem = detail::readObject(record.toObject()); !problem.isEmpty())
            return problem;
    }
    return {};
}

// A receipt print script: its jobs, their paper and their classified lines.
inline QString readPrintScript(const QString& text)
{
    for (const PrintJob& job : splitPrintJobs(text)) {
        if (job.text.trimmed().isEmpty())
            return QStringLiteral("a blank job");
        if (job.pauseSeconds < 0 || job.pauseSeconds > 30)
            return QStringLiteral("a pause of %1 s").arg(job.pauseSeconds);
        const int width = printScriptPaperWidth(job.text, 80);
        if (width != 58 && width != 80)
            return QStringLiteral("paper width %1").arg(width);
        const QList<PrintScriptLine> lines = parsePrintScript(job.text);
        // Each line must be classified once, except paper lines, and split keeps empty parts. A
        // job of "__paper 58", "A" and an empty last line splits into 3 and expects 2.
        qsizetype expected = 0;
        for (const QString& line : job.text.split(QLatin1Char('\n'))) {
            if (!line.trimmed().startsWith(QLatin1String("__paper")))
                ++expected;
            // Asked of every line, sleep line or not, so ordinary text must also give a number
            // from 0 to 30.
            const int pause = printScriptSleepSeconds(line.trimmed());
            if (pause < 0 || pause > 30)
                return QStringLiteral("a sleep line of %1 s").arg(pause);
        }
        if (lines.size() != expected)
            return QStringLiteral("%1 lines classified of %2").arg(lines.size()).arg(expected);
        for (const PrintScriptLine& line : lines) {
            // Relies on Text being the lowest kind and Blank the highest; a kind added after Blank
            // would be reported until this check is changed.
            if (line.kind < PrintScriptLineKind::Text || line.kind > PrintScriptLineKind::Blank)
                return QStringLiteral("line kind %1").arg(line.kind);
        }
    }
    // The whole text is parsed once more unsplit, so the parser also meets input that
    // splitPrintJobs divides or leaves out.
    parsePrintScript(text);
    return {};
}

} // namespace FuzzTargets
