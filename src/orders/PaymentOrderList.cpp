/*
 * Turns the backend's order records into compact rows for sorting, filtering and totalling, and
 * into fuller values for a single order. A record is first scanned once into Found, which picks
 * the winning alias of each field; small readers then convert those values by JavaScript's rules
 * for numbers, text and blanks. fromRecords reads the list, on several threads when it is long,
 * and fixes a newest-first order of indices. Filters, summaries and page data then work on those
 * indices and leave the records unchanged. Fees, the paid flag and net cents come from
 * orderTakings, while the other figures are doubles in yuan.
 */
#include "orders/PaymentOrderList.h"

#include "core/PaymentStatusText.h"
#include "orders/OrderFieldReaders.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <numeric>
#include <string>

namespace {

using namespace Qt::StringLiterals;

// The fields of a record, each over its alias list (first present key wins).
enum Field {
    AmountCentsField,
    AmountField,
    CouponField,
    RefundField,
    RefundListField,
    StatusField,
    SortTimeField,
    CreateTimeField,
    MethodField,
    CustomerFormField,
    CustomerNameField,
    OrderIdField,
    // Not a field but the size of the arrays indexed by Field, so it has to stay last.
    FieldCount
};

// The position of a key in the list is its rank: the earlier key wins when a record holds several.
struct FieldKeys {
    Field field;
    std::initializer_list<const char16_t*> keys;
};

// One key may serve two fields: "CreateTime" is rank 5 for the sort time, behind the payment
// times, and rank 0 for the creation time.
const FieldKeys fieldKeys[] = {
    { AmountCentsField, { u"amountCents", u"AmountCents", u"totalAmountCents" } },
    { AmountField, { u"Amount", u"amount", u"money", u"totalAmount" } },
    { CouponField,
        { u"CouponAmount", u"couponAmount", u"coupon_amount", u"coupon_fee", u"CouponFee", u"DiscountAmount",
            u"discountAmount", u"discount_amount", u"Discount", u"discount", u"Mdiscount", u"mdiscount", u"Pdiscount",
            u"pdiscount" } },
    { RefundField, { u"RefundAmount", u"refundAmount", u"refund_amount" } },
    { RefundListField, { u"RefundList", u"refundList", u"refunds" } },
    { StatusField, { u"Status", u"status", u"payStatus", u"PayStatus" } },
    { SortTimeField,
        { u"PayTime", u"payTime", u"paidAtText", u"paidAt", u"PaidAt", u"CreateTime", u"createTime", u"createdAt",
            u"time" } },
    { CreateTimeField, { u"CreateTime", u"createTime", u"createdAt", u"time", u"orderTime" } },
    { MethodField,
        { u"PaymentStr", u"paymentStr", u"PaymentMethodStr", u"paymentMethodStr", u"PayTypeStr", u"payTypeStr",
            u"ChannelStr", u"channelStr", u"PayType", u"payType", u"paymentMethod", u"PaymentMethod", u"payMethod",
            u"PayMethod", u"channel", u"Channel", u"payChannel", u"PayChannel" } },
    // A form is the first one that holds something, present or not: its keys are kept by place.
    { CustomerFormField,
        { u"UserForm", u"userForm", u"CustomerForm", u"customerForm", u"customerInfo", u"CustomerInfo" } },
    { CustomerNameField,
        { u"CustomerName", u"customerName", u"RealName", u"realName", u"FullName", u"fullName", u"BuyerName",
            u"buyerName", u"MemberName", u"memberName", u"UserName", u"userName", u"ContactName", u"contactName",
            u"Name", u"name" } },
    { OrderIdField,
        { u"id", u"Id", u"ID", u"orderId", u"OrderId", u"transactionId", u"TransactionId", u"transaction_id" } },
};

// Inside a form a plain "Name" is the customer's and comes first; on the record itself it is tried
// after the more specific keys.
const char16_t* const formNameKeys[] = { u"Name", u"name", u"CustomerName", u"customerName", u"RealName", u"realName",
    u"FullName", u"fullName", u"BuyerName", u"buyerName", u"MemberName", u"memberName", u"UserName", u"userName",
    u"ContactName", u"contactName" };

// Must equal the number of CustomerFormField aliases above, since Found::forms is indexed by their
// rank.
constexpr int customerFormKeyCount = 6;
// A pending order closes half an hour after its creation, 1800000 ms.
constexpr double pendingCloseMillis = 30 * 60 * 1000;
// A numeric time above this is taken as milliseconds, anything else as seconds: 1714528800 is
// multiplied by 1000, 1714528800000 is kept.
constexpr double epochMillisFloor = 100000000000.0;
constexpr double hourMillis = 3600000;
constexpr double dayMillis = 24 * hourMillis;

// One use of an alias; a key shared by two fields has two of these.
struct KeySlot {
    Field field;
    int rank; // place in the field's alias list
};

// Every alias to its fields, so one pass over a record's members finds them all.
const QHash<QString, QList<KeySlot>>& keySlots()
{
    // Built once, on first use, and constant afterwards. RecordShape keeps pointers to the lists
    // inside it, so the table must not change once a shape exists.
    static const QHash<QString, QList<KeySlot>> aliases = [] {
        QHash<QString, QList<KeySlot>> table;
        for (const FieldKeys& entry : fieldKeys) {
            int rank = 0;
            for (const char16_t* key : entry.keys)
                table[QString::fromUtf16(key)].append(KeySlot { entry.field, rank++ });
        }
        return table;
    }();
    return aliases;
}

// Undefined, null and the empty text count as absent.
bool present(const QJsonValue& value)
{
    // Zero, false and a text of spaces count as present, so they win over later aliases. A refund
    // total of 0, for example, keeps the refund list from being summed.
    return !value.isUndefined() && !value.isNull() && !(value.isString() && value.toString().isEmpty());
}

// A record's keys in the object's (sorted) order, what the alias table makes of each, and the key
// set the takings readers search.
struct RecordShape {
    // keys and aliasSlots run in parallel: entry n of both describes the object's n-th member.
    QList<QString> keys;
    QList<const QList<KeySlot>*> aliasSlots; // null for a key that is no alias
    JsonRead::KeySet held;

    explicit RecordShape(const QJsonObject& object)
    {
        const QHash<QString, QList<KeySlot>>& aliases = keySlots();
        keys.reserve(object.size());
        aliasSlots.reserve(object.size());
        for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
            QString key = member.key();
            const auto found = aliases.constFind(key);
            aliasSlots.append(found == aliases.constEnd() ? nullptr : &found.value());
            // The set takes the key before the move below empties it.
            held.insert(key);
            keys.append(std::move(key));
        }
    }

    // Keys are unique and kept sorted, so the same count all held is the same keys in the same places.
    bool fits(const QJsonObject& object) const
    {
        return object.size() == keys.size()
            && std::all_of(keys.begin(), keys.end(), [&object](const QString& key) { return object.contains(key); });
    }
};

// The shapes of the records read last on this thread, the latest first: a list's records mostly
// share a few (an optional field or two), and checking a record against one costs less than
// copying out and hashing every key again.
std::shared_ptr<const RecordShape> shapeOf(const QJsonObject& object)
{
    // A small number keeps the search short, since a record that fits none is checked against
    // every kept shape first.
    constexpr size_t kept = 4;
    // Per thread, so the parallel readers of fromRecords need no lock. Shared ownership keeps a
    // shape alive for a Found that still uses it after it has dropped out of here.
    thread_local std::array<std::shared_ptr<const RecordShape>, kept> recent;
    size_t at = 0;
    // Shapes fill the array from the front, so the first empty place ends the search.
    while (at < kept && recent[at] && !recent[at]->fits(object))
        ++at;
    std::shared_ptr<const RecordShape> shape
        = at < kept && recent[at] ? recent[at] : std::make_shared<const RecordShape>(object);
    // The shape moves to the front, from its place or, when new, from the oldest's, which it drops.
    const size_t from = std::min(at, kept - 1);
    // Shifts backward because the ranges overlap. A hit at place 2 moves entries 0 and 1 to 1 and
    // 2; a miss with all four taken moves 0 to 2 up to 1 to 3, overwriting the last. A hit at 0
    // moves nothing.
    std::move_backward(recent.begin(), recent.begin() + from, recent.begin() + from + 1);
    recent[0] = shape;
    return shape;
}

// The fields of one record, found in one pass over its members.
struct Found {
    // A field that was not found stays a null value, which present() counts as absent.
    std::array<QJsonValue, FieldCount> fields;
    // Held by alias rank, empty ones included, because customerName has to look into each to see
    // which one counts.
    std::array<QJsonValue, customerFormKeyCount> forms;
    // The record (empty for anything but an object) and its shape, whose key set the takings
    // readers search for the aliases it holds.
    QJsonObject object;
    std::shared_ptr<const RecordShape> shape;

    explicit Found(const QJsonValue& value)
    {
        // For a non-object the fields stay null and held() returns null, so the readers below need
        // no check of their own.
        if (!value.isObject())
            return;
        std::array<int, FieldCount> ranks;
        // Larger than any rank, so the first present alias of a field is taken whatever its place.
        ranks.fill(INT_MAX);
        object = value.toObject();
        shape = shapeOf(object);
        // place walks in step with the members. It may index aliasSlots because a shape fits only
        // an object with the same keys in the same sorted order.
        qsizetype place = 0;
        for (auto member = object.constBegin(); member != object.constEnd(); ++member, ++place) {
            const QList<KeySlot>* found = shape->aliasSlots.at(place);
            if (!found)
                continue;
            const QJsonValue memberValue = member.value();
            for (const KeySlot& slot : *found) {
                if (slot.field == CustomerFormField) {
                    forms[size_t(slot.rank)] = memberValue;
                    continue;
                }
                // Members arrive sorted by key, not by rank, so a later one may replace an earlier
                // one: "CreateTime" sets the sort time with rank 5, then "PayTime" takes over with
                // rank 0. An empty text does not take the place of a filled alias.
                if (slot.rank < ranks[slot.field] && present(memberValue)) {
                    ranks[slot.field] = slot.rank;
                    fields[slot.field] = memberValue;
                }
            }
        }
    }

    const QJsonValue& operator[](Field field) const { return fields[size_t(field)]; }
    // A null set makes the takings readers look up every alias in the object itself.
    const JsonRead::KeySet* held() const { return shape ? &shape->held : nullptr; }
};

// White space as a script's trim() and \s know it.
bool isBlank(char16_t code)
{
    // QString::trimmed would not do here: it strips U+0085 and leaves U+FEFF, while a script does
    // the opposite.
    switch (code) {
    case 0x09:
    case 0x0a:
    case 0x0b:
    case 0x0c:
    case 0x0d:
    case 0x20:
    case 0xa0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
    case 0xfeff:
        return true;
    default:
        return code >= 0x2000 && code <= 0x200a;
    }
}

QStringView trimmed(QStringView text)
{
    // The result is a view into the caller's text, which has to outlive it. A text of blanks alone
    // gives an empty view.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

// A number as a script prints it: shortest round trip, plain notation from 1e-6 up to 1e21.
QString numberText(double number)
{
    if (std::isnan(number))
        return u"NaN"_s;
    // Negative zero compares equal to 0 as well, so it prints without a sign.
    if (number == 0)
        return u"0"_s;
    if (std::isinf(number))
        return number < 0 ? u"-Infinity"_s : u"Infinity"_s;
    std::array<char, 64> buffer {};
    // Without a precision, to_chars gives the fewest digits that read back as the same double:
    // 1234.5 becomes "1.2345e+03". The sign is left out here and put back at the end.
    const auto written
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(number), std::chars_format::scientific);
    const std::string scientific(buffer.data(), written.ptr);
    const size_t exponentAt = scientific.find('e');
    std::string digits;
    for (size_t i = 0; i < exponentAt; ++i) {
        if (scientific[i] != '.')
            digits.push_back(scientific[i]);
    }
    const int count = int(digits.size());
    // For 1234.5 the digits are "12345" and the exponent is 3, so the point stands after 4 digits.
    // The branches below only place the point or add zeros.
    const int point = std::stoi(scientific.substr(exponentAt + 1)) + 1; // digits before the point
    std::string text;
    if (count <= point && point <= 21) {
        // A whole number: 1200 has digits "12" and point 4, so two zeros follow.
        text = digits + std::string(size_t(point - count), '0');
    } else if (point > 0 && point <= 21) {
        text = digits.substr(0, size_t(point)) + '.' + digits.substr(size_t(point));
    } else if (point > -6 && point <= 0) {
        // A small fraction: 0.00015 has digits "15" and point -3, so three zeros stand between the
        // decimal point and the digits.
        text = "0." + std::string(size_t(-point), '0') + digits;
    } else {
        // Outside the plain range one digit stands before the point and the exponent has no
        // padding: 1e21 prints as "1e+21", 0.00000015 as "1.5e-7".
        text = digits.substr(0, 1);
        if (count > 1)
            text += '.' + digits.substr(1);
        text += point - 1 >= 0 ? "e+" : "e-";
        text += std::to_string(std::abs(point - 1));
    }
    if (number < 0)
        text.insert(text.begin(), '-');
    return QString::fromLatin1(text);
}

// A value as text, as String() gives it.
QString scriptText(const QJsonValue& value)
{
    // Null and undefined give an empty text, not the word "null". Arrays recurse, so [1, null,
    // "a"] reads as "1,,a".
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::Object:
        return u"[object Object]"_s;
    case QJsonValue::Array: {
        // Elements join with a comma; null elements print as nothing.
        const QJsonArray array = value.toArray();
        QString joined;
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                joined += u',';
            joined += scriptText(array.at(i));
        }
        return joined;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

QString trimmedText(const QJsonValue& value)
{
    if (!present(value))
        return QString();
    const QString text = scriptText(value);
    const QStringView kept = trimmed(text);
    // With nothing to trim, the shared string is returned as it is; a new one is made only when
    // blanks were cut.
    return kept.size() == text.size() ? text : kept.toString();
}

// Narrower than QChar::isDigit, which also accepts the digits of other scripts. decimalNumber
// narrows accepted characters to char, so only ASCII may pass.
bool asciiDigit(QChar code)
{
    return code.unicode() >= u'0' && code.unicode() <= u'9';
}

int digitValue(QChar code, int radix)
{
    const char16_t c = code.unicode();
    // Starting at radix makes any other character fail the last test. With radix 16, "f" gives 15;
    // with radix 8, "8" gives -1.
    int value = radix;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (c >= u'a' && c <= u'z')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'Z')
        value = c - u'A' + 10;
    return value < radix ? value : -1;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// "0x1F", "0o17", "0b101": no sign, at least one digit.
double radixNumber(QStringView text)
{
    // Setting bit 0x20 folds "X" to "x", "O" to "o" and "B" to "b". textNumber has already checked
    // the length, the leading zero and the letter.
    const char16_t kind = text.at(1).unicode() | 0x20;
    const int radix = kind == u'x' ? 16 : kind == u'o' ? 8 : 2;
    if (text.size() == 2)
        return notANumber;
    // Gathered in a double, so a long text loses precision instead of overflowing. "0x1F" gives 1
    // * 16 + 15 = 31.
    double value = 0;
    for (const QChar code : text.mid(2)) {
        const int digit = digitValue(code, radix);
        if (digit < 0)
            return notANumber;
        value = value * radix + digit;
    }
    return value;
}

// "12", "-1.", ".5", "1e-3": a sign, digits with at most one point (one digit at least), an
// optional exponent; NaN for anything else.
double decimalNumber(QStringView text)
{
    // An ASCII copy without the sign, as from_chars takes no leading plus. The text must not be
    // empty; textNumber sees to that.
    std::string plain;
    plain.reserve(size_t(text.size()) + 1);
    qsizetype at = 0;
    const bool negative = text.at(0) == u'-';
    if (text.at(0) == u'+' || negative)
        ++at;
    int digits = 0;
    int wholeDigits = 0; // before the point, from the first non-zero one
    int firstNonZeroAfterPoint = 0;
    while (at < text.size() && asciiDigit(text.at(at))) {
        // Leading zeros are not counted, so "0012" has 2 whole digits. The count matters only when
        // the value leaves the double range.
        if (wholeDigits > 0 || text.at(at) != u'0')
            ++wholeDigits;
        plain.push_back(char(text.at(at).unicode()));
        ++at;
        ++digits;
    }
    if (at < text.size() && text.at(at) == u'.') {
        plain.push_back('.');
        ++at;
        int place = 0;
        while (at < text.size() && asciiDigit(text.at(at))) {
            ++place;
            // Place of the first non-zero decimal, 3 for ".005"; it stays 0 when there is none.
            if (firstNonZeroAfterPoint == 0 && text.at(at) != u'0')
                firstNonZeroAfterPoint = place;
            plain.push_back(char(text.at(at).unicode()));
            ++at;
            ++digits;
        }
    }
    // Catches a lone sign, a lone point and an exponent without a number before it, such as "e5".
    if (digits == 0)
        return notANumber;
    long exponent = 0;
    if (at < text.size() && (text.at(at) == u'e' || text.at(at) == u'E')) {
        plain.push_back('e');
        ++at;
        if (at < text.size() && (text.at(at) == u'+' || text.at(at) == u'-')) {
            plain.push_back(char(text.at(at).unicode()));
            ++at;
        }
        const qsizetype exponentStart = at;
        while (at < text.size() && asciiDigit(text.at(at))) {
            plain.push_back(char(text.at(at).unicode()));
            // Capped so that a long row of exponent digits cannot overflow the long.
            exponent = std::min(exponent * 10 + (text.at(at).unicode() - u'0'), 100000L);
            ++at;
        }
        if (at == exponentStart)
            return notANumber;
        // The character before the first exponent digit is either the sign or the "e" itself, so
        // this test holds only for a written minus.
        if (text.at(exponentStart - 1) == u'-')
            exponent = -exponent;
    }
    // Trailing characters make the whole text unreadable: "12元" and "1,200" are NaN, not 12 and 1.
    if (at != text.size())
        return notANumber;
    if (plain.front() == '.')
        plain.insert(plain.begin(), '0');
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Beyond the double range: the magnitude decides between infinity and zero.
        const long magnitude = wholeDigits > 0 ? wholeDigits + exponent : exponent - firstNonZeroAfterPoint;
        value = magnitude > 0 ? infinity : 0.0;
    } else if (error != std::errc() || end != plain.data() + plain.size()) {
        return notANumber;
    }
    return negative ? -value : value;
}

// Number() of a text.
double textNumber(QStringView source)
{
    const QStringView text = trimmed(source);
    // A blank text is 0, as in a script. Callers that must tell "nothing entered" from zero have
    // to test for it before calling.
    if (text.isEmpty())
        return 0;
    if (text == u"Infinity" || text == u"+Infinity")
        return infinity;
    if (text == u"-Infinity")
        return -infinity;
    // The prefix must open the text, so "-0x10" falls through to decimalNumber and ends as NaN.
    if (text.size() >= 2 && text.at(0) == u'0') {
        const char16_t kind = text.at(1).unicode() | 0x20;
        if (kind == u'x' || kind == u'o' || kind == u'b')
            return radixNumber(text);
    }
    for (const QChar code : text) {
        // Nothing outside ASCII is part of a number.
        if (code.unicode() >= 0x80)
            return notANumber;
    }
    return decimalNumber(text);
}

// Number() of a value.
double scriptNumber(const QJsonValue& value)
{
    // An array is read through its joined text: [5] is 5, [] is 0, and [1, 2] is NaN because of
    // the comma.
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QJsonValue::String:
        return textNumber(value.toString());
    case QJsonValue::Array:
        return textNumber(scriptText(value));
    case QJsonValue::Object:
        return notANumber;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return 0;
}

// A number field: the fallback when absent or unreadable.
double numberOr(const QJsonValue& value, double fallback)
{
    // Tested first because scriptNumber would turn an absent value into 0 whatever the fallback. A
    // text of spaces is present and still reads as 0.
    if (!present(value))
        return fallback;
    const double number = scriptNumber(value);
    return std::isnan(number) ? fallback : number;
}

// Math.max(0, x): NaN stays NaN.
double atLeastZero(double value)
{
    // std::max(0.0, NaN) would return 0, hence the separate test.
    return std::isnan(value) ? value : std::max(0.0, value);
}

// Refund words come before pending ones: "待退款" is a paid order awaiting its refund.
std::optional<double> statusValue(const QJsonValue& value)
{
    if (!present(value))
        return std::nullopt;
    // Numbers pass as sent, so 3 ends as statusOther, while the text "3" matches none of the words
    // below and gives no status.
    if (value.isDouble())
        return value.toDouble();
    const QString text = trimmedText(value).toLower();
    if (text == u"1"_s || text == u"success"_s || text == u"paid"_s
        || (text.contains(u"成功"_s) && !negatesSuccess(text)) || text.contains(u"已支付"_s))
        return 1.0;
    if (text == u"2"_s || text.contains(u"refund"_s) || text.contains(u"退款"_s))
        return 2.0;
    if (text == u"0"_s || text == u"pending"_s || text == u"wait"_s || text.contains(u"待"_s)
        || text.contains(u"未支付"_s))
        return 0.0;
    return std::nullopt;
}

int statusKind(const std::optional<double>& status)
{
    // No status and an unfamiliar number stay apart: the first is statusNone, the second, such as
    // 3 or 1.5, statusOther.
    if (!status)
        return PaymentOrderList::statusNone;
    const double number = *status;
    return number == 0 ? 0 : number == 1 ? 1 : number == 2 ? 2 : PaymentOrderList::statusOther;
}

double amountYuan(const Found& found)
{
    // A present cents field decides alone: 1250 gives 12.5 yuan, and an unreadable one gives 0
    // without trying the yuan fields.
    if (present(found[AmountCentsField]))
        return numberOr(found[AmountCentsField], 0) / 100;
    return numberOr(found[AmountField], 0);
}

// A refund total wins over the sum of the refund list.
double refundYuan(const Found& found)
{
    // A present total of 0 also decides, and the list is then not read.
    if (present(found[RefundField]))
        return numberOr(found[RefundField], 0);
    const QJsonValue& list = found[RefundListField];
    if (!list.isArray())
        return 0;
    double sum = 0;
    // Entries that are no objects are skipped, and unreadable amounts add 0: [{"Amount": "1.5"},
    // {"amount": 2}] sums to 3.5.
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        QJsonValue amount = object.value(u"Amount"_s);
        if (!present(amount))
            amount = object.value(u"amount"_s);
        sum += numberOr(amount, 0);
    }
    return sum;
}

// The method name the order screens show: the channel's name for the channels the station knows,
// else the method as sent; nothing for a pending order without one.
QString methodText(const QString& token, bool pending)
{
    // Expects the token from methodToken, trimmed and lower-cased. Latin codes must match whole,
    // so "dc" inside a longer word does not count, while the Chinese names may stand anywhere in
    // the text. The first match wins.
    if (token.isEmpty() && pending)
        return QString();
    if (token == u"wx"_s || token == u"wechat"_s || token.contains(u"微信"_s))
        return u"微信"_s;
    if (token == u"alipay"_s || token.contains(u"支付宝"_s))
        return u"支付宝"_s;
    if (token == u"unionpay"_s || token == u"unpay"_s || token.contains(u"银联"_s) || token.contains(u"云闪付"_s))
        return u"银联"_s;
    if (token == u"dc"_s || token.contains(u"数字"_s))
        return u"数字人民币"_s;
    if (token == u"lakala"_s || token == u"lakala_mis_card"_s || token == u"lakala_mis_scan"_s
        || token.contains(u"拉卡拉"_s))
        return u"拉卡拉POS"_s;
    if (!token.isEmpty())
        return token;
    // Reached only with an empty token on an order that is not pending.
    return u"移动支付"_s;
}

// The order's takings as the workbook reads them, whose fee is prorated after a refund and none for
// an order that brought nothing in: the list, its summary and the workbook show one fee for one
// order. Anything but an object reads as an empty order: paid, of nothing.
OrderTakings takingsOf(const Found& found)
{
    return orderTakings(found.object, found.held());
}

double feeYuan(const OrderTakings& takings)
{
    return double(takings.feeCents) / 100;
}

QString methodToken(const Found& found)
{
    return trimmedText(found[MethodField]).toLower();
}

// A customer form: an object or array with something in it, or a text holding one as JSON.
QJsonValue formValue(const QJsonValue& value)
{
    // Null is the one answer for "no form here", whether the value is empty, of another type or a
    // text that does not parse. customerName relies on that to move on to the next candidate.
    if (value.isObject())
        return value.toObject().isEmpty() ? QJsonValue() : value;
    if (value.isArray())
        return value.toArray().isEmpty() ? QJsonValue() : value;
    if (!value.isString())
        return QJsonValue();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue();
    if (document.isObject())
        return document.object().isEmpty() ? QJsonValue() : QJsonValue(document.object());
    if (document.isArray())
        return document.array().isEmpty() ? QJsonValue() : QJsonValue(document.array());
    return QJsonValue();
}

// The name on the first customer form that holds one, else the record's own name field.
QString customerName(const Found& found)
{
    for (const QJsonValue& candidate : found.forms) {
        const QJsonValue form = formValue(candidate);
        if (form.isNull())
            continue;
        if (form.isObject()) {
            const QJsonObject object = form.toObject();
            for (const char16_t* key : formNameKeys) {
                const QJsonValue name = object.value(QString::fromUtf16(key));
                if (!present(name))
                    continue;
                const QString text = trimmedText(name);
                if (!text.isEmpty())
                    return text;
                // The first present name key decides even when it trims to nothing; the remaining
                // keys of the form are not tried.
                break;
            }
        }
        // The first form with content is the only one asked. When it is an array or gives no name,
        // the record's own name field answers.
        break;
    }
    return trimmedText(found[CustomerNameField]);
}

// Days from 1970-01-01 to a proleptic Gregorian date, month 1 to 12.
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // Years are counted from March, so a leap day falls at the end of its year and needs no
    // special case. January and February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Division rounds toward zero, so negative years are shifted first to get the 400-year block
    // below them.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the year is 1969: block 4, year 369 within it, day 306 of the year, hence day
    // 135080 of the block. 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// A local wall-clock time; fields beyond their range roll over, and years 0 to 99 are 1900 to 1999
// as the script's Date reads them.
double localMillis(
    qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second, LocalHourStarts& hours)
{
    if (year >= 0 && year <= 99)
        year += 1900;
    // The month counts from 0 here and carries into the year both ways: 12 becomes January of the
    // next year, -1 December of the year before.
    year += month >= 0 ? month / 12 : -((11 - month) / 12);
    month = ((month % 12) + 12) % 12;
    // The day is added to the first of its month, so 30 February 2023 becomes 2 March.
    const double wall = double(daysFromCivil(year, int(month) + 1, 1) + day - 1) * dayMillis + double(hour) * hourMillis
        + double(minute) * 60000 + double(second) * 1000;
    // Rounds down to the hour. The second fmod keeps the remainder from being negative before
    // 1970: a wall time of -1 gives -3600000, not 0.
    const double hourStart = wall - std::fmod(std::fmod(wall, hourMillis) + hourMillis, hourMillis);
    // The local offset is asked for the start of the hour alone, and the rest is added on top:
    // 10:25:30 is the start of 10:00 plus 1530000 ms.
    return hours.startMillis(hourStart) + (wall - hourStart);
}

int twoDigitsAt(QStringView text, qsizetype index)
{
    // The caller guarantees that index + 1 lies inside the text.
    const QChar high = text.at(index);
    const QChar low = text.at(index + 1);
    if (!asciiDigit(high) || !asciiDigit(low))
        return -1;
    return (high.unicode() - u'0') * 10 + (low.unicode() - u'0');
}

bool dateSeparatorAt(QStringView text, qsizetype index)
{
    return text.at(index) == u'-' || text.at(index) == u'/';
}

// "yyyy-MM-dd HH:mm:ss" with "/" and "T" also taken, read from its characters: the backend sends
// every time this way, and a list of thousands needs no pattern per record.
std::optional<double> fixedLayoutMillis(QStringView text, LocalHourStarts& hours)
{
    // The length test comes first because the code below reads up to index 18 without checking
    // again.
    if (text.size() < 19 || !dateSeparatorAt(text, 4) || !dateSeparatorAt(text, 7))
        return std::nullopt;
    const QChar timeSeparator = text.at(10);
    if ((timeSeparator != u' ' && timeSeparator != u'T') || text.at(13) != u':' || text.at(16) != u':')
        return std::nullopt;
    // The year comes as two pairs: "2024" gives 20 and 24, joined below as 20 * 100 + 24. A pair
    // that is not two digits gives -1 and rejects the text.
    const int parts[] = { twoDigitsAt(text, 0), twoDigitsAt(text, 2), twoDigitsAt(text, 5), twoDigitsAt(text, 8),
        twoDigitsAt(text, 11), twoDigitsAt(text, 14), twoDigitsAt(text, 17) };
    if (std::any_of(std::begin(parts), std::end(parts), [](int part) { return part < 0; }))
        return std::nullopt;
    // localMillis counts months from 0, hence the minus one.
    return localMillis(parts[0] * 100 + parts[1], parts[2] - 1, parts[3], parts[4], parts[5], parts[6], hours);
}

// Up to `most` ASCII digits from `at`; -1 for none.
int digitsAt(QStringView text, qsizetype& at, int most)
{
    // Starting at -1 tells "no digit" from a written 0. The position moves past what was read, so
    // a caller can also see how many digits there were.
    int value = -1;
    for (int taken = 0; taken < most && at < text.size() && asciiDigit(text.at(at)); ++taken) {
        value = std::max(value, 0) * 10 + (text.at(at).unicode() - u'0');
        ++at;
    }
    return value;
}

// "yyyyMMddHHmm", or "yyyy-M-d" ("/" also taken) with an optional " H:m" or "TH:m" and ":s", the
// rest of the text ignored.
std::optional<double> looseLayoutMillis(QStringView text, LocalHourStarts& hours)
{
    if (text.size() == 12 && std::all_of(text.begin(), text.end(), asciiDigit)) {
        // "202405011030" reads as 1 May 2024, 10:30. A text of exactly twelve digits is therefore
        // a date, not a count of seconds.
        const auto number = [&text](qsizetype from, qsizetype length) { return text.mid(from, length).toInt(); };
        return localMillis(number(0, 4), number(4, 2) - 1, number(6, 2), number(8, 2), number(10, 2), 0, hours);
    }
    qsizetype at = 0;
    const int year = digitsAt(text, at, 4);
    // The position is 4 only when all four year digits were read; "24-5-1" is rejected here.
    if (at != 4 || at >= text.size() || !dateSeparatorAt(text, at))
        return std::nullopt;
    ++at;
    const int month = digitsAt(text, at, 2);
    if (month < 0 || at >= text.size() || !dateSeparatorAt(text, at))
        return std::nullopt;
    ++at;
    const int day = digitsAt(text, at, 2);
    if (day < 0)
        return std::nullopt;
    // The time is taken over only once hour and minute have both been read, so "2024-5-1 8" means
    // midnight of that day.
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (at < text.size() && (text.at(at) == u' ' || text.at(at) == u'T')) {
        qsizetype timeAt = at + 1;
        const int readHour = digitsAt(text, timeAt, 2);
        if (readHour >= 0 && timeAt < text.size() && text.at(timeAt) == u':') {
            ++timeAt;
            const int readMinute = digitsAt(text, timeAt, 2);
            if (readMinute >= 0) {
                hour = readHour;
                minute = readMinute;
                if (timeAt < text.size() && text.at(timeAt) == u':') {
                    ++timeAt;
                    // A colon without digits after it gives -1, which becomes second 0.
                    second = std::max(digitsAt(text, timeAt, 2), 0);
                }
            }
        }
    }
    return localMillis(year, month - 1, day, hour, minute, second, hours);
}

// Any other text: a full ISO 8601 or RFC 2822 date-time.
double otherLayoutMillis(const QString& text)
{
    // Reached by texts that fit neither layout above, such as "Wed, 01 May 2024 10:00:00 +0800".
    // NaN tells the caller that no time was found.
    for (const Qt::DateFormat format : { Qt::ISODateWithMs, Qt::RFC2822Date }) {
        const QDateTime time = QDateTime::fromString(text, format);
        if (time.isValid())
            return double(time.toMSecsSinceEpoch());
    }
    return notANumber;
}

bool isCurrencySign(QChar code)
{
    return code == u'￥' || code == u'¥' || code == u'元';
}

} // namespace

double PaymentOrderList::Values::closesAtMillis() const
{
    // An absent status equals no number, so it gives NaN like any status but 0. An unreadable
    // creation time is NaN already and stays so through the sum.
    return status == 0.0 ? createMillis + pendingCloseMillis : notANumber;
}

bool PaymentOrderList::Values::effective() const
{
    // A closed order is a pending one, so the status alone decides.
    return status == 1.0 || status == 2.0;
}

double PaymentOrderList::Values::netYuan() const
{
    // Only a pending order is zeroed here, so one with no known status still shows its net, unlike
    // in receivableYuan. 100 less a coupon of 10 and a refund of 20 gives 70.
    if (status == 0.0)
        return 0;
    return atLeastZero(amountYuan - couponYuan - refundYuan);
}

double PaymentOrderList::Values::receivableYuan() const
{
    // Stricter than netYuan: anything but status 1 or 2 brings in nothing.
    if (!effective())
        return 0;
    return atLeastZero(amountYuan - couponYuan - refundYuan - feeYuan);
}

QVariantMap PaymentOrderList::Summary::toVariantMap() const
{
    return QVariantMap { { u"count"_s, count }, { u"total"_s, total }, { u"refundCount"_s, refundCount },
        { u"refundTotal"_s, refundTotal }, { u"feeTotal"_s, feeTotal }, { u"discountCount"_s, discountCount },
        { u"discountTotal"_s, discountTotal }, { u"receivableTotal"_s, receivableTotal },
        { u"averageCount"_s, averageCount }, { u"averageTotal"_s, averageTotal },
        { u"averageTicket"_s, averageTicket } };
}

double PaymentOrderList::pageYuanToCents(double yuan)
{
    // Rounds half up, with a small addition for amounts just below the half in binary: 1.005 * 100
    // is 100.49999999999999, yet gives 101. Amounts and bounds both pass through here, so their
    // whole cents can be compared exactly.
    return std::floor(yuan * 100 + 0.5 + 1e-7);
}

QList<double> PaymentOrderList::averageExcludeCents(const QString& setting)
{
    // Amounts are parted by commas, semicolons (either width) and blanks.
    const auto separator = [](QChar code) {
        return code == u',' || code == u'，' || code == u';' || code == u'；' || isBlank(code.unicode());
    };
    QList<double> cents;
    qsizetype at = 0;
    // The position may equal the length, so the last piece is read too; the step past its end then
    // stops the loop. "10, ¥20;10" gives 1000 and 2000, the repeat dropped.
    while (at <= setting.size()) {
        qsizetype end = at;
        while (end < setting.size() && !separator(setting.at(end)))
            ++end;
        QString piece = setting.mid(at, end - at);
        piece.removeIf(isCurrencySign);
        const QStringView kept = trimmed(piece);
        // Empty pieces, as between a comma and a space, must not reach textNumber: it would read
        // them as 0 and exclude orders of zero amount.
        const double yuan = kept.isEmpty() ? notANumber : textNumber(kept);
        if (!std::isnan(yuan) && yuan >= 0 && !cents.contains(pageYuanToCents(yuan)))
            cents.append(pageYuanToCents(yuan));
        at = end + 1;
    }
    return cents;
}

QList<double> PaymentOrderList::centsFrom(const QVariantList& values)
{
    // The values are taken as cents already and are not converted from yuan.
    QList<double> cents;
    cents.reserve(values.size());
    for (const QVariant& value : values)
        cents.append(value.toDouble());
    return cents;
}

bool PaymentOrderList::excludedFromAverage(double amountYuan, const QList<double>& excludeCents)
{
    return excludeCents.contains(pageYuanToCents(amountYuan));
}

double PaymentOrderList::averageTicket(double total, int count)
{
    return count > 0 ? total / count : 0;
}

double PaymentOrderList::amountFilterCents(const QString& text)
{
    // Commas are digit grouping here, not separators as in averageExcludeCents: "¥1,200.50" gives
    // 120050.
    QString cleaned = text;
    cleaned.removeIf(
        [](QChar code) { return isCurrencySign(code) || code == u',' || code == u'，' || isBlank(code.unicode()); });
    // -1 means no bound. Without this test an empty field would read as 0 and become a real bound.
    if (cleaned.isEmpty())
        return -1;
    const double yuan = textNumber(cleaned);
    if (std::isnan(yuan) || yuan < 0)
        return -1;
    return pageYuanToCents(yuan);
}

std::pair<double, double> PaymentOrderList::amountFilterBounds(const QString& minText, const QString& maxText)
{
    const double minCents = amountFilterCents(minText);
    const double maxCents = amountFilterCents(maxText);
    // Bounds entered the wrong way round are swapped, but only when both are set: swapping with a
    // -1 would turn a lone minimum into a maximum.
    if (minCents >= 0 && maxCents >= 0 && minCents > maxCents)
        return { maxCents, minCents };
    return { minCents, maxCents };
}

bool PaymentOrderList::withinBounds(double amountYuan, double minCents, double maxCents)
{
    const double cents = pageYuanToCents(amountYuan);
    // A negative bound is open, and both bounds are inclusive.
    if (minCents >= 0 && cents < minCents)
        return false;
    return !(maxCents >= 0 && cents > maxCents);
}

double PaymentOrderList::timeMillis(const QJsonValue& value)
{
    return timeMillis(value, LocalHourStarts::ofThisThread());
}

double PaymentOrderList::timeMillis(const QJsonValue& value, LocalHourStarts& hours)
{
    if (!present(value))
        return notANumber;
    // Only real numbers are read as epoch times; a text goes through the layouts below.
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number > epochMillisFloor ? number : number * 1000;
    }
    const QString source = scriptText(value);
    const QStringView text = trimmed(source);
    if (text.isEmpty())
        return notANumber;
    // The usual layout is tried first as the cheapest. Each later reader sees only what the
    // earlier ones rejected.
    if (const std::optional<double> fixed = fixedLayoutMillis(text, hours))
        return *fixed;
    if (const std::optional<double> loose = looseLayoutMillis(text, hours))
        return *loose;
    return otherLayoutMillis(text.toString());
}

PaymentOrderList::Record PaymentOrderList::readRecord(const QJsonValue& value)
{
    return readRecord(value, LocalHourStarts::ofThisThread());
}

PaymentOrderList::Record PaymentOrderList::readRecord(const QJsonValue& value, LocalHourStarts& hours)
{
    // One scan of the record serves all the readers below.
    const Found found(value);
    const std::optional<double> status = statusValue(found[StatusField]);
    const double sortMillis = timeMillis(found[SortTimeField], hours);
    Record record;
    record.status = statusKind(status);
    record.amountYuan = amountYuan(found);
    record.couponYuan = numberOr(found[CouponField], 0);
    const OrderTakings takings = takingsOf(found);
    record.feeYuan = feeYuan(takings);
    record.paid = takings.paid;
    // Taken in integer cents from the takings, not from the yuan doubles of this record. It may be
    // negative here; paidSummary leaves that to addOrder.
    record.netCents = takings.amountCents - takings.couponCents - takings.refundCents;
    record.refundYuan = refundYuan(found);
    record.amountCents = pageYuanToCents(record.amountYuan);
    // A NaN would break the ordering that the sort in fromRecords needs, so an undated record gets
    // 0 and sorts behind those dated after 1970.
    record.sortMillis = std::isnan(sortMillis) ? 0 : sortMillis;
    record.hasCustomerName = !customerName(found).isEmpty();
    // Only the length is kept, as the list needs it for the longest method text; readValues gives
    // the text itself.
    record.methodTextLength = int(methodText(methodToken(found), status == 0.0).size());
    record.orderId = scriptText(found[OrderIdField]);
    return record;
}

namespace {

PaymentOrderList::Values valuesOf(const QJsonValue& value, const Found& found)
{
    // Reads the same fields as readRecord but keeps the texts and the raw status, which a list of
    // many records would hold for nothing.
    LocalHourStarts& hours = LocalHourStarts::ofThisThread();
    PaymentOrderList::Values values;
    values.status = statusValue(found[StatusField]);
    values.amountYuan = amountYuan(found);
    values.couponYuan = numberOr(found[CouponField], 0);
    values.feeYuan = feeYuan(takingsOf(found));
    values.refundYuan = refundYuan(found);
    const double sortMillis = PaymentOrderList::timeMillis(found[SortTimeField], hours);
    values.sortMillis = std::isnan(sortMillis) ? 0 : sortMillis;
    // Unlike the sort time this keeps its NaN, so closesAtMillis gives NaN for an order without a
    // readable creation time.
    values.createMillis = PaymentOrderList::timeMillis(found[CreateTimeField], hours);
    values.methodToken = methodToken(found);
    values.methodText = methodText(values.methodToken, values.status == 0.0);
    values.customerName = customerName(found);
    return values;
}

} // namespace

PaymentOrderList::Values PaymentOrderList::readValues(const QJsonValue& value)
{
    return valuesOf(value, Found(value));
}

PaymentOrderList PaymentOrderList::fromRecords(const QJsonArray& records, int threads)
{
    const qsizetype count = records.size();
    // Below this a second thread costs more than it saves.
    constexpr qsizetype partFloor = 2000;
    // With 4 threads allowed, 5000 records make 2 parts and 1500 make 1. The inner max keeps the
    // upper limit from falling below the lower, which std::clamp forbids.
    const int parts = int(std::clamp<qsizetype>(count / partFloor, 1, std::max(threads, 1)));
    std::vector<std::vector<Record>> partRecords;
    // Sized before any thread starts, so the outer vector does not move while each part fills its
    // own entry.
    partRecords.resize(size_t(parts));
    const auto readPart = [&records, &partRecords, count, parts](int part) {
        // Neighbouring parts share their boundary, so no record is lost or read twice: 5001
        // records in 2 parts give 0 to 2500 and 2500 to 5001, the end excluded.
        const qsizetype first = count * part / parts;
        const qsizetype last = count * (part + 1) / parts;
        std::vector<Record>& kept = partRecords[size_t(part)];
        kept.reserve(size_t(last - first));
        // Fetched inside the task, so each thread gets its own; fetched outside, one object would
        // be shared by all.
        LocalHourStarts& hours = LocalHourStarts::ofThisThread();
        for (qsizetype i = first; i < last; ++i)
            kept.push_back(readRecord(records.at(i), hours));
    };
    std::vector<std::future<void>> others;
    for (int part = 1; part < parts; ++part)
        others.push_back(std::async(std::launch::async, readPart, part));
    // The calling thread reads the first part itself while the others run.
    readPart(0);
    // Waits for every part before the results are touched, and passes on an exception thrown in
    // one.
    for (std::future<void>& other : others)
        other.get();

    PaymentOrderList list;
    // Parts are joined in order, so a row index is also the record's index in the array given.
    list.m_records = std::move(partRecords[0]);
    list.m_records.reserve(size_t(count));
    for (int part = 1; part < parts; ++part)
        list.m_records.insert(list.m_records.end(), partRecords[size_t(part)].begin(), partRecords[size_t(part)].end());
    list.m_newestFirst.resize(count);
    std::iota(list.m_newestFirst.begin(), list.m_newestFirst.end(), 0);
    const std::vector<Record>& kept = list.m_records;
    // Indices are sorted instead of records, and stably, so orders of the same time keep the order
    // they came in.
    std::stable_sort(list.m_newestFirst.begin(), list.m_newestFirst.end(),
        [&kept](int a, int b) { return kept[size_t(a)].sortMillis > kept[size_t(b)].sortMillis; });
    // Must follow the sort, because the numbering of repeated ids depends on the order of the
    // rows.
    list.m_newestFirstKeys = list.rowKeys(list.m_newestFirst);
    return list;
}

QStringList PaymentOrderList::rowKeys(const QList<int>& rows) const
{
    QStringList keys;
    keys.reserve(rows.size());
    // Ids a, a, b, a give "a", "a#1", "b", "a#2". The count runs within the rows given, so a
    // repeated id may get another suffix in another selection. Records without an id are numbered
    // the same way, from an empty text.
    QHash<QString, int> seen;
    seen.reserve(rows.size());
    for (const int index : rows) {
        const QString& id = m_records[size_t(index)].orderId;
        const auto found = seen.find(id);
        if (found == seen.end()) {
            seen.insert(id, 0);
            keys.append(id);
        } else {
            keys.append(id + u'#' + QString::number(++found.value()));
        }
    }
    return keys;
}

PaymentOrderList PaymentOrderList::fromListJson(const QString& listJson)
{
    return fromRecords(orderListRecords(listJson));
}

bool PaymentOrderList::matches(const Record& record, const Filter& filter) const
{
    if (filter.discountOnly && !(record.couponYuan > 0))
        return false;
    // Status 2 is enough by itself, so a refunded order without a readable refund amount is still
    // shown.
    if (filter.refundOnly && !(record.refundYuan > 0 || record.status == 2))
        return false;
    if (filter.minCents >= 0 && record.amountCents < filter.minCents)
        return false;
    return !(filter.maxCents >= 0 && record.amountCents > filter.maxCents);
}

QList<int> PaymentOrderList::shownRows(const Filter& filter) const
{
    // The result holds indices into m_records, newest first, with or without a filter.
    if (!filter.narrows())
        return m_newestFirst;
    QList<int> rows;
    for (const int index : m_newestFirst) {
        if (matches(m_records[size_t(index)], filter))
            rows.append(index);
    }
    return rows;
}

PaymentOrderList::Summary PaymentOrderList::summary(
    const QList<int>& rows, const QList<double>& averageExcludeCents) const
{
    Summary summary;
    for (const int index : rows) {
        const Record& record = m_records[size_t(index)];
        // Pending orders and those without a known status add to none of the figures.
        if (record.status != 1 && record.status != 2)
            continue;
        summary.count += 1;
        summary.total += record.amountYuan;
        // An excluded amount is left out of the average alone; the count and total above still
        // include it.
        if (!averageExcludeCents.contains(record.amountCents)) {
            summary.averageCount += 1;
            summary.averageTotal += record.amountYuan;
        }
        if (record.refundYuan > 0) {
            summary.refundCount += 1;
            summary.refundTotal += record.refundYuan;
        }
        if (record.couponYuan > 0) {
            summary.discountCount += 1;
            summary.discountTotal += record.couponYuan;
        }
        summary.feeTotal += record.feeYuan;
    }
    // Held at zero once, on the whole sum: 300 less refunds of 50, fees of 1 and discounts of 20
    // gives 229. paidSummary differs in holding each order at zero.
    summary.receivableTotal
        = atLeastZero(summary.total - summary.refundTotal - summary.feeTotal - summary.discountTotal);
    summary.averageTicket = averageTicket(summary.averageTotal, summary.averageCount);
    return summary;
}

PaymentOrderList::Summary PaymentOrderList::summary(const QList<double>& averageExcludeCents) const
{
    QList<int> rows(size());
    std::iota(rows.begin(), rows.end(), 0);
    return summary(rows, averageExcludeCents);
}

PaidOrderSummary PaymentOrderList::paidSummary() const
{
    // Goes by the paid flag of the takings, not by the status that summary() tests.
    PaidOrderSummary summary;
    for (const Record& record : m_records)
        summary.addOrder(record.paid, record.netCents);
    return summary;
}

bool PaymentOrderList::anyCustomerName(const QList<int>& rows) const
{
    return std::any_of(
        rows.begin(), rows.end(), [this](int index) { return m_records[size_t(index)].hasCustomerName; });
}

int PaymentOrderList::longestMethodText(const QList<int>& rows) const
{
    // No rows give 0.
    int longest = 0;
    for (const int index : rows)
        longest = std::max(longest, m_records[size_t(index)].methodTextLength);
    return longest;
}

QVariantMap PaymentOrderList::columns() const
{
    // Same keys and meaning as the column maps of pageRows, but over all records and in a single
    // pass.
    bool customerName = false;
    int longest = 0;
    for (const Record& record : m_records) {
        customerName = customerName || record.hasCustomerName;
        longest = std::max(longest, record.methodTextLength);
    }
    return QVariantMap { { u"customerName"_s, customerName }, { u"methodTextLength"_s, longest } };
}

namespace {

QVariantList indexList(const QList<int>& rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const int index : rows)
        list.append(index);
    return list;
}

} // namespace

QVariantMap PaymentOrderList::pageRows(const Filter& filter, const QList<double>& averageExcludeCents) const
{
    const bool narrows = filter.narrows();
    const QList<int> filtered = narrows ? shownRows(filter) : m_newestFirst;
    const auto columnsOf = [this](const QList<int>& rows) {
        return QVariantMap { { u"customerName"_s, anyCustomerName(rows) },
            { u"methodTextLength"_s, longestMethodText(rows) } };
    };
    // Worked out once, as it also serves as the filtered columns when the filter narrows nothing.
    const QVariantMap unfilteredColumns = columnsOf(m_newestFirst);
    // "filtered" is null when the filter narrows nothing, which differs from an empty list, where
    // no order matched. The summary covers the filtered rows, or all of them without a narrowing
    // filter.
    return QVariantMap {
        { u"unfiltered"_s, indexList(m_newestFirst) },
        { u"filtered"_s, narrows ? QVariant(indexList(filtered)) : QVariant::fromValue(nullptr) },
        { u"unfilteredColumns"_s, unfilteredColumns },
        { u"filteredColumns"_s, narrows ? columnsOf(filtered) : unfilteredColumns },
        { u"summary"_s, summary(filtered, averageExcludeCents).toVariantMap() },
    };
}
