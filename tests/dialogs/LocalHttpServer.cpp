/*
 * Answers HTTP requests on the loopback address from a table of scripted responses, one request
 * per connection. `accept` gathers a socket's bytes until the header is complete, then hands the
 * target to `answer`, which records it, looks it up and writes the head and the body, either at
 * once or piece by piece from a timer. Signals drive all of it, so the event loop must run for a
 * client to get an answer. A route has to be set before its request arrives.
 */
#include "LocalHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

LocalHttpServer::LocalHttpServer() {
    // Port 0 lets the system choose a free port, which `url()` then reads back.
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
}

LocalHttpServer::~LocalHttpServer() {
    server.close();
}

void LocalHttpServer::route(const QString& target, Response response) {
    routes.insert(target, std::move(response));
}

QUrl LocalHttpServer::url(const QString& target) const {
    // The target is filled in last, so a percent escape in it, such as %20, is not taken for a
    // place marker.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(target));
}

void LocalHttpServer::accept() {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        socket->setParent(this);
        ++connections;
        // A header can arrive over several reads, so the buffer is shared and outlives each call
        // of the lambda.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            request->append(socket->readAll());
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // "GET /target HTTP/1.1"
            const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
            request->clear();
            // Later bytes are ignored, as each connection gets one answer. The `disconnected`
            // handler stays connected and keeps the count right.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            answer(socket, words.size() > 1 ? words[1] : QByteArray("/"));
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --connections;
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::answer(QTcpSocket* socket, const QByteArray& target) {
    received.append(QString::fromLatin1(target));
    Response response;
    const auto found = routes.constFind(QString::fromLatin1(target));
    if (found != routes.constEnd()) {
        response = *found;
    } else {
        response.status = 404;
        response.body = "<html><body>Not Found</body></html>";
    }
    if (response.silent)
        return;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Answer\r\n";
    if (response.announcedLength >= 0)
        head += "Content-Length: " + QByteArray::number(response.announcedLength) + "\r\n";
    else if (!response.endless && !response.chunked)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (response.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);

    QByteArray body = response.body;
    // The head is already written, so a stalled answer still announces the full length: a 10-byte
    // body with `stallAfter` 4 promises 10 bytes and sends 4.
    if (response.stallAfter >= 0)
        body.truncate(response.stallAfter);
    const bool closeAtEnd = response.stallAfter < 0;
    const bool chunked = response.chunked;
    // A chunk starts with its size in hexadecimal, so 26 bytes are sent under "1a".
    const auto frame = [chunked](const QByteArray& piece) {
        return chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece;
    };
    const QByteArray lastChunk = chunked && closeAtEnd ? QByteArray("0\r\n\r\n") : QByteArray();
    if (response.pieceSize <= 0 && !response.endless) {
        // Framing an empty body would yield a zero-size chunk, which already marks the end, so it
        // is left out.
        socket->write((body.isEmpty() ? QByteArray() : frame(body)) + lastChunk);
        if (closeAtEnd)
            socket->disconnectFromHost();
        return;
    }
    // One piece per timer tick, so that the client's event loop sees the download grow.
    const int pieceSize = response.pieceSize > 0 ? response.pieceSize : int(body.size());
    // Holds the bytes still to be sent, shared between ticks.
    auto rest = std::make_shared<QByteArray>(body);
    auto timer = new QTimer(socket);
    timer->setInterval(response.pauseMs);
    QPointer<QTcpSocket> guard(socket);
    const bool endless = response.endless;
    connect(timer, &QTimer::timeout, socket,
            [guard, timer, rest, body, pieceSize, closeAtEnd, endless, frame, lastChunk] {
                if (!guard)
                    return;
                // Refills before sending, so an endless answer never runs dry.
                if (endless && rest->size() < pieceSize)
                    rest->append(body);
                guard->write(frame(rest->left(pieceSize)));
                rest->remove(0, pieceSize);
                if (rest->isEmpty() && !endless) {
                    timer->stop();
                    guard->write(lastChunk);
                    if (closeAtEnd)
                        guard->disconnectFromHost();
                }
            });
    timer->start();
}
