#include "platform/instance/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

namespace {

// One line each way: the request, and the answer once the window is back.
constexpr char kRequest[] = "restore\n";
constexpr char kAnswer[] = "restored\n";
// A connection that sends no request in this time is dropped.
constexpr int kRequestTimeMs = 5000;
// Between two tries while the running copy is still starting.
constexpr unsigned long kRetryPauseMs = 50;

}  // namespace

SingleInstance::SingleInstance(QString filesFolder, const QString& runtimeFolder, QObject* parent)
    : QObject(parent),
      filesFolder_(std::move(filesFolder)),
      socketPath_(SocketPath(runtimeFolder, filesFolder_)),
      lock_(std::make_unique<QLockFile>(QDir(filesFolder_).filePath(kLockName))) {
    // A lock is stale only when its process is gone, never by its age: the
    // program runs for months.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::SocketPath(const QString& runtimeFolder, const QString& filesFolder) {
    const QFileInfo folder(filesFolder);
    const QString canonical = folder.canonicalFilePath();
    const QString identity = canonical.isEmpty() ? folder.absoluteFilePath() : canonical;
    const QByteArray digest = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(runtimeFolder).filePath(QStringLiteral("kestova-") + QString::fromLatin1(digest.left(16)));
}

SingleInstance::Outcome SingleInstance::Start(std::chrono::milliseconds answerTime) {
    const QDeadlineTimer deadline(answerTime);
    for (;;) {
        if (lock_->tryLock(0)) {
            Listen();
            return Outcome::First;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            problem_ =
                QStringLiteral(
                    "cannot take the lock %1 (%2); running without the guard against a second copy")
                    .arg(QDir(filesFolder_).filePath(kLockName), lock_->error() == QLockFile::PermissionError
                                                                     ? QStringLiteral("permission denied")
                                                                     : QStringLiteral("unknown error"));
            return Outcome::Unguarded;
        }
        // The holder may still be starting (not listening yet), or may just
        // have ended (the lock is free at the next try).
        if (AskHolderToRestore(std::chrono::milliseconds(deadline.remainingTime())))
            return Outcome::HandedOver;
        if (deadline.hasExpired()) break;
        QThread::msleep(kRetryPauseMs);
    }
    problem_ = QStringLiteral("another copy holds %1 but did not answer at %2")
                   .arg(QDir(filesFolder_).filePath(kLockName), socketPath_);
    return Outcome::NoAnswer;
}

bool SingleInstance::AskHolderToRestore(std::chrono::milliseconds wait) {
    const QDeadlineTimer deadline(wait);
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) return false;
    }
    return socket.readLine() == kAnswer;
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
    QTimer::singleShot(kRequestTimeMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) return;
        if (socket->readLine() == kRequest) {
            emit RestoreRequested();
            socket->write(kAnswer);
        }
        socket->disconnectFromServer();
    });
}
