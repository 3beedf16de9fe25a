/*
 * Checks the money arithmetic and Chinese sentences behind spoken shop statistics. JSON payment
 * orders or group-buy records go through an aggregate function into a struct of integer cents and
 * counts, and the text functions turn such a struct into a sentence. The aggregation tests mostly
 * use the shared fixtures, while most sentence tests fill the structs by hand, so a wrong sum and
 * a wrong wording fail in different places. Qt Test runs a slot named X_data first and then X once
 * per row, so the column names and types in the two must agree.
 */
#include "AssistantRecordFixtures.h"
#include "voice/AssistantStats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

// The figures and sentences of spoken statistics over small record sets.
class tst_AssistantStats : public QObject {
    Q_OBJECT

private slots:
    // Amounts stay whole cents until this last step, and yuanText drops zeros at the end of the
    // fraction: 1050 becomes 10.5 and 100000 becomes 1000 without a decimal point. A cent part
    // below ten keeps its leading zero, so 5 reads 0.05 and cannot be taken for 0.5.
    void yuanTextOfCents_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0"_s;
        QTest::newRow("five cents") << qint64(5) << u"0.05"_s;
        QTest::newRow("trailing zero dropped") << qint64(1050) << u"10.5"_s;
        QTest::newRow("whole yuan") << qint64(100000) << u"1000"_s;
        QTest::newRow("negative") << qint64(-1234) << u"-12.34"_s;
        QTest::newRow("ten cents") << qint64(10) << u"0.1"_s;
        // The smallest qint64 has no positive counterpart, so a formatter that simply negates the
        // value before splitting it into yuan and cents would overflow here.
        QTest::newRow("smallest amount") << std::numeric_limits<qint64>::min() << u"-92233720368547758.08"_s;
    }
    void yuanTextOfCents()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(yuanText(cents), text);
    }

    // A zero or negative count yields 0 and never reaches a division. Otherwise the quotient goes
    // to the nearest cent, with halves moving away from zero: 5 / 2 = 2.5 gives 3, 10 / 3 = 3.33
    // gives 3, and -5 / 2 = -2.5 gives -3, where plain integer division would give -2.
    void averagesRoundHalfAway_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("average");
        QTest::newRow("no count") << qint64(500) << 0 << qint64(0);
        QTest::newRow("negative count") << qint64(500) << -2 << qint64(0);
        QTest::newRow("half rounds up") << qint64(5) << 2 << qint64(3);
        QTest::newRow("below half rounds down") << qint64(10) << 3 << qint64(3);
        QTest::newRow("exact") << qint64(1000) << 4 << qint64(250);
        QTest::newRow("negative half rounds away") << qint64(-5) << 2 << qint64(-3);
    }
    void averagesRoundHalfAway()
    {
        QFETCH(qint64, total);
        QFETCH(int, count);
        QFETCH(qint64, average);
        QCOMPARE(roundedAverageCents(total, count), average);
    }

    // The setting is free text typed by a user, so full-width and ASCII commas and semicolons as
    // well as spaces separate amounts, and a currency sign or 元 may surround the number. Results
    // are cents in order of first appearance. A piece that is negative or no number is skipped
    // without losing the ones after it.
    void excludedAmounts_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QList<qint64>>("cents");
        QTest::newRow("mixed separators and units") << u"0.01，1元 ; 2"_s << QList<qint64> { 1, 100, 200 };
        QTest::newRow("currency signs, repeats once") << u"￥5,¥5.00；5元"_s << QList<qint64> { 500 };
        QTest::newRow("negative and unreadable skipped") << u"-1, abc, 3"_s << QList<qint64> { 300 };
        // As a double, 0.285 lies slightly below its decimal value, and multiplying it by 100
        // gives a little less than 28.5. Rounding that product directly would yield 28, so this
        // row holds the parser to the decimal result 29.
        QTest::newRow("half a cent rounds away from zero") << u"0.285 0.005"_s << QList<qint64> { 29, 1 };
        QTest::newRow("empty") << QString() << QList<qint64> {};
    }
    void excludedAmounts()
    {
        QFETCH(QString, setting);
        QFETCH(QList<qint64>, cents);
        QCOMPARE(parseExcludedAmounts(setting), cents);
    }

    void idLists()
    {
        // Zero and negative ids are dropped, and a repeated id keeps the place of its first
        // occurrence: the second 3 and the second 7 vanish while 9 stays last.
        QCOMPARE(uniquePositiveIds({ 3, 0, -1, 7, 3, 9, 7 }), (QList<qint64> { 3, 7, 9 }));
        QCOMPARE(idListText({ 3, 7, 9 }), u"[3,7,9]"_s);
        QCOMPARE(idListText({}), u"[]"_s);
        const QVariantList variants = toIdVariantList({ 0, 12, -3, 4 });
        QCOMPARE(variants.size(), 2);
        // The stored type is checked separately because toLongLong() would also succeed on an int
        // or a string, so the value comparisons below could not notice a changed type.
        QCOMPARE(variants.at(0).metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(variants.at(0).toLongLong(), qint64(12));
        QCOMPARE(variants.at(1).toLongLong(), qint64(4));
    }

    // For all channels, gross is 10000 + 5000 + 800 + 1 + 1000 + 300 = 17101. Net takes coupons
    // and refunds off order by order and stops at 0, so the order of 3 yuan adds nothing to it,
    // yet its coupon of 5 still counts in full: 500 + 500 = 1000. The fee is 60 + 18 = 78 and is
    // not taken from net. Excluded amounts leave only the average: without the 1 cent order it
    // covers 5 orders and 17100 cents, while count stays 6.
    void paymentFigures_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QList<qint64>>("excluded");
        QTest::addColumn<QList<qint64>>("figures"); // count, discountCount, refundCount, net, gross, fee,
                                                    // discount, refund, averageCount, averageTotal
        // Paid 100 (coupon 5, fee 60), refunded 50 (refund 20, fee 30 × 30/50), refunded 8 without an
        // amount, 1 cent, 10 (fixed fee null: no fee), 3 with a coupon above its amount; pending ones out.
        QTest::newRow("all channels") << QString() << QList<qint64> { 1 }
                                      << QList<qint64> { 6, 2, 2, 9500 + 3000 + 800 + 1 + 1000, 17101, 78, 1000, 2000,
                                             5, 17100 };
        // With nothing excluded the 1 cent order enters the average too, so averageCount equals
        // count and averageTotal equals gross. The refund without an amount raises refundCount to
        // 1 while the refund sum stays 0.
        QTest::newRow("wechat") << u"wx"_s << QList<qint64> {}
                                << QList<qint64> { 3, 1, 1, 9500 + 800 + 1, 10801, 60, 500, 0, 3, 10801 };
        QTest::newRow("alipay") << u"alipay"_s << QList<qint64> {}
                                << QList<qint64> { 2, 1, 1, 3000, 5300, 18, 500, 2000, 2, 5300 };
        // A channel without orders gives ten zeros, not an error or the figures of all channels.
        QTest::newRow("a channel with nothing") << u"lakala"_s << QList<qint64> {} << QList<qint64>(10, 0);
    }
    void paymentFigures()
    {
        QFETCH(QString, channel);
        QFETCH(QList<qint64>, excluded);
        QFETCH(QList<qint64>, figures);
        const PaymentStats s = aggregatePaymentStats(assistantPaymentFixture(), channel, excluded);
        QCOMPARE((QList<qint64> { s.count, s.discountCount, s.refundCount, s.netCents, s.grossCents, s.feeCents,
                     s.discountCents, s.refundCents, s.averageCount, s.averageTotalCents }),
            figures);
    }

    // What one more record adds to the figures of the fixture.
    void oneRecordMore_data()
    {
        QTest::addColumn<bool>("groupBuy");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QList<qint64>>("added"); // payment: count, refundCount, refundCents, gross, net;
                                                  // group-buy: count, gross, actual
        QTest::newRow("refunded, no amount given")
            << false << u"{\"amount\": 9, \"status\": \"refund\"}"_s << QList<qint64> { 1, 1, 0, 900, 900 };
        // Status 0 keeps the order out entirely: its refund amount must not reach the refund
        // figures either, which is why all five differences are 0.
        QTest::newRow("pending") << false << u"{\"amount\": 9, \"status\": 0, \"refundAmount\": 9}"_s
                                 << QList<qint64>(5, 0);
        QTest::newRow("waiting, as text")
            << false << u"{\"amount\": 9, \"payStatus\": \"WAIT_BUYER_PAY\"}"_s << QList<qint64>(5, 0);
        // Status codes mean different things in the two kinds of record. Here 1 marks a reversed
        // group-buy record, given as text, whereas for a payment order 1 is a paid one.
        QTest::newRow("revoked group record")
            << true << u"{\"Type\": 1, \"OrderAmount\": 9, \"status\": \"1\"}"_s << QList<qint64>(3, 0);
        QTest::newRow("refunded group record")
            << true << u"{\"Type\": 2, \"OrderAmount\": 9, \"statusName\": \"Refunded\"}"_s << QList<qint64>(3, 0);
        // For a group-buy record status 2 is a normal one, although the same code means refunded
        // on a payment order. With no discounts given, the actual amount equals the order amount,
        // 900.
        QTest::newRow("group record still valid")
            << true << u"{\"Type\": 2, \"OrderAmount\": 9, \"status\": 2}"_s << QList<qint64> { 1, 900, 900 };
    }
    // Compares the fixture with and without the extra record, so the rows state only differences
    // and need no change when the fixture's own totals do.
    void oneRecordMore()
    {
        QFETCH(bool, groupBuy);
        QFETCH(QString, record);
        QFETCH(QList<qint64>, added);
        QJsonArray records = groupBuy ? assistantGroupFixture() : assistantPaymentFixture();
        // QJsonArray is implicitly shared and detaches on write, so this copy keeps the old
        // contents when the next line appends.
        const QJsonArray before = records;
        records.append(QJsonDocument::fromJson(record.toUtf8()).object());
        // Text that fails to parse would append an empty object. In the rows that expect no change
        // such a typo could pass unnoticed, so the record has to be non-empty first.
        QVERIFY(!records.last().toObject().isEmpty());
        if (groupBuy) {
            const GroupBuyStats a = aggregateGroupBuyStats(before, QString(), {});
            const GroupBuyStats b = aggregateGroupBuyStats(records, QString(), {});
            QCOMPARE((QList<qint64> { b.count - a.count, b.grossCents - a.grossCents, b.actualCents - a.actualCents }),
                added);
        } else {
            const PaymentStats a = aggregatePaymentStats(before, QString(), {});
            const PaymentStats b = aggregatePaymentStats(records, QString(), {});
            QCOMPARE((QList<qint64> { b.count - a.count, b.refundCount - a.refundCount, b.refundCents - a.refundCents,
                         b.grossCents - a.grossCents, b.netCents - a.netCents }),
                added);
        }
    }

    // Refund lists, a null total beside a list, and discounts under their rarer names.
    void rareFieldNamesStillCount()
    {
        // Worked per order in cents: 2000 - (150 + 200) = 1650, 500 - 100 = 400, 600 - 100 = 500
        // and 700 - 50 = 650, together 3200 net. A null refundAmount or discount counts as absent,
        // so the list or the other name beside it is read. The third order has status 1 and still
        // counts as a refund, because it carries a refund amount.
        const QJsonArray orders = QJsonDocument::fromJson(R"([
            {"amount": 20, "RefundList": [{"amount": 1.5}, {"Amount": "2"}], "status": 2, "payType": "wechat"},
            {"amount": 5, "coupon_fee": 1, "status": 1},
            {"amount": 6, "refundAmount": null, "refundList": [{"amount": 1}], "status": 1},
            {"amount": 7, "discount": null, "Mdiscount": 0.5, "status": 1}
        ])")
                                      .array();
        const PaymentStats s = aggregatePaymentStats(orders, QString(), {});
        QCOMPARE((QList<qint64> { s.count, s.discountCount, s.refundCount, s.netCents, s.grossCents, s.feeCents,
                     s.discountCents, s.refundCents, s.averageCount, s.averageTotalCents }),
            (QList<qint64> { 4, 2, 2, 3200, 3800, 0, 150, 450, 4, 3800 }));
    }

    // A long answer gives the same figures as its parts added up.
    void longAnswersAddUp()
    {
        // Each figure is a plain sum over orders, so repeating the same orders 501 times must
        // multiply it exactly: 6 counted orders become 3006, and net 14301 becomes 7164801. A
        // lost, doubled or separately rounded portion of a long answer would break the equality.
        const QJsonArray part = assistantPaymentFixture();
        QJsonArray answer;
        for (int i = 0; i < 501; ++i) {
            for (const QJsonValue& order : part)
                answer.append(order);
        }
        const PaymentStats one = aggregatePaymentStats(part, QString(), { 1 });
        const PaymentStats all = aggregatePaymentStats(answer, QString(), { 1 });
        QCOMPARE((QList<qint64> { all.count, all.discountCount, all.refundCount, all.netCents, all.grossCents,
                     all.feeCents, all.discountCents, all.refundCents, all.averageCount, all.averageTotalCents }),
            (QList<qint64> { 501 * one.count, 501 * one.discountCount, 501 * one.refundCount, 501 * one.netCents,
                501 * one.grossCents, 501 * one.feeCents, 501 * one.discountCents, 501 * one.refundCents,
                501 * one.averageCount, 501 * one.averageTotalCents }));

        const QJsonArray records = assistantGroupFixture();
        QJsonArray history;
        for (int i = 0; i < 401; ++i) {
            for (const QJsonValue& record : records)
                history.append(record);
        }
        // The platform filter and the exclusion apply together here: of the two Meituan records,
        // the 1 cent one stays in count and gross but is left out of the average, so averageCount
        // becomes 401 and count 802.
        const GroupBuyStats some = aggregateGroupBuyStats(records, u"mt"_s, { 1 });
        const GroupBuyStats many = aggregateGroupBuyStats(history, u"mt"_s, { 1 });
        QCOMPARE((QList<qint64> { many.count, many.grossCents, many.actualCents, many.merchantDiscountSumCents,
                     many.platformDiscountSumCents, many.averageCount, many.averageTotalCents }),
            (QList<qint64> { 401 * some.count, 401 * some.grossCents, 401 * some.actualCents,
                401 * some.merchantDiscountSumCents, 401 * some.platformDiscountSumCents, 401 * some.averageCount,
                401 * some.averageTotalCents }));
    }

    // An amount beyond 64 bits of cents reads as the largest one; sums and averages of such
    // amounts stay there instead of wrapping round to a negative figure.
    void absurdAmountsSaturate_data()
    {
        QTest::addColumn<bool>("groupBuy");
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sentence");
        // 1e17 yuan is 1e19 cents, above the qint64 limit of about 9.22e18, so each amount is
        // already capped at 9223372036854775807 before anything is added.
        const QString twoOrders = uR"([{"amount": 1e17, "status": 1}, {"amount": 1e17, "status": 1}])"_s;
        QTest::newRow("two orders, takings")
            << false << twoOrders << u"今天收了多少钱"_s << u"今天全部支付收款92233720368547758.07元，共2笔。"_s;
        // The sum of the two orders is capped as well, so the average is half the cap, not the cap
        // itself: 4611686018427387903.5 rounds to 4611686018427387904 cents. Adding half the count
        // to the total before dividing would overflow at this point.
        QTest::newRow("two orders, average")
            << false << twoOrders << u"今天客单价"_s << u"今天全部支付客单价46116860184273879.04元，共2笔。"_s;
        QTest::newRow("one order, average") << false << uR"([{"amount": 1e17, "status": 1}])"_s << u"今天客单价"_s
                                            << u"今天全部支付客单价92233720368547758.07元，共1笔。"_s;
        // Gross and received are summed separately, so both have to stop at the limit.
        QTest::newRow("two coupons, gross and received")
            << true
            << uR"([{"Type": 2, "OrderAmount": 1e17, "status": 2}, {"Type": 2, "OrderAmount": 1e17, "status": 2}])"_s
            << u"团购"_s << u"今天团购流水92233720368547758.07元，实收92233720368547758.07元，共2笔。"_s;
    }
    void absurdAmountsSaturate()
    {
        QFETCH(bool, groupBuy);
        QFETCH(QString, records);
        QFETCH(QString, text);
        QFETCH(QString, sentence);
        const QJsonArray list = QJsonDocument::fromJson(records.toUtf8()).array();
        // Records that fail to parse come back as an empty array. Stopping here reports a bad row
        // as such instead of as a wrong sentence.
        QVERIFY(!list.isEmpty());
        // QCOMPARE expands to a single statement, so the branches work without braces, and on a
        // mismatch it returns from the test function.
        if (groupBuy)
            QCOMPARE(
                groupBuyMetricText(text, u"今天"_s, QString(), aggregateGroupBuyStats(list, QString(), {})), sentence);
        else
            QCOMPARE(
                paymentMetricText(text, u"今天"_s, QString(), aggregatePaymentStats(list, QString(), {})), sentence);
    }

    void groupFigures_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QList<qint64>>("excluded");
        QTest::addColumn<QList<qint64>>("figures"); // count, gross, actual, merchant, platform, averageCount,
                                                    // averageTotal
        // Douyin's actual amount is derived: 10 - 2 merchant discount.
        QTest::newRow("all platforms") << QString() << QList<qint64> { 1 }
                                       << QList<qint64> { 4, 4501, 4001, 300, 100, 3, 4500 };
        // Without an exclusion the 1 cent record takes part in the average, 2 records and 3001
        // cents. The row for all platforms excludes it, which gives 3 and 4500 beside a count of 4
        // and a gross of 4501. One of those four records belongs to neither Meituan nor Douyin.
        QTest::newRow("meituan") << u"mt"_s << QList<qint64> {} << QList<qint64> { 2, 3001, 2801, 100, 100, 2, 3001 };
        QTest::newRow("douyin") << u"dy"_s << QList<qint64> {} << QList<qint64> { 1, 1000, 800, 200, 0, 1, 1000 };
    }
    void groupFigures()
    {
        QFETCH(QString, platform);
        QFETCH(QList<qint64>, excluded);
        QFETCH(QList<qint64>, figures);
        const GroupBuyStats s = aggregateGroupBuyStats(assistantGroupFixture(), platform, excluded);
        QCOMPARE((QList<qint64> { s.count, s.grossCents, s.actualCents, s.merchantDiscountSumCents,
                     s.platformDiscountSumCents, s.averageCount, s.averageTotalCents }),
            figures);
    }

    // Keywords in the question pick the sentence, and a question without a known keyword falls
    // back to the amount received. The channel code only supplies the name in the sentence: wx
    // reads 微信, unionpay reads 银联 and an empty code reads 全部支付.
    void paymentSentences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("summary")
            << u"今天分别收了多少"_s << QString()
            << u"今天全部支付汇总，5笔，收款123.45元，流水150元，手续费1.2元，优惠3元，退款10.5元。"_s;
        QTest::newRow("fee") << u"今天手续费多少"_s << u"wx"_s << u"今天微信手续费1.2元，共5笔。"_s;
        QTest::newRow("discount") << u"今天优惠了多少"_s << QString() << u"今天全部支付优惠3元，优惠订单2笔。"_s;
        QTest::newRow("refund") << u"今天退了多少"_s << u"alipay"_s << u"今天支付宝退款10.5元，退款订单1笔。"_s;
        // The average is averageTotalCents / averageCount, 10000 / 3 = 3333 cents, while the
        // number of orders spoken after it is count, 5. The two differ whenever amounts are
        // excluded from averages.
        QTest::newRow("average") << u"今天客单价"_s << u"unionpay"_s << u"今天银联客单价33.33元，共5笔。"_s;
        QTest::newRow("count") << u"今天几单"_s << QString() << u"今天全部支付共5笔，收款123.45元。"_s;
        QTest::newRow("gross") << u"今天流水"_s << QString() << u"今天全部支付流水150元，共5笔。"_s;
        QTest::newRow("anything else") << u"今天收了多少钱"_s << QString() << u"今天全部支付收款123.45元，共5笔。"_s;
        // When a question names both topics, the discount sentence wins over the refund one, so
        // the order of the keyword checks matters.
        QTest::newRow("discount before refund")
            << u"优惠退款"_s << QString() << u"今天全部支付优惠3元，优惠订单2笔。"_s;
    }
    void paymentSentences()
    {
        QFETCH(QString, text);
        QFETCH(QString, channel);
        QFETCH(QString, sentence);
        // The values are set independently and do not add up: 15000 - 300 - 1050 is not 12345. The
        // sentence must therefore print netCents as given, and a swapped field shows up as a
        // different number.
        PaymentStats s;
        s.count = 5;
        s.discountCount = 2;
        s.refundCount = 1;
        s.netCents = 12345;
        s.grossCents = 15000;
        s.feeCents = 120;
        s.discountCents = 300;
        s.refundCents = 1050;
        s.averageCount = 3;
        s.averageTotalCents = 10000;
        QCOMPARE(paymentMetricText(text, u"今天"_s, channel, s), sentence);
    }

    // Unlike the single sentences, the report works out the received amount itself as gross less
    // refunds, fee and discounts: 15000 - 1050 - 120 - 300 = 13530 cents, spoken as 135.3. Without
    // a channel the name is left out altogether and not replaced by 全部支付.
    void paymentReports_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<qint64>("feeCents");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("channel named")
            << u"wx"_s << qint64(120)
            << u"本月微信报表，订单金额150元，有效订单5笔，客单价33.33元，退款金额10.5元，退款1笔，"
               "手续费1.2元，优惠金额3元，优惠2笔，实收金额135.3元。"_s;
        // A fee of 20000 would bring the received amount to -6350 cents, so the report stops at 0.
        // The fee itself is still spoken in full.
        QTest::newRow("no channel, received not below 0")
            << QString() << qint64(20000)
            << u"本月报表，订单金额150元，有效订单5笔，客单价33.33元，退款金额10.5元，退款1笔，手续费200元，"
               "优惠金额3元，优惠2笔，实收金额0元。"_s;
    }
    void paymentReports()
    {
        QFETCH(QString, channel);
        QFETCH(qint64, feeCents);
        QFETCH(QString, sentence);
        PaymentStats s;
        s.count = 5;
        s.discountCount = 2;
        s.refundCount = 1;
        s.grossCents = 15000;
        s.feeCents = feeCents;
        s.discountCents = 300;
        s.refundCents = 1050;
        s.averageCount = 3;
        s.averageTotalCents = 10000;
        QCOMPARE(paymentReportText(u"本月"_s, channel, s), sentence);
    }

    // Naming the merchant or the platform side selects that discount alone, while a general word
    // for discounts gives their sum, 100 + 200 = 300 cents. An empty platform code reads 团购 in the
    // sentence.
    void groupSentences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("merchant discount") << u"美团商家优惠多少"_s << u"mt"_s << u"今天美团商家优惠1元，共4笔。"_s;
        QTest::newRow("platform discount") << u"平台优惠"_s << QString() << u"今天团购平台优惠2元，共4笔。"_s;
        QTest::newRow("both discounts") << u"抖音减免"_s << u"dy"_s << u"今天抖音优惠3元，共4笔。"_s;
        QTest::newRow("how many coupons (row 4)")
            << u"今天核销了几张"_s << QString() << u"今天团购共4笔，实收38.5元。"_s;
        // Both this question and the one above contain 核销, yet asking for 几笔 brings the word into
        // the answer and asking for 几张 does not.
        QTest::newRow("how many verifications (row 5)")
            << u"今天美团核销几笔"_s << u"mt"_s << u"今天美团核销4笔，实收38.5元。"_s;
        QTest::newRow("received") << u"团购到账"_s << QString() << u"今天团购实收38.5元，共4笔。"_s;
        QTest::newRow("anything else") << u"团购"_s << QString() << u"今天团购流水40元，实收38.5元，共4笔。"_s;
    }
    void groupSentences()
    {
        QFETCH(QString, text);
        QFETCH(QString, platform);
        QFETCH(QString, sentence);
        GroupBuyStats s;
        s.count = 4;
        s.grossCents = 4000;
        s.actualCents = 3850;
        s.merchantDiscountSumCents = 100;
        s.platformDiscountSumCents = 200;
        QCOMPARE(groupBuyMetricText(text, u"今天"_s, platform, s), sentence);
    }

    void groupReports()
    {
        // These initializers are positional: count, gross and actual come first, averageCount and
        // averageTotal last. Reordering the members of GroupBuyStats would change the meaning of
        // these lines without a compile error.
        const GroupBuyStats all { 3, 4000, 3800, 0, 0, 3, 4000 };
        const GroupBuyStats meituan { 2, 3000, 2900, 0, 0, 2, 3000 };
        // One record but an averageCount of 0, as when its amount is excluded from averages. The
        // report must then say an average of 0 and not divide by zero.
        const GroupBuyStats douyin { 1, 1000, 900, 0, 0, 0, 0 };
        QCOMPARE(groupBuyReportText(u"今天"_s, QString(), all, meituan, douyin),
            u"今天团购报表，订单总金额40元，总笔数3笔，客单价13.33元，美团金额30元，美团笔数2笔，美团客单价15元，"
            "抖音金额10元，抖音笔数1笔，抖音客单价0元，美团实收29元，抖音实收9元，实收金额38元。"_s);
        // With a platform named, the report drops the breakdown by platform: the Douyin figures
        // are passed in but do not appear in the sentence.
        QCOMPARE(groupBuyReportText(u"今天"_s, u"mt"_s, meituan, meituan, douyin),
            u"今天美团报表，订单总金额30元，总笔数2笔，客单价15元，实收金额29元。"_s);
    }

    // Both readers run on each text, so a payment word must leave the platform empty and the other
    // way round. Where two names occur, a fixed priority decides and not their position: 抖音美团
    // gives mt although Douyin comes first. An empty result means no filter.
    void filtersFromWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("platform");
        QTest::newRow("wechat before alipay") << u"微信和支付宝"_s << u"wx"_s << QString();
        QTest::newRow("alipay") << u"支付宝"_s << u"alipay"_s << QString();
        QTest::newRow("cloud flash pay") << u"云闪付"_s << u"unionpay"_s << QString();
        QTest::newRow("meituan before douyin") << u"抖音美团"_s << QString() << u"mt"_s;
        QTest::newRow("douyin") << u"抖音"_s << QString() << u"dy"_s;
        QTest::newRow("nothing named") << u"全部订单"_s << QString() << QString();
    }
    void filtersFromWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, channel);
        QFETCH(QString, platform);
        QCOMPARE(channelFromText(text), channel);
        QCOMPARE(platformFromText(text), platform);
    }

    // The subject is the name of the filter followed by a fixed ending, 核销数据 for group-buy records
    // and 支付订单 for payments. The flag decides which set of codes the filter belongs to.
    void exportSubjects_data()
    {
        QTest::addColumn<bool>("groupBuy");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("subject");
        QTest::newRow("meituan") << true << u"mt"_s << u"美团核销数据"_s;
        QTest::newRow("douyin") << true << u"dy"_s << u"抖音核销数据"_s;
        QTest::newRow("all platforms") << true << QString() << u"团购核销数据"_s;
        QTest::newRow("wechat") << false << u"wx"_s << u"微信支付订单"_s;
        QTest::newRow("alipay") << false << u"alipay"_s << u"支付宝支付订单"_s;
        QTest::newRow("unionpay") << false << u"unionpay"_s << u"银联支付订单"_s;
        QTest::newRow("all channels") << false << QString() << u"全部支付支付订单"_s;
    }
    void exportSubjects()
    {
        QFETCH(bool, groupBuy);
        QFETCH(QString, filter);
        QFETCH(QString, subject);
        QCOMPARE(exportSubjectText(groupBuy, filter), subject);
    }

    void platformFilterKeepsOrderAndDropsUnknown()
    {
        const QJsonArray records = assistantGroupFixture();
        // An empty platform means no filtering, so the records come back unchanged, including
        // those whose platform is unknown.
        QCOMPARE(filterRecordsByPlatform(records, QString()), records);
        // The filter looks at the platform only. It keeps both Douyin records, whereas the
        // statistics above count just one of them.
        const QJsonArray douyin = filterRecordsByPlatform(records, u"dy"_s);
        QCOMPARE(douyin, (QJsonArray { records.at(1), records.at(4) }));
    }
};

// The test class is declared in this source file, so the moc output has to be included after it.
// Without that include the class's meta-object code would be missing at link time.
QTEST_MAIN(tst_AssistantStats)
#include "tst_AssistantStats.moc"
