/*
 * Prepares the process before the plug-in runs. It sets the locale, binds the translation
 * catalogues and chooses default plug-in and root paths from the executable's folder or the
 * environment. It also creates the root's folders with a seeded station list, plus an empty file
 * where a missing OSS device path's folder exists. main calls these in order: locale, executable
 * folder, translations, root, then device.
 */
#include "startup.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "default_stations.h"
#include "eatomicfile.h"
#include "store.h"

namespace app
{

namespace
{
bool isDirectory(const std::string &path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string &path)
{
    struct stat st {
    };
    // lstat, so a dangling symbolic link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

// mkdir -p
bool makeDirectories(const std::string &path)
{
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        // The search starts past the current slash: for "/a/b" the prefixes are "/a" then "/a/b",
        // and the leading '/' never yields an empty prefix.
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        if (partial.empty() || isDirectory(partial))
            continue;
        // EEXIST is tolerated, so a non-directory in the way is caught only by the final
        // isDirectory check.
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return isDirectory(path);
}

bool isPlainLocale(const char *name)
{
    return !name || !*name || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0;
}
} // namespace

void setUpLocale()
{
    const char *chosen = setlocale(LC_ALL, "");
    // An unset, "C" or "POSIX" character type is replaced with C.UTF-8 for UTF-8 character
    // handling.
    if (!chosen || isPlainLocale(setlocale(LC_CTYPE, nullptr)))
        setlocale(LC_ALL, "C.UTF-8");
}

std::string executableDir()
{
    char path[4096];
    // One byte is kept back for the terminator, since readlink adds none.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string dir(path);
    // "/usr/bin/prog" gives "/usr/bin".
    return dir.substr(0, dir.rfind('/'));
}

void setUpTranslations(const std::string &dir)
{
    std::string catalogues = dir + "/locale";
    // The build tree's catalogues are used when present, otherwise the installed share folder.
    if (!isDirectory(catalogues))
        catalogues = dir + "/../share/locale";
    bindtextdomain("quenlora", catalogues.c_str());
    bind_textdomain_codeset("quenlora", "UTF-8");
    textdomain("quenlora");
}

std::string defaultPlugin(const std::string &dir)
{
    const std::string beside = dir + "/quenlora.so";
    if (exists(beside))
        return beside;
    return dir + "/../lib/quenlora/quenlora.so";
}

std::string defaultRoot()
{
    const char *data = getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used. With HOME unset or empty, the root is relative to
    // the working folder.
    if (data && data[0] == '/')
        return std::string(data) + "/quenlora";
    const char *home = getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/quenlora";
}

bool prepareRoot(const std::string &root, bool seed, std::string &error)
{
    // This is measured before the folders are made, so only a root without var/etc counts as new.
    const bool isNew = !exists(root + "/var/etc");
    for (const char *folder : {"/var/etc", "/tmp", "/var/log"})
        if (!makeDirectories(root + folder)) {
            error = "cannot create " + root + folder + ": " + strerror(errno);
            return false;
        }
    const std::string stations = root + "/var/etc/stations.xml";
    // Seeding happens only for the default root when it is new, and never over an existing station
    // list.
    if (!seed || !isNew || exists(stations))
        return true;
    eAtomicFile seeded(stations.c_str());
    if (!seeded.write(defaultStations()) || !seeded.commit()) {
        error = "cannot write " + stations + ": " + strerror(errno);
        return false;
    }
    return true;
}

// Creates an empty regular file for a missing OSS device path. For "/dsp" the folder is "",
// checked as "/", and O_EXCL leaves any file that appeared meanwhile untouched.
void prepareDevice(const std::string &path)
{
    if (exists(path))
        return;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!isDirectory(folder.empty() ? "/" : folder))
        return; // a device in a missing folder stays missing
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

} // namespace app
