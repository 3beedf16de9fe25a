#pragma once

#include "platform/SingleInstanceLock.h"

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

inline constexpr const char* singleInstanceMutexName = "Local\\NorvalyCashierPro.SingleInstance.Mutex";

// The session-wide "already running" marker, held by start-up for the whole run.
struct SingleInstanceMutex {
    // Null until created; the lock is given up when the record goes.
    std::unique_ptr<SingleInstanceLock> handle;
    bool alreadyExists = false;
};

// The endpoint name the running instance listens on (mapped per user underneath).
QString singleInstanceServerName();

// Creates or opens the mutex; a handle already in the record (a test's) is used as is.
bool createSingleInstanceMutex(SingleInstanceMutex& mutex, QString* error);

// One attempt to deliver "show\n" to the running instance.
bool notifyRunningInstance(const QString& name);
// Blocks the calling thread between attempts; only for start-up, before the event loop.
bool notifyRunningInstanceWithRetry(const QString& name, int attempts, int delayMs);

// The running instance's local endpoint: every message a later start sends
// becomes one activationRequested().
class DesktopSingleInstanceServer : public QObject {
    Q_OBJECT
public:
    DesktopSingleInstanceServer(const QString& name, QObject* parent);
    ~DesktopSingleInstanceServer() override;

    // Starts the endpoint, or finds that another instance answers
    // (error "existing instance notified"), or recovers a stale endpoint.
    bool listen(QString* error);

    QString name() const { return m_name; }
    // The socket path in use; empty while not listening.
    QString fullServerName() const;

signals:
    void activationRequested();

private:
    void acceptPendingConnections();
    void consumeActivation(QLocalSocket* socket);
    bool listenOnce(const QString& path, QString* error);

    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
};
