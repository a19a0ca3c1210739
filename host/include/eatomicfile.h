// A new version of a file, written under a temporary name in the file's own folder and put in
// its place in one step: a reader, or the box after a power cut, finds the old file or the whole
// new one, never a part of either.
#ifndef QUENLORA_EATOMICFILE_H
#define QUENLORA_EATOMICFILE_H

// The plug-in is built with hidden visibility; what it uses of the host stays visible.
#pragma GCC visibility push(default)

#include <string>

class eAtomicFile
{
public:
    // Creates an empty temporary file beside the file at path (beside the file a link there
    // names, so that the link stays and its file is replaced, as writing it would).
    explicit eAtomicFile(const char *path);
    // Removes the temporary file unless it took the file's place.
    ~eAtomicFile();
    eAtomicFile(const eAtomicFile &) = delete;
    eAtomicFile &operator=(const eAtomicFile &) = delete;

    // Whether the temporary file could be created; where it is, for a writer of its own.
    bool isOpen() const { return created; }
    const char *temporaryPath() const { return temporary.c_str(); }
    // Writes bytes as the temporary file's whole content.
    bool write(const std::string &bytes);

    // Gives the new file the old one's permissions (a file that did not exist: those of a new
    // file), and renames it over the old one. With durable, the new file and then its folder
    // are flushed to the disk first. False when any step fails, with errno set: the old file
    // is then as it was.
    bool commit(bool durable = true);

private:
    std::string target;
    std::string temporary;
    bool created = false;
    bool committed = false;
};

#pragma GCC visibility pop

#endif
