/*
 * Store reads the file into lines, each holding either a parsed key and value or its text as read.
 * get and set work on the last line with a key, and each set rewrites the whole file through an
 * eAtomicFile. eConfig reads and writes through the Store, converting whole numbers. The single
 * eConfig lives in current and is made on first use of instance().
 */
#include "store.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "boxpath.h"
#include "eatomicfile.h"
#include "edebug.h"

namespace
{
bool validKey(const std::string &key)
{
    // A key may hold no space, control character, '=' or DEL, so that it reads back as the same
    // key after being written as key=value; "a b" is refused.
    if (key.empty())
        return false;
    for (unsigned char c : key)
        if (c <= ' ' || c == '=' || c == 0x7F)
            return false;
    return true;
}
} // namespace

eConfig::Store::Store(std::string path) : file(std::move(path))
{
    std::ifstream in(file, std::ios::binary);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // Every line is kept, including comments and lines not understood, so that save writes
        // them back in their order.
        Line line{text, std::nullopt, "", false};
        const size_t eq = text.find('=');
        const bool comment = text.empty() || text[0] == '#';
        // The key ends at the first '=', so a value may contain '=': "a=b=c" gives key "a" and
        // value "b=c".
        if (!comment && eq != std::string::npos && validKey(text.substr(0, eq))) {
            line.key = text.substr(0, eq);
            line.value = text.substr(eq + 1);
            // Only key lines drop the CR. Other lines keep it in their text, and save adds "\n"
            // after it, so their CR LF ending is written back too.
            if (!line.value.empty() && line.value.back() == '\r') {
                line.value.pop_back();
                line.crlf = true;
            }
        } else if (!comment) {
            eDebug("config: %s line %d not understood, kept as it is", file.c_str(), number);
        }
        lines.push_back(std::move(line));
    }
}

std::optional<std::string> eConfig::Store::get(const std::string &key) const
{
    // The last line of a key counts, as a person appending a line would expect.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->key && *it->key == key)
            return it->value;
    return std::nullopt;
}

bool eConfig::Store::set(const std::string &key, const std::string &value)
{
    Line *target = nullptr;
    // The last line of the key is changed, the same one get reads; earlier lines with that key
    // stay in the file, still shadowed.
    for (auto it = lines.rbegin(); it != lines.rend() && !target; ++it)
        if (it->key && *it->key == key)
            target = &*it;
    if (!target) {
        lines.push_back(Line{"", key, "", false});
        target = &lines.back();
    }
    target->value = value;
    // The value stays changed in memory even when writing fails; any later set writes all lines
    // again.
    return save();
}

bool eConfig::Store::save() const
{
    std::string text;
    for (const Line &line : lines)
        text += line.key ? *line.key + "=" + line.value + (line.crlf ? "\r\n" : "\n")
                         : line.text + "\n";
    // If write or commit fails, the temporary file is removed when replacement goes out of scope,
    // and the old file stays as it was.
    eAtomicFile replacement(file.c_str());
    if (replacement.write(text) && replacement.commit())
        return true;
    eDebug("config: cannot write %s (%m); the old file is kept", file.c_str());
    return false;
}

namespace
{
std::unique_ptr<eConfig> current;
}

namespace config
{
void useFile(const std::string &path)
{
    // Replacing current destroys the eConfig made before, along with its Store.
    current = std::make_unique<eConfig>(std::make_unique<eConfig::Store>(path));
}
} // namespace config

eConfig::eConfig(std::unique_ptr<Store> s) : store(std::move(s)) {}

eConfig::~eConfig() = default;

eConfig *eConfig::instance()
{
    // The default path goes through boxPath, so it lies below the root that was set.
    if (!current)
        config::useFile(boxPath("/var/etc/quenlora.conf"));
    return current.get();
}

int eConfig::getKey(const char *key, int &value)
{
    if (!key)
        return -1;
    const auto text = store->get(key);
    if (!text)
        return -1;
    // errno is cleared so that an ERANGE seen below comes from this strtol alone.
    errno = 0;
    char *end = nullptr;
    const long parsed = strtol(text->c_str(), &end, 10);
    // "" and "12a" are refused, as is any number outside int. strtol skips leading spaces, so " 5"
    // reads as 5.
    if (text->empty() || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
        eDebug("config: %s=%s is no whole number; ignored", key, text->c_str());
        return -1;
    }
    value = static_cast<int>(parsed);
    return 0;
}

int eConfig::setKey(const char *key, const int &value)
{
    if (!key || !validKey(key))
        return -1;
    return store->set(key, std::to_string(value)) ? 0 : -1;
}

int eConfig::getKey(const char *key, eString &value)
{
    if (!key)
        return -1;
    const auto text = store->get(key);
    if (!text)
        return -1;
    value = *text;
    return 0;
}

int eConfig::setKey(const char *key, const char *value)
{
    // A CR or LF in the value would split its line when the file is written, so such values are
    // refused.
    if (!key || !validKey(key) || !value || std::strpbrk(value, "\r\n"))
        return -1;
    return store->set(key, value) ? 0 : -1;
}
