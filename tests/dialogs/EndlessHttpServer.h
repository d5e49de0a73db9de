#pragma once

#include <QByteArray>
#include <QUrl>

#include <sys/types.h>

// A hostile HTTP server in a process of its own on 127.0.0.1: every request gets the same status line and
// headers, then a body without end, sent as fast as the client takes it. Being another process, it keeps
// nothing in the test's memory, so what the test process holds is the client's own.
class EndlessHttpServer {
public:
    // `headers`: extra header lines, each ending in "\r\n". `body`: the piece sent again and again, after
    // `bodyStart` once.
    EndlessHttpServer(int status, const QByteArray& headers = {},
                      QByteArray body = QByteArray(64 * 1024, 'u'), const QByteArray& bodyStart = {});
    ~EndlessHttpServer();
    EndlessHttpServer(const EndlessHttpServer&) = delete;
    EndlessHttpServer& operator=(const EndlessHttpServer&) = delete;

    bool isRunning() const { return child > 0; }
    QUrl url(const QString& target) const;

private:
    int listener = -1;
    quint16 port = 0;
    pid_t child = -1;
};
