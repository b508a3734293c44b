#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP server on 127.0.0.1 inside the test, for the title lookup's
// worker thread to fetch from while the test runs the event loop. Pages are put
// by path; hold() keeps every answer back until release().
class PageServer final : public QObject {
public:
    PageServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &PageServer::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return m_server.isListening(); }
    // "http://127.0.0.1:PORT" followed by `path` (which starts with '/').
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + path;
    }
    void put(const QString& path, const QByteArray& body) { m_pages.insert(path, body); }
    void remove(const QString& path) { m_pages.remove(path); }
    void hold() { m_holding = true; }
    void release()
    {
        m_holding = false;
        const QList<QPointer<QTcpSocket>> held = std::exchange(m_held, {});
        for (const QPointer<QTcpSocket>& socket : held)
            if (socket)
                answer(socket);
    }
    // The paths asked for, in order.
    const QStringList& requests() const { return m_requests; }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void read(QTcpSocket* socket)
    {
        QByteArray& request = m_partial[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        m_partial.remove(socket);
        const QString path = words.size() > 1 ? QString::fromLatin1(words.at(1)) : QString();
        m_requests << path;
        socket->setProperty("path", path);
        if (m_holding)
            m_held << QPointer<QTcpSocket>(socket);
        else
            answer(socket);
    }
    void answer(QTcpSocket* socket)
    {
        const QString path = socket->property("path").toString();
        const bool found = m_pages.contains(path);
        const QByteArray body = found ? m_pages.value(path) : QByteArray("<html><title>404</title></html>");
        QByteArray reply = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        reply += "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: ";
        reply += QByteArray::number(body.size());
        reply += "\r\n\r\n";
        reply += body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, QByteArray> m_pages;
    QHash<QTcpSocket*, QByteArray> m_partial;
    QList<QPointer<QTcpSocket>> m_held;
    QStringList m_requests;
    bool m_holding = false;
};
