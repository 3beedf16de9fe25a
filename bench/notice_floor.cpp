// The floor of the idle station bench: the smallest client of the push channel, a program of its
// own as the station is. It connects to the address it is given, reads each frame, parses its JSON
// and acknowledges a notice as the station does, and does nothing else.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWebSocket client;
    QObject::connect(&client, &QWebSocket::textMessageReceived, &client, [&client](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (!message.value(QStringLiteral("order")).isObject())
            return;
        client.sendTextMessage(QStringLiteral("{\"_requestId\":\"%1\",\"_type\":\"%2\",\"code\":0}")
                                   .arg(message.value(QStringLiteral("_requestId")).toString(),
                                       message.value(QStringLiteral("_type")).toString()));
    });
    QObject::connect(&client, &QWebSocket::disconnected, &app, &QCoreApplication::quit);
    client.open(QUrl(QString::fromLocal8Bit(argv[1])));
    return QCoreApplication::exec();
}
