#include "DemoBackendProgram.h"
#include "FakeMachineIdentity.h"
#include "StopProcess.h"
#include "TestFolders.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyRepository.h"
#include "platform/LinuxDataProtection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QJsonObject objectOf(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QJsonArray ordersOf(const QString& historyJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(historyJson.toUtf8());
    return document.isArray() ? document.array() : document.object().value(u"items"_s).toArray();
}

QStringList orderNumbers(const QString& historyJson)
{
    QStringList numbers;
    for (const QJsonValue& order : ordersOf(historyJson))
        numbers.append(order[u"orderNo"_s].toString());
    numbers.sort();
    return numbers;
}

QJsonObject listedOrder(const QString& historyJson, const QString& orderNo)
{
    for (const QJsonValue& order : ordersOf(historyJson)) {
        if (order[u"orderNo"_s].toString() == orderNo)
            return order.toObject();
    }
    return {};
}

} // namespace

// The demo backend program's store platform, as scripts/run.sh starts it, under the station's own
// store-platform client on a real socket: the day's orders, ticket lookup and verification, and
// a counter-sale pay sent again under its key, and the return of a counter sale.
class tst_DemoStorePlatformProgram : public QObject {
    Q_OBJECT

private:
    TestFolders m_folders;
    QProcess m_backend;
    std::unique_ptr<ProgramGuard> m_guard;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<LinuxDataProtection> m_protection;
    FakeMachineIdentity m_machine;
    std::unique_ptr<GroupBuyRepository> m_repository;
    std::unique_ptr<GroupBuyController> m_controller;

    QString m_output;

    GroupBuyController& c() { return *m_controller; }
    // What the demo backend printed so far.
    QString backendOutput()
    {
        m_output += QString::fromUtf8(m_backend.readAllStandardOutput());
        return m_output;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        m_guard = std::make_unique<ProgramGuard>(m_backend);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QVERIFY(startDemoBackend(
            m_backend, m_folders.root() + u"/backend.env"_s, env, { u"--store-platform-port"_s, u"0"_s }));
        const QString platform = env.value(u"NORVALY_STORE_PLATFORM_URL"_s);
        QVERIFY2(platform.startsWith(u"http://127.0.0.1:"_s), qPrintable(platform));
        qputenv("NORVALY_STORE_PLATFORM_URL", platform.toUtf8());
        m_settings = std::make_unique<QSettings>(m_folders.root() + u"/organisation.ini"_s, QSettings::IniFormat);
        m_protection = std::make_unique<LinuxDataProtection>(m_folders.root() + u"/data-protection.key"_s);
        GroupBuyRepository::Options options;
        options.protection = { m_protection.get(), &m_machine };
        m_repository = std::make_unique<GroupBuyRepository>(nullptr, m_settings.get(), nullptr, options);
        m_controller = std::make_unique<GroupBuyController>(m_repository.get(), m_settings.get());
        QVERIFY2(c().loginZel(u"demo"_s, u"demo1234"_s), qPrintable(c().errorMessage()));
        // The demo account has two stores: the cashier picks the first, as the store sheet offers.
        QVERIFY2(c().switchZelStore(u"demo-store-1"_s), qPrintable(c().errorMessage()));
    }

    void cleanupTestCase() { qunsetenv("NORVALY_STORE_PLATFORM_URL"); }

    void ordersOfTheDay()
    {
        QVERIFY2(c().fetchZelOrders(), qPrintable(c().errorMessage()));
        QCOMPARE(orderNumbers(c().zelHistoryJson()),
            (QStringList { u"ZC-DEMO-0001"_s, u"ZO-DEMO-0801"_s, u"ZO-DEMO-0802"_s, u"ZO-DEMO-0803"_s }));
        // A ticket order's row carries its verify records, as the platform's list sends them.
        const QJsonArray records = listedOrder(c().zelHistoryJson(), u"ZO-DEMO-0802"_s)[u"verifyRecords"_s].toArray();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0)[u"id"_s].toString(), u"ZV-DEMO-1"_s);
        QCOMPARE(records.at(0)[u"revokableQuantity"_s].toInt(), 1);
        QCOMPARE(records.at(0)[u"status"_s].toString(), u"valid"_s);
        // Paid today, and not later than now, whatever the hour the demo started at.
        const QDateTime now = QDateTime::currentDateTime();
        for (const QJsonValue& order : ordersOf(c().zelHistoryJson())) {
            const QDateTime paidAt = QDateTime::fromString(order[u"paidAt"_s].toString(), u"yyyy-MM-dd HH:mm:ss"_s);
            QVERIFY2(paidAt.isValid() && paidAt <= now && paidAt.date() == now.date(),
                qPrintable(order[u"orderNo"_s].toString() + u' ' + order[u"paidAt"_s].toString()));
        }
        // The counter sale's lines carry their totals.
        const QJsonArray items = listedOrder(c().zelHistoryJson(), u"ZC-DEMO-0001"_s)[u"items"_s].toArray();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)[u"totalAmount"_s].toString(), u"4.00"_s);
        QCOMPARE(items.at(1)[u"totalAmount"_s].toString(), u"3.50"_s);
    }

    // The station polls its push events all day; the demo has none and answers each poll.
    void pushEventsArePolled()
    {
        QVERIFY2(c().pollZelPushEvents(u"demo-station"_s, 20), qPrintable(c().errorMessage()));
    }

    void ticketLookups_data()
    {
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<int>("available");
        QTest::addColumn<QString>("error");
        QTest::newRow("unused") << u"818DEMO00000801"_s << 2 << QString();
        QTest::newRow("lower case, one of three used") << u"818demo00000802"_s << 2 << QString();
        QTest::newRow("unknown") << u"818DEMO00000999"_s << 0 << u"券码不存在"_s;
    }

    void ticketLookups()
    {
        QFETCH(QString, ticket);
        QFETCH(int, available);
        QFETCH(QString, error);
        QCOMPARE(c().fetchDetail(ticket, 0, 3), error.isEmpty());
        QCOMPARE(c().errorMessage(), error);
        if (error.isEmpty())
            QCOMPARE(c().couponAvailableCount(), available);
    }

    // Verified uses leave the ticket, show in the order's records and come back when revoked.
    void verifyUsesAndRevokeOne()
    {
        const QString ticket = u"818DEMO00000803"_s;
        QVERIFY(c().fetchDetail(ticket, 0, 3));
        QVERIFY(!c().useCoupon(ticket, 2, 0, 3));
        QVERIFY2(c().useCoupon(ticket, 1, 0, 3), qPrintable(c().errorMessage()));
        QVERIFY(!c().fetchDetail(ticket, 0, 3));
        QCOMPARE(c().errorMessage(), u"该NorvalyZelmart订单暂无可核销数量"_s);

        QVERIFY2(c().fetchZelOrderDetail(u"ZO-DEMO-0803"_s), qPrintable(c().errorMessage()));
        const QJsonArray records = objectOf(c().zelSelectedOrderJson())[u"verifyRecords"_s].toArray();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0)[u"quantity"_s].toInt(), 1);
        QVERIFY2(c().revokeZelVerifyRecord(records.at(0)[u"id"_s].toString(), 1, u"顾客未到店"_s),
            qPrintable(c().errorMessage()));
        QVERIFY(c().fetchDetail(ticket, 0, 3));
        QCOMPARE(c().couponAvailableCount(), 1);
    }

    // A counter-sale pay sent again under its key, as the lookup of a lost answer sends it, is
    // answered with the order that key made; another key makes another order.
    void counterSalePaySentAgainUnderItsKey()
    {
        const QString items = uR"([{"productId":"p-water","quantity":2}])"_s;
        QVERIFY2(c().payZelRetailOrder(
                     u"demo-store-1"_s, items, QString(), false, true, u"134567890123456789"_s, u"retail-demo-key"_s),
            qPrintable(c().errorMessage()));
        const QString orderNo = objectOf(c().zelRetailPaymentJson())[u"order"_s][u"orderNo"_s].toString();
        QVERIFY(!orderNo.isEmpty());
        QVERIFY(c().payZelRetailOrder(
            u"demo-store-1"_s, items, QString(), false, true, u"134567890123456789"_s, u"retail-demo-key"_s));
        QCOMPARE(objectOf(c().zelRetailPaymentJson())[u"order"_s][u"orderNo"_s].toString(), orderNo);
        QCOMPARE(objectOf(c().zelRetailPaymentJson())[u"paid"_s].toBool(), true);

        QVERIFY(c().payZelRetailOrder(
            u"demo-store-1"_s, items, QString(), false, true, u"134567890123456789"_s, u"retail-other-key"_s));
        const QString other = objectOf(c().zelRetailPaymentJson())[u"order"_s][u"orderNo"_s].toString();
        QVERIFY(!other.isEmpty());
        QVERIFY(other != orderNo);
    }

    // A pay without the customer's code is refused unless the member's balance covers it. Sent again
    // without its code, as a station restarted with an unknown outcome sends it, the pay finds the
    // order of a key the platform knows and makes none for a key it never saw: one order a sale.
    void payWithoutACode_data()
    {
        QTest::addColumn<QString>("memberCode");
        QTest::addColumn<bool>("keyKnown");
        QTest::addColumn<QString>("error");
        QTest::newRow("key never seen") << QString() << false << u"缺少付款码，未扣款"_s;
        QTest::newRow("key of a sale paid by code") << QString() << true << QString();
        QTest::newRow("member balance covers it") << u"ZELMC_DEMO01"_s << false << QString();
    }

    void payWithoutACode()
    {
        QFETCH(QString, memberCode);
        QFETCH(bool, keyKnown);
        QFETCH(QString, error);
        const QString items = uR"([{"productId":"p-water","quantity":1}])"_s;
        const QString key = u"codeless-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        QString sale;
        if (keyKnown) {
            QVERIFY2(
                c().payZelRetailOrder(u"demo-store-1"_s, items, QString(), false, true, u"134567890123456789"_s, key),
                qPrintable(c().errorMessage()));
            sale = objectOf(c().zelRetailPaymentJson())[u"order"_s][u"orderNo"_s].toString();
            QVERIFY(!sale.isEmpty());
        }
        QVERIFY2(c().fetchZelOrders(), qPrintable(c().errorMessage()));
        const qsizetype before = ordersOf(c().zelHistoryJson()).size();

        QCOMPARE(
            c().payZelRetailOrder(u"demo-store-1"_s, items, memberCode, !memberCode.isEmpty(), true, QString(), key),
            error.isEmpty());
        QCOMPARE(c().errorMessage(), error);
        if (keyKnown)
            QCOMPARE(objectOf(c().zelRetailPaymentJson())[u"order"_s][u"orderNo"_s].toString(), sale);
        QVERIFY2(c().fetchZelOrders(), qPrintable(c().errorMessage()));
        QCOMPARE(ordersOf(c().zelHistoryJson()).size(), before + (!keyKnown && error.isEmpty() ? 1 : 0));
    }

    // The counter sale is returned once and joins the refund records.
    void returnTheCounterSale()
    {
        const QString items = uR"([{"productId":"p-cola","quantity":1}])"_s;
        QVERIFY2(
            c().refundZelRetailOrder(u"ZC-DEMO-0001"_s, items, u"350"_s, QString()), qPrintable(c().errorMessage()));
        QCOMPARE(objectOf(c().zelBusinessActionJson())[u"amount"_s].toString(), u"3.50"_s);
        QVERIFY(!c().refundZelRetailOrder(u"ZC-DEMO-0001"_s, items, u"350"_s, QString()));
        QCOMPARE(c().errorMessage(), u"该订单已退货"_s);
        QVERIFY(c().fetchZelRefunds());
        const QJsonArray refunds = objectOf(c().zelRefundsJson())[u"records"_s].toArray();
        QCOMPARE(refunds.size(), 1);
        QCOMPARE(refunds.at(0)[u"orderNo"_s].toString(), u"ZC-DEMO-0001"_s);
        // The order shows the return in the list.
        QVERIFY2(c().fetchZelOrders(), qPrintable(c().errorMessage()));
        const QJsonObject order = listedOrder(c().zelHistoryJson(), u"ZC-DEMO-0001"_s);
        QCOMPARE(order[u"status"_s].toString(), u"partial_refunded"_s);
        QCOMPARE(order[u"statusText"_s].toString(), u"部分退货"_s);
        QCOMPARE(order[u"refundedAmount"_s].toString(), u"3.50"_s);
        QCOMPARE(order[u"refundOrders"_s].toArray().size(), 1);
    }

    // A sale made at the station is an order of the day: listed with its lines, paid once the
    // customer confirms, and returnable.
    void counterSaleJoinsTheDay()
    {
        const QString items = uR"([{"productId":"p-water","quantity":2},{"productId":"p-cola","quantity":1}])"_s;
        QVERIFY2(c().payZelRetailOrder(
                     u"demo-store-1"_s, items, QString(), false, true, u"134567890123456789"_s, u"joins-key"_s),
            qPrintable(c().errorMessage()));
        const QString sale = objectOf(c().zelRetailPaymentJson())[u"order"_s][u"orderNo"_s].toString();
        QVERIFY2(c().fetchZelOrders(), qPrintable(c().errorMessage()));
        QJsonObject listed = listedOrder(c().zelHistoryJson(), sale);
        QCOMPARE(listed[u"orderAmount"_s].toString(), u"7.50"_s);
        QCOMPARE(listed[u"items"_s].toArray().size(), 2);
        QCOMPARE(listed[u"items"_s].toArray().at(0)[u"totalAmount"_s].toString(), u"4.00"_s);
        QCOMPARE(listed[u"status"_s].toString(), u"pending"_s);

        QVERIFY2(c().pollZelRetailPayment(sale), qPrintable(c().errorMessage()));
        QVERIFY2(c().fetchZelOrders(), qPrintable(c().errorMessage()));
        listed = listedOrder(c().zelHistoryJson(), sale);
        QCOMPARE(listed[u"status"_s].toString(), u"paid"_s);
        QVERIFY(!listed[u"paidAt"_s].toString().isEmpty());
        QVERIFY2(c().fetchZelOrderDetail(sale), qPrintable(c().errorMessage()));
        QCOMPARE(objectOf(c().zelSelectedOrderJson())[u"orderNo"_s].toString(), sale);
        QVERIFY2(c().refundZelRetailOrder(sale, QString(), QString(), QString()), qPrintable(c().errorMessage()));
        QCOMPARE(objectOf(c().zelBusinessActionJson())[u"amount"_s].toString(), u"7.50"_s);
    }

    // The demo's log, where a person checks a sale whose answer was lost: the charge once, the
    // lookup answered under its key without a second charge, and a code-less pay of a key the
    // platform never saw refused.
    void counterSaleLogShowsOneChargeASale()
    {
        const QString water = uR"([{"productId":"p-water","quantity":1}])"_s;
        QVERIFY2(c().fetchZelOrders(), qPrintable(c().errorMessage()));
        const qsizetype before = ordersOf(c().zelHistoryJson()).size();
        // The demo's customer code whose answer a gateway's timeout page loses.
        QVERIFY(!c().payZelRetailOrder(
            u"demo-store-1"_s, water, QString(), false, true, u"138999999999999999"_s, u"lost-answer-key"_s));
        QVERIFY(c().zelRetailPaymentUnknown());
        static const QRegularExpression charged(
            uR"(Zelmart counter sale (ZR\d+) amount 2\.00 charged; its answer lost to a gateway timeout\n)"_s);
        QTRY_VERIFY_WITH_TIMEOUT(charged.match(backendOutput()).hasMatch(), 10000);
        const QString sale = charged.match(backendOutput()).captured(1);

        QVERIFY2(c().lookUpZelRetailPayment(), qPrintable(c().errorMessage()));
        QCOMPARE(objectOf(c().zelRetailPaymentJson())[u"order"_s][u"orderNo"_s].toString(), sale);
        const QString again
            = u"Zelmart counter sale %1 amount 2.00 sent again under its key: answered, nothing charged\n"_s.arg(sale);
        QTRY_VERIFY_WITH_TIMEOUT(backendOutput().contains(again), 10000);

        const qsizetype mark = backendOutput().size();
        QVERIFY(
            !c().payZelRetailOrder(u"demo-store-1"_s, water, QString(), false, true, QString(), u"key-never-seen"_s));
        const QString refused
            = u"Zelmart counter sale pay without a customer code under an unknown key refused: no order, nothing charged\n"_s;
        QTRY_VERIFY_WITH_TIMEOUT(backendOutput().contains(refused), 10000);
        QCOMPARE(backendOutput().count(sale + u" amount"_s), 2);
        QCOMPARE(backendOutput().count(again), 1);
        QCOMPARE(backendOutput().mid(mark).count(refused), 1);
        QVERIFY2(c().fetchZelOrders(), qPrintable(c().errorMessage()));
        QCOMPARE(ordersOf(c().zelHistoryJson()).size(), before + 1);
    }
};

QTEST_GUILESS_MAIN(tst_DemoStorePlatformProgram)
#include "tst_DemoStorePlatformProgram.moc"
