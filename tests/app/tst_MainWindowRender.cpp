/*
 * Checks the app's text and window drawing in two independent steps: glyphs painted straight into
 * images with the application font, then the root QML window loaded, exposed, grabbed and examined
 * pixel by pixel.
 */
#include "AppQmlPlugin.h"
#include "core/QmlSelfCheck.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

// The main window renders, and Chinese text comes out as glyphs, not boxes.
class tst_MainWindowRender : public QObject {
    Q_OBJECT

private:
    // Canvas, font and position are fixed, so two results differ only through their text; an empty
    // string leaves the image plain white.
    static QImage renderGlyph(const QString& text)
    {
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font = QGuiApplication::font();
        font.setPixelSize(32);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
        return image;
    }

private slots:
    void initTestCase()
    {
        // Both choices must precede the first window and the first loaded Controls QML, since Qt
        // does not apply them afterwards.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void chineseGlyphsAreDistinct()
    {
        QVERIFY2(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(),
            "no Simplified Chinese font installed");
        // Missing glyphs all draw the same box; real ones differ.
        const QImage a = renderGlyph(QStringLiteral("收"));
        const QImage b = renderGlyph(QStringLiteral("款"));
        QVERIFY(a != b);
        // Compares with a blank canvas, so the first character must have left some ink.
        QVERIFY(a != renderGlyph(QString()));
    }

    void mainWindowShowsAndGrabs()
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QString::fromLatin1(qmlImportPath));
        engine.load(QUrl(QString::fromLatin1(appRootQmlUrl)));
        // A failed load leaves no root objects, so this also guards the first() call below.
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        const QImage shot = window->grabWindow();
        QVERIFY(!shot.isNull());
        const QString out = QStringLiteral(CASHIER_BINARY_DIR "/screenshots");
        QDir().mkpath(out);
        // Saved before the pixel count, so the picture is there to inspect when that check fails.
        QVERIFY(shot.save(out + QStringLiteral("/main-window.png")));

        // Something other than the background colour is drawn in the middle.
        const QRgb background = shot.pixel(5, 5);
        int inked = 0;
        // Scans 300 x 60 = 18,000 pixels, of which over 200 must differ; the grab must be at least
        // that large.
        for (int y = shot.height() / 2 - 30; y < shot.height() / 2 + 30; ++y)
            for (int x = shot.width() / 2 - 150; x < shot.width() / 2 + 150; ++x)
                inked += shot.pixel(x, y) != background;
        QVERIFY2(inked > 200, qPrintable(QString::number(inked)));
    }
};

QTEST_MAIN(tst_MainWindowRender)
#include "tst_MainWindowRender.moc"
