/*
 * Runs the cashier page or the whole station window against a fixture of fake peers. The
 * constructor sets up the import path, a configuration folder and the fixture before any QML is
 * created; showPage or showShell then builds the root object and waits until its window is
 * exposed. Both keep that root in m_page, so the later call replaces the earlier one's.
 */
#include "ShellPageBench.h"

#include "BenchWaits.h"
#include "QmlContextFakes.h"
#include "core/QmlSelfCheck.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>

using namespace Qt::StringLiterals;

namespace bench {

ShellPageBench::ShellPageBench(const ShellFixture::Options& options)
{
    m_engine.addImportPath(u"qrc:/qt/qml"_s);
    const QString config = m_folders.configHome() + u"/bench"_s;
    // The folder is made before the fixture is given its path.
    QDir().mkpath(config);
    m_fixture = new ShellFixture(m_engine, config, options);
    if (!m_fixture->isReady())
        qFatal("the fake peers did not start");
    publishQmlContextFakes(&m_engine, QStringLiteral(CASHIER_QML_CASHIER_SUPPORT_DIR "/PendingControllers.qml"));
}

QObject* ShellPageBench::published(const char* name) const
{
    // An unknown name, or one that holds no object, gives null here and ends the program.
    QObject* object = m_engine.rootContext()->contextProperty(QString::fromLatin1(name)).value<QObject*>();
    if (!object)
        qFatal("no %s published", name);
    return object;
}

QObject* ShellPageBench::showPage()
{
    m_window.resize(1280, 800);
    QQmlComponent component(&m_engine);
    component.setData("import MerloApp\nCashierPage { width: 1280; height: 800 }", QUrl::fromLocalFile(u"page.qml"_s));
    m_page.reset(component.create());
    if (!m_page)
        qFatal("cashier page: %s", qPrintable(component.errorString()));
    // Sets only the visual parent, which puts the page on screen; m_page still holds the object.
    qobject_cast<QQuickItem*>(m_page.get())->setParentItem(m_window.contentItem());
    m_window.show();
    m_window.requestActivate();
    if (!waitUntil([this] { return m_window.isExposed(); }, 5000))
        qFatal("the window was not shown");
    return m_page.get();
}

QQuickWindow* ShellPageBench::showShell()
{
    QQmlComponent component(&m_engine, QUrl(QString::fromLatin1(appRootQmlUrl)));
    m_page.reset(component.create());
    // Null both when loading failed and when the root is not a window.
    auto* window = qobject_cast<QQuickWindow*>(m_page.get());
    if (!window)
        qFatal("station window: %s", qPrintable(component.errorString()));
    // Nothing here shows the window: the root QML must make itself visible, or the wait below runs
    // out after 5 seconds.
    window->requestActivate();
    if (!waitUntil([window] { return window->isExposed(); }, 5000))
        qFatal("the station window was not shown");
    return window;
}

} // namespace bench
