#include "playlist_forms.h"

#include <ctype.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <map>
#include <utility>

#include <ehttpconnection.h>
#include <xmltree.h>

#include "hls_playlist.h"
#include "playlist.h"
#include "stream_address.h"

namespace
{
const char utf8Mark[] = "\xef\xbb\xbf";

// The characters strip trims.
const char blanks[] = " \t\r\n";

// text without the blanks at its ends (as far as its first NUL), by the playlist's strip.
eString trimmed(eString text)
{
    return eString(strip(&text[0]));
}

// The next line of text from *at on (its line ending dropped, a NUL ends it too); false at the
// end. *at moves past the line.
bool nextLine(const char *text, int length, int *at, eString &line)
{
    if (*at >= length)
        return false;
    const char *start = text + *at;
    const char *end = (const char *)memchr(start, '\n', length - *at);
    const int size = end ? (int)(end - start) : length - *at;
    *at += size + 1;
    line = trimmed(eString(start, strnlen(start, size)));
    return true;
}

// Whether text starts with a scheme ("ftp:", "mms:", "file:"): an absolute reference, which
// no base changes.
bool hasScheme(const char *text)
{
    if (!isalpha((unsigned char)*text))
        return false;
    const char *c = text + 1;
    while (isalnum((unsigned char)*c) || *c == '+' || *c == '-' || *c == '.')
        ++c;
    return *c == ':';
}

// The web address a reference found in a playlist from base stands for, or false: absolute
// http and https addresses as they are, relative ones taken against base.
bool webAddressOf(const eString &reference, const char *base, eString &address)
{
    if (reference.empty() || reference.size() > (size_t)longestStreamAddress)
        return false;
    if (isWebAddress(reference.c_str())) {
        address = reference;
        return true;
    }
    if (hasScheme(reference.c_str()) || !base || !isWebAddress(base))
        return false;
    eString resolved;
    if (!eHTTPConnection::resolveReference(base, encodedAddress(reference.c_str()).c_str(),
                                           resolved) ||
        !isWebAddress(resolved.c_str()) || resolved.size() > (size_t)longestStreamAddress)
        return false;
    address = resolved;
    return true;
}

// The entries read so far, up to the most the caller takes.
struct Collected {
    NamedEntries &entries;
    int most;
    bool full() const { return (int)entries.size() >= most; }
    void add(const eString &name, const eString &address)
    {
        if (!full())
            entries.push_back(NamedEntry(name, address));
    }
};

// The text after "#EXTINF:duration attributes," up to the line's end: the entry's name. A comma
// inside an attribute's quotes (tvg-name="a, b") is no separator.
bool extinfName(const eString &line, eString &name)
{
    if (strncasecmp(line.c_str(), "#EXTINF:", 8))
        return false;
    bool quoted = false;
    for (size_t i = 8; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ',' && !quoted) {
            name = trimmed(line.substr(i + 1));
            return true;
        }
    }
    return false;
}

// Whether an M3U line may be a relative reference ("song.mp3", "../live?x=1"): no comment,
// no section ("[playlist]"), and nothing of another form, such as a section ("[playlist]") or a key
// ("Version=2") before any query.
bool mayBeRelative(const eString &line)
{
    // A path starts with a letter, a digit or one of these; binary junk and UTF-16 text do not.
    if (line.empty() || !(isalnum((unsigned char)line[0]) || strchr("/.?_-~%", line[0])))
        return false;
    const size_t equals = line.find('=');
    return equals == eString::npos || line.find('?') < equals;
}

// The lines that are web addresses, or relative ones; comments (#EXTINF among them) and
// other schemes are passed over.
void m3uEntries(const char *text, int length, const char *base, Collected &entries)
{
    int at = 0;
    eString line;
    eString name; // the #EXTINF line's, for the entry that follows it
    while (!entries.full() && nextLine(text, length, &at, line)) {
        if (extinfName(line, name))
            continue;
        eString address;
        if (isWebAddress(line.c_str()) ? webAddressOf(line, 0, address)
                                       : mayBeRelative(line) && webAddressOf(line, base, address)) {
            entries.add(name, address);
            name = "";
        }
    }
}

// Whether lines that are no addresses may be taken for relative entries: the text says it is
// an M3U ("#EXTM3U"), or its address ends so. Other text (a page, a message) is no list of
// files.
bool isM3uForSure(const char *text, int length, const char *base)
{
    if (length >= 7 && !strncasecmp(text, "#EXTM3U", 7))
        return true;
    if (!base)
        return false;
    const char *end = base + strcspn(base, "?#");
    for (const char *extension : {".m3u", ".m3u8"}) {
        const size_t size = strlen(extension);
        if ((size_t)(end - base) >= size && !strncasecmp(end - size, extension, size))
            return true;
    }
    return false;
}

// A PLS key with a number, in any letter case, blanks and "=": *number and *value (trimmed)
// tell the line.
bool plsNumberedLine(const eString &line, const char *const *keys, int *number, eString &value)
{
    const char *c = line.c_str();
    const char *const *key = keys;
    while (*key && strncasecmp(c, *key, strlen(*key)))
        ++key;
    if (!*key)
        return false;
    c += strlen(*key);
    if (!isdigit((unsigned char)*c))
        return false;
    long n = 0;
    for (; isdigit((unsigned char)*c); ++c)
        n = n < 100000 ? n * 10 + (*c - '0') : n;
    while (*c == ' ' || *c == '\t')
        ++c;
    if (*c != '=')
        return false;
    *number = (int)n;
    value = trimmed(c + 1);
    return true;
}

// A PLS key that names an entry: "File" (or a reference file's "Ref") and its number.
bool plsEntryLine(const eString &line, int *number, eString &value)
{
    static const char *const keys[] = {"file", "ref", 0};
    return plsNumberedLine(line, keys, number, value);
}

// The name of an entry: "Title" and its number.
bool plsTitleLine(const eString &line, int *number, eString &value)
{
    static const char *const keys[] = {"title", 0};
    return plsNumberedLine(line, keys, number, value);
}

// A PLS's entries by their numbers; the first line of a number counts. A value that is no
// address at all is kept, for the run to say what it makes of it. Returns whether the text has
// a PLS's or a reference file's section line: its lines are keys then, never M3U entries.
bool plsEntries(const char *text, int length, const char *base, Collected &entries)
{
    // By number; the first line of a number counts.
    std::map<int, eString> numbered;
    std::map<int, eString> titles;
    const size_t mostKept = (size_t)entries.most * 4;
    bool section = false;
    int at = 0;
    eString line;
    while (nextLine(text, length, &at, line)) {
        section = section || !strncasecmp(line.c_str(), "[playlist]", 10) ||
                  !strncasecmp(line.c_str(), "[reference]", 11);
        int number;
        eString value;
        if (plsTitleLine(line, &number, value)) {
            if (titles.size() < mostKept)
                titles.insert(std::make_pair(number, value));
            continue;
        }
        if (!plsEntryLine(line, &number, value) || value.empty() ||
            value.size() > (size_t)longestStreamAddress)
            continue;
        if (numbered.size() < mostKept)
            numbered.insert(std::make_pair(number, value));
    }
    for (std::map<int, eString>::const_iterator entry = numbered.begin();
         entry != numbered.end() && !entries.full(); ++entry) {
        std::map<int, eString>::const_iterator title = titles.find(entry->first);
        eString address;
        entries.add(title == titles.end() ? eString() : title->second,
                    webAddressOf(entry->second, base, address) ? address : entry->second);
    }
    return section;
}

XMLTreeNode *childNamed(XMLTreeNode *node, const char *name)
{
    for (XMLTreeNode *child = node->GetChild(); child; child = child->GetNext())
        if (!strcasecmp(child->GetType(), name))
            return child;
    return 0;
}

// An address in an XML playlist, trimmed and ended at its first blank ("http://h:8000
// extraparam=1" is http://h:8000, as other players read it), taken against base.
void takeXmlAddress(const eString &name, const char *text, const char *base, Collected &entries)
{
    eString candidate = trimmed(text ? text : "");
    candidate = candidate.substr(0, candidate.find_first_of(blanks));
    eString address;
    if (webAddressOf(candidate, base, address))
        entries.add(name, address);
}

// The text of the element's first child of that name, trimmed; "" without one.
eString childText(XMLTreeNode *node, const char *name)
{
    XMLTreeNode *child = childNamed(node, name);
    return child ? trimmed(child->GetData()) : eString();
}

// The base an element sets with xml:base for what it holds, taken against its own base.
eString xmlBase(XMLTreeNode *node, const eString &outer)
{
    const char *given = node->GetAttributeValue("xml:base");
    eString base;
    if (given && webAddressOf(trimmed(given), outer.c_str(), base))
        return base;
    return outer;
}

// XSPF: playlist / trackList / track / location, every track's usable locations.
void xspfEntries(XMLTreeNode *root, const char *base, Collected &entries)
{
    const eString playlistBase = xmlBase(root, base ? base : "");
    XMLTreeNode *tracks = childNamed(root, "trackList");
    if (!tracks)
        return;
    for (XMLTreeNode *track = tracks->GetChild(); track; track = track->GetNext()) {
        if (strcasecmp(track->GetType(), "track"))
            continue;
        const eString trackBase = xmlBase(track, playlistBase);
        const eString title = childText(track, "title");
        for (XMLTreeNode *field = track->GetChild(); field; field = field->GetNext())
            if (!strcasecmp(field->GetType(), "location"))
                takeXmlAddress(title, field->GetData(), trackBase.c_str(), entries);
    }
}

// ASX: asx / entry / ref href, names in any letter case (files are written by hand).
void asxEntries(XMLTreeNode *root, const char *base, Collected &entries)
{
    for (XMLTreeNode *entry = root->GetChild(); entry; entry = entry->GetNext()) {
        if (strcasecmp(entry->GetType(), "entry"))
            continue;
        const eString title = childText(entry, "title");
        for (XMLTreeNode *ref = entry->GetChild(); ref; ref = ref->GetNext())
            if (!strcasecmp(ref->GetType(), "ref"))
                takeXmlAddress(title, ref->GetAttributeValueIgnoringCase("href"), base, entries);
    }
}

// Hand-written playlists often carry addresses with their query's "&" bare, which is no XML:
// such an ampersand, one that starts no entity or character reference, is escaped.
eString withBareAmpersandsEscaped(const char *text, int length)
{
    eString repaired;
    for (int i = 0; i < length; ++i) {
        repaired += text[i];
        if (text[i] != '&')
            continue;
        int end = i + 1;
        if (end < length && text[end] == '#')
            ++end;
        while (end < length && end - i < 32 &&
               (isalnum((unsigned char)text[end]) || text[end] == '_' || text[end] == '.'))
            ++end;
        if (end >= length || text[end] != ';' || end == i + 1)
            repaired += "amp;";
    }
    return repaired;
}

// The tree of a playlist in the encoding given (null: the document's own), or null with the
// parser's error code in *error.
XMLTreeParser *parseXml(const eString &text, const char *encoding, int *error)
{
    XMLTreeParser *parser = new XMLTreeParser(encoding);
    if (parser->Parse(text.data(), (int)text.size(), 1) && parser->RootNode())
        return parser;
    *error = parser->GetErrorCode();
    delete parser;
    return 0;
}

PlaylistReading readXmlPlaylist(const char *text, int length, const char *base, Collected &entries)
{
    // XSPF is UTF-8 unless it says otherwise; a file that is not is read as Latin-1. The first
    // tree is gone before the second is made.
    const eString repaired = withBareAmpersandsEscaped(text, length);
    int error = 0;
    XMLTreeParser *parser = parseXml(repaired, 0, &error);
    if (!parser && error == XMLTreeParser::errorDeclarationsRefused)
        return playlistRefused;
    if (!parser)
        parser = parseXml(repaired, "ISO-8859-1", &error);
    if (!parser)
        return playlistNoEntry;
    XMLTreeNode *root = parser->RootNode();
    if (!strcasecmp(root->GetType(), "playlist"))
        xspfEntries(root, base, entries);
    else if (!strcasecmp(root->GetType(), "asx"))
        asxEntries(root, base, entries);
    delete parser;
    return entries.entries.empty() ? playlistNoEntry : playlistEntry;
}
} // namespace

namespace
{
// The reading of both entry points; *fromPls tells whether a PLS's keys gave the entries.
PlaylistReading readEntries(const char *text, int length, const char *base, NamedEntries &named,
                            int most, bool *fromPls)
{
    named.clear();
    *fromPls = false;
    Collected entries = {named, most};
    if (length >= 3 && !memcmp(text, utf8Mark, 3)) {
        text += 3;
        length -= 3;
    }
    int start = 0;
    while (start < length && text[start] && strchr(blanks, text[start]))
        ++start;
    if (start < length && text[start] == '<')
        return readXmlPlaylist(text + start, length - start, base, entries);
    if (isHlsPlaylist(text, length))
        return playlistHls;
    const bool plsSection = plsEntries(text, length, base, entries);
    *fromPls = !named.empty();
    if (named.empty() && !plsSection)
        m3uEntries(text, length, isM3uForSure(text, length, base) ? base : 0, entries);
    return named.empty() ? playlistNoEntry : playlistEntry;
}
} // namespace

PlaylistReading readPlaylist(const char *text, int length, const char *base,
                             PlaylistEntries &entries)
{
    NamedEntries named;
    bool fromPls;
    const PlaylistReading reading =
        readEntries(text, length, base, named, mostPlaylistEntries, &fromPls);
    if (fromPls) {
        // The first entry's line goes to the log as the PLS lookup has always printed it.
        char value[PLAYLIST_VALUE_SIZE];
        gettagIn(text, length, "File1", value);
    }
    entries.clear();
    for (size_t i = 0; i < named.size(); ++i)
        entries.push_back(named[i].address);
    return reading;
}

PlaylistReading readNamedPlaylist(const char *text, int length, const char *base,
                                  NamedEntries &entries, int most)
{
    bool fromPls;
    return readEntries(text, length, base, entries, most, &fromPls);
}
