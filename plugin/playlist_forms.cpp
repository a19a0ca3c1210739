#include "playlist_forms.h"

#include <ctype.h>
#include <string.h>
#include <strings.h>

#include <xmltree.h>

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

bool isHls(const char *text, int length)
{
    int at = 0;
    eString line;
    while (nextLine(text, length, &at, line))
        if (!strncmp(line.c_str(), "#EXT-X-", 7))
            return true;
    return false;
}

// The first line that is an http or https address; comments (#EXTINF among them) and anything
// else are passed over.
bool firstM3uEntry(const char *text, int length, eString &address)
{
    int at = 0;
    eString line;
    while (nextLine(text, length, &at, line)) {
        if (line.size() <= (size_t)longestStreamAddress && isWebAddress(line.c_str())) {
            address = line;
            return true;
        }
    }
    return false;
}

XMLTreeNode *childNamed(XMLTreeNode *node, const char *name)
{
    for (XMLTreeNode *child = node->GetChild(); child; child = child->GetNext())
        if (!strcasecmp(child->GetType(), name))
            return child;
    return 0;
}

bool takeIfWebAddress(const char *text, eString &address)
{
    const eString candidate = trimmed(text ? text : "");
    if (candidate.size() > (size_t)longestStreamAddress || !isWebAddress(candidate.c_str()))
        return false;
    address = candidate;
    return true;
}

// XSPF: playlist / trackList / track / location, the first track that has a usable one.
bool firstXspfEntry(XMLTreeNode *root, eString &address)
{
    XMLTreeNode *tracks = childNamed(root, "trackList");
    if (!tracks)
        return false;
    for (XMLTreeNode *track = tracks->GetChild(); track; track = track->GetNext()) {
        if (strcasecmp(track->GetType(), "track"))
            continue;
        for (XMLTreeNode *field = track->GetChild(); field; field = field->GetNext())
            if (!strcasecmp(field->GetType(), "location") &&
                takeIfWebAddress(field->GetData(), address))
                return true;
    }
    return false;
}

// ASX: asx / entry / ref href, names in any letter case (files are written by hand).
bool firstAsxEntry(XMLTreeNode *root, eString &address)
{
    for (XMLTreeNode *entry = root->GetChild(); entry; entry = entry->GetNext()) {
        if (strcasecmp(entry->GetType(), "entry"))
            continue;
        for (XMLTreeNode *ref = entry->GetChild(); ref; ref = ref->GetNext())
            if (!strcasecmp(ref->GetType(), "ref") &&
                takeIfWebAddress(ref->GetAttributeValueIgnoringCase("href"), address))
                return true;
    }
    return false;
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

PlaylistReading readXmlPlaylist(const char *text, int length, eString &address)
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
    bool found = false;
    if (!strcasecmp(root->GetType(), "playlist"))
        found = firstXspfEntry(root, address);
    else if (!strcasecmp(root->GetType(), "asx"))
        found = firstAsxEntry(root, address);
    delete parser;
    return found ? playlistEntry : playlistNoEntry;
}
} // namespace

PlaylistReading readPlaylist(const char *text, int length, eString &address)
{
    if (length >= 3 && !memcmp(text, utf8Mark, 3)) {
        text += 3;
        length -= 3;
    }
    int start = 0;
    while (start < length && text[start] && strchr(blanks, text[start]))
        ++start;
    if (start < length && text[start] == '<')
        return readXmlPlaylist(text + start, length - start, address);
    if (isHls(text, length))
        return playlistHls;

    char value[PLAYLIST_VALUE_SIZE];
    if (gettagIn(text, length, "File1", value) == 1) {
        address = value;
        return playlistEntry;
    }
    return firstM3uEntry(text, length, address) ? playlistEntry : playlistNoEntry;
}
