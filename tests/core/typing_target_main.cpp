// Another program with a focused text field, for typing tests: it reports every change of the
// field's text and every Enter on standard output, one JSON object a line, and says "ready"
// once its field has the keyboard focus.

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <cstdio>

namespace {

const QByteArray fieldWindow = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 400; height: 120; visible: true; title: "typing target"
    signal report(string kind, string text)
    Component.onCompleted: requestActivate()
    TextField {
        id: field
        anchors.fill: parent
        focus: true
        onTextChanged: report("text", text)
        onAccepted: report("enter", text)
        onActiveFocusChanged: if (activeFocus) report("ready", "")
    }
}
)";

class Reporter : public QObject {
    Q_OBJECT
public slots:
    void report(const QString& kind, const QString& text)
    {
        const QByteArray line
            = QJsonDocument(QJsonObject { { QStringLiteral("kind"), kind }, { QStringLiteral("text"), text } })
                  .toJson(QJsonDocument::Compact);
        std::fprintf(stdout, "%s\n", line.constData());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    Reporter reporter;
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [&reporter](QObject* root) {
        if (root)
            QObject::connect(root, SIGNAL(report(QString, QString)), &reporter, SLOT(report(QString, QString)));
    });
    engine.loadData(fieldWindow);
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}

#include "typing_target_main.moc"
