// The head of a response read line by line, status lines HTTP's or ICY's (a SHOUTcast server's
// raw answer) among any others: every field name is in lower case, has no blank at its ends and
// no colon, every value has no blank at its ends, and the code is the last status line's.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "response_head.h"

namespace
{
void check(bool holds, const char *what, const std::string &about)
{
    if (!holds) {
        fprintf(stderr, "response head: %s: '%s'\n", what, about.c_str());
        abort();
    }
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool blankAtAnEnd(const std::string &text)
{
    return !text.empty() && (isBlank(text.front()) || isBlank(text.back()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    net::ResponseHead head;
    bool statusSeen = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        at = end;
        if (net::ResponseHead::isBlankLine(line)) {
            head.endBlock(false);
            head.endBlock(true);
            continue;
        }
        head.take(line);
        statusSeen = statusSeen || net::ResponseHead::isStatusLine(line);
    }
    check(head.statusLineSeen() == statusSeen, "a status line seen or not", text.substr(0, 80));
    check(!blankAtAnEnd(head.reason()), "a reason with blanks at an end", head.reason());
    for (const auto &field : head.fields()) {
        check(!field.first.empty(), "an empty field name", field.second);
        check(!blankAtAnEnd(field.first), "a field name with blanks at an end", field.first);
        check(field.first.find(':') == std::string::npos, "a colon in a field name", field.first);
        for (unsigned char c : field.first)
            check(!isupper(c), "a field name not in lower case", field.first);
        check(!blankAtAnEnd(field.second), "a value with blanks at an end", field.second);
    }
    net::isFollowedRedirect(head.statusCode(), head.fields());
    return 0;
}
