// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/instance/single_instance.h"

#include "platform/instance/hand_over_socket.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kestova::instance::Reply;

// A connection that sends no request in this time is dropped.
constexpr int kRequestTimeMs = 5000;
// Between two tries while the running copy is still starting.
constexpr unsigned long kRetryPauseMs = 50;
// The holder listens right after it takes the lock, before anything else, so
// a holder with no socket of that name after this long listens elsewhere
// (another user's runtime folder) or not at all.
constexpr std::chrono::milliseconds kNoServerTime = 2s;

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

SingleInstance::SingleInstance(QString filesFolder, const QString& runtimeFolder, QObject* parent)
    : QObject(parent),
      filesFolder_(std::move(filesFolder)),
      socketPath_(SocketPath(runtimeFolder, filesFolder_)) {}

SingleInstance::~SingleInstance() {
    for (auto& [fd, connection] : connections_) {
        delete connection.Notifier;
        ::close(fd);
    }
    delete listener_;
    if (listening_ >= 0) {
        ::close(listening_);
        // Only the holder of the lock listens, so the name is still ours.
        ::unlink(QFile::encodeName(socketPath_).constData());
    }
    if (folderLock_ >= 0 && ownsFolder_) ::close(folderLock_);
}

void SingleInstance::UseFolder(int descriptor) {
    if (folderLock_ >= 0 && ownsFolder_) ::close(folderLock_);
    folderLock_ = descriptor;
    ownsFolder_ = false;
}

QString SingleInstance::SocketPath(const QString& runtimeFolder, const QString& filesFolder) {
    const QFileInfo folder(filesFolder);
    const QString canonical = folder.canonicalFilePath();
    const QString identity = canonical.isEmpty() ? folder.absoluteFilePath() : canonical;
    const QByteArray digest = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(runtimeFolder).filePath(QStringLiteral("kestova-") + QString::fromLatin1(digest.left(16)));
}

SingleInstance::Outcome SingleInstance::Start(std::chrono::milliseconds answerTime,
                                              const QString& activationToken) {
    const QDeadlineTimer deadline(answerTime);
    const QByteArray request = kestova::instance::RestoreRequest(activationToken);
    const QByteArray path = QFile::encodeName(socketPath_);
    bool waiting = false;
    const QDeadlineTimer noServerDeadline(std::min(answerTime, kNoServerTime));
    for (;;) {
        switch (TryLock()) {
            case Locked::Taken:
                Listen();
                return Outcome::First;
            case Locked::Failed:
                return Outcome::Unguarded;
            case Locked::Held:
                break;
        }
        // The holder may still be starting (not listening yet), or may just
        // have ended (the lock is free at the next try).
        const Reply reply = kestova::instance::Ask(path, request, deadline);
        if (reply == Reply::Restored) return Outcome::HandedOver;
        waiting = waiting || reply == Reply::Waiting;
        if (deadline.hasExpired() || (reply == Reply::NoServer && noServerDeadline.hasExpired())) break;
        QThread::msleep(kRetryPauseMs);
    }
    if (waiting) {
        problem_ =
            QStringLiteral("another copy runs on %1 and is still starting: it waits for a box to be closed")
                .arg(filesFolder_);
        return Outcome::Waiting;
    }
    problem_ =
        QStringLiteral("another copy runs on %1 but did not answer at %2").arg(filesFolder_, socketPath_);
    return Outcome::NoAnswer;
}

SingleInstance::Locked SingleInstance::TryLock() {
    if (folderLock_ < 0) {
        // Read-only is enough for flock, so a folder on a read-only file
        // system is guarded too.
        folderLock_ = ::open(QFile::encodeName(filesFolder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderLock_ < 0) {
            problem_ = QStringLiteral(
                           "cannot open %1 to lock it (%2); running without the guard against a "
                           "second copy")
                           .arg(filesFolder_, SystemError(errno));
            return Locked::Failed;
        }
    }
    while (::flock(folderLock_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return Locked::Held;
        problem_ = QStringLiteral("cannot lock %1 (%2); running without the guard against a second copy")
                       .arg(filesFolder_, SystemError(errno));
        if (ownsFolder_) ::close(folderLock_);
        folderLock_ = -1;
        return Locked::Failed;
    }
    return Locked::Taken;
}

void SingleInstance::Listen() {
    listening_ = kestova::instance::ListenAt(QFile::encodeName(socketPath_));
    if (listening_ < 0) {
        problem_ = QStringLiteral("cannot listen at %1 (%2); a second start will not find this copy")
                       .arg(socketPath_, SystemError(errno));
        return;
    }
    listener_ = new QSocketNotifier(listening_, QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, &SingleInstance::Accept);
}

void SingleInstance::Accept() {
    for (int fd; (fd = kestova::instance::AcceptFromThisUser(listening_)) >= 0;) {
        Connection& connection = connections_[fd];
        connection.Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection.Notifier, &QSocketNotifier::activated, this, [this, fd] { Read(fd); });
        // A start that connects and says nothing is not kept for ever.
        connection.Idle = new QTimer(connection.Notifier);
        connection.Idle->setSingleShot(true);
        connect(connection.Idle, &QTimer::timeout, this, [this, fd] { Drop(fd); });
        connection.Idle->start(kRequestTimeMs);
    }
}

void SingleInstance::Read(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = found->second;
    char bytes[256];
    const ssize_t count = ::recv(fd, bytes, sizeof bytes, 0);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // The start gave up (or never asked): nothing is owed to it.
    if (count <= 0 || connection.Asked) {
        Drop(fd);
        return;
    }
    connection.Received.append(bytes, count);
    const qsizetype end = connection.Received.indexOf('\n');
    if (end < 0) {
        if (connection.Received.size() >= kestova::instance::kLineLimit) Drop(fd);
        return;
    }
    const std::optional<QString> token =
        kestova::instance::ParseRestoreRequest(connection.Received.left(end));
    if (!token) {
        Drop(fd);
        return;
    }
    connection.Idle->stop();
    connection.Asked = true;
    connection.Token = *token;
    if (ready_) {
        emit RestoreRequested(connection.Token);
        Answer(fd);
        return;
    }
    // Still starting: said at once, so that a start that finds the copy held
    // by a box of its start-up can say so rather than that it does not
    // answer. The restore comes once the window is up.
    if (!kestova::instance::SendAll(fd, kestova::instance::kWaitingAnswer)) Drop(fd);
}

void SingleInstance::Answer(int fd) {
    kestova::instance::SendAll(fd, kestova::instance::kRestoredAnswer);
    Drop(fd);
}

void SingleInstance::Drop(int fd) {
    const auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    // Deleted later: this may run inside the notifier's own signal.
    found->second.Notifier->setEnabled(false);
    found->second.Notifier->deleteLater();
    connections_.erase(found);
    ::close(fd);
}

void SingleInstance::Ready() {
    if (ready_) return;
    ready_ = true;
    // Those who gave up meanwhile were dropped when their end closed; the
    // others get the window they asked for, with the newest token.
    std::vector<int> asked;
    QString token;
    for (const auto& [fd, connection] : connections_) {
        char byte;
        if (!connection.Asked || ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) continue;
        asked.push_back(fd);
        if (!connection.Token.isEmpty()) token = connection.Token;
    }
    if (asked.empty()) return;
    emit RestoreRequested(token);
    for (const int fd : asked) Answer(fd);
}
