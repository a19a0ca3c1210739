// A list named by its web address, fetched for the command line's import: the host's HTTP
// client on the main loop, the answer bounded in size and time, kept in a file for the plug-in.
#ifndef QUENLORA_APP_FETCH_TO_FILE_H
#define QUENLORA_APP_FETCH_TO_FILE_H

#include <chrono>
#include <string>

namespace app
{

struct Fetched {
    std::string reached; // the address the answer came from, redirects followed
    std::string error;   // "" when the answer is in the file
};

// Fetches url into the file at path (created or replaced), at most limit bytes, within time.
Fetched fetchToFile(const std::string &url, const std::string &path, long limit,
                    std::chrono::milliseconds time);

} // namespace app

#endif
