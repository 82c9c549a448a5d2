#pragma once
// The file that a path names once the symbolic links that name it are
// followed, so that replacing it keeps the links and changes the file they
// lead to.

#include <QByteArray>

namespace kestova {

// Follows the chain of symbolic links that the path's last component starts,
// link by link, each relative target taken from the folder of its link, and
// stores in `target` the first path that is no link: a file, a folder, or a
// name that does not exist yet (the end of a dangling link). A path that is
// no link is its own target. Returns 0 or errno: ELOOP for a chain that is too
// long or runs in a circle, EACCES for a link that the system itself would
// not follow (one that a stranger owns in a shared folder such as /tmp).
int FollowLinks(const QByteArray& path, QByteArray& target);

}  // namespace kestova
