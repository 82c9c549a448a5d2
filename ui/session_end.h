#pragma once
// The end of the session or of the process from outside: SIGTERM, SIGHUP,
// SIGINT and the session manager's end of session. The handler runs on the
// user-interface thread (signals arrive through a self-pipe), then the
// application quits with exit code 0.

#include <QObject>
#include <functional>

class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatcher(std::function<void()> onEnd, QObject* parent = nullptr);
    ~SessionEndWatcher() override;

private:
    void End();

    std::function<void()> onEnd_;
    bool ended_ = false;
};
