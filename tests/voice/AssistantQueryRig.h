/*
 * Builds the voice assistant on top of real repositories and controllers whose requests end at a
 * scripted local backend. A test sets the answers, puts a question to the assistant, and then
 * reads both what was said and which requests were sent. The members depend on each other in
 * declaration order: the session comes before the settings files placed in its folders, and the
 * assistant comes after the controllers it is given, so destruction takes the assistant down
 * before them. The fixed clock makes the date ranges of a question predictable.
 */
#pragma once

#include "../backend/BackendSession.h"
#include "AssistantRecordFixtures.h"
#include "FakeClock.h"
#include "MessageCapture.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/TransactionRepository.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyRepository.h"
#include "orders/OrderController.h"
#include "payment/PaymentController.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"
#include "voice/VoiceAssistantController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QUrlQuery>

#include <memory>

// The assistant over the real repositories and controllers, talking to the fake merchant
// backend on a real socket; the clock stands at 10:00 on Wednesday 15 May 2024.
struct AssistantQueryRig {
    // The initializers can use the session's folders and the legacy settings because those members
    // are declared earlier and already exist.
    AssistantQueryRig()
        : store(&legacy, session.folders.configHome() + QStringLiteral("/Norvaly/config.json"))
        , settings(&store, store.load(defaultSettings()))
    {
        session.tokens->setTokens(QStringLiteral("access"), QStringLiteral("refresh"));
        client = std::make_unique<AuthenticatedHttpClient>(session.client.get(), session.tokens.get());
        transactions = std::make_unique<TransactionRepository>(client.get());
        groupBuyRepository = std::make_unique<GroupBuyRepository>(client.get(), session.settings.get());
        payment = std::make_unique<PaymentController>(transactions.get(), session.settings.get(), session.backendClock);
        orders = std::make_unique<OrderController>(transactions.get(), nullptr);
        groupBuy = std::make_unique<GroupBuyController>(groupBuyRepository.get(), session.settings.get());
        // Switched on before the assistant is built, so it finds the feature enabled from the
        // start.
        settings.setAiVoiceAssistantEnabled(true);
        assistant = std::make_unique<VoiceAssistantController>(&settings, payment.get(), transactions.get(),
            orders.get(), groupBuyRepository.get(), groupBuy.get(), nullptr);
        assistant->setClock(&clock);
        // Connected before any question can be asked, so no message is missed. The lambda keeps
        // the address of the rig, which must therefore stay where it was built.
        QObject::connect(assistant.get(), &VoiceAssistantController::lastMessageChanged,
            [this] { heard.append(assistant->lastMessage()); });
        // Empty lists as a starting point: a query the test has not scripted finds no records,
        // where a missing route would answer 404.
        answerPayments(QJsonArray());
        answerGroupBuy(QJsonArray());
    }

    bool isValid() const { return session.isValid(); }

    // Terminals as the backend lists them, loaded the way the payment tab loads them.
    void loadTerminals(const QJsonArray& terminals)
    {
        // The route is set first because the call below asks for it.
        session.backend.setJsonRoute(
            "GET", BackendSession::apiPath(QStringLiteral("terminal/list/client")), BackendSession::ok(terminals));
        payment->loadTerminals();
    }
    // Replaces the earlier answer. A delay holds the reply back, which lets a test act while the
    // query is still open.
    void answerPayments(const QJsonValue& records, int delayMs = 0)
    {
        session.backend.setJsonRoute("GET", BackendSession::apiPath(QStringLiteral("transaction/list")),
            BackendSession::ok(records), 200, delayMs);
    }
    void answerGroupBuy(const QJsonValue& records)
    {
        // Both history paths give the same records, so the answer does not depend on which one a
        // query uses.
        for (const char* path : { "gdpk/history", "gdpk/manage-history" })
            session.backend.setJsonRoute(
                "GET", BackendSession::apiPath(QString::fromLatin1(path)), BackendSession::ok(records));
    }

    // Takes the path without the API prefix, as in "transaction/list", and adds it the same way as
    // the answers above.
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        return session.backend.requestsTo(BackendSession::apiPath(path));
    }
    // The query items of a request as "key=value", in the order sent.
    static QStringList queryItems(const RecordedRequest& request)
    {
        // Values are decoded for easy comparison: "page=1&name=a%20b" becomes "page=1" and "name=a
        // b".
        QStringList items;
        for (const auto& [key, value] : QUrlQuery(request.query).queryItems(QUrl::FullyDecoded))
            items.append(key + QLatin1Char('=') + value);
        return items;
    }

    // Every reply in order: those spoken so far, then those still waiting in the queue.
    QStringList replies() const { return heard + assistant->replyQueue(); }

    // Declared first so that it is already capturing while the other members are built, and still
    // there while they are destroyed.
    MessageCapture logs { "cashier.voice" };
    BackendSession session;
    QSettings legacy { session.folders.configHome() + QStringLiteral("/Norvaly/legacy.ini"), QSettings::IniFormat };
    SettingsStore store;
    SettingsController settings;
    FakeClock clock { QDateTime(QDate(2024, 5, 15), QTime(10, 0)) };
    std::unique_ptr<AuthenticatedHttpClient> client;
    std::unique_ptr<TransactionRepository> transactions;
    std::unique_ptr<GroupBuyRepository> groupBuyRepository;
    std::unique_ptr<PaymentController> payment;
    std::unique_ptr<OrderController> orders;
    std::unique_ptr<GroupBuyController> groupBuy;
    std::unique_ptr<VoiceAssistantController> assistant;
    // Each message the assistant has announced, oldest first; replies() adds the queue that is
    // still waiting.
    QStringList heard;
};
