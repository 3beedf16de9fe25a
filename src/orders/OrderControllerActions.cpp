// OrderController: export of the loaded orders, reprint of the selected one and the monthly
// receipt reminder.
#include "MonthlyReceiptReminder.h"
#include "OrderController.h"
#include "OrderExport.h"
#include "OrderReprint.h"
#include "OrdersLogging.h"
#include "backend/ApiResultJson.h"
#include "backend/TransactionRepository.h"
#include "core/JsonRead.h"
#include "core/Money.h"
#include "printing/PrintService.h"
#include "printing/ReceiptComposer.h"

#include <QDir>
#include <QSettings>

// Text that is blank after trimming selects the loaded list. Any other text is parsed and used
// instead, so text that yields no records ends in the error below and does not fall back to the
// loaded list. The last export path changes only after a successful write, so a failed export
// keeps the earlier one.
bool OrderController::exportLoadedOrders(const QString& destinationPath, const QString& recordsJson)
{
    setErrorMessage(QString());
    const QJsonArray records = recordsJson.trimmed().isEmpty() ? m_orderRecords : recordsArrayFromJsonText(recordsJson);
    if (records.isEmpty()) {
        setErrorMessage(QStringLiteral("暂无可导出的订单数据"));
        return false;
    }
    const QString path = normalizeExportPath(destinationPath);
    QString error;
    if (!XlsxWriter::write(path, buildOrderExportSheet(records), &error)) {
        qCWarning(lcOrders) << "orders export failed records=" << records.size();
        // The writer's own message is shown when it left one; the general text covers a failure
        // without a message.
        setErrorMessage(error.isEmpty() ? QStringLiteral("订单导出失败") : error);
        return false;
    }
    qCInfo(lcOrders) << "orders export written records=" << records.size();
    setLastExportPath(path);
    return true;
}

QString OrderController::preparedExportFolder() const
{
    const QString folder = defaultExportFolder();
    // mkpath also succeeds when the folder already exists, so calling this before every save
    // dialog is fine.
    if (!QDir().mkpath(folder)) {
        qCWarning(lcOrders) << "export folder unavailable";
        return QString();
    }
    return folder;
}

// Prints from the stored detail text of the selected order and asks the repository for nothing, so
// the receipt shows the order as it was when that text was last set.
bool OrderController::reprintSelectedOrder()
{
    setErrorMessage(QString());
    if (m_selectedOrderJson.isEmpty()) {
        setErrorMessage(QStringLiteral("请先选择订单"));
        return false;
    }
    if (!m_printService) {
        setErrorMessage(QStringLiteral("打印服务不可用"));
        return false;
    }
    const PaymentReceiptData data = reprintReceiptData(JsonRead::jsonObjectFromText(m_selectedOrderJson));
    const QString script = composePaymentReceiptScript(data, reprintReceiptOptions(m_receiptOptions));
    if (!m_printService->print(script)) {
        qCWarning(lcOrders) << "orders reprint refused orderId=" << data.orderId;
        setErrorMessage(QStringLiteral("重打小票失败"));
        return false;
    }
    qCInfo(lcOrders) << "orders reprint printed orderId=" << data.orderId;
    return true;
}

void OrderController::checkMonthlyReceiptReminder(const QString& account, const QString& shopId)
{
    checkMonthlyReceiptReminder(account, shopId, QDate::currentDate());
}

// Sends at most one query per call, and only from the 25th of the month on: day 24 returns at the
// guard, day 25 passes. The answer is handled in finishMonthlyReceiptCheck.
void OrderController::checkMonthlyReceiptReminder(const QString& account, const QString& shopId, const QDate& today)
{
    const std::optional<qint64> shop = JsonRead::parseInt64Text(shopId);
    // A call made while a check is running is dropped, not queued. It returns before the date is
    // stored, so it does not use up that shop's attempt for the day.
    if (m_monthlyReceiptChecking || account.trimmed().isEmpty() || !shop || *shop <= 0 || !today.isValid()
        || today.day() < 25)
        return;
    const QString key = monthlyReceiptReminderKey(account, *shop);
    const QString date = today.toString(Qt::ISODate);
    const QString shopText = QString::number(*shop);

    // The attempt is stored before the query, so a failed query is not repeated that day.
    QSettings settings;
    if (settings.value(key).toString() == date)
        return;
    settings.setValue(key, date);
    // sync() writes at once so that status() can tell whether the date was stored. Without a
    // stored date every later call would query again, so the query is then not sent at all.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qCWarning(lcOrders) << "Monthly receipt reminder skipped: cannot persist daily attempt";
        return;
    }

    // Both numbers are copied into the callback: the first tells this check from a newer one, the
    // second tells whether the session is still the one that asked.
    const quint64 generation = ++m_monthlyReceiptCheckGeneration;
    const quint64 sessionGeneration = m_repository->client()->sessionGeneration();
    m_monthlyReceiptChecking = true;
    emit monthlyReceiptCheckingChanged();
    qCInfo(lcOrders) << "Monthly receipt reminder query:"
                     << "shopId=" << shopText << "date=" << date;

    // The range runs from the first of this month to the start of tomorrow, so it takes in today.
    // On 31 December the start ends in 12010000 and the end is 01010000 of the next year, because
    // addDays carries over.
    const QString start
        = QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0000");
    const QString end = today.addDays(1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0000");
    m_repository->listShopTransactionsAsync(*shop, start, end, this,
        [this, account, shopText, date, generation, sessionGeneration](const ApiResult& result) {
            finishMonthlyReceiptCheck(account, shopText, date, generation, sessionGeneration, result);
        });
}

void OrderController::finishMonthlyReceiptCheck(const QString& account, const QString& shopId, const QString& date,
    quint64 generation, quint64 sessionGeneration, const ApiResult& result)
{
    // An outdated answer leaves before the flag is touched, since the flag then belongs to the
    // newer check.
    if (generation != m_monthlyReceiptCheckGeneration)
        return;
    // The flag is cleared before the session and the result are looked at. Returning earlier would
    // leave it set, and the guard in checkMonthlyReceiptReminder would turn away further checks.
    m_monthlyReceiptChecking = false;
    emit monthlyReceiptCheckingChanged();
    if (m_repository->client()->sessionGeneration() != sessionGeneration)
        return;
    if (!result.isSuccess()) {
        qCWarning(lcOrders).noquote() << "Monthly receipt reminder query failed; no automatic retry:"
                                      << apiErrorText(result, QStringLiteral("query failed"));
        return;
    }
    const CentsReading sum = sumMonthlyPaidCents(result.data(), shopId);
    if (!sum.valid) {
        qCWarning(lcOrders) << "Monthly receipt reminder ignored: incomplete or invalid order data";
        return;
    }
    // The comparison is strict: a total equal to the threshold raises no reminder.
    const bool below = sum.cents < monthlyReceiptThresholdCents;
    qCInfo(lcOrders) << "Monthly receipt reminder complete:"
                     << "shopId=" << shopId << "totalCents=" << sum.cents << "belowThreshold=" << below;
    if (below)
        emit monthlyReceiptReminderReady(account, shopId, date, Money::centsToYuanText(sum.cents));
}
