/*
 * Hosts one cashier page in a QML engine and times calls into its functions. The constructor
 * prepares the engine and settings, createPage then builds the page against whatever the context
 * holds by that time, and showInWindow and call work on that page, so they must come after it.
 * Failing to load or to show the page ends the program.
 */
#include "PageBench.h"

#include "BenchWaits.h"
#include "IdlePaymentControllers.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

// Pulls in the statically linked plugin of the module that the page source imports.
Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

namespace bench {

void useSoftwareRendering()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

PageBench::PageBench()
{
    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_settings.insert(QStringLiteral("themeMode"), QStringLiteral("light"));
    m_settings.insert(QStringLiteral("pageTheme"), QString());
    m_settings.insert(QStringLiteral("systemDarkMode"), false);
    context()->setContextProperty(QStringLiteral("settingsController"), &m_settings);
}

// The page goes first, while the controllers it binds to still exist, then its window and the engine.
PageBench::~PageBench()
{
    m_page.reset();
    m_window.reset();
    m_engine.reset();
    m_idle.reset();
}

QQmlContext* PageBench::context() const
{
    return m_engine->rootContext();
}

IdlePaymentControllers& PageBench::publishIdlePaymentControllers()
{
    m_idle = std::make_unique<IdlePaymentControllers>(context());
    return *m_idle;
}

QObject* PageBench::createPage(const char* source)
{
    QQmlComponent component(m_engine.get());
    // The URL only names the source, for error messages and relative paths; no such file is read.
    component.setData(source, QUrl::fromLocalFile(QStringLiteral("page.qml")));
    m_page.reset(component.create());
    if (!m_page)
        qFatal("cashier page: %s", qPrintable(component.errorString()));
    return m_page.get();
}

void PageBench::showInWindow()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(1280, 800);
    qobject_cast<QQuickItem*>(m_page.get())->setParentItem(m_window->contentItem());
    m_window->show();
    m_window->requestActivate();
    if (!waitUntil([this] { return m_window->isExposed(); }, 5000))
        qFatal("the window was not shown");
    QCoreApplication::processEvents();
}

int PageBench::call(const char* function, const QString& text) const
{
    QVariant result;
    // Functions written in QML without type annotations take and return QVariant, so both
    // arguments are declared that way to match. A call that fails leaves result invalid, which
    // reads as 0.
    QMetaObject::invokeMethod(m_page.get(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, text));
    return result.toInt();
}

Figure PageBench::measureCalls(
    const QString& label, const char* function, const QString (&texts)[2], int repetitions) const
{
    int turn = 0;
    return measure(label, QStringLiteral("ms"), false, repetitions, [&] {
        const double start = nowSeconds();
        // The increment comes first, so the first call takes texts[1]: a page already holding
        // texts[0] sees a change from the first sample on.
        call(function, texts[++turn % 2]);
        return (nowSeconds() - start) * 1000.0;
    });
}

} // namespace bench
