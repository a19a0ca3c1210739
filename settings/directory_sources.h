// The station directories Download can fill the station file from, one row each: how the
// settings window names it, how the choice is stored, and how its list is fetched. A further
// directory is one more row and, if its answer is not a station file already, a converter.
#ifndef QUENLORA_SETTINGS_DIRECTORY_SOURCES_H
#define QUENLORA_SETTINGS_DIRECTORY_SOURCES_H

// One download of a directory's list into a file, going on while the main loop turns.
// Deleting it stops it; the file then holds whatever had come.
class DirectoryFetch
{
public:
    virtual ~DirectoryFetch() {}
    // Whether the fetch is over; then whether the file holds the directory's list in the
    // station file's shape (whether it is a list worth keeping is the caller's to judge).
    virtual bool finished() const = 0;
    virtual bool succeeded() const = 0;
};

struct DirectorySource {
    // As the chooser shows it: a name, not translated.
    const char *name;
    // The choice as stored under /quenlora/directory.
    const char *key;
    // The captions of the settings window while it is chosen (translated where shown).
    const char *limitCaption;
    const char *hint;
    // Starts fetching at most limit stations into the file at path.
    DirectoryFetch *(*startFetch)(const char *path, int limit);
};

extern const DirectorySource directorySources[];
extern const int directorySourceCount;

// The source whose key is key; the first (SHOUTcast, the one a box has always had) for any
// other key.
const DirectorySource &directorySource(const char *key);

#endif
