#include "core/link_target.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kestova {

namespace {

// As many links as the kernel follows in one path lookup.
constexpr int kMostLinks = 40;

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return ".";
    if (slash == 0) return "/";
    return path.left(slash);
}

// The rule of the kernel's protected_symlinks, applied whether or not that
// setting is on: in a folder that anybody may write and only owners may
// delete from, a link is followed only when it is our own or the folder
// owner's. Otherwise anybody could aim the program's file at another file of
// the user's.
bool MayFollow(const QByteArray& link, const struct stat& linkStatus) {
    struct stat folder {};
    if (::stat(FolderOf(link).constData(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == folder.st_uid;
}

// Reads the link's text. Returns 0 or errno.
int ReadLink(const QByteArray& link, const struct stat& linkStatus, QByteArray& text) {
    text.resize(static_cast<qsizetype>(linkStatus.st_size) + 1);
    for (;;) {
        const ssize_t length = ::readlink(link.constData(), text.data(), static_cast<size_t>(text.size()));
        if (length < 0) return errno;
        // A link that grew since lstat() fills the buffer: read it again.
        if (length < text.size()) {
            text.truncate(length);
            return 0;
        }
        text.resize(text.size() * 2);
    }
}

}  // namespace

int FollowLinks(const QByteArray& path, QByteArray& target) {
    QByteArray current = path;
    for (int followed = 0;; ++followed) {
        struct stat status {};
        if (::lstat(current.constData(), &status) != 0) {
            if (errno != ENOENT) return errno;
            target = current;
            return 0;
        }
        if (!S_ISLNK(status.st_mode)) {
            target = current;
            return 0;
        }
        if (followed == kMostLinks) return ELOOP;
        if (!MayFollow(current, status)) return EACCES;
        QByteArray text;
        if (const int error = ReadLink(current, status, text)) return error;
        current = text.startsWith('/') ? text : FolderOf(current) + '/' + text;
    }
}

}  // namespace kestova
