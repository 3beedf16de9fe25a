#pragma once

#include <QNetworkInformation>
#include <QObject>

// Tells whether the computer has a network at all. Only a definite
// "disconnected" counts as offline, so a monitor that cannot tell never blocks requests.
class LocalNetworkMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
public:
    // Online until followDefaultBackend() is called.
    explicit LocalNetworkMonitor(QObject* parent = nullptr);
    // Follows the given service instance; null behaves as a machine without a backend.
    LocalNetworkMonitor(QNetworkInformation* information, QObject* parent);

    bool online() const { return m_online; }
    // Follows Qt's network-information service, loading its default backend if needed. The backend
    // loads plugins and asks the system bus, so the station calls this once its window is up.
    void followDefaultBackend();
    void applyReachability(QNetworkInformation::Reachability reachability);

signals:
    void onlineChanged();

private:
    void attach(QNetworkInformation* information);

    QNetworkInformation* m_information = nullptr;
    bool m_online = true;
};
