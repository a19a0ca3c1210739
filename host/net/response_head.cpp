/*
 * Reads a response head one line at a time into a status code, reason text and a map of
 * lower-cased field names. A status line clears everything, so the latest block always wins. take
 * skips blank lines, and endBlock then decides what the block was. All of this is string work,
 * done with two local helpers for case and blanks.
 */
#include "response_head.h"

#include <cctype>
#include <cstdlib>

namespace net
{
namespace
{
std::string lowerCase(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string &text)
{
    const char *blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    // " a b\r\n" becomes "a b", and a line of blanks alone becomes "".
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
} // namespace

bool isFollowedRedirect(int statusCode, const HeaderFields &fields)
{
    // Names are looked up in lower case, as take stores them. A 302 with a location counts as a
    // redirect, while a 304, or a 301 with no location, does not.
    return statusCode / 100 == 3 && statusCode != 304 && fields.count("location");
}

bool ResponseHead::isStatusLine(const std::string &line)
{
    // compare works on whatever is there, so a line shorter than the prefix just fails the test.
    return line.compare(0, 5, "HTTP/") == 0 || line.compare(0, 4, "ICY ") == 0;
}

bool ResponseHead::isBlankLine(const std::string &line)
{
    return line.empty() || line == "\n" || line == "\r\n" || line == "\r";
}

void ResponseHead::take(const std::string &line)
{
    if (isStatusLine(line)) {
        statusSeen = true;
        headerFields.clear();
        lastName.clear();
        reasonText.clear();
        const size_t codeAt = line.find(' ');
        // For "HTTP/1.1 200 OK\r\n", codeAt is 8, and strtol skips the blank and reads 200. The
        // next blank is at 12, giving the reason "OK". A line with no blank gets code 0.
        code = codeAt == std::string::npos
                   ? 0
                   : static_cast<int>(std::strtol(line.c_str() + codeAt, nullptr, 10));
        const size_t reasonAt =
            codeAt == std::string::npos ? std::string::npos : line.find(' ', codeAt + 1);
        if (reasonAt != std::string::npos)
            reasonText = trimmed(line.substr(reasonAt + 1));
        return;
    }
    if (isBlankLine(line))
        return;
    // lastName is cleared by each status line, and an empty name is never stored, so a folded line
    // before any field is dropped.
    if (line[0] == ' ' || line[0] == '\t') {
        // An obsolete folded line: the field before it goes on, joined by one blank.
        const std::string more = trimmed(line);
        auto field = headerFields.find(lastName);
        if (field != headerFields.end() && !more.empty())
            field->second += field->second.empty() ? more : " " + more;
        return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return;
    const std::string name = lowerCase(trimmed(line.substr(0, colon)));
    if (name.empty())
        return; // no field without a name (":x", or a carriage return before the colon)
    lastName = name;
    // A repeated name replaces the value stored before it.
    headerFields[lastName] = trimmed(line.substr(colon + 1));
}

ResponseHead::BlockEnd ResponseHead::endBlock(bool fromProxy) const
{
    // The proxy check comes first: a proxy's 200 to CONNECT would otherwise read as Final.
    if (fromProxy)
        return BlockEnd::Tunnel;
    if (code / 100 == 1)
        return BlockEnd::Interim;
    if (isFollowedRedirect(code, headerFields))
        return BlockEnd::Redirect;
    return BlockEnd::Final;
}

} // namespace net
