// A file replaced in one step: the old one stays whole until the new one takes its place, with
// the old one's permissions, through a link to it as through its own name.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>

#include <string>
#include <vector>

#include "eatomicfile.h"
#include "test_support.h"

using testing_support::readFile;
using testing_support::TempDir;

namespace
{
std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

mode_t modeOf(const std::string &path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 ? (s.st_mode & 07777) : 0;
}

TEST(AtomicFile, TheOldFileStaysWholeUntilTheCommit)
{
    TempDir dir;
    const std::string path = dir.write("stations.xml", "old");
    {
        eAtomicFile file(path.c_str());
        ASSERT_TRUE(file.isOpen());
        ASSERT_TRUE(file.write("new"));
        EXPECT_EQ(readFile(path), "old");
        EXPECT_EQ(namesIn(dir.path()).size(), 2u) << "the new file waits beside the old one";
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"stations.xml"});
}

TEST(AtomicFile, WithoutACommitNothingChangesAndNothingIsLeft)
{
    TempDir dir;
    const std::string path = dir.write("stations.xml", "old");
    {
        eAtomicFile file(path.c_str());
        ASSERT_TRUE(file.write("half a new file"));
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"stations.xml"});
}

TEST(AtomicFile, TheNewFileKeepsTheOldOnesPermissions)
{
    TempDir dir;
    const std::string path = dir.write("quenlora.conf", "a=1\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    eAtomicFile file(path.c_str());
    ASSERT_TRUE(file.write("a=2\n") && file.commit());
    EXPECT_EQ(modeOf(path), 0600u);

    const mode_t mask = umask(022);
    const std::string fresh = dir.file("fresh");
    eAtomicFile created(fresh.c_str());
    ASSERT_TRUE(created.write("x") && created.commit(false));
    umask(mask);
    EXPECT_EQ(modeOf(fresh), 0644u) << "a new file gets a new file's permissions";
}

TEST(AtomicFile, ALinkStaysAndItsFileIsReplaced)
{
    TempDir dir;
    const std::string real = dir.write("real/stations.xml", "old");
    const std::string link = dir.file("stations.xml");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    eAtomicFile file(link.c_str());
    ASSERT_TRUE(file.write("new") && file.commit());
    struct stat s;
    ASSERT_EQ(lstat(link.c_str(), &s), 0);
    EXPECT_TRUE(S_ISLNK(s.st_mode));
    EXPECT_EQ(readFile(real), "new");
}

// A link whose file does not exist yet (a settings file kept elsewhere, not written so far)
// stays a link: the new file is made where it points.
TEST(AtomicFile, ALinkToAFileNotYetMadeStaysALink)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink("elsewhere/settings.conf", dir.file("quenlora.conf").c_str()), 0);
    eAtomicFile file(dir.file("quenlora.conf").c_str());
    ASSERT_TRUE(file.write("a=1\n"));
    ASSERT_TRUE(file.commit());
    struct stat link;
    ASSERT_EQ(lstat(dir.file("quenlora.conf").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(readFile(dir.file("elsewhere/settings.conf")), "a=1\n");
}

// A temporary file that a power cut left is removed by the next write, once it is old enough
// not to be another writer's at work; a young one stays.
TEST(AtomicFile, TemporaryFilesLeftByAnInterruptedWriteAreRemoved)
{
    TempDir dir;
    const std::string path = dir.write("stations.xml", "old");
    const std::string left = dir.write("stations.xml.tmp.AbC123", "half");
    const std::string young = dir.write("stations.xml.tmp.Young1", "at work");
    const std::string other = dir.write("other.tmp.AbC123", "not ours");
    const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimes(left.c_str(), hourAgo), 0);
    ASSERT_EQ(utimes(other.c_str(), hourAgo), 0);
    eAtomicFile file(path.c_str());
    ASSERT_TRUE(file.write("new"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(access(left.c_str(), F_OK), -1);
    EXPECT_EQ(access(young.c_str(), F_OK), 0);
    EXPECT_EQ(access(other.c_str(), F_OK), 0);
    EXPECT_EQ(readFile(path), "new");
}
} // namespace
