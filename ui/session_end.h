#pragma once
// The end of the session or of the process from outside: SIGTERM, SIGHUP,
// SIGINT and the end of the desktop session (the session manager's "die",
// which Qt turns into a quit of the application). The handler runs once, on
// the user-interface thread (signals arrive through a self-pipe), then the
// application quits with exit code 0. A handler that fails shows the error
// box; the process ends all the same once the box is closed (a second signal
// ends it at once).

#include <QObject>
#include <functional>

class QSocketNotifier;

class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatcher(std::function<void()> onEnd, QObject* parent = nullptr);
    ~SessionEndWatcher() override;

private:
    void SignalArrived();
    void End();

    std::function<void()> onEnd_;
    QSocketNotifier* notifier_ = nullptr;
    bool ended_ = false;
};
