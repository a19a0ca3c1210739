/*
 * Loads the box's station file into StationStore::stations so callers can change it in memory,
 * then writes it back. load takes the root's children in file order and turns station elements,
 * with their other attributes, and the entries of playlist elements into StoredStation records.
 * save always writes the station-element shape through StationFileWriter and replaces the file
 * through eAtomicFile, so a file in the playlist shape comes back as station elements. find looks
 * a station up by its address.
 */
#include "station_store.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <boxpath.h>
#include <eatomicfile.h>

#include "box_files.h"
#include "station_file.h"
#include "station_file_writer.h"

namespace
{
void takeStation(StationStore &store, XMLTreeNode *node)
{
    StoredStation station;
    const char *name = node->GetAttributeValue("name");
    const char *address = node->GetAttributeValue("url");
    // A missing name or url becomes an empty string, so save writes an empty attribute and keeps
    // the station.
    station.name = name ? name : "";
    station.address = address ? address : "";
    for (int i = 0; i < node->GetAttributeCount(); ++i) {
        const eString key = node->GetAttributeName(i);
        // name and url already have their own fields; every other attribute is kept in file order
        // for save to write back.
        if (key != "name" && key != "url")
            station.attributes.push_back(
                std::make_pair(key, eString(node->GetAttributeValueAt(i))));
    }
    store.stations.push_back(station);
}

// The older shape: entry elements inside playlist elements, each with a Name child.
void takeEntries(StationStore &store, XMLTreeNode *playlist)
{
    for (XMLTreeNode *entry = playlist->GetChild(); entry; entry = entry->GetNext()) {
        if (strcmp(entry->GetType(), "entry"))
            continue;
        StoredStation station;
        // As in visitStations, the last Name child wins, and an entry keeps nothing but its name
        // and Playstring.
        for (XMLTreeNode *child = entry->GetChild(); child; child = child->GetNext())
            if (!strcmp(child->GetType(), "Name"))
                station.name = child->GetData();
        const char *address = entry->GetAttributeValue("Playstring");
        station.address = address ? address : "";
        store.stations.push_back(station);
    }
}
} // namespace

bool StationStore::load(eString &error)
{
    stations.clear();
    const eString path = boxPath(STATIONS_FILE);
    // Only a file that is known not to exist counts as an empty list; any other access failure is
    // left to the parse below to report.
    if (access(path.c_str(), F_OK) && errno == ENOENT)
        return true;
    // wholeDocument is true so that a file cut short fails the load, instead of giving a partial
    // list that save would write over the full one.
    XMLTreeParser *parser = parseStationFile(path.c_str(), STATIONS_FILE, true, error);
    if (!parser)
        return false;
    for (XMLTreeNode *node = parser->RootNode()->GetChild(); node; node = node->GetNext()) {
        if (!strcmp(node->GetType(), "station"))
            takeStation(*this, node);
        else if (!strcmp(node->GetType(), "playlist"))
            takeEntries(*this, node);
    }
    delete parser;
    return true;
}

bool StationStore::save(eString &error) const
{
    StationFileWriter writer;
    for (size_t i = 0; i < stations.size(); ++i) {
        const StoredStation &station = stations[i];
        writer.beginStation(station.name.c_str(), station.address.c_str());
        for (size_t a = 0; a < station.attributes.size(); ++a)
            writer.addAttribute(station.attributes[a].first.c_str(),
                                station.attributes[a].second.c_str());
        writer.endStation();
    }
    eAtomicFile file(boxPath(STATIONS_FILE).c_str());
    // A failure to open or write returns before commit is tried, so the old file is not replaced
    // by a partial one.
    if (!file.isOpen() || !file.write(writer.document()) || !file.commit()) {
        error.sprintf("%s could not be written: %s", STATIONS_FILE, strerror(errno));
        return false;
    }
    return true;
}

int StationStore::find(const eString &address) const
{
    // The first station whose address equals the one given is returned.
    for (size_t i = 0; i < stations.size(); ++i)
        if (stations[i].address == address)
            return (int)i;
    return -1;
}
