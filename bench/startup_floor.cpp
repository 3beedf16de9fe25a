// The floor of the start-up benchmark: the smallest Qt Quick program on the same Qt, with the same
// software scene graph as the station. It writes "first-frame" into the file named by its argument
// when its first frame has been shown.
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    const QString marker = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { visible: true; width: 360; height: 240; Text { text: \"floor\" } }");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [marker] {
            QFile file(marker);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write("first-frame\n");
        },
        Qt::SingleShotConnection);
    return QGuiApplication::exec();
}
