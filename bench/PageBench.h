#pragma once

#include "BenchTable.h"

#include <QObject>
#include <QQmlPropertyMap>
#include <QString>

#include <memory>

class QQmlContext;
class QQmlEngine;
class QQuickWindow;
struct IdlePaymentControllers;

namespace bench {

// Software rendering, as the page tests render; runs before the application object exists.
void useSoftwareRendering();

// The cashier page in a QML engine as the station loads it: the app's QML module from its
// resources, the Basic style, and a settings map published as settingsController with the light
// theme. A benchmark adds its settings and publishes its controllers on context() before createPage().
class PageBench {
public:
    PageBench();
    ~PageBench();
    PageBench(const PageBench&) = delete;
    PageBench& operator=(const PageBench&) = delete;

    QQmlContext* context() const;
    QQmlPropertyMap& settings() { return m_settings; }
    // An idle payment and keypad published under the station's names; they outlive the page.
    IdlePaymentControllers& publishIdlePaymentControllers();

    // The page from QML source, a bare 1280×800 CashierPage unless given; exits when it does not load.
    QObject* createPage(const char* source = "import MerloApp\nCashierPage { width: 1280; height: 800 }");
    QObject* page() const { return m_page.get(); }
    // Puts the page into a shown 1280×800 window and returns once the window is exposed and the
    // page has had one more turn of the event loop (it focuses its amount field a turn after it shows).
    void showInWindow();
    // Calls a page function with one text and returns its whole-number result.
    int call(const char* function, const QString& text) const;
    // Times `function` in milliseconds over the two texts in turn, so that every call gets a
    // text other than the one before.
    Figure measureCalls(const QString& label, const char* function, const QString (&texts)[2], int repetitions) const;

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QQmlPropertyMap m_settings;
    std::unique_ptr<IdlePaymentControllers> m_idle;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_page;
};

} // namespace bench
