// The fake merchant backend as a program: serves the demo account and lets a
// person push test payments to a running station.
#include "DemoRoutes.h"
#include "FakeBackend.h"
#include "FakeStorePlatform.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake_backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local fake merchant backend for trying the station."));
    parser.addHelpOption();
    // Both listening ports default to 0, so several instances can run side by side without
    // agreeing on numbers; the addresses really in use are printed below.
    const QCommandLineOption httpPort(QStringLiteral("http-port"), QStringLiteral("HTTP port (0: any free)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption wsPort(QStringLiteral("ws-port"), QStringLiteral("WebSocket port (0: any free)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption envFile(QStringLiteral("env-file"),
        QStringLiteral("Write the station's environment variables to this file."), QStringLiteral("path"));
    // This option has no default, because its presence alone turns the store platform on: giving
    // it with 0 still serves the platform, on a free port.
    const QCommandLineOption storePort(QStringLiteral("store-platform-port"),
        QStringLiteral("Also serve the demo store platform on this port (0: any free)."), QStringLiteral("port"));
    parser.addOptions({ httpPort, wsPort, envFile, storePort });
    // Help and unknown options end the program inside this call, before a port is opened.
    parser.process(app);

    FakeBackend backend;
    if (!backend.start(parser.value(httpPort).toUShort(), parser.value(wsPort).toUShort())) {
        QTextStream(stderr) << "fake_backend: cannot listen on 127.0.0.1\n";
        return 1;
    }
    DemoRoutes::install(backend);
    FakeStorePlatform storePlatform;
    const bool withStorePlatform = parser.isSet(storePort);
    if (withStorePlatform) {
        if (!storePlatform.start(parser.value(storePort).toUShort())) {
            QTextStream(stderr) << "fake_backend: the store platform cannot listen on 127.0.0.1\n";
            return 1;
        }
        storePlatform.installDemo();
    }

    // The slash at the end lets a relative path be appended directly, as the curl line below does
    // with __admin/push.
    const QString api = backend.baseUrl().toString() + QLatin1Char('/');
    const QString ws = backend.webSocketUrl().toString() + QLatin1Char('/');
    // Written only now that the servers listen, since a port asked for as 0 has no number until
    // then.
    if (parser.isSet(envFile)) {
        QFile file(parser.value(envFile));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // The temporary stream flushes when this statement ends, so the store platform line
            // from the second stream lands after these two.
            QTextStream(&file) << "NORVALY_API_BASE_URL=" << api << "\nNORVALY_WEBSOCKET_URL=" << ws << "\n";
            if (withStorePlatform)
                QTextStream(&file) << "NORVALY_STORE_PLATFORM_URL=" << storePlatform.origin().toString() << "\n";
        }
    }

    QTextStream out(stdout);
    out << "Fake merchant backend\n"
        << "  API:        " << api << "\n"
        << "  WebSocket:  " << ws << "\n"
        << "  Account:    " << DemoRoutes::account << "  password: " << DemoRoutes::password << "\n"
        << "  Terminal:   " << DemoRoutes::terminalId << "\n";
    if (withStorePlatform)
        out << "  Zelmart:    " << storePlatform.apiBaseUrl().toString()
            << "  account: " << FakeStorePlatform::demoAccount << "  password: " << FakeStorePlatform::demoPassword
            << "  (two stores)\n";
    out << "  Push a test payment (scripts/push-demo.sh builds the frame):\n"
        << "    curl -X POST " << api << "__admin/push -d '<push frame JSON>'\n";
    // The stream lives until main returns, so without this flush the summary could stay in its
    // buffer for as long as the event loop runs.
    out.flush();

    // One line per request on standard output. The temporary stream flushes at the end of its
    // statement, so each line shows up at once.
    QObject::connect(&backend, &FakeBackend::requestReceived, &app, [](const RecordedRequest& request) {
        QTextStream(stdout) << "fake_backend: " << request.method << ' ' << request.path << '\n';
    });
    return app.exec();
}
