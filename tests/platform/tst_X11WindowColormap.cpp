#include "platform/X11WindowColormap.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

const xcb_screen_t* screen()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
}

struct Attributes {
    xcb_visualid_t visual = 0;
    xcb_colormap_t colormap = 0;
};

// The window's visual and colormap as the X server has them.
std::optional<Attributes> attributesOf(const QWindow& window)
{
    xcb_connection_t* c = connection();
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window.winId())), nullptr),
        &std::free);
    if (!reply)
        return std::nullopt;
    return Attributes { reply->visual, reply->colormap };
}

} // namespace

// The colormap rule on a real X server, with the windows Qt makes there.
class tst_X11WindowColormap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    // A window on the screen's visual gets the screen's colormap, made before the rule or after it;
    // a window with an alpha channel is on another visual and keeps the colormap made for it.
    void windowsGetTheScreensColormap_data()
    {
        QTest::addColumn<bool>("madeFirst");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("made after the rule") << false << false;
        QTest::newRow("made before the rule") << true << false;
        QTest::newRow("with an alpha channel") << false << true;
    }

    void windowsGetTheScreensColormap()
    {
        QFETCH(bool, madeFirst);
        QFETCH(bool, alpha);
        QWindow window;
        window.setSurfaceType(QSurface::RasterSurface);
        if (alpha) {
            QSurfaceFormat format = window.format();
            format.setAlphaBufferSize(8);
            window.setFormat(format);
        }
        window.setGeometry(10, 10, 120, 80);
        std::optional<X11WindowColormap> rule;
        if (madeFirst) {
            window.create();
            const auto own = attributesOf(window);
            QVERIFY(own);
            // Qt's own colormap, else the rule would have nothing to do.
            QVERIFY(own->colormap != screen()->default_colormap);
        }
        rule.emplace(connection());
        window.create();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto attributes = attributesOf(window);
        QVERIFY(attributes);
        if (alpha) {
            if (attributes->visual == screen()->root_visual)
                QSKIP("this X server has no visual with an alpha channel");
            QVERIFY(attributes->colormap != screen()->default_colormap);
        } else {
            QCOMPARE(attributes->visual, screen()->root_visual);
            QCOMPARE(attributes->colormap, screen()->default_colormap);
        }
    }

    // Once the rule is gone, windows keep the colormap Qt makes for them.
    void endsWithTheRule()
    {
        {
            X11WindowColormap rule(connection());
        }
        QWindow window;
        window.setSurfaceType(QSurface::RasterSurface);
        window.create();
        const auto attributes = attributesOf(window);
        QVERIFY(attributes);
        QVERIFY(attributes->colormap != screen()->default_colormap);
    }
};

QTEST_MAIN(tst_X11WindowColormap)
#include "tst_X11WindowColormap.moc"
