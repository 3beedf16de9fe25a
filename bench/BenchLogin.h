#pragma once

#include "DemoRoutes.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace bench {

// Logs the station's login controller in with the fake backend's account; a bench cannot go on without it.
inline void logInToFakeBackend(QObject* login)
{
    login->setProperty("account", QString::fromLatin1(DemoRoutes::account));
    login->setProperty("password", QString::fromLatin1(DemoRoutes::password));
    bool loggedIn = false;
    QMetaObject::invokeMethod(login, "login", Q_RETURN_ARG(bool, loggedIn));
    if (!loggedIn)
        qFatal("login on the fake backend failed");
}

} // namespace bench
