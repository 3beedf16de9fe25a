#include "orders/PaymentOrderList.h"

#include "orders/OrderListOrder.h"

#include "core/PaymentStatusText.h"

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
#include <numeric>

namespace {

using namespace Qt::StringLiterals;

// The fields of a record the page reads, each over its alias list (first present key wins).
enum Field {
    AmountCentsField,
    AmountField,
    CouponField,
    FeeField,
    RefundField,
    RefundListField,
    StatusField,
    SortTimeField,
    MethodField,
    CustomerFormField,
    CustomerNameField,
    FieldCount
};

struct FieldKeys {
    Field field;
    std::initializer_list<const char16_t*> keys;
};

// The alias lists of OrderValues.js, OrderFields.js and PageValues.js, in their order.
const FieldKeys fieldKeys[] = {
    { AmountCentsField, { u"amountCents", u"AmountCents", u"totalAmountCents" } },
    { AmountField, { u"Amount", u"amount", u"money", u"totalAmount" } },
    { CouponField,
        { u"CouponAmount", u"couponAmount", u"coupon_amount", u"coupon_fee", u"CouponFee", u"DiscountAmount",
            u"discountAmount", u"discount_amount", u"Discount", u"discount", u"Mdiscount", u"mdiscount", u"Pdiscount",
            u"pdiscount" } },
    { FeeField,
        { u"FixedFee", u"fixedFee", u"Fee", u"fee", u"ServiceFee", u"serviceFee", u"ChargeFee", u"chargeFee",
            u"Poundage", u"poundage" } },
    { RefundField, { u"RefundAmount", u"refundAmount", u"refund_amount" } },
    { RefundListField, { u"RefundList", u"refundList", u"refunds" } },
    { StatusField, { u"Status", u"status", u"payStatus", u"PayStatus" } },
    { SortTimeField,
        { u"PayTime", u"payTime", u"paidAtText", u"paidAt", u"PaidAt", u"CreateTime", u"createTime", u"createdAt",
            u"time" } },
    { MethodField,
        { u"PaymentStr", u"paymentStr", u"PaymentMethodStr", u"paymentMethodStr", u"PayTypeStr", u"payTypeStr",
            u"ChannelStr", u"channelStr", u"PayType", u"payType", u"paymentMethod", u"PaymentMethod", u"payMethod",
            u"PayMethod", u"channel", u"Channel", u"payChannel", u"PayChannel" } },
    { CustomerFormField,
        { u"UserForm", u"userForm", u"CustomerForm", u"customerForm", u"customerInfo", u"CustomerInfo" } },
    { CustomerNameField,
        { u"CustomerName", u"customerName", u"RealName", u"realName", u"FullName", u"fullName", u"BuyerName",
            u"buyerName", u"MemberName", u"memberName", u"UserName", u"userName", u"ContactName", u"contactName",
            u"Name", u"name" } },
};

const char16_t* const formNameKeys[] = { u"Name", u"name", u"CustomerName", u"customerName", u"RealName", u"realName",
    u"FullName", u"fullName", u"BuyerName", u"buyerName", u"MemberName", u"memberName", u"UserName", u"userName",
    u"ContactName", u"contactName" };

constexpr int customerFormKeyCount = 6;

struct KeySlot {
    Field field;
    int rank; // place in the field's alias list
};

// Every alias to its fields, so one pass over a record's members finds them all.
const QHash<QString, QList<KeySlot>>& keySlots()
{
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

// firstValue's test: undefined, null and the empty text count as absent.
bool present(const QJsonValue& value)
{
    return !value.isUndefined() && !value.isNull() && !(value.isString() && value.toString().isEmpty());
}

bool asciiSpace(char16_t code)
{
    return code == u' ' || (code >= 0x09 && code <= 0x0d);
}

// A space outside ASCII, where the script's trim and Qt's may disagree.
bool otherSpace(QChar code)
{
    return code.unicode() >= 0x80 && (code.isSpace() || code.unicode() == 0xfeff);
}

// The script's trim for texts whose ends are plain; nullopt when an end is a space outside ASCII.
std::optional<QStringView> scriptTrimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && asciiSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && asciiSpace(text.at(end - 1).unicode()))
        --end;
    if (begin < end && (otherSpace(text.at(begin)) || otherSpace(text.at(end - 1))))
        return std::nullopt;
    return text.mid(begin, end - begin);
}

bool asciiDigit(char code)
{
    return code >= '0' && code <= '9';
}

// Whether the ASCII text is a plain decimal literal: sign, digits with at most one point (at
// least one digit), optional exponent.
bool decimalLiteral(const std::string& text)
{
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    size_t digits = 0;
    while (at < text.size() && asciiDigit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && asciiDigit(text[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        size_t exponentDigits = 0;
        while (at < text.size() && asciiDigit(text[at])) {
            ++at;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    return at == text.size();
}

// Number() of a text: its value, NaN, or nullopt for the forms the script engine reads its own way
// (names of infinity, radix prefixes, values beyond the double range).
std::optional<double> textNumber(QStringView value)
{
    const std::optional<QStringView> trimmed = scriptTrimmed(value);
    if (!trimmed)
        return std::nullopt;
    if (trimmed->isEmpty())
        return 0.0;
    std::string text;
    text.reserve(size_t(trimmed->size()));
    for (const QChar code : *trimmed) {
        // Nothing outside ASCII is part of a number.
        if (code.unicode() >= 0x80)
            return std::nan("");
        text.push_back(char(code.unicode()));
    }
    if (!decimalLiteral(text)) {
        const bool letters = std::any_of(text.begin(), text.end(),
            [](char code) { return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'); });
        return letters ? std::nullopt : std::optional<double>(std::nan(""));
    }
    const bool negative = text.front() == '-';
    const size_t start = text.front() == '+' || negative ? 1 : 0;
    double number = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -number : number;
}

// String() of a JSON value, where it is certain.
std::optional<QString> scriptText(const QJsonValue& value, int depth = 0)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QString();
    case QJsonValue::Object:
        return u"[object Object]"_s;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers print as their digits; other numbers are left to the script.
        if (std::trunc(number) != number || std::fabs(number) >= 9.0e15)
            return std::nullopt;
        return QString::number(qint64(number));
    }
    case QJsonValue::Array: {
        if (depth > 8)
            return std::nullopt;
        const QJsonArray array = value.toArray();
        QString joined;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const std::optional<QString> part = scriptText(array.at(i), depth + 1);
            if (!part)
                return std::nullopt;
            if (i > 0)
                joined += u',';
            joined += *part;
        }
        return joined;
    }
    }
    return std::nullopt;
}

// Number() of a JSON value; NaN where the script gets NaN, nullopt where this reading is not certain.
std::optional<double> scriptNumber(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QJsonValue::String:
        return textNumber(value.toString());
    case QJsonValue::Object:
        return std::nan("");
    case QJsonValue::Array: {
        const std::optional<QString> text = scriptText(value);
        return text ? textNumber(*text) : std::nullopt;
    }
    default:
        return 0.0;
    }
}

// numberValue(firstValue(...), fallback) of PageValues.js.
std::optional<double> numberOr(const QJsonValue& value, double fallback)
{
    if (!present(value))
        return fallback;
    const std::optional<double> number = scriptNumber(value);
    if (!number)
        return std::nullopt;
    return std::isnan(*number) ? fallback : *number;
}

// Whether String(value).trim() has something left; nullopt when only spaces outside ASCII decide.
std::optional<bool> textFilled(const QJsonValue& value)
{
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // Two elements or more join with a comma.
        if (array.size() != 1)
            return array.size() > 1;
        return textFilled(array.at(0));
    }
    if (!value.isString())
        return !value.isNull() && !value.isUndefined();
    const std::optional<QStringView> trimmed = scriptTrimmed(value.toString());
    if (!trimmed)
        return std::nullopt;
    return !trimmed->isEmpty();
}

// orderStatusNumber of OrderValues.js.
std::optional<int> statusNumber(const QJsonValue& value)
{
    if (!present(value))
        return PaymentOrderList::statusNone;
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number == 0 ? 0 : number == 1 ? 1 : number == 2 ? 2 : PaymentOrderList::statusOther;
    }
    if (value.isArray())
        return std::nullopt;
    const std::optional<QString> source = scriptText(value);
    if (!source)
        return std::nullopt;
    const std::optional<QStringView> trimmed = scriptTrimmed(*source);
    if (!trimmed)
        return std::nullopt;
    const QString text = trimmed->toString().toLower();
    if (text == u"1"_s || text == u"success"_s || text == u"paid"_s
        || (text.contains(u"成功"_s) && !negatesSuccess(text)) || text.contains(u"已支付"_s))
        return 1;
    if (text == u"2"_s || text.contains(u"refund"_s) || text.contains(u"退款"_s))
        return 2;
    if (text == u"0"_s || text == u"pending"_s || text == u"wait"_s || text.contains(u"待"_s)
        || text.contains(u"未支付"_s))
        return 0;
    return PaymentOrderList::statusNone;
}

// The length of paymentMethodText of PageValues.js, the texts the desktop table sizes its column by.
std::optional<int> methodTextLength(const QJsonValue& value, int status)
{
    QString token;
    if (present(value)) {
        const std::optional<QString> source = scriptText(value);
        if (!source)
            return std::nullopt;
        const std::optional<QStringView> trimmed = scriptTrimmed(*source);
        // A dotted capital I lowers to two characters in the script.
        if (!trimmed || trimmed->contains(QChar(0x130)))
            return std::nullopt;
        token = trimmed->toString().toLower();
    }
    if (token.isEmpty() && status == 0)
        return 0;
    if (token == u"wx"_s || token == u"wechat"_s || token.contains(u"微信"_s))
        return int(u"微信"_s.size());
    if (token == u"alipay"_s || token.contains(u"支付宝"_s))
        return int(u"支付宝"_s.size());
    if (token == u"unionpay"_s || token == u"unpay"_s || token.contains(u"银联"_s) || token.contains(u"云闪付"_s))
        return int(u"银联"_s.size());
    if (token == u"dc"_s || token.contains(u"数字"_s))
        return int(u"数字人民币"_s.size());
    if (token == u"lakala"_s || token == u"lakala_mis_card"_s || token == u"lakala_mis_scan"_s
        || token.contains(u"拉卡拉"_s))
        return int(u"拉卡拉POS"_s.size());
    if (!token.isEmpty())
        return int(token.size());
    return int(u"移动支付"_s.size());
}

// objectValue of OrderFields.js: a non-empty object or array, a text holding one read as JSON.
QJsonValue formValue(const QJsonValue& value)
{
    if (value.isObject())
        return value.toObject().isEmpty() ? QJsonValue() : value;
    if (value.isArray())
        return value.toArray().isEmpty() ? QJsonValue() : value;
    if (!value.isString())
        return QJsonValue();
    // A blank text does not parse either, so it needs no test of its own.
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

// customerNameText(row).length > 0 of OrderFields.js.
std::optional<bool> customerNamePresent(
    const std::array<QJsonValue, customerFormKeyCount>& forms, const QJsonValue& rowName)
{
    for (const QJsonValue& candidate : forms) {
        if (candidate.isUndefined() || candidate.isNull())
            continue;
        const QJsonValue form = formValue(candidate);
        if (form.isNull())
            continue;
        if (form.isObject()) {
            const QJsonObject object = form.toObject();
            for (const char16_t* key : formNameKeys) {
                const QJsonValue name = object.value(QString::fromUtf16(key));
                if (!present(name))
                    continue;
                const std::optional<bool> filled = textFilled(name);
                if (!filled || *filled)
                    return filled;
                break;
            }
        }
        break;
    }
    if (!present(rowName))
        return false;
    return textFilled(rowName);
}

// orderRefundYuan of OrderValues.js.
std::optional<double> refundYuan(const QJsonValue& direct, const QJsonValue& list)
{
    if (present(direct))
        return numberOr(direct, 0);
    if (!list.isArray())
        return 0.0;
    double sum = 0;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        QJsonValue amount = object.value(u"Amount"_s);
        if (!present(amount))
            amount = object.value(u"amount"_s);
        const std::optional<double> value = numberOr(amount, 0);
        if (!value)
            return std::nullopt;
        sum += *value;
    }
    return sum;
}

} // namespace

double PaymentOrderList::pageYuanToCents(double yuan)
{
    return std::floor(yuan * 100 + 0.5 + 1e-7);
}

std::optional<PaymentOrderList::Record> PaymentOrderList::readRecord(const QJsonValue& value)
{
    LocalHourStarts hours;
    return readRecord(value, hours);
}

std::optional<PaymentOrderList::Record> PaymentOrderList::readRecord(const QJsonValue& value, LocalHourStarts& hours)
{
    std::array<QJsonValue, FieldCount> fields;
    std::array<int, FieldCount> ranks;
    ranks.fill(INT_MAX);
    std::array<QJsonValue, customerFormKeyCount> forms;
    if (value.isObject()) {
        const QHash<QString, QList<KeySlot>>& aliases = keySlots();
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            const auto found = aliases.constFind(member.key());
            if (found == aliases.constEnd())
                continue;
            const QJsonValue memberValue = member.value();
            for (const KeySlot& slot : *found) {
                if (slot.field == CustomerFormField) {
                    forms[size_t(slot.rank)] = memberValue;
                    continue;
                }
                if (slot.rank < ranks[slot.field] && present(memberValue)) {
                    ranks[slot.field] = slot.rank;
                    fields[slot.field] = memberValue;
                }
            }
        }
    }

    Record record;
    const std::optional<int> status = statusNumber(fields[StatusField]);
    std::optional<double> amount;
    if (present(fields[AmountCentsField])) {
        amount = numberOr(fields[AmountCentsField], 0);
        if (amount)
            *amount /= 100;
    } else {
        amount = numberOr(fields[AmountField], 0);
    }
    const std::optional<double> coupon = numberOr(fields[CouponField], 0);
    const std::optional<double> fee = numberOr(fields[FeeField], 0);
    const std::optional<double> refund = refundYuan(fields[RefundField], fields[RefundListField]);
    const std::optional<double> sortMillis = present(fields[SortTimeField])
        ? orderTimeSortMillis(fields[SortTimeField], hours)
        : std::optional<double>(0.0);
    if (!status || !amount || !coupon || !fee || !refund || !sortMillis)
        return std::nullopt;
    const std::optional<bool> customerName = customerNamePresent(forms, fields[CustomerNameField]);
    const std::optional<int> methodLength = methodTextLength(fields[MethodField], *status);
    if (!customerName || !methodLength)
        return std::nullopt;
    record.status = *status;
    record.amountYuan = *amount;
    record.couponYuan = *coupon;
    record.feeYuan = *fee;
    record.refundYuan = *refund;
    record.amountCents = pageYuanToCents(*amount);
    record.sortMillis = *sortMillis;
    record.hasCustomerName = *customerName;
    record.methodTextLength = *methodLength;
    return record;
}

std::optional<PaymentOrderList> PaymentOrderList::fromRecords(const QJsonArray& records, int threads)
{
    const qsizetype count = records.size();
    // Below this a second thread costs more than it saves.
    constexpr qsizetype partFloor = 2000;
    const int parts = int(std::clamp<qsizetype>(count / partFloor, 1, std::max(threads, 1)));
    std::vector<std::vector<Record>> partRecords;
    partRecords.resize(size_t(parts));
    const auto readPart = [&records, &partRecords, count, parts](int part) {
        const qsizetype first = count * part / parts;
        const qsizetype last = count * (part + 1) / parts;
        std::vector<Record>& kept = partRecords[size_t(part)];
        kept.reserve(size_t(last - first));
        LocalHourStarts hours;
        for (qsizetype i = first; i < last; ++i) {
            const std::optional<Record> record = readRecord(records.at(i), hours);
            if (!record)
                return false;
            kept.push_back(*record);
        }
        return true;
    };
    std::vector<std::future<bool>> others;
    for (int part = 1; part < parts; ++part)
        others.push_back(std::async(std::launch::async, readPart, part));
    bool readable = readPart(0);
    for (std::future<bool>& other : others)
        readable = other.get() && readable;
    if (!readable)
        return std::nullopt;

    PaymentOrderList list;
    list.m_records = std::move(partRecords[0]);
    list.m_records.reserve(size_t(count));
    for (int part = 1; part < parts; ++part)
        list.m_records.insert(list.m_records.end(), partRecords[size_t(part)].begin(), partRecords[size_t(part)].end());
    list.m_newestFirst.resize(count);
    std::iota(list.m_newestFirst.begin(), list.m_newestFirst.end(), 0);
    const std::vector<Record>& kept = list.m_records;
    std::stable_sort(list.m_newestFirst.begin(), list.m_newestFirst.end(),
        [&kept](int a, int b) { return kept[size_t(a)].sortMillis > kept[size_t(b)].sortMillis; });
    return list;
}

std::optional<PaymentOrderList> PaymentOrderList::fromListJson(const QString& listJson)
{
    return fromRecords(orderListRecords(listJson));
}

bool PaymentOrderList::matches(const Record& record, const Filter& filter) const
{
    if (filter.discountOnly && !(record.couponYuan > 0))
        return false;
    if (filter.refundOnly && !(record.refundYuan > 0 || record.status == 2))
        return false;
    if (filter.minCents >= 0 && record.amountCents < filter.minCents)
        return false;
    return !(filter.maxCents >= 0 && record.amountCents > filter.maxCents);
}

QList<int> PaymentOrderList::shownRows(const Filter& filter) const
{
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
        if (record.status != 1 && record.status != 2)
            continue;
        summary.count += 1;
        summary.total += record.amountYuan;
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
    const double receivable = summary.total - summary.refundTotal - summary.feeTotal - summary.discountTotal;
    // Math.max(0, x): NaN stays NaN.
    summary.receivableTotal = std::isnan(receivable) ? receivable : std::max(0.0, receivable);
    summary.averageTicket = summary.averageCount > 0 ? summary.averageTotal / summary.averageCount : 0;
    return summary;
}

bool PaymentOrderList::anyCustomerName(const QList<int>& rows) const
{
    return std::any_of(
        rows.begin(), rows.end(), [this](int index) { return m_records[size_t(index)].hasCustomerName; });
}

int PaymentOrderList::longestMethodText(const QList<int>& rows) const
{
    int longest = 0;
    for (const int index : rows)
        longest = std::max(longest, m_records[size_t(index)].methodTextLength);
    return longest;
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
    const Summary figures = summary(filtered, averageExcludeCents);
    const auto columns = [this](const QList<int>& rows) {
        return QVariantMap { { u"customerName"_s, anyCustomerName(rows) },
            { u"methodTextLength"_s, longestMethodText(rows) } };
    };
    const QVariantMap unfilteredColumns = columns(m_newestFirst);
    return QVariantMap {
        { u"unfiltered"_s, indexList(m_newestFirst) },
        { u"filtered"_s, narrows ? QVariant(indexList(filtered)) : QVariant::fromValue(nullptr) },
        { u"unfilteredColumns"_s, unfilteredColumns },
        { u"filteredColumns"_s, narrows ? columns(filtered) : unfilteredColumns },
        { u"summary"_s,
            QVariantMap { { u"count"_s, figures.count }, { u"total"_s, figures.total },
                { u"refundCount"_s, figures.refundCount }, { u"refundTotal"_s, figures.refundTotal },
                { u"feeTotal"_s, figures.feeTotal }, { u"discountCount"_s, figures.discountCount },
                { u"discountTotal"_s, figures.discountTotal }, { u"receivableTotal"_s, figures.receivableTotal },
                { u"averageCount"_s, figures.averageCount }, { u"averageTotal"_s, figures.averageTotal },
                { u"averageTicket"_s, figures.averageTicket } } },
    };
}
