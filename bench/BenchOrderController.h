#pragma once

#include "backend/QtHttpClient.h"
#include "backend/TransactionRepository.h"
#include "orders/OrderController.h"

#include <QQmlContext>
#include <QUrl>

// The station's order controller published under its name, so a cashier page measured on its own
// reads its order lists by the controller's rules as the station does. By default nothing asks it
// to load: its client points at a local port nobody serves; a benchmark that loads gives its peer's
// address. It must outlive the page.
struct BenchOrderController {
    explicit BenchOrderController(const QUrl& baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/")))
        : client(baseUrl)
    {
    }

    QtHttpClient client;
    TransactionRepository repository { &client };
    OrderController orders { &repository, nullptr };

    void publish(QQmlContext* context) { context->setContextProperty(QStringLiteral("orderController"), &orders); }
};
