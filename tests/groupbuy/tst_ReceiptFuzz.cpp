/*
 * Feeds random, mutated and hand-picked JSON texts through the receipt builders and the script
 * composers, and looks for values that must not be printed. The core is readReceiptText(), which
 * takes one text through the group-buy path and then through the store-platform path twice, once
 * as an order and once converted from a retail payment. The check functions return a description
 * of the first problem or an empty string, so they can be chained, and the fuzz driver can stop at
 * the input that failed. The vocabulary supplies the seeds, values and keys from which inputs are
 * made.
 */
#include "FuzzInputs.h"
#include "FuzzTargets.h"
#include "groupbuy/GroupBuyReceipts.h"
#include "groupbuy/ZelOrderReceipt.h"
#include "printing/ReceiptComposer.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

namespace {

// Records shaped like the verification history and the store platform's orders, for the mutations
// to start from.
const FuzzInputs::Vocabulary& receiptVocabulary()
{
    // Built once and handed out by reference, so the generator and the edge-value loop share the
    // same lists. The three lists are positional: whole sample records, single values to insert,
    // and the field names to combine them with. The values lie around the limits of 32-bit and
    // 64-bit integers and include texts that are not numbers.
    static const FuzzInputs::Vocabulary vocabulary {
        { QStringLiteral(R"({"Id":81,"Count":2,"OrderAmount":25.5,"Mdiscount":1,"TypeStr":"美团"})"),
            QStringLiteral(R"({"OrderId":"9","_printQuantity":"3","OrderAmountCents":"1999","PayAmount":"-0.5"})"),
            QStringLiteral(R"({"data":{"amount":1e12,"count":2147483647},"UseCount":990,"PdiscountCents":12.5})"),
            QStringLiteral(R"({"orderNo":"Z1","paidAmount":20,"discountAmount":5,"items":[{"productName":"A",)"
                           R"("quantity":2,"price":3.5},{"quantity":"2.9","totalAmountCents":-2147483648}]})"),
            // Items held as JSON text; moc misreads a backslash inside a raw string.
            QStringLiteral("{\"order\":{\"id\":7,\"originalAmount\":\"1e16\",\"items\":\"[{\\\"priceCents\\\":990}]\"},"
                           "\"payment\":{\"orderNo\":\"P1\",\"provider\":\"微信\"},\"operatorAccount\":\"op\"}"),
            QStringLiteral(R"({"id":1,"quantity":-2147483648,"paidAmountCents":"9223372036854775807"})") },
        { QStringLiteral("1e12"), QStringLiteral("1e16"), QStringLiteral("-1e16"), QStringLiteral("2147483647"),
            QStringLiteral("-2147483648"), QStringLiteral("2147483648"), QStringLiteral("990"),
            QStringLiteral("1000000000"), QStringLiteral("1000001"), QStringLiteral("12.5"), QStringLiteral("-0.005"),
            QStringLiteral("9223372036854775808"), QStringLiteral("99999999999999999999"), QStringLiteral("1e999"),
            QStringLiteral(" 3 "), QStringLiteral("abc"), QStringLiteral("美团"), QStringLiteral("zel"),
            QStringLiteral("\\u0000"), QStringLiteral("\\ud800"), QStringLiteral("\n__sleep 30") },
        { QStringLiteral("Id"), QStringLiteral("id"), QStringLiteral("OrderId"), QStringLiteral("orderNo"),
            QStringLiteral("Count"), QStringLiteral("count"), QStringLiteral("UseCount"),
            QStringLiteral("_printQuantity"), QStringLiteral("quantity"), QStringLiteral("Quantity"),
            QStringLiteral("OrderAmount"), QStringLiteral("amount"), QStringLiteral("OrderAmountCents"),
            QStringLiteral("amountCents"), QStringLiteral("Mdiscount"), QStringLiteral("MdiscountCents"),
            QStringLiteral("Pdiscount"), QStringLiteral("PdiscountCents"), QStringLiteral("PayAmount"),
            QStringLiteral("PayAmountCents"), QStringLiteral("paidAmount"), QStringLiteral("paidAmountCents"),
            QStringLiteral("discountAmount"), QStringLiteral("discountAmountCents"), QStringLiteral("originalAmount"),
            QStringLiteral("originalAmountCents"), QStringLiteral("items"), QStringLiteral("Items"),
            QStringLiteral("price"), QStringLiteral("priceCents"), QStringLiteral("totalAmount"),
            QStringLiteral("totalAmountCents"), QStringLiteral("productName"), QStringLiteral("itemSummaryText"),
            QStringLiteral("data"), QStringLiteral("order"), QStringLiteral("payment"), QStringLiteral("Type"),
            QStringLiteral("TypeStr") },
    };
    return vocabulary;
}

QString checkAmount(const std::optional<qint64>& cents, const char* field)
{
    // A missing amount is accepted, because a receipt can show it as unknown. A present one must
    // lie between minus and plus the maximum, both ends included.
    if (cents && (*cents < -ReceiptRange::maxAmountCents || *cents > ReceiptRange::maxAmountCents))
        return QStringLiteral("%1 of %2 cents printed").arg(QLatin1StringView(field)).arg(*cents);
    return {};
}

QString checkQuantity(const std::optional<qint32>& count, const char* field)
{
    // A missing count passes, but a present one has to be at least 1. Zero and negative counts are
    // problems here, although zero and negative amounts are not.
    if (count && (*count < 1 || *count > ReceiptRange::maxQuantity))
        return QStringLiteral("%1 of %2 printed").arg(QLatin1StringView(field)).arg(*count);
    return {};
}

// Every amount row of a script shows "未知" or yuan text that reads back inside the range.
QString checkScript(const QString& script)
{
    // A script that cannot be read back is reported before its rows are looked at.
    if (QString problem = FuzzTargets::readPrintScript(script); !problem.isEmpty())
        return problem;
    // The multiline option makes ^ and $ match at each line of the script, so one pass finds all
    // amount rows. The second capture is the text after the full-width colon.
    static const QRegularExpression amountRow(
        QStringLiteral("^(订单金额|商家优惠|平台优惠|实付金额|优惠金额)：(.*)$"), QRegularExpression::MultilineOption);
    for (auto it = amountRow.globalMatch(script); it.hasNext();) {
        const QString value = it.next().captured(2);
        if (value == QStringLiteral("未知"))
            continue;
        // The printed text is parsed again instead of trusting the builder's number, so a
        // formatting error shows as well. Text that does not parse is a problem, just like an
        // amount out of range.
        const std::optional<qint64> cents = Money::yuanTextToCents(value);
        if (!cents || *cents < -ReceiptRange::maxAmountCents || *cents > ReceiptRange::maxAmountCents)
            return QStringLiteral("amount row %1 printed").arg(value);
    }
    return {};
}

// One text as a verification record and as a store-platform order (and retail payment), through
// the builders and the composer.
QString readReceiptText(const QString& text)
{
    const QJsonObject object = JsonRead::jsonObjectFromText(text);
    ReceiptOptions options;
    // The composers run with the merchant copy switched on, so that option is exercised for both
    // kinds of receipt.
    options.merchantCopy = true;

    const GroupBuyReceiptData groupBuy = buildGroupBuyReceipt(object);
    // The list is filled before the loop starts, so the composer runs even when an earlier check
    // has already found something. The loop then returns the first problem in this order.
    for (const QString& problem :
        { checkQuantity(groupBuy.quantity, "quantity"), checkAmount(groupBuy.orderAmountCents, "order amount"),
            checkAmount(groupBuy.merchantDiscountCents, "merchant discount"),
            checkAmount(groupBuy.platformDiscountCents, "platform discount"),
            checkAmount(groupBuy.paidAmountCents, "paid amount"),
            checkScript(ReceiptComposer::composeGroupBuyReceiptScript(groupBuy, options)) }) {
        if (!problem.isEmpty())
            return problem;
    }

    // The same object goes in directly and again after the retail conversion. The conversion
    // therefore also has to cope with records that are not retail payments.
    for (const QJsonObject& order : { object, buildZelRetailReceipt(object) }) {
        const ZelOrderReceiptData zel = buildZelOrderReceipt(order);
        // Even an input without usable items must yield at least one line, so an empty list is a
        // failure and not a harmless case.
        if (zel.items.isEmpty())
            return QStringLiteral("a store-platform receipt without lines");
        for (const ZelReceiptItem& item : zel.items) {
            for (const QString& problem :
                { checkQuantity(item.quantity, "line quantity"), checkAmount(item.amountCents, "line amount") }) {
                if (!problem.isEmpty())
                    return problem;
            }
        }
        for (const QString& problem : { checkAmount(zel.originalAmountCents, "original amount"),
                 checkAmount(zel.discountAmountCents, "discount"), checkAmount(zel.paidAmountCents, "paid amount"),
                 checkScript(ReceiptComposer::composeZelOrderReceiptScript(zel, options)) }) {
            if (!problem.isEmpty())
                return problem;
        }
    }
    // The empty string means that nothing was wrong, which is what the callers test for.
    return {};
}

} // namespace

// Arbitrary records through the group-buy and store-platform receipt builders and their composer:
// no crash and no undefined behaviour (run it under the sanitizer build), no count or amount
// outside the printable range, and a script that reads back. CASHIER_FUZZ_SEED replays a run,
// CASHIER_FUZZ_COUNT lengthens it.
class tst_ReceiptFuzz : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every refused value is logged; thousands of them would only bury the test's own output.
        QLoggingCategory::setFilterRules(QStringLiteral("cashier.groupbuy.warning=false"));
        // Printing the seed makes a failing random run repeatable. The 1500 is the number used
        // when the environment does not set another.
        qInfo("fuzz seed=0x%llx inputs per kind=%d", static_cast<unsigned long long>(FuzzInputs::seed()),
            FuzzInputs::count(1500));
    }

    void generated_data()
    {
        QTest::addColumn<int>("kind");
        // The number in each row selects the way the driver makes its inputs; the row name is just
        // for the test output.
        QTest::newRow("random code units") << 0;
        QTest::newRow("mutated records") << 1;
        QTest::newRow("generated json") << 2;
    }
    void generated()
    {
        QFETCH(int, kind);
        // The driver calls readReceiptText for one input after another and returns the first
        // problem text, so a single string decides the whole row.
        const QString problem = FuzzInputs::firstProblem(kind, receiptVocabulary(), readReceiptText);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The values a random run reaches rarely, each under every amount and count key.
    void edgeValues_data()
    {
        // The value is pasted into JSON as it stands: those with escaped quotes arrive as strings
        // and the others as numbers. Both forms are needed, because a builder may read a number
        // and a numeric text in different ways. The two values ending in .5 are fractions just
        // beyond the 32-bit limits.
        QTest::addColumn<QString>("value");
        for (const char* value : { "1e12", "1e16", "-1e16", "2147483647", "-2147483648", "9223372036854775807",
                 "-9223372036854775808", "1e308", "-1e308", "\"99999999999999999999\"", "\"-2147483648\"", "\"1e400\"",
                 "2147483647.5", "-2147483648.5" })
            QTest::newRow(value) << QString::fromLatin1(value);
    }
    void edgeValues()
    {
        QFETCH(QString, value);
        // Pairs the value with every known key, also where the combination makes no sense, such as
        // a huge number under productName.
        for (const QString& key : receiptVocabulary().keys) {
            // The first template places the pair at the top level beside normal counts. The second
            // places it both inside an item and at the top level, next to the largest 32-bit
            // quantity.
            for (const QString& text : { QStringLiteral(R"({"id":1,"Count":990,"quantity":990,"%1":%2})"),
                     QStringLiteral(R"({"id":1,"items":[{"quantity":2147483647,"%1":%2}],"%1":%2})") }) {
                // Both arguments go in with one call, so a placeholder is filled from the original
                // template and not from inserted text. For priceCents and 1e16 the first template
                // becomes {"id":1,"Count":990,"quantity":990,"priceCents":1e16}.
                const QString input = text.arg(key, value);
                const QString problem = readReceiptText(input);
                // The first failing key ends the row, and the message carries the full input so
                // that it can be tried alone.
                QVERIFY2(problem.isEmpty(), qPrintable(problem + QStringLiteral("\ninput: ") + input));
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_ReceiptFuzz)
#include "tst_ReceiptFuzz.moc"
