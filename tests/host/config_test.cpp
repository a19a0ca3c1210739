// The configuration store: reading hand-edited files, atomic rewrites, junk kept.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include "econfig.h"
#include "store.h"
#include "test_support.h"

using testing_support::LogCapture;
using testing_support::readFile;
using testing_support::TempDir;

namespace
{

// Counts the entries of a directory, passing over every name that starts with a dot (so "." and
// ".." never count); a directory that cannot be opened counts 0. The tests use it to see that only
// the configuration file sits in the folder.
int filesIn(const std::string &dir)
{
    int count = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                ++count;
        closedir(d);
    }
    return count;
}

TEST(Config, ReadsIntegersAndRejectsWhatIsNoWholeNumber)
{
    TempDir dir;
    const std::string path = dir.write("quenlora.conf", "/quenlora/minbuffersize=16384\n"
                                                        "/a/negative=-5\n"
                                                        "/a/word=abc\n"
                                                        "/a/huge=99999999999\n"
                                                        "/a/trailing=12x\n"
                                                        "/a/empty=\n"
                                                        "/a/crlf=7\r\n"
                                                        "/a/twice=1\n"
                                                        "/a/twice=2\n");
    eConfig config(std::make_unique<eConfig::Store>(path));
    // Each key with what getKey must return and the value it must leave: 99999999999 is beyond an
    // int, "12x" has trailing text and an empty value is no number, so these three fail; "7\r\n"
    // reads as 7, and of the two /a/twice lines the later one wins, giving 2.
    struct Case {
        const char *key;
        int result;
        int value;
    } cases[] = {
        {"/quenlora/minbuffersize", 0, 16384},
        {"/a/negative", 0, -5},
        {"/a/word", -1, 42},
        {"/a/huge", -1, 42},
        {"/a/trailing", -1, 42},
        {"/a/empty", -1, 42},
        {"/a/crlf", 0, 7},
        {"/a/twice", 0, 2},
        {"/missing", -1, 42},
    };
    // Every read starts from 42, so a failed read shows up as a 42 left in place.
    for (const Case &c : cases) {
        int value = 42;
        EXPECT_EQ(config.getKey(c.key, value), c.result) << c.key;
        EXPECT_EQ(value, c.value) << c.key << ": a failed read leaves the value unchanged";
    }
}

TEST(Config, SetWritesAtOnceAndKeepsLinesItDoesNotUnderstand)
{
    TempDir dir;
    const std::string original = "# written by hand\n"
                                 "garbage line without equals\n"
                                 "\x01\x02 binary junk\n"
                                 "=no key\n"
                                 "/quenlora/minbuffersize=1536\n"
                                 "/other/key=text value\n";
    const std::string path = dir.write("quenlora.conf", original);
    LogCapture log;
    {
        // The store lives only inside this block, so the file read below holds what the two sets
        // wrote: the known key is changed on its own line, the new key is added at the end, and
        // every junk line stays byte for byte.
        eConfig config(std::make_unique<eConfig::Store>(path));
        EXPECT_EQ(config.setKey("/quenlora/minbuffersize", 16384), 0);
        EXPECT_EQ(config.setKey("/new/key", 3), 0);
    }
    EXPECT_EQ(readFile(path), "# written by hand\n"
                              "garbage line without equals\n"
                              "\x01\x02 binary junk\n"
                              "=no key\n"
                              "/quenlora/minbuffersize=16384\n"
                              "/other/key=text value\n"
                              "/new/key=3\n");
    EXPECT_EQ(filesIn(dir.path()), 1) << "no temporary file is left behind";
    EXPECT_GE(log.indexOf("not understood"), 0) << "junk lines are logged";

    // A second store reads the rewritten file from scratch, so the new value is seen to survive a
    // reload.
    eConfig again(std::make_unique<eConfig::Store>(path));
    int value = 0;
    EXPECT_EQ(again.getKey("/quenlora/minbuffersize", value), 0);
    EXPECT_EQ(value, 16384);
}

// A file edited on another system: its CR LF lines keep their values, however many saves follow.
TEST(Config, LinesEndingInCarriageReturnsKeepTheirValuesAcrossSaves)
{
    TempDir dir;
    const std::string original = "/a/windows=1\r\n"
                                 "/a/carriage=x\r\r\n"
                                 "/quenlora/minbuffersize=1536\r\n";
    const std::string path = dir.write("quenlora.conf", original);
    // Each pass opens a fresh store on the same file, so the last save (save 2) leaves 4096 + 2 =
    // 4098. Only one carriage return is taken off a line's end: "x\r\r\n" reads as "x\r", and
    // every line keeps its CR LF through the rewrites.
    for (int save = 0; save < 3; ++save) {
        eConfig::Store store(path);
        EXPECT_EQ(store.get("/a/windows"), "1");
        EXPECT_EQ(store.get("/a/carriage"), "x\r");
        EXPECT_TRUE(store.set("/quenlora/minbuffersize", std::to_string(4096 + save)));
    }
    EXPECT_EQ(readFile(path), "/a/windows=1\r\n"
                              "/a/carriage=x\r\r\n"
                              "/quenlora/minbuffersize=4098\r\n");
}

TEST(Config, MissingFileIsAnEmptyStoreThatCreatesTheFileOnSet)
{
    TempDir dir;
    // The path names a file that is not there yet: the read fails and leaves 7, and the first set
    // makes the file with that single line.
    const std::string path = dir.file("quenlora.conf");
    eConfig config(std::make_unique<eConfig::Store>(path));
    int value = 7;
    EXPECT_EQ(config.getKey("/quenlora/minbuffersize", value), -1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(config.setKey("/quenlora/minbuffersize", 8192), 0);
    EXPECT_EQ(readFile(path), "/quenlora/minbuffersize=8192\n");
}

TEST(Config, FailedWriteKeepsTheOldFileAndIsLogged)
{
    TempDir dir;
    // A folder in the file's place: the rename cannot replace it, whoever runs the test.
    const std::string path = dir.file("quenlora.conf");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    dir.write("quenlora.conf/keep", "mine");
    LogCapture log;
    eConfig config(std::make_unique<eConfig::Store>(path));
    // The set fails with -1, the folder's own file keeps its contents, and the folder is the one
    // entry left in the directory.
    EXPECT_EQ(config.setKey("/quenlora/minbuffersize", 4096), -1);
    EXPECT_EQ(readFile(dir.file("quenlora.conf/keep")), "mine");
    EXPECT_EQ(filesIn(dir.path()), 1) << "the temporary file is removed";
    EXPECT_GE(log.indexOf("cannot write"), 0);
}

TEST(Config, KeysThatCannotBeWrittenAsALineAreRefused)
{
    TempDir dir;
    eConfig config(std::make_unique<eConfig::Store>(dir.file("c.conf")));
    // An empty key, one holding '=', a space or a line break, and a null key are each refused with
    // -1.
    for (const char *key : {"", "a=b", "with space", "new\nline"})
        EXPECT_EQ(config.setKey(key, 1), -1) << key;
    EXPECT_EQ(config.setKey(nullptr, 1), -1);
}

TEST(Config, TextValuesAreStoredAsTheyAreAndLineBreaksRefused)
{
    TempDir dir;
    {
        eConfig config(std::make_unique<eConfig::Store>(dir.file("c.conf")));
        EXPECT_EQ(config.setKey("/quenlora/directory", "radiobrowser"), 0);
        // Spaces at both ends and an equals sign inside a value come back unchanged after a
        // reload.
        EXPECT_EQ(config.setKey("/x/spaced", " a = b "), 0);
        EXPECT_EQ(config.setKey("/x/broken", "a\nb"), -1);
        EXPECT_EQ(config.setKey("/x/null", static_cast<const char *>(nullptr)), -1);
    }
    eConfig config(std::make_unique<eConfig::Store>(dir.file("c.conf")));
    eString value = "untouched";
    // A value with a line break was refused when set, so nothing was stored under its key: the
    // read fails and leaves "untouched".
    EXPECT_EQ(config.getKey("/x/broken", value), -1);
    EXPECT_EQ(value, "untouched");
    EXPECT_EQ(config.getKey("/quenlora/directory", value), 0);
    EXPECT_EQ(value, "radiobrowser");
    EXPECT_EQ(config.getKey("/x/spaced", value), 0);
    EXPECT_EQ(value, " a = b ");
}

} // namespace
