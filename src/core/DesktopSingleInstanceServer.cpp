/*
 * Lets a second start of the program wake the running instance. A lock record tells whether
 * another instance exists, and a local socket carries the wake-up: notifyRunningInstance()
 * connects and sends one line, and the listening side turns it into activationRequested().
 * listen() binds the path, or learns that somebody answers there, or clears a dead endpoint and
 * binds again. Sender and listener both map the name through userLocalEndpointName(), so they meet
 * only when given the same name.
 */
#include "DesktopSingleInstanceServer.h"

#include "CoreLogging.h"
#include "platform/PlatformFactory.h"
#include "platform/SingleInstanceLock.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {

const QString existingInstanceNotified = QStringLiteral("existing instance notified");

} // namespace

QString singleInstanceServerName()
{
    return QStringLiteral("NorvalyCashierPro.SingleInstance");
}

bool createSingleInstanceMutex(SingleInstanceMutex& mutex, QString* error)
{
    if (!mutex.handle)
        mutex.handle = PlatformFactory::createSingleInstanceLock(QString::fromLatin1(singleInstanceMutexName));
    if (mutex.handle->create(error)) {
        mutex.alreadyExists = mutex.handle->alreadyExists();
        return true;
    }
    // A lock that could not be created is dropped, so that the next call makes a fresh one.
    mutex.handle.reset();
    mutex.alreadyExists = false;
    return false;
}

// True means that an instance accepted the connection within 350 ms; the outcome of the write is
// not part of the answer.
bool notifyRunningInstance(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(userLocalEndpointName(name), QIODevice::WriteOnly);
    if (!socket.waitForConnected(350))
        return false;
    socket.write("show\n", 5);
    socket.flush();
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

bool notifyRunningInstanceWithRetry(const QString& name, int attempts, int delayMs)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (notifyRunningInstance(name))
            return true;
        // The pause follows the last attempt too: 3 attempts at 100 ms sleep 300 ms in all before
        // false. The floor of 1 keeps a negative delay from turning into a huge unsigned one.
        QThread::msleep(static_cast<unsigned long>(qMax(delayMs, 1)));
    }
    return false;
}

DesktopSingleInstanceServer::DesktopSingleInstanceServer(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_server(std::make_unique<QLocalServer>())
{
    // Only this user may connect; the endpoint also sits in the user's own runtime folder.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] { acceptPendingConnections(); });
}

DesktopSingleInstanceServer::~DesktopSingleInstanceServer() = default;

QString DesktopSingleInstanceServer::fullServerName() const
{
    return m_server->isListening() ? m_server->fullServerName() : QString();
}

bool DesktopSingleInstanceServer::listen(QString* error)
{
    // A blank name turns the endpoint off: that counts as success, though nothing listens.
    if (m_name.trimmed().isEmpty())
        return true;
    const QString path = userLocalEndpointName(m_name);
    QString firstError;
    if (listenOnce(path, &firstError)) {
        qCInfo(lcCore).noquote() << "Desktop single instance server listening:" << m_name;
        return true;
    }
    // Asked before the path is removed, since removal would cut a live instance off from later
    // starts. The question is itself a wake-up for the instance that answers.
    if (notifyRunningInstance(m_name)) {
        if (error)
            *error = existingInstanceNotified;
        return false;
    }
    // Nobody answers: the endpoint was left behind by an instance that died.
    QLocalServer::removeServer(path);
    QString secondError;
    if (listenOnce(path, &secondError)) {
        qCInfo(lcCore).noquote() << "Desktop single instance server recovered stale endpoint:" << m_name;
        return true;
    }
    if (error)
        *error = QStringLiteral("%1；%2").arg(firstError, secondError);
    return false;
}

bool DesktopSingleInstanceServer::listenOnce(const QString& path, QString* error)
{
    // With access options Qt binds aside and renames over the path, which would
    // silently take the endpoint from a running instance; an existing path is in use.
    const QFileInfo existing(path);
    // exists() follows links and is false for a dangling one, so the link itself is tested as
    // well.
    if (existing.exists() || existing.isSymLink()) {
        *error = QStringLiteral("QLocalServer::listen: Address in use");
        return false;
    }
    if (m_server->listen(path))
        return true;
    *error = m_server->errorString();
    return false;
}

void DesktopSingleInstanceServer::acceptPendingConnections()
{
    while (m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { consumeActivation(socket); });
        // Data that came before readyRead was connected may raise no further signal, so it is
        // taken here.
        if (socket->bytesAvailable() > 0)
            consumeActivation(socket);
    }
}

void DesktopSingleInstanceServer::consumeActivation(QLocalSocket* socket)
{
    // Whatever arrived counts as one request; the content is never parsed.
    socket->readAll();
    // Cut before the signal goes out, so that a message arriving in two pieces still gives one
    // activation.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    emit activationRequested();
    socket->disconnectFromServer();
}
