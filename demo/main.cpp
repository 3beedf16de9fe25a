// The demo merchant backend as a program: scripts/run.sh starts it so that a person can work a
// whole day at the station without the merchant's real backend.
#include "DemoBackend.h"
#include "MerchantBackendServer.h"
#include "ReminderServiceServer.h"
#include "StorePlatformServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>

// Options are parsed first, then the merchant backend starts, then the store platform and reminder
// service if their ports were given. The banner and the environment file come after that, because
// both quote addresses that are known only once the servers listen. Any server that cannot listen,
// or a file that cannot be written, ends the program with exit code 1. The servers and the demo
// are locals of this function, so they live exactly as long as the event loop at its end.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demo_backend"));

    // The two main ports default to "0" and so can be left out. The store platform and reminder
    // options have no default: giving the option at all is what turns the service on, even with
    // port 0.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The demo merchant backend for trying the station."));
    parser.addHelpOption();
    const QCommandLineOption httpPort(QStringLiteral("http-port"), QStringLiteral("HTTP port (0: any free)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption wsPort(QStringLiteral("ws-port"), QStringLiteral("WebSocket port (0: any free)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption envFile(QStringLiteral("env-file"),
        QStringLiteral("Write the station's environment variables to this file."), QStringLiteral("path"));
    const QCommandLineOption storePort(QStringLiteral("store-platform-port"),
        QStringLiteral("Also serve the demo store platform on this port (0: any free)."), QStringLiteral("port"));
    const QCommandLineOption remindersPort(QStringLiteral("reminders-port"),
        QStringLiteral("Also serve the demo reminder service on this port (0: any free)."), QStringLiteral("port"));
    parser.addOptions({ httpPort, wsPort, envFile, storePort, remindersPort });
    // Ends the process itself on --help or an unknown option, so nothing below runs then. The
    // options must already be added, or they would count as unknown.
    parser.process(app);

    MerchantBackendServer server;
    // toUShort gives 0 for text that is not a number from 0 to 65535, so "70000" or "abc" acts
    // like 0 and asks for any free port instead of failing.
    if (!server.start(parser.value(httpPort).toUShort(), parser.value(wsPort).toUShort())) {
        QTextStream(stderr) << "demo_backend: cannot listen on 127.0.0.1\n";
        return 1;
    }
    DemoBackend demo(server);
    bool delayOk = false;
    // An unset variable reads as an empty string, which leaves delayOk false and keeps the demo's
    // own delay. "0" is accepted, while "-5" parses but fails the range test and is ignored.
    const int delayMs = qEnvironmentVariable("NORVALY_DEMO_PAY_DELAY_MS").toInt(&delayOk);
    if (delayOk && delayMs >= 0)
        demo.setPayDelayMs(delayMs);

    // Built even when it is not asked for, since the signal connection near the end of main needs
    // the object; without the option it is just never started.
    StorePlatformServer storePlatform;
    const bool withStorePlatform = parser.isSet(storePort);
    if (withStorePlatform) {
        if (!storePlatform.start(parser.value(storePort).toUShort())) {
            QTextStream(stderr) << "demo_backend: the store platform cannot listen on 127.0.0.1\n";
            return 1;
        }
        storePlatform.installWholeDemo();
    }

    ReminderServiceServer reminders;
    const bool withReminders = parser.isSet(remindersPort);
    if (withReminders) {
        if (!reminders.start(parser.value(remindersPort).toUShort())) {
            QTextStream(stderr) << "demo_backend: the reminder service cannot listen on 127.0.0.1\n";
            return 1;
        }
        demo.serveReminders(reminders);
    }

    // The trailing slash matters to the curl line of the banner, which appends "__admin/push"
    // straight after it.
    const QString api = server.baseUrl().toString() + QLatin1Char('/');
    const QString ws = server.webSocketUrl().toString() + QLatin1Char('/');
    QTextStream out(stdout);
    // The day line reads the first order's time with constFirst, which requires a list that is not
    // empty, so the seeded day must hold at least one order.
    out << "Demo merchant backend\n"
        << "  API:        " << api << "\n"
        << "  WebSocket:  " << ws << "\n"
        << "  Account:    " << DemoAccount::account << "  password: " << DemoAccount::password << "\n"
        << "  Terminal:   " << DemoAccount::terminalId << " (" << QString::fromUtf8(DemoAccount::terminalName)
        << ", with a Lakala POS)\n"
        << "  Day:        " << demo.day().orders().size() << " orders since "
        << DemoDay::timeText(demo.day().orders().constFirst().createdAt) << "\n"
        << "  Customers:  a QR code or the POS is paid after " << demo.payDelayMs()
        << " ms (NORVALY_DEMO_PAY_DELAY_MS); a customer code at once; the code " << DemoAccount::refusedCode
        << " is refused (" << QString::fromUtf8(DemoAccount::refusedText) << "), the code "
        << DemoAccount::lostAnswerCode << " gets a gateway's timeout page (outcome unknown, not charged)\n";
    if (withStorePlatform)
        out << "  Zelmart:    " << storePlatform.apiBaseUrl().toString()
            << "  account: " << StorePlatformServer::demoAccount << "  password: " << StorePlatformServer::demoPassword
            << "  (two stores)\n";
    if (withReminders)
        out << "  Reminders:  " << reminders.baseUrl().toString() << "  (the account password completes and deletes)\n";
    out << "  Push a test payment (scripts/push-demo.sh builds the frame):\n"
        << "    curl -X POST " << api << "__admin/push -d '<push frame JSON>'\n";
    // This stream lives until main returns, after the event loop, so without the flush the banner
    // could sit in its buffer for the whole run.
    out.flush();

    // Written last: whoever waits for the file finds every server listening. Its readers take it as
    // complete once it is not empty, so it comes into place whole, by a rename, or not at all.
    if (parser.isSet(envFile)) {
        // The two-argument arg fills both places in one pass, so a percent sign in the first
        // address cannot be taken for a place marker.
        QString text = QStringLiteral("NORVALY_API_BASE_URL=%1\nNORVALY_WEBSOCKET_URL=%2\n").arg(api, ws);
        if (withStorePlatform)
            text += QStringLiteral("NORVALY_STORE_PLATFORM_URL=%1\n").arg(storePlatform.origin().toString());
        if (withReminders)
            text += QStringLiteral("NORVALY_REMINDERS_URL=%1\n").arg(reminders.origin().toString());
        QSaveFile file(parser.value(envFile));
        // The steps run in order and stop at the first failure. Until commit succeeds, a file
        // already at that path keeps its old content.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
            QTextStream(stderr) << "demo_backend: cannot write " << parser.value(envFile) << ": " << file.errorString()
                                << "\n";
            return 1;
        }
    }

    QObject::connect(&server, &MerchantBackendServer::requestReceived, &app, [](const ServerRequest& request) {
        // The temporary stream is destroyed at the end of the statement, which flushes it, so each
        // log line appears at once.
        QTextStream(stdout) << "demo_backend: " << request.method << ' ' << request.path << '\n';
    });
    QObject::connect(&demo, &DemoBackend::paymentSettled, &app,
        [](qint64 orderId) { QTextStream(stdout) << "demo_backend: order " << orderId << " paid and pushed\n"; });
    QObject::connect(&demo, &DemoBackend::refunded, &app, [](qint64 orderId, const QString& refundNo) {
        QTextStream(stdout) << "demo_backend: order " << orderId << " refund " << refundNo << " pushed\n";
    });
    // Each counter-sale pay the store platform took, so that the log shows one order per sale.
    QObject::connect(&storePlatform, &StorePlatformServer::demoRetailPayHandled, &app,
        [](StorePlatformServer::DemoRetailPay what, const QString& orderNo, const QString& amount) {
            QTextStream out(stdout);
            out << "demo_backend: Zelmart counter sale ";
            switch (what) {
            case StorePlatformServer::DemoRetailPay::Charged:
                out << orderNo << " amount " << amount << " charged\n";
                break;
            case StorePlatformServer::DemoRetailPay::ChargedAnswerLost:
                out << orderNo << " amount " << amount << " charged; its answer lost to a gateway timeout\n";
                break;
            case StorePlatformServer::DemoRetailPay::AnsweredAgain:
                out << orderNo << " amount " << amount << " sent again under its key: answered, nothing charged\n";
                break;
            case StorePlatformServer::DemoRetailPay::RefusedWithoutCode:
                // Leaves out the order number and amount, because a refused pay made no order.
                out << "pay without a customer code under an unknown key refused: no order, nothing charged\n";
                break;
            }
        });
    return app.exec();
}
