#pragma once

#include "ShellFixture.h"
#include "TestFolders.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace bench {

// The cashier page on the page tests' fixture: the app's QML module, the fake peers and real
// controllers the options ask for, and the tests' stand-ins for the rest. Exits when a peer does
// not start or the page does not load.
class ShellPageBench {
public:
    explicit ShellPageBench(const ShellFixture::Options& options);
    ShellPageBench(const ShellPageBench&) = delete;
    ShellPageBench& operator=(const ShellPageBench&) = delete;

    // What the fixture published under that name on the engine's context.
    QObject* published(const char* name) const;
    // The page in a shown 1280×800 window, once the window is exposed.
    QObject* showPage();
    // The station's whole window (App.qml) instead of the page alone, once it is exposed; it makes
    // the page at the login, and its floating window and notices when they are first wanted.
    QQuickWindow* showShell();
    // The page goes first, while the peers and the ports it uses are still there.
    void closePage() { m_page.reset(); }

private:
    TestFolders m_folders;
    QQmlEngine m_engine;
    // Lives as long as the process: the controllers it made are still referenced while the
    // engine goes.
    ShellFixture* m_fixture = nullptr;
    QQuickWindow m_window;
    std::unique_ptr<QObject> m_page;
};

} // namespace bench
