#include "log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "edebug.h"

namespace logging
{

namespace
{
struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};
std::unique_ptr<FILE, FileCloser> logFile;
std::string logPath;
long logBytes = 0; // the size of the file being written
long rotateBytes = defaultRotateBytes;
// Children's output arrives on a thread of its own; one line or piece at a time reaches the file.
std::mutex fileMutex;
std::function<void(const std::string &)> lineListener;
std::function<void()> fatalHook;
int fatalFd = STDERR_FILENO;

std::string timestamp()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[32];
    const size_t n = strftime(text, sizeof text, "%H:%M:%S", &local);
    snprintf(text + n, sizeof text - n, ".%03ld ", static_cast<long>(now.tv_usec / 1000));
    return text;
}

// Control characters that came from outside (a title, a server's text) are written as
// escapes: no byte of theirs moves the cursor of whoever reads the log on a terminal or
// makes a line of its own. keepLineFeeds: other programs' output keeps its lines.
std::string escaped(const char *data, size_t length, bool keepLineFeeds)
{
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        const bool c1 = c == 0xC2 && i + 1 < length &&
                        static_cast<unsigned char>(data[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(data[i + 1]) <= 0x9F;
        if ((c < 0x20 && c != '\t' && !(c == '\n' && keepLineFeeds)) || c == 0x7F) {
            char code[8];
            snprintf(code, sizeof code, "\\x%02x", c);
            text += code;
        } else if (c1) {
            char code[8];
            snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(data[++i]));
            text += code;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// Appends to the file, which is moved aside (one old file kept) once it has grown past the
// bound: a box logs for months. Called with fileMutex held.
void append(const std::string &text)
{
    if (!logFile)
        return;
    if (logBytes > 0 && logBytes + static_cast<long>(text.size()) > rotateBytes) {
        logFile.reset();
        rename(logPath.c_str(), (logPath + ".1").c_str());
        logFile.reset(fopen(logPath.c_str(), "ae"));
        logBytes = 0;
        if (!logFile)
            return;
        setvbuf(logFile.get(), nullptr, _IOLBF, 0);
    }
    fwrite(text.data(), 1, text.size(), logFile.get());
    logBytes += static_cast<long>(text.size());
}

std::string vformat(const char *format, va_list args)
{
    va_list again;
    va_copy(again, args);
    const int needed = vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(again);
    return text;
}
} // namespace

bool openFile(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "ae");
    if (!f)
        return false;
    setvbuf(f, nullptr, _IOLBF, 0);
    fseek(f, 0, SEEK_END);
    std::lock_guard<std::mutex> locked(fileMutex);
    logFile.reset(f);
    logPath = path;
    logBytes = ftell(f);
    return true;
}

void setRotateBytes(long bytes)
{
    std::lock_guard<std::mutex> locked(fileMutex);
    rotateBytes = bytes;
}

void setListener(std::function<void(const std::string &)> listener)
{
    lineListener = std::move(listener);
}

void setFatalHook(std::function<void()> hook)
{
    fatalHook = std::move(hook);
}

void setFatalDescriptor(int fd)
{
    fatalFd = fd;
}

void write(const std::string &line)
{
    size_t length = line.size();
    if (length && line[length - 1] == '\n')
        --length;
    const std::string text = escaped(line.data(), length, false) + '\n';
    {
        std::lock_guard<std::mutex> locked(fileMutex);
        append(timestamp() + text);
    }
    if (lineListener)
        lineListener(text.substr(0, text.size() - 1));
}

void writeRaw(const char *data, size_t length)
{
    const std::string text = escaped(data, length, true);
    std::lock_guard<std::mutex> locked(fileMutex);
    append(text);
    if (logFile)
        fflush(logFile.get());
}

} // namespace logging

void eDebug(const char *format, ...)
{
    const int savedErrno = errno;
    va_list args;
    va_start(args, format);
    errno = savedErrno; // "%m" reports the caller's errno
    const std::string text = logging::vformat(format, args);
    va_end(args);
    logging::write(text);
    errno = savedErrno;
}

void eFatal(const char *format, ...)
{
    const int savedErrno = errno;
    va_list args;
    va_start(args, format);
    errno = savedErrno;
    const std::string text = "FATAL: " + logging::vformat(format, args) + "\n";
    va_end(args);
    logging::write(text);
    if (logging::fatalHook)
        logging::fatalHook();
    ssize_t ignored = ::write(logging::fatalFd, text.data(), text.size());
    (void)ignored;
    _exit(2);
}
