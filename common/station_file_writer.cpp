#include "station_file_writer.h"

#include <stdio.h>

namespace
{
const char *const fileStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<stations>\n";
const char *const fileEnd = "</stations>\n";

// name="value" with the value escaped for an attribute; control characters XML cannot carry
// are left out, and line breaks and tabs are kept as references (a parser would make them
// blanks otherwise).
void appendAttribute(eString &out, const char *name, const char *value)
{
    out += " ";
    out += name;
    out += "=\"";
    for (const unsigned char *c = (const unsigned char *)value; *c; ++c) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\t':
        case '\n':
        case '\r': {
            char reference[8];
            snprintf(reference, sizeof reference, "&#%d;", *c);
            out += reference;
            break;
        }
        default:
            if (*c >= ' ')
                out += (char)*c;
        }
    }
    out += "\"";
}
} // namespace

StationFileWriter::StationFileWriter() : stations(0) {}

void StationFileWriter::beginStation(const char *name, const char *address)
{
    text += "  <station";
    appendAttribute(text, "name", name);
    appendAttribute(text, "url", address);
}

void StationFileWriter::addAttribute(const char *name, const char *value)
{
    appendAttribute(text, name, value);
}

void StationFileWriter::endStation()
{
    text += "/>\n";
    ++stations;
}

eString StationFileWriter::document() const
{
    return eString(fileStart) + text + fileEnd;
}
