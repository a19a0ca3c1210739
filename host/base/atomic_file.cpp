#include "eatomicfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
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

// The file a path names once its links are followed, where realpath cannot tell: a link whose
// file does not exist yet (the file is made where the link points, and the link stays).
std::string linkTarget(const std::string &path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = readlink(current.c_str(), target, sizeof target - 1);
        if (n < 0)
            return current; // no link (any more)
        target[n] = 0;
        current = target[0] == '/' ? std::string(target) : folderOf(current) + "/" + target;
    }
    return path; // a loop of links: the path as it is, whose write then fails
}

// A temporary file older than this beside the file was left by a write that a power cut or a
// crash ended; one younger may be another writer's, still at work.
constexpr time_t leftoverAge = 600;

// Removes such leftovers, so that they do not pile up over a box's life.
void removeLeftovers(const std::string &target)
{
    const std::string folder = folderOf(target);
    const std::string prefix = target.substr(target.rfind('/') + 1) + ".tmp.";
    const size_t suffixLength = 6; // mkostemp's XXXXXX
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = time(nullptr);
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + suffixLength || name.compare(0, prefix.size(), prefix))
            continue;
        const std::string leftover = folder + "/" + name;
        struct stat info;
        if (lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            now - info.st_mtime > leftoverAge && unlink(leftover.c_str()) == 0)
            eDebug("removed %s, left by an interrupted write", leftover.c_str());
    }
    closedir(dir);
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
    } else {
        target = linkTarget(target);
    }
    removeLeftovers(target);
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
