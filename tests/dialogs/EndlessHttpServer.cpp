/*
 * Forks a child that answers one client at a time and sends the body until the client goes away.
 * The parent prepares the listening socket and the answer before the fork; the child only loops
 * over them and never returns. It ends when the destructor kills it, or through its death signal
 * if the parent dies first.
 */
#include "EndlessHttpServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs in the forked child, which may only make plain system calls: the parent's threads are gone.
[[noreturn]] void serve(int listener, const QByteArray& head, const QByteArray& body) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    char request[16 * 1024];
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            ::_exit(1);
        }
        // The request's headers are read to their end and not looked at.
        size_t received = 0;
        while (received < sizeof request) {
            const ssize_t got = ::recv(client, request + received, sizeof request - received, 0);
            if (got <= 0)
                break;
            received += size_t(got);
            // Searches everything received so far, so an end of headers split over two reads is
            // still found.
            if (::memmem(request, received, "\r\n\r\n", 4))
                break;
        }
        // MSG_NOSIGNAL turns a closed connection into a failed send; SIGPIPE would end the child.
        if (::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size()) {
            while (::send(client, body.constData(), size_t(body.size()), MSG_NOSIGNAL) > 0) {
            }
        }
        ::close(client);
    }
}

} // namespace

EndlessHttpServer::EndlessHttpServer(int status, const QByteArray& headers, QByteArray body,
                                     const QByteArray& bodyStart) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the system pick a free one, which getsockname reads back. A failure here leaves
    // child at -1, so isRunning() is false.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port = ntohs(address.sin_port);
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nConnection: close\r\n" +
                            headers + "\r\n" + bodyStart;
    // The socket already listens, so a client may connect before the child first accepts.
    child = ::fork();
    if (child == 0)
        serve(listener, head, body);
}

EndlessHttpServer::~EndlessHttpServer() {
    // The check matters: kill with -1 would signal every process it may reach.
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    if (listener >= 0)
        ::close(listener);
}

QUrl EndlessHttpServer::url(const QString& target) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target));
}
