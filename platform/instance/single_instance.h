#pragma once
// One running copy per set of files. The first start takes a lock file in
// the files' folder and listens on a local socket in the user's runtime
// folder, named after the files' folder. A later start of the same set finds
// the lock held, asks the running copy through the socket to restore its
// window, and ends: two copies would append every probe twice to the same
// log and overwrite each other's notes. A copy whose files lie in another
// folder takes a lock of its own and runs on its own. A lock left by a copy
// that was killed is taken over, since its process is gone.

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        // This copy holds the lock (and normally listens): it runs.
        First,
        // The running copy restored its window: this one ends with 0.
        HandedOver,
        // Another copy holds the lock but gave no answer in time.
        NoAnswer,
        // No lock could be taken (the folder cannot be written): this copy
        // runs without the guard, and its writes will say what fails.
        Unguarded,
    };

    // The lock's name in the files' folder.
    static constexpr const char* kLockName = "kestova.lock";

    SingleInstance(QString filesFolder, const QString& runtimeFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock or hands over to its holder, waiting at most answerTime
    // for the holder to listen and answer.
    Outcome Start(std::chrono::milliseconds answerTime = std::chrono::seconds(10));

    // What went wrong, for standard error: why there was no answer or no
    // lock, or why a first copy cannot be reached by later starts. Empty when
    // nothing did.
    const QString& Problem() const { return problem_; }

    // "<runtime folder>/kestova-<digest of the files' folder>": the same
    // folder reached through a symbolic link gives the same name.
    static QString SocketPath(const QString& runtimeFolder, const QString& filesFolder);

signals:
    // A later start asked for the window.
    void RestoreRequested();

private:
    bool AskHolderToRestore(std::chrono::milliseconds wait);
    void Listen();
    void Serve(QLocalSocket* socket);

    QString filesFolder_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QString problem_;
};
