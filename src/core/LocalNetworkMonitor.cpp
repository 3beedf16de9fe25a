/*
 * Reduces Qt's reachability levels to one online flag that starts as true. Both ways in, the
 * constructor with a given service and followDefaultBackend, lead to attach, which takes the
 * current level and then follows changes.
 */
#include "LocalNetworkMonitor.h"

#include <QDebug>

namespace {

QNetworkInformation* defaultNetworkInformation()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    return QNetworkInformation::instance();
}

} // namespace

LocalNetworkMonitor::LocalNetworkMonitor(QObject* parent)
    : QObject(parent)
{
}

void LocalNetworkMonitor::followDefaultBackend()
{
    // Prevents a second connection to the same signal. Without a backend the pointer stays null,
    // so a later call tries again.
    if (m_information)
        return;
    attach(defaultNetworkInformation());
}

LocalNetworkMonitor::LocalNetworkMonitor(QNetworkInformation* information, QObject* parent)
    : QObject(parent)
{
    attach(information);
}

void LocalNetworkMonitor::attach(QNetworkInformation* information)
{
    m_information = information;
    if (!m_information) {
        qInfo().noquote() << "Local network reachability is unavailable; requests remain enabled";
        return;
    }
    // The signal reports changes alone, so the present level has to be read once here.
    applyReachability(m_information->reachability());
    connect(m_information, &QNetworkInformation::reachabilityChanged, this, &LocalNetworkMonitor::applyReachability);
}

void LocalNetworkMonitor::applyReachability(QNetworkInformation::Reachability reachability)
{
    const bool online = reachability != QNetworkInformation::Reachability::Disconnected;
    if (online == m_online)
        return;
    // Stored before the signal, so a handler that reads online() sees the new value.
    m_online = online;
    qInfo().noquote() << "Local network availability changed:" << online;
    emit onlineChanged();
}
