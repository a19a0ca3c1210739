// Where eDebug's lines go.
#ifndef QUENLORA_BASE_LOG_H
#define QUENLORA_BASE_LOG_H

#include <functional>
#include <string>

namespace logging
{

// A log file that grows past this is moved to PATH.1 (replacing the one before) and begun
// anew.
constexpr long defaultRotateBytes = 1024 * 1024;

// Appends every line to the file; false (and nothing changes) when it cannot be opened.
bool openFile(const std::string &path);
// Changes the size at which the file is moved aside (tests).
void setRotateBytes(long bytes);
// Also hands every line to the callback (tests read the log this way); null to stop.
void setListener(std::function<void(const std::string &line)> listener);
// Called by eFatal before the process ends, so that the screen can be put back.
void setFatalHook(std::function<void()> hook);
// The descriptor fatal reports also go to (the terminal's standard error before redirection).
void setFatalDescriptor(int fd);
// Writes one line (a line feed is added when missing). Control characters in it (a line
// feed inside it too) are written as escapes (\x1b), C1 controls in UTF-8 as \u0085.
void write(const std::string &line);
// Appends bytes as they are, without a time stamp (other programs' output), control
// characters other than line feeds and tabs escaped. Safe to call from another thread than
// write's.
void writeRaw(const char *data, size_t length);

} // namespace logging

#endif
