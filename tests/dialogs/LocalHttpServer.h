#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for the update check's tests. Each request target ("/updates/a.xml")
// has a scripted answer; an unknown one gets 404. Answers can come in pieces with pauses between, so that
// the client sees progress, stop before the end, as a stalled server does, or never end, as a hostile one
// does.
class LocalHttpServer : public QObject {
public:
    struct Response {
        Response(int status = 200, QByteArray body = {}, QList<QPair<QByteArray, QByteArray>> headers = {},
                 int pieceSize = 0, int pauseMs = 5)
            : status(status), body(std::move(body)), headers(std::move(headers)), pieceSize(pieceSize),
              pauseMs(pauseMs) {}

        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Bytes per piece (0: all at once) and the pause between pieces.
        int pieceSize = 0;
        int pauseMs = 5;
        // Send nothing at all, or stop after this many body bytes, and keep the connection open.
        bool silent = false;
        qsizetype stallAfter = -1;
        // Send the body again and again, in pieces, until the client goes; no length is announced unless
        // `announcedLength` gives one.
        bool endless = false;
        // The Content-Length sent in place of the body's own (-1: the body's own).
        qint64 announcedLength = -1;
        // Send the body in chunks ("Transfer-Encoding: chunked"), which take precedence over any length.
        bool chunked = false;
    };

    LocalHttpServer();
    ~LocalHttpServer() override;

    void route(const QString& target, Response response);
    QUrl url(const QString& target) const;
    quint16 port() const { return server.serverPort(); }
    // Every request target received, in order.
    QStringList requests() const { return received; }
    // Connections still open: a client that gave up has closed its own.
    int openConnections() const { return connections; }

private:
    void accept();
    void answer(QTcpSocket* socket, const QByteArray& target);

    QTcpServer server;
    QHash<QString, Response> routes;
    QStringList received;
    int connections = 0;
};
