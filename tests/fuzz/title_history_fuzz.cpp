// The title history file of any bytes: read, a title added, written, and read again; what is
// read is at most the kept number of titles, each one line of text without tabs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_box.h"
#include "title_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzBox &box = FuzzBox::instance();
    box.write("var/etc/quenlora-titles.txt", std::string((const char *)data, size));
    TitleHistory history(0);
    history.load();
    const size_t before = history.titles().size();
    if (before > (size_t)TitleHistory::mostTitles)
        abort();
    history.add("Fuzz FM", "A title");
    history.flush();
    TitleHistory again;
    again.load();
    if (again.titles().size() != history.titles().size())
        abort();
    for (const HeardTitle &title : again.titles())
        for (const eString *field : {&title.time, &title.station, &title.title})
            if (field->find_first_of("\t\n") != eString::npos)
                abort();
    return 0;
}
