// The floor of the start-up benchmark: the smallest Qt Quick program on the same Qt, with the same
// software scene graph and the same UI font as the station, showing a line of Chinese text as the
// station's login screen does, so both pay for loading the CJK font. It writes "first-frame" into
// the file named by its argument when its first frame has been shown, and then its peak memory at
// that frame in the line the station logs ("Startup memory: first-frame peakRssKb= <n>"), read the
// station's way, so that the benchmark reads both peaks alike.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    const QString marker = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The station's families, in its order.
    QFont uiFont = QGuiApplication::font();
    uiFont.setFamilies({ QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei") });
    QGuiApplication::setFont(uiFont);

    QQmlApplicationEngine engine;
    engine.loadData(QStringLiteral("import QtQuick\nWindow { visible: true; width: 360; height: 240; "
                                   "Text { text: \"收银台登录 floor\" } }")
                        .toUtf8());
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [marker] {
            QByteArray peakKb;
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : status.readAll().split('\n')) {
                    if (line.startsWith("VmHWM:"))
                        peakKb = line.mid(6).trimmed().split(' ').constFirst();
                }
            }
            QFile file(marker);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write("first-frame\nStartup memory: first-frame peakRssKb= " + peakKb + "\n");
        },
        Qt::SingleShotConnection);
    return QGuiApplication::exec();
}
