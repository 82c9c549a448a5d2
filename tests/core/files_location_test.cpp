// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files_location.h"
#include "tests/support/mounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace kestova {
namespace {

TEST(FilesLocation, UserDataFolderFollowsXdgDataHome) {
    const struct {
        const char* xdgDataHome;
        const char* home;
        const char* folder;
    } cases[] = {
        {"", "/home/ana", "/home/ana/.local/share/kestova"},
        {"/data/ana", "/home/ana", "/data/ana/kestova"},
        {"/data/ana/", "/home/ana", "/data/ana/kestova"},
        {"relative/share", "/home/ana", "/home/ana/.local/share/kestova"},  // invalid, ignored
        {"", "/root", "/root/.local/share/kestova"},
    };
    for (const auto& c : cases) EXPECT_EQ(UserDataFolder(c.xdgDataHome, c.home), c.folder) << c.xdgDataHome;
}

// A copy run from a folder it may write keeps its files beside itself, named
// after the executable as they always were.
TEST(FilesLocation, PortableCopyKeepsItsFilesBesideTheExecutable) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString executable = folder.filePath("kestova-copia");
    const FilesLocation location = LocateFiles(executable, false, "/data/ana", "/home/ana");
    EXPECT_EQ(location.Folder, folder.path());
    EXPECT_EQ(location.NamingPath, executable);
    EXPECT_FALSE(location.InDataFolder);
}

// The package's copy lies in /usr/bin, which root may write too: the files
// go to the user's data folder all the same, root's own included.
TEST(FilesLocation, InstalledCopyUsesTheDataFolderEvenWhereItMayWrite) {
    QTemporaryDir writable;
    ASSERT_TRUE(writable.isValid());
    const struct {
        QString executable;
        const char* xdgDataHome;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/usr/bin/kestova", "", "/home/ana", "/home/ana/.local/share/kestova"},
        {"/usr/bin/kestova", "/data/ana", "/home/ana", "/data/ana/kestova"},
        {"/usr/bin/kestova", "", "/root", "/root/.local/share/kestova"},
        {writable.filePath("kestova"), "", "/root", "/root/.local/share/kestova"},
    };
    for (const auto& c : cases) {
        const FilesLocation location = LocateFiles(c.executable, true, c.xdgDataHome, c.home);
        EXPECT_EQ(location.Folder, c.folder) << c.executable.toStdString();
        EXPECT_EQ(location.NamingPath, QString(c.folder) + "/kestova");
        EXPECT_TRUE(location.InDataFolder);
    }
    if (::geteuid() == 0) {
        // As root, /usr/bin itself is writable, and still not used.
        EXPECT_EQ(LocateFiles("/usr/bin/kestova", true, "", "/root").Folder, "/root/.local/share/kestova");
    }
}

// A portable copy that may not write beside itself would lose every probe
// unseen: its files go to the data folder instead.
TEST(FilesLocation, PortableCopyInAnUnwritableFolderUsesTheDataFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Root writes through permissions: it takes a read-only mount.
    std::unique_ptr<test::ScopedReadOnlyMount> mount;
    if (::geteuid() == 0) {
        mount = std::make_unique<test::ScopedReadOnlyMount>(folder.path());
        KESTOVA_SKIP_UNLESS_MOUNTED(*mount);
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
    }
    const FilesLocation location = LocateFiles(folder.filePath("kestova"), false, "", "/home/ana");
    if (!mount) ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    EXPECT_EQ(location.Folder, "/home/ana/.local/share/kestova");
    EXPECT_EQ(location.NamingPath, "/home/ana/.local/share/kestova/kestova");
    EXPECT_TRUE(location.InDataFolder);
}

}  // namespace
}  // namespace kestova
