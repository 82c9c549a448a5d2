// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/instance/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

using namespace std::chrono_literals;

// One line each way: the request, and the answer once the window is back.
constexpr char kRequest[] = "restore\n";
constexpr char kAnswer[] = "restored\n";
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

SingleInstance::Outcome SingleInstance::Start(std::chrono::milliseconds answerTime) {
    const QDeadlineTimer deadline(answerTime);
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
        const Asked asked = AskHolderToRestore(std::chrono::milliseconds(deadline.remainingTime()));
        if (asked == Asked::Restored) return Outcome::HandedOver;
        if (deadline.hasExpired() || (asked == Asked::NoServer && noServerDeadline.hasExpired())) break;
        QThread::msleep(kRetryPauseMs);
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

SingleInstance::Asked SingleInstance::AskHolderToRestore(std::chrono::milliseconds wait) {
    const QDeadlineTimer deadline(wait);
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        // No socket, nobody listening on it, or another user's: no answer
        // will come from there.
        switch (socket.error()) {
            case QLocalSocket::ServerNotFoundError:
            case QLocalSocket::ConnectionRefusedError:
            case QLocalSocket::SocketAccessError:
                return Asked::NoServer;
            default:
                return Asked::Silent;
        }
    }
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return Asked::Silent;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) return Asked::Silent;
    }
    return socket.readLine() == kAnswer ? Asked::Restored : Asked::Silent;
}

void SingleInstance::Listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket of that name is a killed copy's leftover.
    QLocalServer::removeServer(socketPath_);
    if (!server_->listen(socketPath_)) {
        problem_ = QStringLiteral("cannot listen at %1 (%2); a second start will not find this copy")
                       .arg(socketPath_, server_->errorString());
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) Serve(socket);
    });
}

void SingleInstance::Serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    idle->start(kRequestTimeMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
        if (!idle->isActive() || !socket->canReadLine()) return;
        idle->stop();
        if (socket->readLine() != kRequest) {
            socket->disconnectFromServer();
            return;
        }
        if (!ready_) {
            waiting_.append(socket);
            return;
        }
        emit RestoreRequested();
        socket->write(kAnswer);
        socket->disconnectFromServer();
    });
}

void SingleInstance::Ready() {
    if (ready_) return;
    ready_ = true;
    QList<QPointer<QLocalSocket>> waiting = std::exchange(waiting_, {});
    waiting.removeIf([](const QPointer<QLocalSocket>& socket) {
        return !socket || socket->state() != QLocalSocket::ConnectedState;
    });
    // Those who gave up meanwhile were told nothing; the others get the
    // window they asked for.
    if (waiting.isEmpty()) return;
    emit RestoreRequested();
    for (const QPointer<QLocalSocket>& socket : waiting) {
        if (!socket) continue;
        socket->write(kAnswer);
        socket->disconnectFromServer();
    }
}
