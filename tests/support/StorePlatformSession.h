#pragma once

#include "FakeStorePlatform.h"
#include "groupbuy/GroupBuyController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Signs the controller in to the fake store platform as the sign-in sheet does: the platform knows
// the account and offers one store, which the login picks. The login, store list and store switch
// requests stay on the platform's record. False when the controller did not end up in that store.
inline bool signInToStorePlatform(FakeStorePlatform& platform, GroupBuyController& controller,
    const QString& account = QStringLiteral("alice"), const QString& password = QStringLiteral("pw"),
    const QString& storeId = QStringLiteral("s-1"))
{
    platform.addAccount(account, password);
    platform.setStores(QJsonArray { QJsonObject { { QStringLiteral("id"), storeId } } }, storeId);
    return controller.loginZel(account, password) && controller.zelAuthenticated()
        && controller.zelStoreId() == storeId;
}

// The controller state that no public call reaches in one step. Use signInToStorePlatform and the
// controller's own calls wherever they give the state a test needs.
class GroupBuyControllerTestAccess {
public:
    // The session switched on at once and announced once. A real login announces the session
    // before its store requests run, so a poll timer started by the announcement could fire inside it.
    static void setSession(
        GroupBuyController& c, const QString& account, const QString& password, const QString& storeId)
    {
        c.m_zelAuthenticated = true;
        c.m_zelAccount = account;
        c.m_zelPassword = password;
        c.m_zelStoreId = storeId;
        emit c.zelSessionChanged();
    }
    // Loaded lists in place, for a controller without a repository.
    static void setHistoryJson(GroupBuyController& c, const QString& json) { c.setHistoryJson(json); }
    static void setZelHistoryJson(GroupBuyController& c, const QString& json) { c.m_zelHistoryJson = json; }
    // The store changed under a running orders load without the switch's own reset.
    static void setStoreSilently(GroupBuyController& c, const QString& storeId) { c.m_zelStoreId = storeId; }
    // An orders load of the current session and store, started or queued behind the running one.
    static void startOrdersLoad(GroupBuyController& c, const QString& keyword)
    {
        GroupBuyController::ZelOrdersLoadRequest request = sessionRequest(c);
        request.keyword = keyword;
        c.startZelOrdersLoad(request);
    }
    static void queueOrdersLoad(GroupBuyController& c) { c.m_queuedZelOrdersRequest = sessionRequest(c); }
    // The coupon a later use is checked against.
    static QString currentCouponCode(const GroupBuyController& c) { return c.m_currentCouponCode; }
    static int currentCouponType(const GroupBuyController& c) { return c.m_currentCouponType; }

private:
    static GroupBuyController::ZelOrdersLoadRequest sessionRequest(const GroupBuyController& c)
    {
        GroupBuyController::ZelOrdersLoadRequest request;
        request.storeId = c.m_zelStoreId;
        request.account = c.m_zelAccount;
        request.password = c.m_zelPassword;
        return request;
    }
};
