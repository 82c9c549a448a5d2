// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/io/link_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QList>
#include <cerrno>

namespace kestova {

namespace {

// As many links as the kernel follows in one path lookup.
constexpr int kMostLinks = 40;

// The rule of the kernel's protected_symlinks, applied whether or not that
// setting is on, and to the links of a path's folders too, which the kernel
// lets through: in a folder that anybody may write and only owners may
// delete from, a link is followed only when it is our own or the folder
// owner's. Otherwise anybody could aim the program's files at another
// folder or file of the user's.
bool MayFollow(int base, const QByteArray& folder, const struct stat& linkStatus) {
    struct stat status {};
    if (::fstatat(base, folder.isEmpty() ? "." : folder.constData(), &status, 0) != 0) return false;
    const bool shared = (status.st_mode & S_ISVTX) && (status.st_mode & S_IWOTH);
    return !shared || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == status.st_uid;
}

// Reads the link's text. Returns 0 or errno.
int ReadLink(int base, const QByteArray& link, const struct stat& linkStatus, QByteArray& text) {
    text.resize(static_cast<qsizetype>(linkStatus.st_size) + 1);
    for (;;) {
        const ssize_t length =
            ::readlinkat(base, link.constData(), text.data(), static_cast<size_t>(text.size()));
        if (length < 0) return errno;
        // A link that grew since lstat() fills the buffer: read it again.
        if (length < text.size()) {
            text.truncate(length);
            return 0;
        }
        text.resize(text.size() * 2);
    }
}

QByteArray WorkingFolder() {
    QByteArray folder(4096, '\0');
    while (::getcwd(folder.data(), static_cast<size_t>(folder.size())) == nullptr) {
        if (errno != ERANGE) return "/";
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    return folder;
}

// Whether the path's last component names a folder by its form.
bool EndsAsFolder(const QByteArray& path) {
    return path.endsWith('/') || path == "." || path == ".." || path.endsWith("/.") || path.endsWith("/..");
}

// The components still to walk, first one last: a link's text goes on top.
void PushComponents(const QByteArray& path, QList<QByteArray>& pending) {
    const QList<QByteArray> parts = path.split('/');
    for (qsizetype i = parts.size() - 1; i >= 0; --i)
        if (!parts[i].isEmpty() && parts[i] != ".") pending.append(parts[i]);
}

// A folder walked relative to a held one is empty for that folder itself.
QByteArray Joined(const QByteArray& folder, const QByteArray& name) {
    if (folder.isEmpty()) return name;
    return folder == "/" ? "/" + name : folder + '/' + name;
}

// The parent of a folder that has no link on its way: the text before its
// last component. Above a held folder (a relative walk) it is "..".
QByteArray ParentOf(const QByteArray& walked) {
    if (walked.startsWith('/')) {
        const qsizetype slash = walked.lastIndexOf('/');
        return slash <= 0 ? QByteArray("/") : walked.left(slash);
    }
    if (walked.isEmpty() || walked == ".." || walked.endsWith("/..")) return Joined(walked, "..");
    const qsizetype slash = walked.lastIndexOf('/');
    return slash < 0 ? QByteArray() : walked.left(slash);
}

}  // namespace

int FollowLinks(const QByteArray& path, QByteArray& target) {
    if (path.isEmpty()) return ENOENT;
    int targetBase = AT_FDCWD;
    return FollowLinksAt(AT_FDCWD, path.startsWith('/') ? path : Joined(WorkingFolder(), path), targetBase,
                         target);
}

int FollowLinksAt(int base, const QByteArray& path, int& targetBase, QByteArray& target) {
    if (path.isEmpty()) return ENOENT;
    if (EndsAsFolder(path)) return EISDIR;
    QList<QByteArray> pending;
    PushComponents(path, pending);
    // Walked so far: a folder, with no link on its path; relative to `base`
    // unless it starts with "/".
    QByteArray walked;
    if (path.startsWith('/')) {
        base = AT_FDCWD;
        walked = "/";
    } else if (base == AT_FDCWD) {
        PushComponents(WorkingFolder(), pending);
        walked = "/";
    }
    int followed = 0;
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeLast();
        if (name == "..") {
            walked = ParentOf(walked);
            continue;
        }
        const QByteArray next = Joined(walked, name);
        struct stat status {};
        if (::fstatat(base, next.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return errno;
            // Nothing of that name: the rest cannot be links. What opens it
            // reports what is missing.
            QByteArray rest = next;
            while (!pending.isEmpty()) rest = Joined(rest, pending.takeLast());
            targetBase = base;
            target = rest;
            return 0;
        }
        if (!S_ISLNK(status.st_mode)) {
            walked = next;
            continue;
        }
        if (++followed > kMostLinks) return ELOOP;
        if (!MayFollow(base, walked, status)) return EACCES;
        QByteArray text;
        if (const int error = ReadLink(base, next, status, text)) return error;
        if (text.isEmpty()) return ENOENT;
        // A link whose text names a folder by its form, at the end of the
        // path, names a folder.
        if (pending.isEmpty() && EndsAsFolder(text)) return EISDIR;
        PushComponents(text, pending);
        if (text.startsWith('/')) {
            base = AT_FDCWD;
            walked = "/";
        }
    }
    // A path that walked back to the held folder itself names a folder.
    if (walked.isEmpty()) return EISDIR;
    targetBase = base;
    target = walked;
    return 0;
}

}  // namespace kestova
