#include "eatomicfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edebug.h"

namespace
{
// The permissions a file created now would get.
mode_t newFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename reaches the disk only once the folder that holds the name has been flushed.
void syncFolderOf(const std::string &path)
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

bool writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
} // namespace

eAtomicFile::eAtomicFile(const char *path) : target(path)
{
    if (char *real = realpath(path, nullptr)) {
        target = real;
        free(real);
    }
    std::string pattern = target + ".tmp.XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        const int savedErrno = errno;
        eDebug("cannot create a file beside %s: %s", target.c_str(), strerror(savedErrno));
        errno = savedErrno; // for the caller that reports it
        return;
    }
    ::close(fd);
    temporary = pattern;
    created = true;
}

eAtomicFile::~eAtomicFile()
{
    if (created && !committed)
        unlink(temporary.c_str());
}

bool eAtomicFile::write(const std::string &bytes)
{
    if (!created || committed)
        return false;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    const int savedErrno = errno;
    if (::close(fd) != 0 && ok)
        return false;
    errno = savedErrno;
    return ok;
}

bool eAtomicFile::commit(bool durable)
{
    if (!created || committed) {
        errno = EINVAL;
        return false;
    }
    struct stat old;
    const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : newFileMode();
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fchmod(fd, mode) != 0 || (durable && fsync(fd) != 0)) {
        const int savedErrno = errno;
        eDebug("cannot flush %s: %s", temporary.c_str(), strerror(savedErrno));
        if (fd >= 0)
            ::close(fd);
        errno = savedErrno;
        return false;
    }
    ::close(fd);
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int savedErrno = errno;
        eDebug("cannot rename %s to %s: %s", temporary.c_str(), target.c_str(),
               strerror(savedErrno));
        errno = savedErrno;
        return false;
    }
    committed = true;
    if (durable)
        syncFolderOf(target);
    return true;
}
