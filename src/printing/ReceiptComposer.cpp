#include "ReceiptComposer.h"

#include "core/Money.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>

namespace ReceiptComposer {

namespace {

const QString kProductTitle = QStringLiteral("NorvalyTillmoro");
constexpr QChar kIdeographicSpace(0x3000);
constexpr QChar kZeroWidthSpace(0x200B);

// Column measures of one paper width.
struct PaperMeasures {
    int paperWidthMm = 58;
    int textWidth = 30; // W
    int dashLength = 32;
    int itemTableWidth = 28;
};

PaperMeasures measuresFor(const ReceiptOptions& options)
{
    if (options.paperWidthMm == 80)
        return { 80, 44, 46, 43 };
    return {};
}

QString formatAmountCents(qint64 cents)
{
    return Money::centsToYuanText(cents);
}

// What a count or amount beyond the printable range prints as.
const QString kUnknownValue = QStringLiteral("未知");

QString formatAmountCents(std::optional<qint64> cents)
{
    return cents ? formatAmountCents(*cents) : kUnknownValue;
}

QString formatQuantity(std::optional<qint32> quantity)
{
    return quantity ? QString::number(std::max(*quantity, 0)) : kUnknownValue;
}

// Length in UTF-16 units of the character at pos, keeping surrogate pairs together.
qsizetype characterLength(const QString& text, qsizetype pos)
{
    if (text.at(pos).isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate())
        return 2;
    return 1;
}

int characterColumns(const QString& text, qsizetype pos, qsizetype length)
{
    return length == 1 && text.at(pos).unicode() < 128 ? 1 : 2;
}

// The next chunk of at most maxColumns columns from pos on; the first character is always taken.
QStringView takeChunk(const QString& text, qsizetype& pos, int maxColumns)
{
    const qsizetype start = pos;
    int width = 0;
    while (pos < text.size()) {
        const qsizetype length = characterLength(text, pos);
        const int columns = characterColumns(text, pos, length);
        if (pos > start && width + columns > maxColumns)
            break;
        pos += length;
        width += columns;
        if (width >= maxColumns)
            break;
    }
    return QStringView(text).mid(start, pos - start);
}

QStringList chunksByColumns(const QString& text, int maxColumns)
{
    QStringList chunks;
    qsizetype pos = 0;
    while (pos < text.size())
        chunks.append(takeChunk(text, pos, maxColumns).toString());
    return chunks;
}

// Data from pushes and the backend never turns into a directive: a line that would read as one
// gets an invisible zero-width space in front of its underscores.
QString plainDataLine(const QString& line)
{
    qsizetype first = 0;
    while (first < line.size() && line.at(first).isSpace())
        ++first;
    if (QStringView(line).mid(first).startsWith(QLatin1String("__")))
        return line.left(first) + kZeroWidthSpace + line.mid(first);
    return line;
}

// Longest text of data a receipt prints, in UTF-16 units: a pushed value of any size (a method, a
// remark, a name of 100,000 characters) takes a few lines of paper, not hundreds.
constexpr qsizetype kMaxDataTextLength = 100;

// The text cut to kMaxDataTextLength, with an ellipsis where it was cut; a surrogate pair stays whole.
QString cappedDataText(const QString& text)
{
    if (text.size() <= kMaxDataTextLength)
        return text;
    qsizetype length = kMaxDataTextLength;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length) + QChar(0x2026);
}

// A value printed inside a row or a directive stays on its line: line breaks become spaces.
QString singleLine(QString value)
{
    if (!value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return value;
}

QString padRight(const QString& text, int columns)
{
    return text + QString(std::max(columns - textColumns(text), 0), QLatin1Char(' '));
}

QString padLeft(const QString& text, int columns)
{
    return QString(std::max(columns - textColumns(text), 0), QLatin1Char(' ')) + text;
}

// Lines of one copy, with the measures of its paper. They are written into one text as they come:
// a receipt prints for every payment notice, and a list of lines joined at the end cost as much again.
class CopyWriter {
public:
    explicit CopyWriter(const ReceiptOptions& options)
        : m_options(options)
        , m_measures(measuresFor(options))
    {
        m_text.reserve(1024);
    }

    const PaperMeasures& measures() const { return m_measures; }

    void line(QStringView text)
    {
        startLine();
        m_text.append(text);
    }
    void dashLine()
    {
        startLine();
        m_text.append(QString(m_measures.dashLength, QLatin1Char('-')));
    }

    // Trimmed text cut at line feeds; each segment trimmed and cut into chunks of at most W columns.
    void wrappedText(const QString& text, const QString& prefix = QString())
    {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return;
        for (const QString& rawSegment : trimmed.split(QLatin1Char('\n'))) {
            const QString segment = rawSegment.trimmed();
            if (segment.isEmpty()) {
                line(QStringView());
                continue;
            }
            qsizetype pos = 0;
            while (pos < segment.size()) {
                const QStringView chunk = takeChunk(segment, pos, m_measures.textWidth);
                startLine();
                m_text.append(prefix);
                m_text.append(chunk);
            }
        }
    }
    void centeredLines(const QString& text) { wrappedText(text, QStringLiteral("__center ")); }
    void titleLines(const QString& text) { wrappedText(text, QStringLiteral("__title ")); }

    // "label：value", continued under the value with one ideographic space per head character.
    void row(const QString& label, const QString& value)
    {
        const QString trimmed = cappedDataText(singleLine(value.trimmed()));
        if (trimmed.isEmpty())
            return;
        const QStringView colon = u"："; // full width: two columns
        const qsizetype headSize = label.size() + colon.size();
        const int firstWidth = std::max(m_measures.textWidth - textColumns(label) - 2, 1);
        const int restWidth = std::max(m_measures.textWidth - 2 * int(headSize), 1);
        // A number or code that does not fit beside its label but fits a line of its own goes
        // there whole: cut under the label, its last digits would stand alone on a line.
        const int columns = textColumns(trimmed);
        const bool code = std::all_of(
            trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.unicode() > 32 && c.unicode() < 128; });
        if (code && columns > firstWidth && columns <= m_measures.textWidth) {
            dataLine(label, colon, QStringView());
            dataLine(QStringView(), QStringView(), trimmed);
            return;
        }
        qsizetype pos = 0;
        dataLine(label, colon, takeChunk(trimmed, pos, firstWidth));
        if (pos >= trimmed.size())
            return;
        const QString indent(headSize, kIdeographicSpace);
        while (pos < trimmed.size())
            dataLine(indent, QStringView(), takeChunk(trimmed, pos, restWidth));
    }

    void amountRow(const QString& label, qint64 cents) { row(label, formatAmountCents(cents)); }
    void amountRow(const QString& label, std::optional<qint64> cents) { row(label, formatAmountCents(cents)); }

    void signatureBlock()
    {
        line(u"客户签名：");
        line(QStringView());
        dashLine();
    }

    void orderQr(const QString& value)
    {
        startLine();
        m_text.append(QLatin1String("__order_qr "));
        m_text.append(singleLine(value));
    }

    // Paper line, logo, title lines with an empty line after them, a dash line.
    void commonStart(const QString& storeName)
    {
        startLine();
        m_text.append(QLatin1String("__paper "));
        m_text.append(QString::number(m_measures.paperWidthMm));
        if (!m_options.logoPath.trimmed().isEmpty())
            line((QStringLiteral("__logo ") + m_options.logoPath).trimmed());
        titleLines(receiptTitle(m_options, storeName));
        line(QStringView());
        dashLine();
    }

    // Lines written before by another writer of the same options.
    void lines(const PaymentReceiptFrame::Lines& written)
    {
        if (written.count == 0)
            return;
        startLine();
        m_text.append(written.text);
        m_lineCount += written.count - 1;
    }

    PaymentReceiptFrame::Lines takeLines() { return { std::move(m_text), std::exchange(m_lineCount, 0) }; }

    // Footer and signature block: a footer about signing only goes with the block on the merchant copy.
    void footerWithSignature(bool customerCopy)
    {
        const bool signatureHere = m_options.signatureLineEnabled && !customerCopy;
        if (!footerMentionsSigning(m_options.footer)) {
            wrappedText(m_options.footer);
            if (signatureHere)
                signatureBlock();
        } else if (signatureHere) {
            wrappedText(m_options.footer);
            signatureBlock();
        }
    }

    // Photo and the text after it, the end of every copy.
    void commonEnd()
    {
        if (!m_options.bottomPhotoPath.trimmed().isEmpty())
            line((QStringLiteral("__photo ") + m_options.bottomPhotoPath).trimmed());
        wrappedText(m_options.afterPhotoText);
    }

    static bool footerMentionsSigning(const QString& footer)
    {
        const QString trimmed = footer.trimmed();
        return trimmed.contains(QStringLiteral("签名")) || trimmed.contains(QStringLiteral("签字"));
    }

    QString text() const { return m_text; }
    QString takeText() { return std::move(m_text); }

private:
    // Lines are joined by line feeds, with none after the last.
    void startLine()
    {
        if (m_lineCount++ > 0)
            m_text.append(QLatin1Char('\n'));
    }

    // A line of data that never turns into a directive: one that would read as one gets an
    // invisible zero-width space in front of its underscores.
    void dataLine(QStringView a, QStringView b, QStringView c)
    {
        startLine();
        const qsizetype start = m_text.size();
        m_text.append(a);
        m_text.append(b);
        m_text.append(c);
        qsizetype first = start;
        while (first < m_text.size() && m_text.at(first).isSpace())
            ++first;
        if (QStringView(m_text).mid(first).startsWith(QLatin1String("__")))
            m_text.insert(first, kZeroWidthSpace);
    }

    const ReceiptOptions& m_options;
    PaperMeasures m_measures;
    QString m_text;
    qsizetype m_lineCount = 0;
};

void appendZelItemTable(CopyWriter& writer, const QList<ZelReceiptItem>& items)
{
    const bool wide = writer.measures().paperWidthMm == 80;
    QStringList quantities;
    QStringList amounts;
    int quantityWidth = 4;
    int amountWidth = wide ? 10 : 8;
    for (const ZelReceiptItem& item : items) {
        quantities.append(formatQuantity(item.quantity));
        amounts.append(formatAmountCents(item.amountCents));
        quantityWidth = std::max(quantityWidth, textColumns(quantities.last()));
        amountWidth = std::max(amountWidth, textColumns(amounts.last()));
    }
    const int nameWidth = std::max(writer.measures().itemTableWidth - amountWidth - quantityWidth - 2, 8);
    const QString space(1, QLatin1Char(' '));
    writer.line(padRight(QStringLiteral("商品"), nameWidth) + space + padLeft(QStringLiteral("数量"), quantityWidth)
        + space + padLeft(QStringLiteral("金额"), amountWidth));
    for (qsizetype i = 0; i < items.size(); ++i) {
        QString name = cappedDataText(items.at(i).name.simplified());
        if (name.isEmpty())
            name = QStringLiteral("商品");
        const QStringList chunks = chunksByColumns(name, nameWidth);
        for (qsizetype c = 0; c < chunks.size(); ++c) {
            const QString quantity = c == 0 ? quantities.at(i) : QString();
            const QString amount = c == 0 ? amounts.at(i) : QString();
            writer.line(plainDataLine(padRight(chunks.at(c), nameWidth) + space + padLeft(quantity, quantityWidth)
                + space + padLeft(amount, amountWidth)));
        }
    }
}

QString composeCopies(const ReceiptOptions& options, const std::function<QString(bool)>& composeCopy)
{
    if (!options.forcePrint && !options.merchantCopy && !options.customerCopy)
        return QString();
    QStringList copies;
    if (options.merchantCopy || (options.forcePrint && !options.customerCopy))
        copies.append(composeCopy(false));
    if (options.customerCopy)
        copies.append(composeCopy(true));
    QString script = copies.join(QStringLiteral("\n__sleep 3\n"));
    if (!script.endsWith(QLatin1Char('\n')))
        script.append(QLatin1Char('\n'));
    return script;
}

QString refundMethodText(const RefundReceiptData& data)
{
    const QString method = data.refundMethod.trimmed();
    if (!method.isEmpty())
        return method;
    return QStringLiteral("原路返回") + data.paymentMethod.trimmed();
}

} // namespace

int textColumns(const QString& text)
{
    int columns = 0;
    for (qsizetype pos = 0; pos < text.size();) {
        const qsizetype length = characterLength(text, pos);
        columns += characterColumns(text, pos, length);
        pos += length;
    }
    return columns;
}

QString channelOrderNoLabel(const QString& paymentMethod)
{
    const QString method = paymentMethod.trimmed().toLower();
    const auto containsAny = [&method](std::initializer_list<const char16_t*> words) {
        return std::any_of(
            words.begin(), words.end(), [&method](const char16_t* word) { return method.contains(QStringView(word)); });
    };
    if (containsAny({ u"微信", u"wechat", u"wx" }))
        return QStringLiteral("微信订单号");
    if (containsAny({ u"支付宝", u"alipay" }))
        return QStringLiteral("支付宝订单号");
    if (containsAny({ u"银联", u"union", u"云闪付" }))
        return QStringLiteral("银联订单号");
    return QStringLiteral("三方支付订单号");
}

namespace {

// Title and header, the start of both copies of a payment receipt.
void writePaymentStart(CopyWriter& out, const QString& merchantName, const ReceiptOptions& options)
{
    out.commonStart(merchantName);
    out.wrappedText(options.header);
}

// The rows both copies of a payment receipt print, down to the dash line under them.
void writePaymentRows(CopyWriter& out, const PaymentReceiptData& data)
{
    out.row(QStringLiteral("订单号"), QString::number(data.orderId));
    out.amountRow(QStringLiteral("消费金额"), data.amountCents);
    out.row(QStringLiteral("支付方式"), data.paymentMethod);
    if (data.discountCents > 0) {
        out.amountRow(QStringLiteral("优惠金额"), data.discountCents);
        out.amountRow(QStringLiteral("实付金额"), std::max<qint64>(qint64(data.amountCents) - data.discountCents, 0));
    }
    out.row(QStringLiteral("支付流水号"), data.tradeNo);
    out.row(channelOrderNoLabel(data.paymentMethod), data.thirdPartyOrderNo);
    out.row(QStringLiteral("终端号"), maskMiddle(data.terminalCode));
    out.row(QStringLiteral("终端"), data.terminalName);
    out.row(QStringLiteral("收银员"), data.cashier);
    out.row(QStringLiteral("消费时间"), data.payTime);
    out.row(QStringLiteral("客户备注"), data.remark);
    out.dashLine();
}

// What follows the order code of one copy.
void writePaymentEndAfterCode(CopyWriter& out, const ReceiptOptions& options, bool customerCopy)
{
    if (customerCopy)
        out.wrappedText(options.customAdvert);
    out.commonEnd();
}

void writePaymentCode(CopyWriter& out, const PaymentReceiptData& data, const ReceiptOptions& options)
{
    if (options.barcodeEnabled && data.orderId > 0)
        out.orderQr(QString::number(data.orderId));
}

} // namespace

QString receiptTitle(const ReceiptOptions& options, const QString& merchantName)
{
    QString title = options.merchantName.trimmed();
    if (title.isEmpty())
        title = cappedDataText(merchantName.trimmed());
    if (title.isEmpty())
        title = kProductTitle;
    return title;
}

PaymentReceiptFrame::PaymentReceiptFrame(const ReceiptOptions& options, const QString& merchantName)
    : m_title(receiptTitle(options, merchantName))
{
    CopyWriter start(options);
    writePaymentStart(start, m_title, options);
    m_start = start.takeLines();
    for (const bool customerCopy : { false, true }) {
        CopyWriter footer(options);
        footer.footerWithSignature(customerCopy);
        m_footer[customerCopy] = footer.takeLines();
        CopyWriter end(options);
        writePaymentEndAfterCode(end, options, customerCopy);
        m_end[customerCopy] = end.takeLines();
    }
}

QString composePaymentCopy(const PaymentReceiptData& data, const ReceiptOptions& options, bool customerCopy)
{
    CopyWriter out(options);
    writePaymentStart(out, data.merchantName, options);
    writePaymentRows(out, data);
    out.footerWithSignature(customerCopy);
    writePaymentCode(out, data, options);
    writePaymentEndAfterCode(out, options, customerCopy);
    return out.text();
}

QString composeRefundCopy(const RefundReceiptData& data, const ReceiptOptions& options, bool customerCopy)
{
    CopyWriter out(options);
    out.commonStart(data.merchantName);
    out.centeredLines(QStringLiteral("退款凭证"));
    out.wrappedText(options.header);
    out.row(QStringLiteral("订单号"), QString::number(data.orderId));
    out.amountRow(QStringLiteral("订单金额"), data.orderAmountCents);
    out.amountRow(QStringLiteral("退款金额"), data.refundAmountCents);
    out.row(QStringLiteral("退款方式"), refundMethodText(data));
    out.row(QStringLiteral("支付流水号"), data.tradeNo);
    out.row(channelOrderNoLabel(data.paymentMethod), data.thirdPartyOrderNo);
    out.row(QStringLiteral("终端号"), maskMiddle(data.terminalCode));
    out.row(QStringLiteral("终端"), data.terminalName);
    out.row(QStringLiteral("收银员"), data.cashier);
    out.row(QStringLiteral("退款时间"), data.refundTime);
    out.row(QStringLiteral("退款备注"), data.refundRemark);
    out.dashLine();
    out.wrappedText(options.footer);
    if (customerCopy)
        out.wrappedText(options.customAdvert);
    out.commonEnd();
    return out.text();
}

QString composeGroupBuyCopy(const GroupBuyReceiptData& data, const ReceiptOptions& options, bool customerCopy)
{
    CopyWriter out(options);
    out.commonStart(data.storeName);
    out.wrappedText(options.header);
    for (const QString& orderId : data.orderIds)
        out.row(QStringLiteral("订单号"), orderId);
    out.row(QStringLiteral("团购平台"), data.platformText);
    out.row(QStringLiteral("商品名称"), data.dealTitle);
    out.row(QStringLiteral("核销数量"), formatQuantity(data.quantity));
    out.amountRow(QStringLiteral("订单金额"), data.orderAmountCents);
    out.amountRow(QStringLiteral("商家优惠"), data.merchantDiscountCents);
    out.amountRow(QStringLiteral("平台优惠"), data.platformDiscountCents);
    out.amountRow(QStringLiteral("实付金额"), data.paidAmountCents);
    out.row(QStringLiteral("核销时间"), data.useTime);
    out.row(QStringLiteral("收银员"), data.cashier);
    out.dashLine();
    if (!CopyWriter::footerMentionsSigning(options.footer) || (options.signatureLineEnabled && !customerCopy))
        out.wrappedText(options.footer);
    if (options.barcodeEnabled) {
        for (const QString& orderId : data.orderIds) {
            if (!orderId.trimmed().isEmpty())
                out.orderQr(orderId.trimmed());
        }
    }
    out.wrappedText(options.customAdvert);
    out.commonEnd();
    return out.text();
}

QString composeZelOrderCopy(const ZelOrderReceiptData& data, const ReceiptOptions& options, bool customerCopy)
{
    CopyWriter out(options);
    out.commonStart(data.storeName);
    out.centeredLines(QStringLiteral("Zelmart订单"));
    out.wrappedText(options.header);
    out.row(QStringLiteral("订单号"), data.orderNo);
    out.row(QStringLiteral("支付订单号"), data.tillmoroOrderNo);
    out.row(QStringLiteral("支付方式"), data.paymentMethod);
    const QString providerLabel = data.providerOrderNoLabel.trimmed();
    out.row(providerLabel.isEmpty() ? channelOrderNoLabel(data.paymentMethod) : providerLabel, data.thirdPartyOrderNo);
    out.dashLine();
    appendZelItemTable(out, data.items);
    out.dashLine();
    out.amountRow(QStringLiteral("订单金额"), data.originalAmountCents);
    // An unknown discount is shown as such rather than left out.
    if (!data.discountAmountCents || *data.discountAmountCents > 0)
        out.amountRow(QStringLiteral("优惠金额"), data.discountAmountCents);
    out.amountRow(QStringLiteral("实付金额"), data.paidAmountCents);
    out.row(QStringLiteral("支付时间"), data.paidAtText);
    out.row(QStringLiteral("收银员"), data.cashier);
    out.dashLine();
    out.footerWithSignature(customerCopy);
    if (!data.orderNo.trimmed().isEmpty())
        out.orderQr(data.orderNo.trimmed());
    if (customerCopy)
        out.wrappedText(options.customAdvert);
    out.commonEnd();
    return out.text();
}

QString composePaymentReceiptScript(const PaymentReceiptData& data, const ReceiptOptions& options)
{
    return composePaymentReceiptScript(data, options, PaymentReceiptFrame(options, data.merchantName));
}

QString composePaymentReceiptScript(
    const PaymentReceiptData& data, const ReceiptOptions& options, const PaymentReceiptFrame& frame)
{
    // The copies of composeCopies, put together without its list: a receipt prints for every payment
    // notice, a backlog's hundreds in a row. The copies differ only below the rows, written once.
    const bool merchantCopy = options.merchantCopy || (options.forcePrint && !options.customerCopy);
    if (!merchantCopy && !options.customerCopy)
        return QString();
    const auto writeEnd = [&](CopyWriter& out, bool customerCopy) {
        out.lines(frame.m_footer[customerCopy]);
        writePaymentCode(out, data, options);
        out.lines(frame.m_end[customerCopy]);
    };
    CopyWriter body(options);
    body.lines(frame.m_start);
    writePaymentRows(body, data);
    QString script;
    if (merchantCopy && options.customerCopy) {
        CopyWriter merchant(body);
        writeEnd(merchant, false);
        writeEnd(body, true);
        script = merchant.takeText() + QStringLiteral("\n__sleep 3\n") + body.takeText();
    } else {
        writeEnd(body, options.customerCopy);
        script = body.takeText();
    }
    if (!script.endsWith(QLatin1Char('\n')))
        script.append(QLatin1Char('\n'));
    return script;
}

QString composeRefundReceiptScript(const RefundReceiptData& data, const ReceiptOptions& options)
{
    return composeCopies(options, [&](bool customer) { return composeRefundCopy(data, options, customer); });
}

QString composeGroupBuyReceiptScript(const GroupBuyReceiptData& data, const ReceiptOptions& options)
{
    return composeCopies(options, [&](bool customer) { return composeGroupBuyCopy(data, options, customer); });
}

QString composeZelOrderReceiptScript(const ZelOrderReceiptData& data, const ReceiptOptions& options)
{
    return composeCopies(options, [&](bool customer) { return composeZelOrderCopy(data, options, customer); });
}

} // namespace ReceiptComposer
