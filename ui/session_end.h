// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The end of the session or of the process from outside: SIGTERM, SIGHUP,
// SIGINT and the end of the desktop session (the session manager's "die",
// which Qt turns into a quit of the application). The handler runs once, on
// the user-interface thread (signals arrive through a self-pipe), then the
// application quits with exit code 0. Nobody may be there at such an end, so
// no box may hold the process: a handler that fails says so on standard
// error, and the process ends all the same, at once.
//
// A process that ends through exit() while the watcher lives (Qt's display
// connection does so when the display goes away) runs the handler too, once,
// if nothing ran it before; it must then touch no window or display.

#include <QObject>
#include <functional>

class QSocketNotifier;

class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatcher(std::function<void()> onEnd, QObject* parent = nullptr);
    ~SessionEndWatcher() override;

private:
    static void ProcessExiting();
    void SignalArrived();
    void End();
    void RunOnEnd();

    std::function<void()> onEnd_;
    QSocketNotifier* notifier_ = nullptr;
    bool ended_ = false;
};
