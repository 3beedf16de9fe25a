// The real station on the demo backend with a few screens opened inside it and grabbed at the
// window sizes of small counters, for a look by eye: the complaint detail, the QR payment's cancel
// question, the coupon panel with a coupon, the backup restore's file dialog and the speech pane.
// The running station's window is resized between the sizes, as a counter's window is, and the
// grabs go to CASHIER_SCREENS_FOLDER as <screen>-<width>x<height>.png; the program exits with the
// number of failed steps.
#include "DemoDay.h"
#include "StationDriver.h"
#include "app/Startup.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

class ScreensDriver : public StationDriver {
    Q_OBJECT

public:
    using StationDriver::StationDriver;

private:
    QString m_folder = qEnvironmentVariable("CASHIER_SCREENS_FOLDER");
    QNetworkAccessManager m_network;

    static void sizes()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize size : { QSize(1366, 768), QSize(1024, 768), QSize(860, 700) })
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }

    void useSize()
    {
        QFETCH(QSize, size);
        if (m_window->size() == size)
            return;
        m_window->resize(size);
        QTRY_COMPARE(m_window->size(), size);
        QTRY_COMPARE(page()->property("width").toInt(), size.width());
    }

    void shoot(const char* screen)
    {
        QFETCH(QSize, size);
        // A few frames: what the last change asked for, and what it queued, is drawn.
        for (int i = 0; i < 5; ++i) {
            QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
            m_window->update();
            QVERIFY(swapped.wait(2000));
        }
        const QString path = QDir(m_folder).filePath(
            QStringLiteral("%1-%2x%3.png").arg(QLatin1String(screen)).arg(size.width()).arg(size.height()));
        QVERIFY2(m_window->grabWindow().save(path), qPrintable(path));
    }

    static QQuickItem* itemNamed(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = itemNamed(child, name))
                return found;
        }
        return nullptr;
    }

    QJsonArray backendList(const QString& path)
    {
        QNetworkRequest request(QUrl(qEnvironmentVariable("NORVALY_API_BASE_URL") + path));
        request.setRawHeader("Authorization", DemoAccount::accessToken);
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            return {};
        const QJsonValue data = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data"));
        return data.isArray() ? data.toArray() : data.toObject().value(QStringLiteral("list")).toArray();
    }

    void closeWithEscape(const char* overlay)
    {
        for (int i = 0; i < 3 && overlayOpen(page(), overlay); ++i) {
            press(Qt::Key_Escape);
            (void)QTest::qWaitFor([this, overlay] { return !overlayOpen(page(), overlay); }, 2000);
        }
        QVERIFY2(!overlayOpen(page(), overlay), overlay);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!m_folder.isEmpty());
        QVERIFY(QDir().mkpath(m_folder));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QMetaObject::invokeMethod(m_window, "acceptStartupPrivacy");
        QObject* loginPage = objectOf(m_window->property("loginPage"));
        QVERIFY(loginPage);
        QQuickItem* account = item(loginPage, "accountField");
        QVERIFY(account);
        account->forceActiveFocus();
        QTRY_VERIFY(account->hasActiveFocus());
        type(QStringLiteral("demo"));
        press(Qt::Key_Tab);
        QTRY_VERIFY(item(loginPage, "passwordField")->hasActiveFocus());
        type(QStringLiteral("demo1234"));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(controller("loginController")->property("authenticated").toBool(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->property("visible").toBool(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(controller("paymentController")->property("terminalId").toLongLong(), 1001, 10000);
    }

    void complaintDetail_data() { sizes(); }
    void complaintDetail()
    {
        useSize();
        const QJsonArray complaints = backendList(QStringLiteral("complaint/list"));
        QVERIFY(!complaints.isEmpty());
        callPage("openComplaintDetail", { complaints.first().toObject().toVariantMap() });
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "complaintDetailSheet"), 5000);
        shoot("complaint-detail");
        closeWithEscape("complaintDetailSheet");
    }

    void cancelQrPaymentQuestion_data() { sizes(); }
    void cancelQrPaymentQuestion()
    {
        useSize();
        QMetaObject::invokeMethod(controller("cashierController"), "replaceAmountText", Q_ARG(QString, "12.50"));
        callPage("createQrPayment", { false });
        QTRY_VERIFY_WITH_TIMEOUT(controller("paymentController")->property("orderId").toLongLong() > 0, 10000);
        callPage("requestCancelQrPayment");
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "cancelQrPaymentDialog"), 5000);
        shoot("cancel-qr-question");
        callPage("confirmCancelQrPayment");
        QTRY_VERIFY_WITH_TIMEOUT(!overlayOpen(page(), "cancelQrPaymentDialog"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(controller("paymentController")->property("orderId").toLongLong() <= 0, 10000);
    }

    void couponDetail_data() { sizes(); }
    void couponDetail()
    {
        useSize();
        page()->setProperty("desktopCouponCodeText", QStringLiteral("123456789012"));
        const bool wide = m_window->width() >= 900;
        if (wide) {
            callPage("queryDesktopCouponVerify", { 1 });
        } else {
            callPage("queryCouponVerify", { QStringLiteral("123456789012"), 1, QStringLiteral("sheet") });
            QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "groupBuyVerifySheet"), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!page()->property("couponVerifyLoading").toBool(), 10000);
        // The keyboard on the coupon's product row, where its focus frame shows.
        QQuickItem* product = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (product = item(page(), wide ? "desktopCouponProductFocusItem" : "couponProductFocusItem")), 5000);
        product->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(product->hasActiveFocus());
        shoot("coupon-detail");
        if (!wide) {
            QMetaObject::invokeMethod(overlayItem(page(), "groupBuyVerifySheet"), "close");
            QTRY_VERIFY(!overlayOpen(page(), "groupBuyVerifySheet"));
        }
        page()->setProperty("desktopCouponCodeText", QString());
    }

    void backupRestoreDialog_data() { sizes(); }
    void backupRestoreDialog()
    {
        useSize();
        callPage("openSettingsBackupImportDialog");
        QObject* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = overlayItem(page(), "settingsBackupImportDialog")) && dialog->property("visible").toBool(), 5000);
        // The folder's files listed: the runner leaves two backups there.
        const auto rows = [this] {
            QQuickItem* list = itemNamed(m_window->contentItem(), QStringLiteral("fileDialogListView"));
            auto* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
            qsizetype files = 0;
            for (QQuickItem* row : content ? content->childItems() : QList<QQuickItem*>())
                files += row->property("fileName").toString().endsWith(QLatin1String(".json")) ? 1 : 0;
            return files;
        };
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 2, 5000);
        shoot("backup-restore-dialog");
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    void speechPane_data() { sizes(); }
    void speechPane()
    {
        useSize();
        callPage("openSettingsWithSecurity", { QStringLiteral("voice") });
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "securityDialog"), 5000);
        QObject* security = overlayItem(page(), "securityDialog");
        QTRY_VERIFY(item(security, "passwordField")->hasActiveFocus());
        type(QStringLiteral("demo1234"));
        click(item(security, "confirmButton"));
        QTRY_VERIFY_WITH_TIMEOUT(overlayOpen(page(), "settingsSheet"), 10000);
        QObject* sheet = overlayItem(page(), "settingsSheet");
        QTRY_VERIFY_WITH_TIMEOUT(sheet && objectOf(sheet->property("voicePane")), 10000);
        shoot("speech-pane");
        closeWithEscape("settingsSheet");
    }
};

namespace {

void installDriver()
{
    QTimer::singleShot(0, qApp, &StationDriver::runWhenReady<ScreensDriver>);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installDriver)

int main(int argc, char* argv[])
{
    return runCashierApplication(argc, argv);
}

#include "screens_station_main.moc"
