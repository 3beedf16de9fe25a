#include "../backend/BackendSession.h"
#include "NotificationPipeline.h"
#include "OrderWiring.h"
#include "RecordingPrintService.h"
#include "backend/AuthRepository.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/LoginController.h"
#include "backend/RefundGrant.h"
#include "backend/TransactionRepository.h"
#include "orders/OrderController.h"
#include "push/PaymentNotice.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const qint64 refundedId = 770077;
const qint64 otherId = 120012;

QString orderPath(qint64 id)
{
    return BackendSession::apiPath(u"transaction/%1"_s.arg(id));
}

QJsonObject order(qint64 id, double amount)
{
    return { { u"id"_s, id }, { u"amount"_s, amount }, { u"payType"_s, u"wechat"_s }, { u"status"_s, 1 } };
}

} // namespace

// The order controller joined to the station as start-up joins it: a refund prints its receipt for
// the refunded order, and the print settings and store name reach the controller.
class tst_OrderWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendSession> m_session;
    std::unique_ptr<AuthenticatedHttpClient> m_client;
    std::unique_ptr<TransactionRepository> m_repository;
    std::unique_ptr<AuthRepository> m_auth;
    std::unique_ptr<LoginController> m_login;
    std::unique_ptr<RefundGrant> m_grant;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<RecordingPrintService> m_printer;
    std::unique_ptr<NotificationPipeline> m_pipeline;
    std::unique_ptr<OrderController> m_orders;
    std::unique_ptr<OrderWiring> m_wiring;
    PrintService* m_currentPrinter = nullptr;

    void saveSettings(bool refundPrinting, const QString& header = QString())
    {
        SettingsValues values = m_store->load(defaultSettings()).values();
        values.printRefundEnabled = refundPrinting;
        values.systemPrintEnabled = false;
        values.printMerchantName.clear();
        values.printHeader = header;
        QVERIFY(m_store->save(normalizeSettings(values)));
    }

    QStringList printedScripts() const { return m_printer->scripts(); }

private slots:
    void init()
    {
        m_session = std::make_unique<BackendSession>();
        QVERIFY(m_session->isValid());
        m_session->tokens->setTokens(u"tok-1"_s, u"ref-1"_s, u"alice"_s);
        m_client = std::make_unique<AuthenticatedHttpClient>(m_session->client.get(), m_session->tokens.get());
        m_repository = std::make_unique<TransactionRepository>(m_client.get(), 0, false);
        m_auth = std::make_unique<AuthRepository>(m_session->client.get(), m_session->tokens.get());
        m_login = std::make_unique<LoginController>(m_auth.get(), nullptr);
        m_login->setAccount(u"alice"_s);
        m_grant = std::make_unique<RefundGrant>(
            m_session->tokens.get(), [this] { return m_login->account(); }, nullptr);
        m_store
            = std::make_unique<SettingsStore>(m_session->settings.get(), m_session->folders.root() + u"/config.json"_s);
        saveSettings(true);
        m_printer = std::make_unique<RecordingPrintService>();
        m_currentPrinter = m_printer.get();

        NotificationPipeline::Dependencies deps;
        deps.settingsStore = m_store.get();
        deps.storeName = [this] { return m_login->storeName(); };
        deps.printService = [this] { return m_printer.get(); };
        m_pipeline = std::make_unique<NotificationPipeline>(std::move(deps), PipelineStores());
        m_orders = std::make_unique<OrderController>(m_repository.get(), nullptr);
        m_orders->setRefundGrant(m_grant.get());
        m_wiring = std::make_unique<OrderWiring>(
            *m_orders, *m_pipeline, *m_store, *m_login, [this] { return m_currentPrinter; });

        m_session->backend.setJsonRoute("GET", orderPath(refundedId), BackendSession::ok(order(refundedId, 12.5)));
        m_session->backend.setJsonRoute("GET", orderPath(otherId), BackendSession::ok(order(otherId, 88)));
        m_session->backend.setJsonRoute("POST", BackendSession::apiPath(u"transaction/refund"_s),
            BackendSession::ok(QJsonObject { { u"refundNo"_s, u"R-9"_s } }));
    }

    void cleanup()
    {
        m_wiring.reset();
        m_orders.reset();
        m_pipeline.reset();
        m_printer.reset();
        m_store.reset();
        m_grant.reset();
        m_login.reset();
        m_auth.reset();
        m_repository.reset();
        m_client.reset();
        m_session.reset();
    }

    // Whatever the detail screen shows, the receipt describes the order whose money went back.
    void refundReceiptNamesTheRefundedOrder_data()
    {
        QTest::addColumn<qint64>("selected"); // 0: no order selected

        QTest::newRow("nothing selected") << qint64(0);
        QTest::newRow("another order selected") << otherId;
        QTest::newRow("the refunded order selected") << refundedId;
    }

    void refundReceiptNamesTheRefundedOrder()
    {
        QFETCH(qint64, selected);
        if (selected > 0)
            QVERIFY(m_orders->loadOrderDetail(selected));
        m_grant->stamp(u"alice"_s);

        QVERIFY(m_orders->refundOrder(refundedId, 12.5));

        QTRY_COMPARE_WITH_TIMEOUT(printedScripts().size(), 1, 5000);
        const QString script = printedScripts().first();
        QVERIFY2(script.contains(QString::number(refundedId)), qPrintable(script));
        QVERIFY(!script.contains(QString::number(otherId)));
        QVERIFY(script.contains(u"12.50"_s));
    }

    // A refund made here, then the backend's refund notice: the same refund prints one slip, another
    // refund of the order its own. The station's stamp on its request is no part of the refund.
    void refundMadeHereThenPushed_data()
    {
        QTest::addColumn<QJsonObject>("reply"); // the backend's answer to the refund
        QTest::addColumn<QJsonObject>("pushed");
        QTest::addColumn<int>("slips");
        QJsonObject pushed = order(refundedId, 12.5);
        pushed.insert(u"status"_s, 2);
        pushed.insert(u"refundAmount"_s, 5.0);
        const QString time = u"2026-12-14 10:00:00"_s;

        QJsonObject numbered = pushed;
        numbered.insert(u"refundNo"_s, u"R-9"_s);
        numbered.insert(u"refundTime"_s, time);
        QTest::newRow("same refund number") << QJsonObject { { u"refundNo"_s, u"R-9"_s } } << numbered << 1;

        QJsonObject timed = pushed;
        timed.insert(u"refundTime"_s, time);
        QTest::newRow("no number, same amount and backend time")
            << QJsonObject { { u"refundTime"_s, time } } << timed << 1;

        QJsonObject another = pushed;
        another.insert(u"refundNo"_s, u"R-10"_s);
        QTest::newRow("another refund of the order") << QJsonObject { { u"refundNo"_s, u"R-9"_s } } << another << 2;
    }

    void refundMadeHereThenPushed()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QJsonObject, pushed);
        QFETCH(int, slips);
        m_session->backend.setJsonRoute(
            "POST", BackendSession::apiPath(u"transaction/refund"_s), BackendSession::ok(reply));
        m_grant->stamp(u"alice"_s);
        QVERIFY(m_orders->refundOrder(refundedId, 5.0));
        QTRY_COMPARE_WITH_TIMEOUT(printedScripts().size(), 1, 5000);

        m_pipeline->handleSubscriptionPaymentNotice(readPaymentNotice(pushed));
        QCOMPARE(printedScripts().size(), slips);
        for (const QString& slip : printedScripts())
            QVERIFY2(slip.contains(u"退款金额：5.00\n"_s), qPrintable(slip));
    }

    void failedRefundPrintsNothing()
    {
        QVERIFY(!m_orders->refundOrder(refundedId, 12.5)); // not verified
        m_grant->stamp(u"alice"_s);
        QVERIFY(!m_orders->refundOrder(refundedId, 12.51));
        QCoreApplication::processEvents();
        QVERIFY(printedScripts().isEmpty());
    }

    void printSettingsFollowTheSavedSettingsAndTheStoreName()
    {
        saveSettings(true, u"欢迎光临"_s);
        m_wiring->applyPrintSettings();
        QCOMPARE(m_orders->printService(), m_printer.get());
        QCOMPARE(m_orders->receiptOptions().header, u"欢迎光临"_s);

        // A rebuilt print service reaches the controller in the same step.
        RecordingPrintService rebuilt;
        m_currentPrinter = &rebuilt;
        m_wiring->applyPrintSettings();
        QCOMPARE(m_orders->printService(), &rebuilt);
        m_currentPrinter = m_printer.get();
        m_wiring->applyPrintSettings();

        m_session->backend.setJsonRoute("GET", BackendSession::apiPath(u"user/info/client"_s),
            BackendSession::ok(QJsonObject { { u"shopName"_s, u"老街小店"_s } }));
        QSignalSpy storeName(m_login.get(), &LoginController::storeNameChanged);
        QVERIFY(m_login->loadUserInfo());
        QCOMPARE(storeName.size(), 1);
        QCOMPARE(m_orders->receiptOptions().merchantName, u"老街小店"_s);
        QCOMPARE(m_orders->receiptOptions().header, u"欢迎光临"_s);
    }
};

QTEST_GUILESS_MAIN(tst_OrderWiring)
#include "tst_OrderWiring.moc"
