// The rows of the directory's answers as the finder shows them: stations (with what Play and
// the favourites need) and categories (countries, languages, genres, with their counts). The
// answers are data from strangers: every text is made one safe line, and only so many rows
// are taken whatever the answer holds.
#ifndef QUENLORA_FINDER_DIRECTORY_ROWS_H
#define QUENLORA_FINDER_DIRECTORY_ROWS_H

#include <vector>

#include <estring.h>
#include <xmltree.h>

struct FoundStation {
    eString uuid;
    eString name;
    eString address;
    eString codec;
    eString country;
    int bitrate;
};

struct Category {
    eString name;
    int stations;
};

// The stations of a search answer, at most most of them: those the directory found broken at
// its last check, those without a web address and those the radio cannot play (codecs it does
// not decode) are left out and counted in *leftOut. HLS stations play like any other.
void readStations(XMLTreeNode *root, int most, std::vector<FoundStation> &stations, int *leftOut);

// The categories of a list answer (element "country", "language" or "tag"), at most most, in
// the answer's order, without those of no station.
void readCategories(XMLTreeNode *root, const char *element, int most,
                    std::vector<Category> &categories);

// A station's row: "NAME  ·  MP3 128k  ·  COUNTRY".
eString stationRow(const FoundStation &station);

#endif
