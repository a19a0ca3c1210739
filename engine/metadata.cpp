// The in-band metadata of an ICY stream: "StreamTitle='...';StreamUrl='...';" pairs, shown in
// the main window together with the station's name and genre from the response headers. A
// value keeps its quotes.
#include <edebug.h>

#include "icy_stream.h"
#include "playback_display.h"
#include "stream_decoder.h"

namespace
{
// Where a value in single quotes ends: after the closing quote that the pair's ";" or the
// block's end follows, so that a title may hold a ";" or a "'" of its own
// ('Simon & Garfunkel; Live', 'Guns N' Roses'). npos for a value without quotes.
eString::size_type quotedValueEnd(const eString &rest)
{
    if (rest.empty() || rest[0] != '\'')
        return eString::npos;
    for (eString::size_type quote = rest.find('\'', 1); quote != eString::npos;
         quote = rest.find('\'', quote + 1)) {
        if (quote + 1 == rest.size() || rest[quote + 1] == ';')
            return quote + 1;
    }
    return eString::npos;
}
} // namespace

void StreamDecoder::logUnknownTag(const eString &key, const eString &value)
{
    if (loggedTags.size() >= maxLoggedTags)
        return;
    const eString pair = key + "=" + value;
    if (!loggedTags.insert(pair).second)
        return;
    eDebug("unknown tag: %s = %s", key.c_str(), value.c_str());
    if (loggedTags.size() == maxLoggedTags)
        eDebug("no more unknown tags are logged");
}

void StreamDecoder::metadataArrived(eString text)
{
    eLocker locker(lock, 100);

    if (text.substr(0, 6) != "Stream") {
        streamTitle = text;
    } else {
        eString rest = text;
        while (!rest.empty()) {
            eString::size_type equals = rest.find('=');
            if (equals == eString::npos)
                break;
            eString key = rest.substr(0, equals);
            rest = rest.substr(equals + 1);
            eString::size_type end = quotedValueEnd(rest);
            if (end == eString::npos)
                end = rest.find(';');
            if (end == eString::npos)
                break;
            eString value = rest.substr(0, end);
            rest = end < rest.size() ? rest.substr(end + 1) : eString();
            if (key == "StreamTitle")
                streamTitle = value;
            else if (key == "StreamUrl")
                streamUrl = value;
            else
                logUnknownTag(key, value);
        }
    }

    showNowPlaying();
}

// A title the stream names in itself, in the form of an ICY title.
void StreamDecoder::titleFound(const char *title)
{
    streamTitle.sprintf("'%s'", title);
    showNowPlaying();
}

void StreamDecoder::showNowPlaying()
{
    dialog->setIcyName(icyName);
    dialog->setIcyGenre(icyGenre);
    dialog->setStreamTitle(streamTitle);
}
