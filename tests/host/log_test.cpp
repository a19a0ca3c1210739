// The log file: control characters from outside written as escapes, and the file moved aside
// once it has grown past its bound, one old file kept.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "edebug.h"
#include "log.h"
#include "test_support.h"

using namespace testing_support;

namespace
{
class LogFileTest : public testing::Test
{
protected:
    LogFileTest() : path(dir.file("quenlora.log")) { EXPECT_TRUE(logging::openFile(path)); }
    ~LogFileTest() override
    {
        logging::setRotateBytes(logging::defaultRotateBytes);
        logging::openFile("/dev/null");
    }
    static long sizeOf(const std::string &file)
    {
        struct stat info {
        };
        return stat(file.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
    }

    TempDir dir;
    std::string path;
};

TEST_F(LogFileTest, ControlCharactersAreWrittenAsEscapes)
{
    eDebug("title: %s", "a\x1b[31mb\rc\nd\x7f\xc2\x85\xc3\xa9\tf");
    const char raw[] = "wget: x\x1b]0;owned\x07y\nnext\n";
    logging::writeRaw(raw, sizeof raw - 1);
    const std::string text = readFile(path);
    EXPECT_NE(text.find("title: a\\x1b[31mb\\x0dc\\x0ad\\x7f\\u0085\xc3\xa9\tf\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("wget: x\\x1b]0;owned\\x07y\nnext\n"), std::string::npos) << text;
    for (unsigned char c : text)
        EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << int(c);
}

TEST_F(LogFileTest, AFileGrownPastItsBoundIsMovedAsideAndBegunAnew)
{
    logging::setRotateBytes(4096);
    const std::string filler(80, 'x');
    for (int i = 0; i < 500; ++i)
        eDebug("line %d %s", i, filler.c_str());
    EXPECT_LE(sizeOf(path), 4096);
    EXPECT_LE(sizeOf(path + ".1"), 4096);
    EXPECT_GT(sizeOf(path + ".1"), 3000);
    const std::string current = readFile(path);
    EXPECT_NE(current.find("line 499 "), std::string::npos);
    // Nothing is lost between the two files' lines: the old one ends where the new begins.
    const std::string old = readFile(path + ".1");
    const size_t last = old.rfind("line ");
    const int lastNumber = std::stoi(old.substr(last + 5));
    EXPECT_NE(current.find("line " + std::to_string(lastNumber + 1) + " "), std::string::npos);
}
} // namespace
