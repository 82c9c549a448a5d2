// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One running copy per set of files. The first start takes an exclusive
// flock on the files' folder itself and listens on a UNIX socket in the
// user's runtime folder, named after the files' folder. A later start of the
// same set finds the folder locked, asks the running copy through the socket
// to restore its window (handing it the activation token the desktop gave
// the new start, without which a Wayland compositor brings no window
// forward), and ends: two copies would append every probe twice
// to the same log and overwrite each other's notes. A copy whose files lie in
// another folder takes a lock of its own and runs on its own.
//
// The kernel drops the lock with the last descriptor of the process that
// holds it, however that process ends, so nothing is left to judge stale: no
// process id is recorded (ids are reused, and mean nothing across PID
// namespaces or users), and no file can be deleted from under a running copy.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <map>

class QSocketNotifier;
class QTimer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        // This copy holds the lock (and normally listens): it runs.
        First,
        // The running copy restored its window: this one ends with 0.
        HandedOver,
        // Another copy holds the lock but gave no answer: it listens in
        // another runtime folder (another user), or it is stopped or stuck.
        NoAnswer,
        // The folder could not be locked (it cannot be opened, or its file
        // system has no locks): this copy runs without the guard.
        Unguarded,
        // The running copy answered that it is still starting, and did not
        // get its window up in the time: a box of its start-up waits for
        // the user to close it.
        Waiting,
    };

    SingleInstance(QString filesFolder, const QString& runtimeFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The files' folder as the caller opened it (and keeps open for as long
    // as this object lives): the lock is taken on that very folder, the one
    // the files are then written in, rather than on whatever its path names
    // at the moment of the lock. Without it the folder is opened by path.
    void UseFolder(int descriptor);

    // Takes the lock or hands over to its holder, waiting at most answerTime
    // for the holder to answer. The activation token (empty for none) goes
    // to the holder with the request.
    Outcome Start(std::chrono::milliseconds answerTime = std::chrono::seconds(10),
                  const QString& activationToken = QString());

    // The window is up: a request that came before is answered now (those
    // that came during start-up wait, so no start is told "restored" before
    // anything restores the window), and every later one at once.
    void Ready();

    // What went wrong, for standard error: why there was no answer or no
    // lock, or why a first copy cannot be reached by later starts. Empty when
    // nothing did.
    const QString& Problem() const { return problem_; }

    // "<runtime folder>/kestova-<digest of the files' folder>": the same
    // folder reached through a symbolic link gives the same name.
    static QString SocketPath(const QString& runtimeFolder, const QString& filesFolder);

signals:
    // A later start asked for the window; its activation token, or empty.
    void RestoreRequested(const QString& activationToken);

private:
    enum class Locked { Taken, Held, Failed };
    // One later start, connected and heard or still to be heard.
    struct Connection {
        QSocketNotifier* Notifier;
        QTimer* Idle;
        QByteArray Received;
        // Heard, and waiting for the window to be up.
        bool Asked = false;
        QString Token;
    };

    Locked TryLock();
    void Listen();
    void Accept();
    void Read(int fd);
    void Answer(int fd);
    void Drop(int fd);

    QString filesFolder_;
    QString socketPath_;
    // The folder's descriptor that holds the lock, open for the process's life.
    int folderLock_ = -1;
    bool ownsFolder_ = true;
    int listening_ = -1;
    QSocketNotifier* listener_ = nullptr;
    bool ready_ = false;
    std::map<int, Connection> connections_;
    QString problem_;
};
