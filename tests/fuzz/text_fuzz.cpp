// Text from anywhere as the screens show it: decoded (UTF-8, else Latin-1), without control
// characters, cut to fit a width with an ellipsis, and wrapped into lines no wider than the
// width (but a word longer than a line where words are not broken), none lost or made up.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "text.h"
#include "widget_view.h"

namespace
{
void check(bool holds, const char *what)
{
    if (!holds) {
        fprintf(stderr, "text: %s\n", what);
        abort();
    }
}

std::wstring withoutBlanks(const std::wstring &text)
{
    std::wstring kept;
    for (wchar_t c : text)
        if (c != L' ' && c != L'\n')
            kept += c;
    return kept;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int width = input.ConsumeIntegralInRange(-2, 120);
    const bool breakWords = input.ConsumeBool();
    const size_t most = input.ConsumeIntegralInRange<size_t>(1, 4);
    const std::wstring text = render::displayText(input.ConsumeRemainingBytesAsString());
    for (wchar_t c : text)
        check(c == L'\n' || !render::isControl(c), "a control character shown");

    if (width >= 0) {
        const std::wstring fitted = render::fittedToCells(text, width);
        check(render::cellWidth(fitted) <= width, "a cut text wider than its room");
        if (render::cellWidth(text) <= width)
            check(fitted == text, "a text that fits was cut");
    }

    const auto measure = [](const std::wstring &line) { return render::cellWidth(line); };
    const std::vector<std::wstring> lines = render::wrappedLines(text, width, measure, breakWords);
    std::wstring joined;
    for (const std::wstring &line : lines) {
        joined += line;
        if (width > 0 && breakWords)
            check(render::cellWidth(line) <= width || line.size() == 1,
                  "a line wider than the width");
    }
    check(withoutBlanks(joined) == withoutBlanks(text), "wrapping lost or made up a character");

    // At most `most` lines; a text cut short says so with an ellipsis at the end of the last.
    const std::vector<std::wstring> few =
        render::wrappedLines(text, width, measure, breakWords, most);
    check(few.size() <= most, "more lines than asked for");
    if (lines.size() > few.size() && !lines[few.size()].empty())
        check(!few.empty() && !few.back().empty() && few.back().back() == L'\u2026',
              "a text cut short without an ellipsis");
    return 0;
}
