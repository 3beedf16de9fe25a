#pragma once

#include <QNetworkInformation>
#include <QObject>

// Tells whether the computer has a network at all. Only a definite
// "disconnected" counts as offline, so a monitor that cannot tell never blocks requests.
class LocalNetworkMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
public:
    // Follows Qt's network-information service, loading its default backend if needed.
    explicit LocalNetworkMonitor(QObject* parent = nullptr);
    // Follows the given service instance; null behaves as a machine without a backend.
    LocalNetworkMonitor(QNetworkInformation* information, QObject* parent);

    bool online() const { return m_online; }
    void applyReachability(QNetworkInformation::Reachability reachability);

signals:
    void onlineChanged();

private:
    void attach(QNetworkInformation* information);

    QNetworkInformation* m_information = nullptr;
    bool m_online = true;
};
