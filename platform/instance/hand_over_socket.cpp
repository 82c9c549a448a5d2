// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/instance/hand_over_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kestova::instance {
namespace {

constexpr char kRequestWord[] = "restore";

// A token travels as it is only when it is one word of visible ASCII, as
// the compositors make them; anything else is not passed on.
bool CanTravel(const QString& token) {
    if (token.isEmpty() || token.size() > kLineLimit - int(sizeof kRequestWord) - 2) return false;
    for (const QChar c : token) {
        if (c.unicode() <= u' ' || c.unicode() > u'~') return false;
    }
    return true;
}

bool AddressOf(const QByteArray& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

QByteArray RestoreRequest(const QString& activationToken) {
    QByteArray line(kRequestWord);
    if (CanTravel(activationToken)) line += ' ' + activationToken.toLatin1();
    return line + '\n';
}

std::optional<QString> ParseRestoreRequest(const QByteArray& line) {
    if (line == kRequestWord) return QString();
    const QByteArray prefix = QByteArray(kRequestWord) + ' ';
    if (!line.startsWith(prefix)) return std::nullopt;
    const QString token = QString::fromLatin1(line.mid(prefix.size()));
    if (!CanTravel(token)) return std::nullopt;
    return token;
}

int ListenAt(const QByteArray& path) {
    sockaddr_un address;
    if (!AddressOf(path, address)) return -1;
    Descriptor listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listening.Get() < 0) return -1;
    // A socket left by a copy that was killed; anything else of that name
    // is not ours to delete, and the bind says so.
    struct stat status;
    if (::lstat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode)) ::unlink(path.constData());
    if (::bind(listening.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    // The runtime folder is the user's alone already; the socket is too.
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(listening.Get(), 16) != 0) {
        const int error = errno;
        ::unlink(path.constData());
        errno = error;
        return -1;
    }
    return listening.Release();
}

int AcceptFromThisUser(int listening) {
    for (;;) {
        Descriptor connection(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection.Get() < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return -1;
        }
        ucred peer = {};
        socklen_t size = sizeof peer;
        if (::getsockopt(connection.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
            peer.uid == ::geteuid())
            return connection.Release();
        // Another user's process: closed unheard, and the next one tried.
    }
}

bool SendAll(int socket, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count =
            ::send(socket, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += count;
    }
    return true;
}

Reply Ask(const QByteArray& path, const QByteArray& request, const QDeadlineTimer& deadline) {
    sockaddr_un address;
    if (!AddressOf(path, address)) return Reply::NoServer;
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0) return Reply::Silent;
    while (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR) continue;
        // No socket, nobody listening on it, or another user's: no answer
        // will come from there. A full backlog may clear at the next try.
        if (errno == ENOENT || errno == ECONNREFUSED || errno == EACCES || errno == ENOTDIR)
            return Reply::NoServer;
        return Reply::Silent;
    }
    // The line is far below a socket's buffer: the send does not block.
    if (!SendAll(socket.Get(), request)) return Reply::Silent;

    bool waiting = false;
    QByteArray received;
    for (;;) {
        for (qsizetype end; (end = received.indexOf('\n')) >= 0; received.remove(0, end + 1)) {
            const QByteArray line = received.left(end + 1);
            if (line == kRestoredAnswer) return Reply::Restored;
            if (line == kWaitingAnswer) waiting = true;
        }
        if (received.size() >= kLineLimit) break;
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0) break;
        pollfd readable{socket.Get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, remaining < 0 ? -1 : int(qMin<qint64>(remaining, 1 << 30)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char bytes[256];
        const ssize_t count = ::recv(socket.Get(), bytes, sizeof bytes, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        received.append(bytes, count);
    }
    return waiting ? Reply::Waiting : Reply::Silent;
}

}  // namespace kestova::instance
