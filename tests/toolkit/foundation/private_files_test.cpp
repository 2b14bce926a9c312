/*
 * Checks that writePrivateFile creates files and folders only their owner can use, and that a
 * write either replaces the old content completely or leaves it untouched. Each test works in a
 * temporary folder of its own under a fixed umask. Besides the content, the tests list the folder,
 * so a leftover partial file counts as a failure.
 */
#include "toolkit/foundation/private_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Qt reports the owner bits and the current user's bits separately, so both sets are named. The
// comparisons are exact, and any group or other bit makes them fail.
constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner
    | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
constexpr QFile::Permissions kOwnerOnlyFile
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

// Runs a test under the umask most desktops use, which would leave new files
// readable by everyone.
class PrivateFilesTest : public ::testing::Test
{
protected:
    // The umask belongs to the whole process, so the previous one is kept and restored in
    // TearDown.
    void SetUp() override { m_umask = ::umask(022); }
    void TearDown() override { ::umask(m_umask); }

    QByteArray read(const QString &path)
    {
        QFile file(path);
        // The marker tells a file that cannot be opened from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir home;

private:
    mode_t m_umask = 0;
};

TEST_F(PrivateFilesTest, filesAreTheUsersAloneInFoldersOfTheirOwn)
{
    const QString folder = home.filePath(QStringLiteral("a/b"));
    const QString path = QDir(folder).filePath(QStringLiteral("theme.name"));
    ASSERT_TRUE(writePrivateFile(path, "glass"));

    EXPECT_EQ(read(path), "glass");
    EXPECT_EQ(QFileInfo(path).permissions(), kOwnerOnlyFile);
    EXPECT_EQ(QFileInfo(folder).permissions(), kOwnerOnlyFolder);
    // The parent folder created along the way has to be closed too, not just the innermost one.
    EXPECT_EQ(QFileInfo(home.filePath(QStringLiteral("a"))).permissions(), kOwnerOnlyFolder);

    // A folder made open by an earlier version is closed again.
    ASSERT_TRUE(
        QFile::setPermissions(folder, kOwnerOnlyFolder | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(writePrivateFile(path, "dark"));
    EXPECT_EQ(read(path), "dark");
    EXPECT_EQ(QFileInfo(folder).permissions(), kOwnerOnlyFolder);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {QStringLiteral("theme.name")});
}

TEST_F(PrivateFilesTest, aFailedWriteKeepsTheOldFile)
{
    const QString path = home.filePath(QStringLiteral("wallpaper.img"));
    ASSERT_TRUE(writePrivateFile(path, "old"));

    // A file size limit makes the write fail half-way, even for root.
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write returns an error instead,
    // which is the failure wanted here.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // The 64 new bytes exceed this limit while the old file's 3 do not. Only the soft limit is
    // lowered, so it can be raised again without privileges.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, so that the limit and the signal handler are restored
    // before a failed check could print or return.
    const bool written = writePrivateFile(path, QByteArray(64, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(read(path), "old");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files),
              QStringList {QStringLiteral("wallpaper.img")});
}

TEST_F(PrivateFilesTest, aWriteRefusedJustBeforeTheReplaceKeepsTheOldFileAndLeavesNoPart)
{
    const QString path = home.filePath(QStringLiteral("sync.json"));
    ASSERT_TRUE(writePrivateFile(path, "old"));

    int asked = 0;
    EXPECT_FALSE(writePrivateFile(path, "new", [&] {
        ++asked;
        return false;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read(path), "old");
    // Hidden entries are listed as well, so a partial file with a leading dot would show up.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList {QStringLiteral("sync.json")});

    EXPECT_TRUE(writePrivateFile(path, "new", [] { return true; }));
    EXPECT_EQ(read(path), "new");
}

} // namespace
