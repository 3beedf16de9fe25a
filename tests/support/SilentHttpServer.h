#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A raw HTTP peer on 127.0.0.1 that answers every GET with a 200 header promising
// contentLength bytes and then sends only what the test pushes with send(): a
// server that goes silent, or closes with closeAll(), mid-transfer.
class SilentHttpServer : public QTcpServer {
public:
    explicit SilentHttpServer(qint64 contentLength, QObject* parent = nullptr)
        : QTcpServer(parent)
        , m_contentLength(contentLength)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequestBytes(socket); });
            }
        });
    }

    bool start() { return listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }

    // Body bytes to every client whose headers went out.
    void send(const QByteArray& bytes)
    {
        for (const QPointer<QTcpSocket>& socket : m_answered) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(bytes);
                socket->flush();
            }
        }
    }
    int answeredCount() const { return int(m_answered.size()); }
    // Ends every answered connection after what was sent: a peer that stops mid-answer.
    void closeAll()
    {
        for (const QPointer<QTcpSocket>& socket : m_answered) {
            if (socket)
                socket->disconnectFromHost();
        }
    }

private:
    void onRequestBytes(QTcpSocket* socket)
    {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n") || m_answered.contains(socket))
            return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(m_contentLength) + "\r\n\r\n");
        socket->flush();
        m_answered.append(socket);
    }

    qint64 m_contentLength;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<QPointer<QTcpSocket>> m_answered;
};
