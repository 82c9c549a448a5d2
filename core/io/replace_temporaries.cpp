// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/io/replace_temporaries.h"

#include "core/io/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QRandomGenerator>
#include <algorithm>

namespace kestova {

namespace {

constexpr QByteArrayView kSuffix(".tmp");

// The digits and lower-case letters of a token in base 36.
bool IsToken(QByteArrayView token) {
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    });
}

// The leftover opened without following a link, for reading or, when its
// mode forbids that, for writing: a lock needs an open file either way.
int OpenLeftover(int folder, const char* entry) {
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    const int descriptor = ::openat(folder, entry, O_RDONLY | kFlags);
    if (descriptor >= 0 || errno != EACCES) return descriptor;
    return ::openat(folder, entry, O_WRONLY | kFlags);
}

void RemoveIfStale(int folder, const char* entry) {
    const FileDescriptor leftover(OpenLeftover(folder, entry));
    if (!leftover.IsOpen()) return;
    struct stat opened {};
    if (::fstat(leftover.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    // A writer that is still at work holds the lock.
    if (::flock(leftover.Get(), LOCK_EX | LOCK_NB) != 0) return;
    // The name still leads to the file that was locked, not to a new one.
    struct stat named {};
    if (::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return;
    ::unlinkat(folder, entry, 0);
}

}  // namespace

QByteArray TemporaryNameBeside(const QByteArray& folder, const QByteArray& name) {
    const quint64 token = QRandomGenerator::global()->generate64();
    const QByteArray leaf = "." + name + "." + QByteArray::number(token, 36) + kSuffix.toByteArray();
    return folder == "." ? leaf : folder == "/" ? "/" + leaf : folder + "/" + leaf;
}

bool IsTemporaryNameOf(QByteArrayView entry, QByteArrayView name) {
    const qsizetype prefix = name.size() + 2;  // "." + name + "."
    if (entry.size() <= prefix + kSuffix.size()) return false;
    if (entry[0] != '.' || entry.sliced(1, name.size()) != name || entry[prefix - 1] != '.') return false;
    if (!entry.endsWith(kSuffix)) return false;
    return IsToken(entry.sliced(prefix, entry.size() - prefix - kSuffix.size()));
}

void RemoveStaleTemporaries(int base, const QByteArray& folder, const QByteArray& name) {
    const int descriptor = ::openat(base, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    DIR* listing = ::fdopendir(descriptor);
    if (!listing) {
        ::close(descriptor);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (IsTemporaryNameOf(entry->d_name, name)) RemoveIfStale(::dirfd(listing), entry->d_name);
    }
    ::closedir(listing);
}

}  // namespace kestova
