// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The wire of the hand-over between a second start and the running copy: a
// UNIX stream socket in the user's runtime folder, and one line each way.
//
//   second start:  "restore\n" or "restore <activation token>\n"
//   running copy:  "waiting\n" while it is still starting (a box of its
//                  start-up may be open), then "restored\n" once its window
//                  is back
//
// A plain socket rather than QLocalSocket: QtNetwork would load krb5, GSSAPI
// and libproxy into a process that only ever needs these two lines.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <optional>

namespace kestova::instance {

// The longest line either side sends, the line break included; a token is
// far shorter (the compositors' are some 40 to 100 characters).
constexpr int kLineLimit = 1024;

// "restore" with the token, if there is one that can travel on the line.
QByteArray RestoreRequest(const QString& activationToken);
// The token of a request line (without its line break), empty for none; no
// value for a line that is no request.
std::optional<QString> ParseRestoreRequest(const QByteArray& line);

constexpr char kWaitingAnswer[] = "waiting\n";
constexpr char kRestoredAnswer[] = "restored\n";

// A listening socket at path, open to this user only (its mode, and the
// peer's credentials checked at each connection), or -1 with errno set.
// Any socket already at path is taken to be a leftover and replaced: the
// caller holds the lock of the files it stands for.
int ListenAt(const QByteArray& path);

// The next connection on a listening socket, nonblocking, when it comes
// from this user; -1 when there is none (or one of another user, refused).
int AcceptFromThisUser(int listening);

// Sends what fits at once on a nonblocking socket; false when it fails.
bool SendAll(int socket, const QByteArray& bytes);

enum class Reply {
    // "restored": the window is back.
    Restored,
    // "waiting" came, but "restored" did not before the deadline.
    Waiting,
    // Nothing listens at path (no socket, refused, another user's).
    NoServer,
    // A connection but no answer before the deadline (stopped or stuck).
    Silent,
};

// Connects to path, sends the request and waits for the answers until the
// deadline. No event loop: poll on the one socket.
Reply Ask(const QByteArray& path, const QByteArray& request, const QDeadlineTimer& deadline);

}  // namespace kestova::instance
